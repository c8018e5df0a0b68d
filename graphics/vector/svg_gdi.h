#pragma once
// TSVG_GDI: a vector document that paints itself through the drawing
// facade, on a graphics its owner prepared (with its own placement,
// smoothing and text settings) or straight into the pixels of a 32-bit
// bitmap. Owners (scriptable documents, clip art, frames) derive from it.

#include "graphics/vector/svg_image.h"

#include <memory>

class Bitmap32;

class TSVG_GDI : public TSVGImage {
public:
    TSVG_GDI() = default;
    ~TSVG_GDI() override;

    // Every element that is drawable and displayed, in list order; groups
    // and gradients never paint themselves.
    virtual void Paint(gdip::Graphics &Graphics);
    virtual void PaintToBitmap32(Bitmap32 &Bitmap);
    // Paints straight into the bitmap's pixels (blended over what is there),
    // shifted by (X, Y), with the facade's defaults (no smoothing). The
    // graphics stays in Graphics for its transform but draws nothing more.
    virtual void PaintToBitmap32At(Bitmap32 &Bitmap, int X, int Y);

private:
    std::unique_ptr<gdip::Graphics> ownGraphics_;
};

// For painters on a graphics that dies with their call: once the scope
// ends, the document's Graphics no longer points at it, so no later hit test
// or effect reads a freed graphics.
class TPaintGraphicsScope {
public:
    TPaintGraphicsScope(TSVGImage &Doc, gdip::Graphics &Graphics) : doc_(Doc), graphics_(&Graphics) {}
    ~TPaintGraphicsScope() {
        if (doc_.Graphics == graphics_)
            doc_.Graphics = nullptr;
    }
    TPaintGraphicsScope(const TPaintGraphicsScope &) = delete;
    TPaintGraphicsScope &operator=(const TPaintGraphicsScope &) = delete;

private:
    TSVGImage &doc_;
    gdip::Graphics *graphics_;
};
