// The editor on a page view in a real window: the workspace at its size,
// the page's grid drawn as a background draws it, and the zoom tool.

#include "controls/views/img_view32.h"
#include "document/editor/fb_edit.h"
#include "graphics/views/tool_layers.h"
#include "tests/support/gui_driver.h"

#include <QVBoxLayout>
#include <QWidget>

VGUI_SCENE(page_view) {
    auto *window = new QWidget;
    window->setWindowTitle(QStringLiteral("Page view"));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new TImgView32(window);
    layout->addWidget(view);
    window->resize(900, 640);
    TImage32 &image = view->Image();
    image.Color = 0xFF8A9199;
    image.PaintStages().Clear();
    image.PaintStages().Add(PST_CLEAR_BUFFER);
    image.PaintStages().Add(PST_DRAW_BITMAP);
    image.PaintStages().Add(PST_DRAW_LAYERS, LOB_VISIBLE);
    image.StagesChanged();

    // A middle spread of the square demo book: two pages of 306 mm with 3 mm bleed.
    auto *edit = new TFBEdit(&image, &image.Layers());
    QObject::connect(window, &QObject::destroyed, [edit] { delete edit; });
    for (TFBBookPart &p : edit->BookFormat.Parts) {
        p.Width = 306;
        p.Height = 306;
        p.BleedX = 3;
        p.BleedY = 3;
    }
    TZuGrid &grid = *edit->Grid;
    grid.SetSize(10);
    grid.SetColor(0xC01D3557);
    grid.SetStyle(args.value(0) == u"dots" ? 1 : 0);
    grid.SetOrigin(QPointF(3, 3));
    edit->SetViewExtras(1);
    // As the spread's background does: the grid on the trimmed pages only.
    edit->OnPaint = [](TFBEdit &e, Bitmap32 &buffer) {
        e.Grid->SetClipRect(TFloatRect{3, 3, 2 * 306 - 3 * 3, 306 - 3});
        e.Grid->PaintClipped(buffer);
    };
    vgui::OnCommand([view, edit](const QStringList &fields) {
        const QString command = fields.value(0);
        if (command == u"size") {
            // The spread's size, fitted into the view less the margins.
            edit->SetWorkspaceSize(50, 60, 306, 2 * 306 - 2 * 3);
            vgui::Report({QStringLiteral("workspace"), QString::number(edit->WorkspaceWidthPx),
                          QString::number(edit->WorkspaceHeightPx),
                          QString::number(view->Image().ScaleX(), 'f', 4)});
        } else if (command == u"tool") {
            edit->SetWorkspaceTool(static_cast<quint8>(fields.value(1).toInt()));
            // From now on every change of the view's scale is told.
            TImage32 &image = view->Image();
            image.OnGeometryChange = [&image] {
                vgui::Report({QStringLiteral("scale"), QString::number(image.ScaleX(), 'f', 4)});
            };
            vgui::Report({QStringLiteral("tool"),
                          dynamic_cast<TZoomLayer *>(edit->ToolLayer.get()) ? QStringLiteral("zoom")
                                                                            : QStringLiteral("none")});
        } else if (command == u"geometry") {
            const QPoint origin = view->viewport()->mapTo(view->window(), QPoint(0, 0));
            const QRect bitmap = view->Image().GetBitmapRect();
            vgui::Report({QStringLiteral("viewport"), QString::number(origin.x()), QString::number(origin.y()),
                          QString::number(bitmap.center().x()), QString::number(bitmap.center().y())});
        }
    });
    vgui::ShowAndReport(window, QStringLiteral("page_view"));
}
