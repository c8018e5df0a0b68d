// The paint stages of a view by paint mode, and the current spread's
// thumbnail rendered from the editor's view. The stage painter that draws
// the custom stages belongs to the workspace.

#include "document/editor/fb_edit.h"
#include "document/editor/spread_navigator.h"

#include "core/diagnostics/debug_log.h"
#include "core/util/ini_engine.h"
#include "document/model/double_page.h"

namespace {

// An integer from the style's "layers" section; 0 without a style or when the key is missing.
int StyleInt(const TZuMemIniFile *Style, const char *Key) {
    return Style ? Style->ReadInteger(QStringLiteral("layers"), QLatin1String(Key), 0) : 0;
}

bool IsCanvas(const TZuMemIniFile *Style) {
    return Style && Style->ReadString(QStringLiteral("layers"), QStringLiteral("type")) == QLatin1String("canvas");
}

} // namespace

// With OtherView the stages are built for that image and PaintMode keeps its value; otherwise View
// is used and PaintMode is set. The list is cleared and rebuilt on every call, and each number
// after PST_CUSTOM selects a stage of the workspace's stage painter.
void TFBEdit::SetPaintMode(quint8 Mode, TImage32 *OtherView) {
    TImage32 *view = OtherView ? OtherView : View;
    if (!OtherView)
        PaintMode = Mode;
    if (!view)
        return;
    const TZuMemIniFile *style = StyleIni.get();
    // A positive "count" adds the custom stages 10, 11 and 12 in modes 1 and 2.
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
    // Mode 2, which UpdateThumbnail uses, clears no buffer and draws the visible layers between
    // the optional stages 10 and 11.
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
    // Called for every mode, including 3, where the list stays empty.
    view->StagesChanged();
}

void TFBEdit::UpdateThumbnail() {
    auto *spread = dynamic_cast<TFBDoublePage *>(GetCurrentDoublePage());
    if (!spread || !View)
        return;
    const QSize size = spread->ThumbnailSize();
    // The exception is caught before the restore, so SetPaintMode(previousMode) runs whether
    // painting succeeds, fails or throws.
    const quint8 previousMode = PaintMode;
    Bitmap32 reduced;
    bool painted = false;
    try {
        SetPaintMode(2);
        // When painting fails or throws, painted stays false, and the thumbnail and its pending
        // flag are left as they were.
        painted = PaintReducedOffscreen(*View, reduced, size.width(), size.height());
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("UpdateThumbnail: ") + QString::fromUtf8(e.what()));
    }
    SetPaintMode(previousMode);
    if (!painted)
        return;
    QImage thumb = reduced.Image().convertToFormat(QImage::Format_RGB32);
    FinishThumbnail(thumb, *spread);
    spread->Thumbnail = thumb;
    spread->ThumbnailPending = false;
    // The cell is repainted only when the current index is within the navigator's cells.
    if (Navigator && CurrentSpread >= 0 && CurrentSpread < Navigator->CellCount())
        Navigator->RepaintCell(CurrentSpread);
    Changed(pcPages, -1);
}
