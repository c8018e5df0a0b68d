/*
 * Keeps the program's cursors in a table keyed by fixed numbers. LoadCursors fills it with Qt's
 * standard shapes and with shapes painted at run time, and ProgramCursor and HasProgramCursor fill
 * it on first use while it is empty. BuildHatchPatterns fills two row tables as wide as the
 * primary screen. These tables are empty until it runs, and empty again after
 * ReleaseHatchPatterns.
 */
#include "core/environment/resources.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QPixmap>
#include <QScreen>

#include <functional>
#include <iterator>

#include <cmath>

namespace {

QHash<int, QCursor> g_cursors;
// Eight rows of the diamond hatch, each as many pixels long as the screen is wide.
QVector<QVector<QRgb>> g_hatch;
// Two rows of alternating 8-pixel dashes, one the inverse of the other.
QVector<QVector<QRgb>> g_dash;

constexpr QRgb kGrey = 0xFFCCCCCC;
constexpr QRgb kWhite = 0xFFFFFFFF;

// Cursors of our own, drawn black on white outline at 32 x 32.
QCursor Drawn(const std::function<void(QPainter &)> &draw, int hotX = 16, int hotY = 16) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Each shape is drawn twice with the same painter calls: first a 4-pixel white stroke, then a
    // 1.6-pixel black one over it. This leaves a white outline that keeps the cursor visible on
    // dark ground.
    for (const auto &[colour, width] : {std::pair{Qt::white, 4.0}, std::pair{Qt::black, 1.6}}) {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        draw(p);
    }
    p.end();
    return QCursor(pm, hotX, hotY);
}

// A quarter arc with an arrow head, turned to point at Angle degrees.
QCursor RotateCursor(double angle) {
    return Drawn([angle](QPainter &p) {
        p.save();
        p.translate(16, 16);
        p.rotate(angle);
        QPainterPath arc;
        arc.arcMoveTo(-10, -10, 20, 20, 135);
        // From 135 degrees, a sweep of -90 runs clockwise to 45 degrees, so before the rotation
        // the arrow head sits at the arc's upper right end.
        arc.arcTo(-10, -10, 20, 20, 135, -90);
        p.drawPath(arc);
        const QPointF tip = arc.currentPosition();
        p.drawLine(tip, tip + QPointF(-5, -1));
        p.drawLine(tip, tip + QPointF(0, -5));
        p.restore();
    });
}

QCursor ZoomCursor(int sign) {
    return Drawn(
        [sign](QPainter &p) {
            p.drawEllipse(QPointF(13, 13), 8, 8);
            p.drawLine(QPointF(19, 19), QPointF(28, 28));
            // Sign 0 draws the plain lens and a negative sign adds the minus bar. A positive sign
            // also adds the vertical bar that makes it a plus. The hot spot is the lens centre.
            if (sign != 0)
                p.drawLine(QPointF(9, 13), QPointF(17, 13));
            if (sign > 0)
                p.drawLine(QPointF(13, 9), QPointF(13, 17));
        },
        13, 13);
}

} // namespace

void LoadCursors() {
    // Clearing first lets a second call rebuild the table. The loop below gives number 391 + i the
    // arc turned by i * 45 degrees, so 393 is turned 90 degrees.
    g_cursors.clear();
    g_cursors.insert(381, QCursor(Qt::SizeVerCursor));
    g_cursors.insert(382, QCursor(Qt::SizeHorCursor));
    g_cursors.insert(383, QCursor(Qt::SizeFDiagCursor));
    g_cursors.insert(384, QCursor(Qt::SizeBDiagCursor));
    g_cursors.insert(313, QCursor(Qt::SizeAllCursor));
    // Rotation handles E, SE, S, SW, W, NW, N, NE.
    for (int i = 0; i < 8; ++i)
        g_cursors.insert(391 + i, RotateCursor(i * 45.0));
    g_cursors.insert(415, Drawn([](QPainter &p) {
        p.drawEllipse(QPointF(16, 16), 6, 6);
        p.drawLine(QPointF(16, 4), QPointF(16, 28));
        p.drawLine(QPointF(4, 16), QPointF(28, 16));
    }));
    g_cursors.insert(419, Drawn([](QPainter &p) {
        p.drawRect(QRectF(9, 15, 14, 11));
        p.drawArc(QRectF(11, 6, 10, 14), 0, 180 * 16);
    }));
    g_cursors.insert(326, Drawn(
                              [](QPainter &p) {
                                  p.drawLine(QPointF(3, 29), QPointF(18, 14));
                                  p.drawLine(QPointF(15, 11), QPointF(21, 17));
                                  p.drawEllipse(QPointF(23, 9), 4, 4);
                              },
                              3, 29));
    // A tipped paint bucket pouring from its lower left corner.
    g_cursors.insert(327, Drawn(
                              [](QPainter &p) {
                                  p.drawPolygon(QPolygonF({QPointF(8, 14), QPointF(17, 5), QPointF(26, 14),
                                                           QPointF(17, 23)}));
                                  p.drawLine(QPointF(12, 10), QPointF(9, 7));
                                  p.drawLine(QPointF(8, 15), QPointF(4, 24));
                              },
                              4, 26));
    g_cursors.insert(422, QCursor(Qt::ForbiddenCursor));
    g_cursors.insert(315, ZoomCursor(1));
    g_cursors.insert(316, ZoomCursor(-1));
    g_cursors.insert(317, ZoomCursor(0));
    g_cursors.insert(600, QCursor(Qt::OpenHandCursor));
    g_cursors.insert(601, QCursor(Qt::ClosedHandCursor));
}

// The system's standard cursors under their negative numbers (-2 is the arrow).
constexpr Qt::CursorShape kStandardCursors[] = {
    Qt::BlankCursor,     Qt::ArrowCursor,     Qt::CrossCursor,     Qt::IBeamCursor,     Qt::SizeAllCursor,
    Qt::SizeBDiagCursor, Qt::SizeVerCursor,   Qt::SizeFDiagCursor, Qt::SizeHorCursor,   Qt::UpArrowCursor,
    Qt::WaitCursor,      Qt::DragMoveCursor,  Qt::ForbiddenCursor, Qt::SplitHCursor,    Qt::SplitVCursor,
    Qt::DragMoveCursor,  Qt::WaitCursor,      Qt::ForbiddenCursor, Qt::BusyCursor,      Qt::WhatsThisCursor,
    Qt::PointingHandCursor, Qt::SizeAllCursor};

QCursor ProgramCursor(int number) {
    if (g_cursors.isEmpty())
        LoadCursors();
    if (number < 0) {
        const int i = -number - 1;
        // -1 maps to index 0, the blank cursor; -2 maps to the arrow and -22 to the last entry.
        // -23 and below fall back to the arrow.
        return QCursor(i < int(std::size(kStandardCursors)) ? kStandardCursors[i] : Qt::ArrowCursor);
    }
    // Zero and any unregistered positive number give the arrow.
    return g_cursors.value(number, QCursor(Qt::ArrowCursor));
}
bool HasProgramCursor(int number) {
    if (g_cursors.isEmpty())
        LoadCursors();
    return g_cursors.contains(number);
}

void BuildHatchPatterns() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen a width of 1024 is used; qMax keeps the rows at least one pixel
    // long.
    const int width = qMax(1, screen ? screen->geometry().width() : 1024);
    // Grey cells of the 8 x 8 diamond tile: columns c and 7 - c in row r.
    const int diamond[8] = {3, 2, 1, 0, 0, 1, 2, 3};
    g_hatch = QVector<QVector<QRgb>>(8, QVector<QRgb>(width, kWhite));
    // Row 0 is grey at columns 3 and 4 of every 8 (x = 3, 4, 11, 12, ...) and row 3 at columns 0
    // and 7, so the rows together draw diamonds.
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < width; ++x)
            if (x % 8 == diamond[r] || x % 8 == 7 - diamond[r])
                g_hatch[r][x] = kGrey;
    g_dash = QVector<QVector<QRgb>>(2, QVector<QRgb>(width));
    for (int x = 0; x < width; ++x) {
        // x = 0..7 is white in row 0 and grey in row 1; x = 8..15 swaps them.
        const bool even = (x / 8) % 2 == 0;
        g_dash[0][x] = even ? kWhite : kGrey;
        g_dash[1][x] = even ? kGrey : kWhite;
    }
}

void ReleaseHatchPatterns() {
    g_hatch.clear();
    g_dash.clear();
}

const QVector<QVector<QRgb>> &HatchRows() { return g_hatch; }
const QVector<QVector<QRgb>> &DashLines() { return g_dash; }
