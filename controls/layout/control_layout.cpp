/*
 * Helpers that move, swap and mirror the positions of the widgets passed in and swap tool-button
 * hints or action captions. Another helper scales status-bar panel widths from a base of 96 pixels
 * per inch. No state is kept between calls; each function works only on its arguments.
 */
#include "controls/layout/control_layout.h"

#include <QAction>
#include <QLabel>
#include <QSizeGrip>
#include <QStatusBar>
#include <QToolButton>

namespace {

// Windows' MulDiv: the product divided, rounded half away from zero.
int MulDiv(int number, int numerator, int denominator) {
    // The product is taken in 64 bits so a large width times a DPI value cannot overflow int.
    const qint64 p = static_cast<qint64>(number) * numerator;
    const qint64 half = denominator / 2;
    // Rounds half away from zero: 5 × 1 / 2 gives (5 + 1) / 2 = 3, and -5 × 1 / 2 gives -((5 + 1)
    // / 2) = -3.
    return static_cast<int>(p >= 0 ? (p + half) / denominator : -((-p + half) / denominator));
}

} // namespace

void RestackControls(int Gap, const QList<QWidget *> &Controls) {
    if (Controls.size() < 2)
        return;
    // One shift for all: with tops 10, 100, 130 and Gap 8, delta = 10 + 8 - 100 = -82.
    const int delta = Controls[0]->y() + Gap - Controls[1]->y();
    for (qsizetype i = 1; i < Controls.size(); ++i)
        Controls[i]->move(Controls[i]->x(), Controls[i]->y() + delta);
}

void MoveControlGroup(int X, int Y, const QList<QWidget *> &Controls) {
    if (Controls.isEmpty())
        return;
    // The offset that brings the first control to (X, Y) is applied to every control, the first
    // included.
    const QPoint delta = QPoint(X, Y) - Controls[0]->pos();
    for (QWidget *c : Controls)
        c->move(c->pos() + delta);
}

void SwapHintOrCaption(QObject *A, QObject *B) {
    // When A is a tool button the function returns here whether or not B is one too, so a tool
    // button paired with an action swaps nothing.
    if (auto *a = qobject_cast<QToolButton *>(A)) {
        if (auto *b = qobject_cast<QToolButton *>(B)) {
            const QString hint = a->toolTip();
            a->setToolTip(b->toolTip());
            b->setToolTip(hint);
        }
        return;
    }
    auto *a = qobject_cast<QAction *>(A);
    auto *b = qobject_cast<QAction *>(B);
    if (a && b) {
        const QString caption = a->text();
        a->setText(b->text());
        b->setText(caption);
    }
}

void SwapLeftPositions(QWidget *A, QWidget *B) {
    // Only the x positions are exchanged; each widget keeps its own top.
    const int left = A->x();
    A->move(B->x(), A->y());
    B->move(left, B->y());
}

void MirrorLabelAndControl(QWidget *Label, QWidget *Control, int Extent, int Offset) {
    for (QWidget *w : {Label, Control})
        w->move(Extent + Offset - w->x() - w->width(), w->y());
    if (auto *label = qobject_cast<QLabel *>(Label))
        label->setAlignment((label->alignment() & Qt::AlignVertical_Mask) | Qt::AlignLeft);
}

void ScaleStatusPanels(QStatusBar *StatusBar, int PixelsPerInch) {
    // Only direct children are considered, and the size grip is never a panel.
    for (QWidget *panel : StatusBar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QSizeGrip *>(panel))
            continue;
        if (panel->minimumWidth() <= 0)
            continue; // sized by its contents
        const bool fixed = panel->minimumWidth() == panel->maximumWidth();
        // 33 at 120 pixels per inch gives (3960 + 48) / 96 = 41; 100 gives exactly 125.
        panel->setMinimumWidth(MulDiv(panel->minimumWidth(), PixelsPerInch, 96));
        if (fixed)
            panel->setMaximumWidth(panel->minimumWidth());
    }
}

// Uses the status bar's own logical horizontal DPI.
void ScaleStatusPanels(QStatusBar *StatusBar) { ScaleStatusPanels(StatusBar, StatusBar->logicalDpiX()); }
