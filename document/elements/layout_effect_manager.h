#pragma once
// The four effect slots of an element: shadow, background, mask and
// decoration. The element owns its manager, the manager its effects. The
// record keeps each filled slot as "effect"n (library file, entry name and
// kind, joined by ";") and "effectp"n (the parameters). Until the element's
// kind loads its effects, the manager leaves those keys exactly as they are,
// so loading and saving an element of another kind never drops them.

#include "platform/graphics32/bitmap32.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <memory>

class QRect;
class TFBLayoutEffect;
class TFBLayoutObject;

namespace gdip {
class Graphics;
}

enum TFBLayoutEffectType : quint8 {
    letShadow = 0,
    letBackground = 1,
    letMask = 2,
    letDecoration = 3,
};

// RemoveEffects / TFBLayoutEffect::Clear: the record's keys and the slot's
// files go too.
inline constexpr quint8 kEffectDeleteFiles = 2;

class TFBLayoutEffectManager {
public:
    explicit TFBLayoutEffectManager(TFBLayoutObject *Owner);
    virtual ~TFBLayoutEffectManager();

    // Slots: bit n allows slot n. Builds the effects of the record.
    virtual void LoadFromIni(quint8 Slots) { LoadFromRecord(Slots); }
    virtual void SaveToIni() { StoreEffects(); }
    // Brings every effect up to date before a paint.
    virtual void Prepare() { RebuildAll(false); }
    // Draws one slot onto the element's buffer (clipped to the element's
    // page when the view shows one page).
    virtual void PaintSlot(TFBLayoutEffectType Slot, Bitmap32 &Buffer);
    // Removes every effect with its keys and files.
    void RemoveAll();

    bool HasEffects() const;
    void LoadFromRecord(quint8 Slots);
    // Command: library file and entry name joined by "|". False when the
    // entry could not be read.
    bool LoadEffect(const QString &Command, const QString &Params);
    bool LoadEffectFile(const QString &Descriptor, const QString &LibraryFile, const QString &Params,
                        const QString &EntryName);
    void ApplyEffectList(const QStringList &List);
    // Command: slot mask and element id joined by "|".
    void CopyEffectsFrom(const QString &Command);
    void RemoveEffects(const QList<int> &Slots, quint8 Flags);
    // Command: slot and parameters joined by "|".
    void SetEffectParams(const QString &Command);
    // Command: slot and flags (1 left-right, 2 top-bottom) joined by "|".
    void FlipEffect(const QString &Command);
    // Command: slot and quarter turns (1..3) joined by "|".
    void RotateEffect(const QString &Command);
    void ListEffects(QStringList &List, int Slots, bool WithEmpty);
    void RebuildAll(bool Force);
    void PaintSlot(Bitmap32 &Buffer, gdip::Graphics &Graphics, TFBLayoutEffectType Slot);
    // Mode 0: Graphics maps the element's box (0, 0, Width, Height); mode 1:
    // Graphics draws in control pixels and the element places the mask.
    void ClipToDeco(gdip::Graphics &Graphics, int Mode, float Width, float Height);
    void StoreEffects();
    // Target's alpha within Rect multiplied by the mask effect stretched to Rect.
    void DrawMask(Bitmap32 &Target, const QRect &Rect);
    bool IsEffectTypeAllowed(int Slot) const { return Slot >= 0 && Slot < 4 && (AllowedSlots & (1 << Slot)); }

    TFBLayoutEffect *Effect(int Slot) const;

    TFBLayoutObject *Owner = nullptr; // the element
    quint8 AllowedSlots = 15;
    std::array<std::unique_ptr<TFBLayoutEffect>, 4> Effects;

private:
    // Set once the element's kind loaded its effects.
    bool loaded_ = false;
    // After a change of another slot the shadow follows it.
    void RebuildShadow();
    void Changed();
    // A new corner order for the slot of "slot|value".
    void Reorient(const QString &Command, QString (*Change)(const QString &, int));
};
