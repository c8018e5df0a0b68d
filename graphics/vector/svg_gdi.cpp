/*
 * Paints the document's displayed elements on a caller's graphics, or on one built over a 32-bit
 * bitmap's pixels and detached after painting.
 */
#include "graphics/vector/svg_gdi.h"

#include "platform/graphics32/bitmap32.h"

TSVG_GDI::~TSVG_GDI() {
    // Cleared so Graphics never points at the graphics that ownGraphics_ frees after this body.
    if (Graphics == ownGraphics_.get())
        Graphics = nullptr;
}

void TSVG_GDI::Paint(gdip::Graphics &Graphics) {
    this->Graphics = &Graphics;
    for (const auto &obj : Objects)
        if (obj->Drawable && obj->Displayed)
            obj->Paint(Graphics);
}

void TSVG_GDI::PaintToBitmap32(Bitmap32 &Bitmap) { PaintToBitmap32At(Bitmap, 0, 0); }

void TSVG_GDI::PaintToBitmap32At(Bitmap32 &Bitmap, int X, int Y) {
    if (Graphics == ownGraphics_.get())
        Graphics = nullptr;
    ownGraphics_.reset();
    if (Bitmap.Empty())
        return;
    // Row stride is four bytes per pixel times the width, e.g. 200 pixels give 800.
    ownGraphics_ = std::make_unique<gdip::Graphics>(reinterpret_cast<uchar *>(Bitmap.Bits()), Bitmap.Width(),
                                                    Bitmap.Height(), qsizetype(Bitmap.Width()) * 4);
    Graphics = ownGraphics_.get();
    ownGraphics_->TranslateTransform(X, Y, gdip::MatrixOrder::Append);
    Paint(*ownGraphics_);
    // The pixels are the bitmap's: nothing may draw on them through us later.
    ownGraphics_->Detach();
    Bitmap.Changed();
}
