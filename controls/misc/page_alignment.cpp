/*
 * Draws a two-page spread with eight handles on each page, and a left click on a handle makes it
 * the alignment. The spread's pixel size comes from the page size in millimetres fitted into half
 * the control's width, doubled for the two pages, and SpreadOrigin centres the bitmap in the
 * control. HandleCentre gives handle positions in bitmap coordinates, and both SpreadImage and
 * HandleAt use it, so drawing and hit-testing agree. The right page is painted by running the left
 * page's drawing through a mirroring canvas.
 */
#include "controls/misc/page_alignment.h"

#include "core/util/geometry.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr QRgb kSilver = 0xFFC0C0C0;
constexpr QRgb kHandleLight = 0xFF9C948C; // $8C949C
constexpr QRgb kHandleDark = 0xFF63635A;  // $5A6363
constexpr QRgb kHandleFill = 0xFF212118;  // $182121
constexpr QRgb kSpine = 0xFFEAEAEA;
constexpr QRgb kRed = 0xFFFF0000;

// Pixels of the spread's bitmap; the right page's are mirrored within it.
class TCanvas {
public:
    // Keeps a reference to the image, so the image must outlive the canvas.
    TCanvas(QImage &image, bool mirror) : image_(image), mirror_(mirror) {}
    void Plot(int x, int y, QRgb colour) {
        // Mirrors around the bitmap's centre: in a 60 px wide bitmap, x 0 becomes 59 and x 29
        // becomes 30.
        if (mirror_)
            x = image_.width() - x - 1;
        // Points outside the bitmap are dropped rather than written.
        if (image_.valid(x, y))
            image_.setPixel(x, y, colour);
    }
    // A horizontal or vertical line from (X1, Y1) towards (X2, Y2), the end
    // point left out.
    void Line(int x1, int y1, int x2, int y2, QRgb colour) {
        // Each step is the sign of the difference (-1, 0 or 1). From (0, 0) to (3, 0) the loop
        // plots x 0, 1 and 2.
        const int dx = (x2 > x1) - (x2 < x1), dy = (y2 > y1) - (y2 < y1);
        for (int x = x1, y = y1; x != x2 || y != y2; x += dx, y += dy)
            Plot(x, y, colour);
    }
    void Fill(int left, int top, int right, int bottom, QRgb colour) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                Plot(x, y, colour);
    }

private:
    QImage &image_;
    bool mirror_;
};

} // namespace

TZuPageAlignment::TZuPageAlignment(QWidget *parent)
    : QWidget(parent), color_(RgbToWinColor(palette().color(QPalette::Window).rgb())) {
    resize(40, 40);
}

void TZuPageAlignment::SetColor(TColor value) {
    color_ = value;
    update();
}

void TZuPageAlignment::SetAlignment(int value) {
    // An unchanged value neither repaints nor emits OnChange, so clicking the handle already
    // chosen fires nothing.
    if (value == alignment_)
        return;
    alignment_ = value;
    update();
    emit OnChange();
}

void TZuPageAlignment::SetWidthMM(int value) {
    widthMM_ = value;
    update();
}

void TZuPageAlignment::SetHeightMM(int value) {
    heightMM_ = value;
    update();
}

void TZuPageAlignment::SetActiveDistance(int value) {
    if (value == activeDistance_)
        return;
    activeDistance_ = value;
    update();
}

int TZuPageAlignment::WidthPX() const {
    // Half the width is the box for one page. The fitted page width is doubled for the spread, and
    // a negative result is clamped to 0.
    return qMax(0, 2 * FitSizeInBox(widthMM_, heightMM_, width() / 2, height()).width());
}

int TZuPageAlignment::HeightPX() const {
    return qMax(0, FitSizeInBox(widthMM_, heightMM_, width() / 2, height()).height());
}

QPoint TZuPageAlignment::HandleCentre(int handle, bool rightPage) const {
    const int w = WidthPX() / 2, h = HeightPX();
    const QPoint left[8] = {{8, 8},         {w / 2, 8},     {w - 8, 8}, {w - 8, h / 2},
                            {w - 8, h - 8}, {w / 2, h - 8}, {8, h - 8}, {8, h / 2}};
    // Only the low three bits choose the entry, so handle 9 lands on handle 1. With WidthPX 60 and
    // HeightPX 40, w is 30: handle 1 sits at (15, 8) on the left page and at (60 - 15 - 1, 8) =
    // (44, 8) on the right.
    const QPoint p = left[handle & 7];
    return rightPage ? QPoint(WidthPX() - p.x() - 1, p.y()) : p;
}

QPoint TZuPageAlignment::SpreadOrigin() const {
    return QPoint((width() - WidthPX()) / 2, (height() - HeightPX()) / 2);
}

int TZuPageAlignment::HandleAt(QPoint point) const {
    // Moves the point into bitmap coordinates. A handle is hit within 4 px of its centre on both
    // axes, on either page, and both pages return the same number.
    const QPoint p = point - SpreadOrigin();
    for (int handle = 0; handle < 8; ++handle)
        for (bool right : {false, true}) {
            const QPoint c = HandleCentre(handle, right);
            if (qAbs(p.x() - c.x()) <= 4 && qAbs(p.y() - c.y()) <= 4)
                return handle;
        }
    return -1;
}

QImage TZuPageAlignment::SpreadImage() const {
    // The image is at least 1 x 1 so it stays usable when the spread has no size; in that case
    // only the background fill is returned.
    QImage image(qMax(1, WidthPX()), qMax(1, HeightPX()), QImage::Format_RGB32);
    image.fill(WinColorToRgb(color_));
    if (WidthPX() <= 0 || HeightPX() <= 0)
        return image;
    const int w = WidthPX() / 2, h = HeightPX();
    TCanvas plain(image, false);
    // Each side ends where the next begins, because Line leaves out its end point, so the four
    // lines together close the outline.
    plain.Line(0, 0, WidthPX() - 1, 0, kSilver);
    plain.Line(WidthPX() - 1, 0, WidthPX() - 1, h - 1, kSilver);
    plain.Line(WidthPX() - 1, h - 1, 0, h - 1, kSilver);
    plain.Line(0, h - 1, 0, 0, kSilver);
    for (bool right : {false, true}) {
        // The right page is the left one mirrored inside the bitmap.
        TCanvas c(image, right);
        for (int handle = 0; handle < 8; ++handle) {
            // These are always left-page coordinates; the mirroring canvas places them on the
            // right page.
            const QPoint p = HandleCentre(handle, false);
            const int x = p.x(), y = p.y();
            // A 7 x 7 outline, light on the top and left, dark on the right and bottom.
            c.Line(x - 3, y + 3, x - 3, y - 3, kHandleLight);
            c.Line(x - 3, y - 3, x + 4, y - 3, kHandleLight);
            c.Line(x + 3, y - 2, x + 3, y + 3, kHandleDark);
            c.Line(x + 3, y + 3, x - 3, y + 3, kHandleDark);
            // Only the chosen handle is filled and measured; an alignment outside 0..7 marks none.
            if (handle != alignment_)
                continue;
            c.Fill(x - 2, y - 2, x + 3, y + 3, kHandleFill);
            // Distance lines from the page edges the handle measures from.
            const bool toOuter = handle == 0 || handle == 6 || handle == 7;
            const bool toSpine = handle >= 2 && handle <= 4;
            const bool toTop = handle <= 2;
            const bool toBottom = handle >= 4 && handle <= 6;
            if (toOuter)
                c.Line(0, y, x - 3, y, kRed);
            if (toSpine)
                c.Line(w, y, x + 3, y, kRed);
            if (toTop)
                c.Line(x, 0, x, y - 3, kRed);
            if (toBottom)
                c.Line(x, h - 1, x, y + 3, kRed);
        }
    }
    // Drawn last and without mirroring, so the grey spine line and the two white lines beside it
    // cover the ends of the red lines drawn to the spine.
    plain.Line(w, 4, w, h - 4, kSpine);
    plain.Line(w - 1, 4, w - 1, h - 4, 0xFFFFFFFF);
    plain.Line(w + 1, 4, w + 1, h - 4, 0xFFFFFFFF);
    return image;
}

void TZuPageAlignment::paintEvent(QPaintEvent *) {
    if (WidthPX() <= 0 || HeightPX() <= 0)
        return;
    QPainter p(this);
    // Drawn at SpreadOrigin so the spread is centred, the same offset that HandleAt removes.
    p.drawImage(SpreadOrigin(), SpreadImage());
}

void TZuPageAlignment::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        // Only a left press on a handle changes the alignment; every press is still passed on to
        // QWidget.
        const int handle = HandleAt(event->position().toPoint());
        if (handle >= 0)
            SetAlignment(handle);
    }
    QWidget::mousePressEvent(event);
}
