// Scenes of the image view: layers, grid and the zoom tool in a real
// window, and the picture-list cells.

#include "controls/views/img_view32.h"
#include "controls/views/thumb_delegate.h"
#include "core/environment/resources.h"
#include "graphics/views/tool_layers.h"
#include "platform/graphics32/grid_layer.h"
#include "tests/support/gui_driver.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <memory>

namespace {

// A translucent rectangle that reports what the mouse does to it.
class ReportingLayer : public TPositionedLayer {
public:
    // The layer is scaled, so its rectangle is in bitmap pixels: at scale 2 with the bitmap at
    // (10, 10), "lower" at (20, 20) with size 100 × 80 covers control pixels (50, 50) to (250,
    // 210), as the click tests expect.
    ReportingLayer(TLayerCollection *c, const QString &name, const QRectF &r, TColor32 colour)
        : TPositionedLayer(c), name_(name), colour_(colour) {
        SetScaled(true);
        SetLocation(r);
        SetMouseEvents(true);
        SetCursor(-21);
    }
    void MouseDown(TMouseButton, TShiftState, int x, int y) override { Say("down", x, y); }
    // Moves are reported only while this layer holds the capture, so hovering stays silent, but a
    // drag started here keeps reporting even after the pointer leaves the rectangle.
    void MouseMove(TShiftState, int x, int y) override {
        if (MouseCapture())
            Say("move", x, y);
    }
    void MouseUp(TMouseButton, TShiftState, int x, int y) override { Say("up", x, y); }

protected:
    void Paint(Bitmap32 &buffer) override {
        // The location is clipped to the buffer so that ScanLine is never read outside it. The
        // colour's own alpha (0x80 or 0xA0) makes the rectangle translucent.
        const QRect r = MakeRect(GetAdjustedLocation()).intersected(buffer.BoundsRect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                BlendOver(colour_, buffer.ScanLine(y)[x], 255);
    }

private:
    // Each report is four fields, event, layer name, x and y, matching the tests' expected lines
    // such as "down upper 200 150".
    void Say(const char *what, int x, int y) {
        vgui::Report({QLatin1String(what), name_, QString::number(x), QString::number(y)});
    }
    QString name_;
    TColor32 colour_;
};

// A 200 × 150 picture: a diagonal gradient with a few bands.
void FillPicture(TImage32 &image) {
    image.SetBitmapSize(200, 150);
    Bitmap32 &bitmap = image.Bitmap();
    // Red runs from 40 to 239 and green from 90 to 239. Blue alternates with the parity of x*y/60:
    // for x = 100 and y = 30 that is 50, which is even, so blue is 230.
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            bitmap.SetPixel(x, y, Color32(x + 40, 90 + y, (x * y / 60) % 2 ? 200 : 230));
}

} // namespace

// The view with two overlapping layers over a grid; commands add the zoom
// tool ("zoomtool") and render the stages off screen ("render <file>").
VGUI_SCENE(image_view) {
    LoadCursors();
    auto *window = new QWidget;
    window->setWindowTitle(QStringLiteral("Image view"));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new TImgView32(window);
    view->setFrameShape(QFrame::NoFrame);
    // At scale 2 the 200 × 150 bitmap is 400 × 300, so it fits in 420 × 320 without scroll bars.
    // The tests assert this viewport size.
    view->setFixedSize(420, 320);
    layout->addWidget(view);

    TImage32 &image = view->Image();
    FillPicture(image);
    image.Color = 0xFF505860;
    image.SetScale(2.0);
    // The custom frame stage runs before the bitmap is drawn, so the bitmap covers the frame's
    // interior and only a one-pixel black border stays visible. The layers are drawn last, over
    // both.
    image.PaintStages().Clear();
    image.PaintStages().Add(PST_CLEAR_BUFFER);
    image.PaintStages().Add(PST_CUSTOM, 1);
    image.PaintStages().Add(PST_DRAW_BITMAP);
    image.PaintStages().Add(PST_DRAW_LAYERS, LOB_VISIBLE);
    // Custom stage 1: a black frame one pixel around the bitmap; while the
    // zoom tool shows its band, each paint is reported with the band.
    auto zoomTool = std::make_shared<TZoomLayer *>(nullptr);
    image.OnPaintStage = [zoomTool](TImage32 &sender, Bitmap32 &buffer, int) {
        const QRect r = sender.GetBitmapRect().adjusted(-1, -1, 1, 1);
        buffer.FillRect(r, 0xFF000000);
        if (*zoomTool && (*zoomTool)->BandActive()) {
            const QRectF band = (*zoomTool)->Location();
            vgui::Report({QStringLiteral("painted"), QStringLiteral("band"),
                          QString::number(band.right()), QString::number(band.bottom())});
        }
    };
    image.StagesChanged();
    // "upper" is added after "lower" and sits above it, so where they overlap, at control point
    // (200, 150), the click reaches "upper".
    image.Layers().Add<ReportingLayer>(QStringLiteral("lower"), QRectF(20, 20, 100, 80),
                                       0x800000FF);
    image.Layers().Add<ReportingLayer>(QStringLiteral("upper"), QRectF(80, 60, 80, 60), 0xA0FF0000);
    auto *grid = image.Layers().Add<TGridLayer>();
    grid->SetGridSize(10);
    grid->SetGridColor(0x40000000);
    // This handler reports only when no layer was hit. Hits on the layers are reported by the
    // layers themselves.
    image.OnMouseDown = [](TImage32 &, TMouseButton, TShiftState, int x, int y,
                           TCustomLayer *layer) {
        if (!layer)
            vgui::Report({QStringLiteral("down"), QStringLiteral("none"), QString::number(x),
                          QString::number(y)});
    };

    vgui::OnCommand([view, zoomTool](const QStringList &fields) {
        TImage32 &image = view->Image();
        const QString command = fields.value(0);
        if (command == u"zoomtool") {
            auto *zoom = image.Layers().Add<TZoomLayer>();
            *zoomTool = zoom;
            // Zoom is a percentage, so 200 gives scale 2.0. The scroll is skipped while the bitmap
            // centre still holds kUnsetCoordinate.
            zoom->OnChange = [&image](TToolLayer &tool) {
                auto &z = static_cast<TZoomLayer &>(tool);
                image.BeginUpdate();
                image.SetScale(z.Zoom() / 100);
                if (z.ZoomCenterBitmap.x() != kUnsetCoordinate)
                    image.ScrollToPoint(z.ZoomCenterBitmap, z.ZoomCenterControl);
                image.EndUpdate();
                vgui::Report({QStringLiteral("zoom"), QString::number(z.Zoom()),
                              QString::number(z.LevelIndex())});
            };
            // Setting the first zoom runs OnChange once, which produces the "zoom 200 4" line the
            // test waits for after this command.
            zoom->SetZoom(200);
        } else if (command == u"geometry") {
            // The viewport origin and size are given in window coordinates. The tests add this
            // origin to viewport points before clicking.
            const QPoint origin = view->viewport()->mapTo(view->window(), QPoint(0, 0));
            vgui::Report({QStringLiteral("viewport"), QString::number(origin.x()), QString::number(origin.y()),
                          QString::number(view->viewport()->width()),
                          QString::number(view->viewport()->height())});
        } else if (command == u"render") {
            // The same paint stages are rendered into a bitmap the size of the viewport. The tests
            // compare the saved PNG pixel for pixel with a screenshot.
            Bitmap32 off(image.ViewportSize().width(), image.ViewportSize().height());
            image.PaintTo(off, image.GetBitmapRect());
            off.Image().save(fields.value(1), "PNG");
            vgui::Report({QStringLiteral("rendered"), fields.value(1)});
        }
    });
    vgui::ShowAndReport(window, QStringLiteral("image_view"));
}

// A picture list of thumbnail cells with every overlay; "he" lays it out
// from right to left with Hebrew captions.
VGUI_SCENE(thumbnails) {
    const bool hebrew = args.value(0) == u"he";
    auto *list = new QListView;
    list->setWindowTitle(QStringLiteral("Pictures"));
    list->setViewMode(QListView::IconMode);
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    list->setSpacing(4);
    list->setMouseTracking(true);
    list->setLayoutDirection(hebrew ? Qt::RightToLeft : Qt::LeftToRight);
    auto *delegate = new TZuThumbDelegate(list);
    delegate->CellSize = QSize(110, 130);
    list->setItemDelegate(delegate);
    auto *model = new QStandardItemModel(list);
    const struct {
        const char *english, *hebrewName, *state;
        QColor colour;
    } pictures[] = {
        {"beach.jpg|12.05.2023", "חוף.jpg|12.05.2023", "1", QColor(60, 140, 220)},
        {"forest.jpg|03.06.2023", "יער.jpg|03.06.2023", "r", QColor(40, 150, 60)},
        {"garden.jpg|04.06.2023", "גן.jpg|04.06.2023", "r10", QColor(200, 120, 40)},
        {"harbour.jpg|05.06.2023", "נמל.jpg|05.06.2023", "r01", QColor(120, 80, 160)},
        {"old scan.jpg", "סריקה ישנה.jpg", "h", QColor(150, 60, 60)},
        {"portrait.png", "דיוקן.png", "", QColor(220, 200, 60)},
    };
    for (const auto &p : pictures) {
        auto *item = new QStandardItem(QString::fromUtf8(hebrew ? p.hebrewName : p.english));
        QImage thumb(96, 64, QImage::Format_RGB32);
        thumb.fill(p.colour);
        QPainter painter(&thumb);
        painter.setPen(QPen(Qt::white, 3));
        painter.drawEllipse(QRect(30, 12, 36, 36));
        painter.end();
        item->setData(thumb, Qt::DecorationRole);
        // Every item claims a 1600 × 1200 source size and gets a state string as its
        // ThumbStateRole. An empty state is used for "portrait".
        item->setData(QSize(1600, 1200), ThumbSizeRole);
        item->setData(QString::fromLatin1(p.state), ThumbStateRole);
        model->appendRow(item);
    }
    list->setModel(model);
    // Row 3, "harbour", starts selected so that a selected cell appears in the screenshots.
    list->selectionModel()->select(model->index(3, 0), QItemSelectionModel::Select);
    list->resize(3 * 118 + 12, 2 * 138 + 12);
    vgui::ShowAndReport(list, QStringLiteral("thumbnails"));
}
