#pragma once
// The four effect slots of an element: shadow, background, mask and
// decoration. The element owns its manager. Until effects are drawn the
// manager holds none and leaves the record's effect keys exactly as they
// are, so loading and saving an element never drops them.

#include "platform/graphics32/bitmap32.h"

#include <QtGlobal>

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
    // The effect of a slot; none while the slot is empty.
    virtual TFBLayoutEffect *Effect(int Slot) const { (void)Slot; return nullptr; }
    // Mode 0: Graphics maps the element's box (0, 0, Width, Height); mode 1:
    // Graphics draws in control pixels and the element places the mask.
    virtual void ClipToDeco(gdip::Graphics &Graphics, int Mode, float Width, float Height) {
        (void)Graphics, (void)Mode, (void)Width, (void)Height;
    }
    // The mask effect's picture drawn over Target within Rect.
    virtual void DrawMask(Bitmap32 &Target, const QRect &Rect) { (void)Target, (void)Rect; }

    TFBLayoutObject *Owner = nullptr; // the element
    quint8 AllowedSlots = 15;
};
