#include "graphics/vector/svg_gdi.h"

TSVG_GDI::~TSVG_GDI() {
    if (Graphics == ownGraphics_.get())
        Graphics = nullptr;
}

void TSVG_GDI::Paint(gdip::Graphics &Graphics) {
    this->Graphics = &Graphics;
    for (const auto &obj : Objects)
        if (obj->Drawable && obj->Displayed)
            obj->Paint(Graphics);
}
