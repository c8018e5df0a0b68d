/*
 * A horizontal ruler widget that turns lengths in millimetres into pixels, using the screen's
 * pixels per inch (or a set value) and the zoom per cent, and then draws marks and labels from a
 * zero offset. Each setter stores its value and calls update(), so paintEvent redraws with the new
 * state. PositionOf is the one mapping that both the box shading and the marks use, and it mirrors
 * for right-to-left layouts. paintEvent picks the mark steps for the unit, drops marks that would
 * crowd, and labels each major step.
 */
#include "editors/text/rs_ruler.h"

#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

// Any code other than 2 or 3 falls to millimetres, unknown codes included.
TRulerUnit RulerUnitForMeasure(int measure) {
    switch (measure) {
    case 2: return ruCentimetres;
    case 3: return ruInches;
    default: return ruMillimetres; // 1 mm; px and pt show millimetres too
    }
}

TRsRuler::TRsRuler(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAutoFillBackground(false);
}

void TRsRuler::SetUnit(TRulerUnit value) {
    unit_ = value;
    update();
}

void TRsRuler::SetScale(int percent) {
    // Kept at 1 or more so PixelsPerMM never becomes 0, which paintEvent divides by when it works
    // out the extent.
    scale_ = std::max(1, percent);
    update();
}

void TRsRuler::SetZeroPosition(int pixels) {
    zero_ = pixels;
    update();
}

void TRsRuler::SetBoxWidth(double mm) {
    // A negative width is stored as 0, which paintEvent treats as no box.
    boxWidth_ = std::max(0.0, mm);
    update();
}

// A dpi set above 0 wins. Otherwise the widget's screen gives its logical value, and 96 is used
// while the widget has no screen.
double TRsRuler::Dpi() const {
    if (dpi_ > 0)
        return dpi_;
    const QScreen *s = screen();
    return s ? s->logicalDotsPerInchX() : 96.0;
}

// Example: 96 dpi at 150 per cent gives 96 / 25.4 * 1.5, about 5.67 pixels per millimetre.
double TRsRuler::PixelsPerMM() const { return Dpi() / 25.4 * scale_ / 100.0; }

double TRsRuler::PositionOf(double mm) const {
    const double along = zero_ + mm * PixelsPerMM();
    // Right to left, the offset is measured from the right edge: a width of 400 and an offset of
    // 30 give x = 370.
    return layoutDirection() == Qt::RightToLeft ? width() - along : along;
}

QSize TRsRuler::sizeHint() const { return {200, fontMetrics().height() + 10}; }

void TRsRuler::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QPalette &pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Window));
    const int h = height();
    if (boxWidth_ > 0) {
        // Under right-to-left the two edges come back in reverse order, hence min and abs.
        const double a = PositionOf(0), b = PositionOf(boxWidth_);
        p.fillRect(QRectF(std::min(a, b), 2, std::abs(b - a), h - 4), pal.color(QPalette::Base));
    }
    p.setPen(pal.color(QPalette::Mid));
    p.drawLine(0, h - 1, width(), h - 1);

    // Steps in millimetres: the smallest mark, a longer one, a labelled one.
    double minor = 1, medium = 5, major = 10, labelUnit = 1;
    if (unit_ == ruInches) {
        minor = 25.4 / 8;
        medium = 25.4 / 2;
        major = 25.4;
    } else if (unit_ == ruCentimetres) {
        labelUnit = 10;
    } else {
        labelUnit = 1;
    }
    // Example: at 96 dpi and 25 per cent, ppm is about 0.94, so 1 mm steps (0.94 px) thin to 5 mm
    // steps (4.7 px). The loop stops once minor reaches major.
    const double ppm = PixelsPerMM();
    // Marks closer than 3 pixels are left out.
    while (minor * ppm < 3 && minor < major)
        minor = minor == medium ? major : medium;
    QFont f = font();
    // Labels use 80 per cent of the widget's font, but never less than 6 points.
    f.setPointSizeF(std::max(6.0, f.pointSizeF() * 0.8));
    p.setFont(f);
    p.setPen(pal.color(QPalette::WindowText));
    // The number of millimetres from the zero to the far edge. The small epsilon keeps a mark that
    // falls exactly on the edge from being lost to rounding.
    const double extent = (width() - zero_) / ppm;
    const int count = static_cast<int>(std::floor(extent / minor + 1e-9));
    for (int i = 0; i <= count; ++i) {
        const double mm = i * minor;
        const double x = PositionOf(mm);
        // remainder near 0 tests for a multiple even with inexact steps such as 25.4 / 8.
        const bool isMajor = std::abs(std::remainder(mm, major)) < 1e-6;
        const bool isMedium = std::abs(std::remainder(mm, medium)) < 1e-6;
        // The mark at 0 keeps a tick. Every other major step shows a label in place of a tick.
        if (isMajor && i > 0) {
            // Example: in centimetres, mm = 20 gives 2; in inches, mm = 50.8 gives 2.
            const int value = static_cast<int>(std::lround(unit_ == ruInches ? mm / 25.4 : mm / labelUnit));
            const QString text = QString::number(value);
            const int tw = p.fontMetrics().horizontalAdvance(text);
            // The label is centred on the mark, with its baseline 7 pixels above the bottom.
            p.drawText(QPointF(x - tw / 2.0, h - 7), text);
        } else {
            // Medium marks take a third of the height and minor marks a fifth, both drawn up from
            // 2 pixels above the bottom.
            const int len = isMedium ? h / 3 : h / 5;
            p.drawLine(QPointF(x, h - 2 - len), QPointF(x, h - 2));
        }
    }
}
