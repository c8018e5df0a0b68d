// The paint stages of a view by paint mode, and the current spread's
// thumbnail rendered from the editor's view. The stage painter that draws
// the custom stages belongs to the workspace.

#include "document/editor/fb_edit.h"

#include "core/diagnostics/debug_log.h"
#include "core/util/geometry.h"
#include "core/util/ini_engine.h"
#include "document/model/double_page.h"
#include "graphics/imaging/bitmap_helpers.h"
#include "graphics/imaging/image_tools.h"


#include <cmath>

namespace {

int StyleInt(const TZuMemIniFile *Style, const char *Key) {
    return Style ? Style->ReadInteger(QStringLiteral("layers"), QLatin1String(Key), 0) : 0;
}

bool IsCanvas(const TZuMemIniFile *Style) {
    return Style && Style->ReadString(QStringLiteral("layers"), QStringLiteral("type")) == QLatin1String("canvas");
}

} // namespace

void TFBEdit::SetPaintMode(quint8 Mode, TImage32 *OtherView) {
    TImage32 *view = OtherView ? OtherView : View;
    if (!OtherView)
        PaintMode = Mode;
    if (!view)
        return;
    const TZuMemIniFile *style = StyleIni.get();
    const bool gui = StyleInt(style, "count") > 0;
    const bool noDefault = StyleInt(style, "nodefault") == 1;
    TPaintStages &stages = view->PaintStages();
    stages.Clear();
    switch (Mode) {
    case 0:
        stages.Add(PST_CLEAR_BUFFER);
        stages.Add(PST_CUSTOM, 0);
        break;
    case 1:
        stages.Add(PST_CLEAR_BUFFER);
        if (!noDefault)
            stages.Add(PST_CUSTOM, WorkspaceMode == 2 ? 1 : 0);
        if (gui)
            stages.Add(PST_CUSTOM, 10);
        stages.Add(PST_CUSTOM, 20);
        if (gui)
            stages.Add(PST_CUSTOM, 11);
        stages.Add(PST_CUSTOM, IsCanvas(style) ? 31 : 30);
        if (ProductNumber < 4)
            stages.Add(PST_CUSTOM, 40);
        if (gui)
            stages.Add(PST_CUSTOM, 12);
        if (WorkspaceMode < 2)
            stages.Add(PST_CUSTOM, 50);
        stages.Add(PST_CUSTOM, 60);
        if (!IsCanvas(style))
            stages.Add(PST_CUSTOM, 61);
        break;
    case 2:
        if (gui)
            stages.Add(PST_CUSTOM, 10);
        stages.Add(PST_DRAW_LAYERS, LOB_VISIBLE);
        if (gui)
            stages.Add(PST_CUSTOM, 11);
        break;
    case 4:
        stages.Add(PST_CLEAR_BUFFER);
        if (!noDefault)
            stages.Add(PST_CUSTOM, 1);
        stages.Add(PST_CUSTOM, 10);
        stages.Add(PST_CUSTOM, 20);
        break;
    default: // 3: nothing is painted
        break;
    }
    view->StagesChanged();
}

void TFBEdit::UpdateThumbnail() {
    auto *spread = dynamic_cast<TFBDoublePage *>(GetCurrentDoublePage());
    if (!spread || !View)
        return;
    const bool onePage = spread->SpreadKind != skTwoPages;
    const float w = onePage ? spread->Left->Width : spread->Width;
    const float h = onePage ? spread->Left->Height : spread->Height;
    const QSizeF fitted = FitSizeInBoxF(w, h, 100, 71);
    if (fitted.width() <= 0 || fitted.height() <= 0)
        return;
    const int tw = std::max(1, static_cast<int>(std::lround(fitted.width())));
    const int th = std::max(1, static_cast<int>(std::lround(fitted.height())));
    Bitmap32 work;
    if (!work.SetSize(2 * tw, 2 * th))
        return;
    work.Clear(0xFFFFFFFFu);

    const quint8 previousMode = PaintMode;
    TLayerCollection &layers = View->Layers();
    std::vector<TCustomLayer *> flagged;
    try {
        SetPaintMode(2);
        for (int i = 0; i < layers.Count(); ++i) {
            TCustomLayer *l = layers.Items(i);
            if (!(l->LayerOptions() & LOB_OFFSCREEN)) {
                l->SetLayerOptions(l->LayerOptions() | LOB_OFFSCREEN);
                flagged.push_back(l);
            }
        }
        View->PaintTo(work, QRect(0, 0, work.Width(), work.Height()));
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("UpdateThumbnail: ") + QString::fromUtf8(e.what()));
    }
    for (TCustomLayer *l : flagged)
        l->SetLayerOptions(l->LayerOptions() & ~LOB_OFFSCREEN);
    SetPaintMode(previousMode);

    if (!ResampleBitmap32Checked(work, tw, th, TStretchFilter::sfLanczos))
        return;
    QImage thumb = work.Image().convertToFormat(QImage::Format_RGB32);
    FinishThumbnail(thumb, *spread);
    spread->Thumbnail = thumb;
    // The navigator strip repaints its current cell when it hears of it.
    Changed(pcPages, -1);
}
