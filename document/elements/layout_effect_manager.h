#pragma once
// The four effect slots of an element: shadow, background, mask and
// decoration. The element owns its manager. Until effects are drawn the
// manager holds none and leaves the record's effect keys exactly as they
// are, so loading and saving an element never drops them.

#include "platform/graphics32/bitmap32.h"

#include <QtGlobal>

class QRect;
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

class TFBLayoutEffectManager {
public:
    explicit TFBLayoutEffectManager(TFBLayoutObject *Owner) : Owner(Owner) {}
    virtual ~TFBLayoutEffectManager() = default;

    // Slots: bit n allows slot n.
    virtual void LoadFromIni(quint8 Slots) { AllowedSlots = Slots; }
    virtual void SaveToIni() {}
    virtual void Prepare() {}
    virtual void PaintSlot(TFBLayoutEffectType, Bitmap32 &) {}
    // Removes every effect with its keys.
    void RemoveAll();
    virtual bool HasEffect(TFBLayoutEffectType) const { return false; }
    // Intersects the clip with the decoration's outline on a box of
    // Width × Height mm (Mode 1: turned and placed with the element).
    virtual void ClipToDeco(gdip::Graphics &, int Mode, float Width, float Height) {
        (void)Mode, (void)Width, (void)Height;
    }
    // The mask effect's picture drawn over Target within Rect.
    virtual void DrawMask(Bitmap32 &Target, const QRect &Rect) { (void)Target, (void)Rect; }

    TFBLayoutObject *Owner = nullptr; // the element
    quint8 AllowedSlots = 15;
};
