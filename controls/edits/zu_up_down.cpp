/*
 * Builds the two stacked arrow buttons of a spin field and turns their clicks into one OnClick
 * signal carrying btNext or btPrev. The widget's width is held at the style's scroll-bar extent,
 * and resizeEvent splits the height between the two buttons.
 */
#include "controls/edits/zu_up_down.h"

#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>

namespace {

QToolButton *ArrowButton(QWidget *parent, Qt::ArrowType arrow, const char *name) {
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setArrowType(arrow);
    // With auto-repeat, a held button emits clicked again and again, so each repeat becomes one
    // more step.
    b->setAutoRepeat(true);
    // The buttons take no focus, so clicking them leaves keyboard focus in the edit.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(false);
    b->setCursor(Qt::ArrowCursor);
    return b;
}

} // namespace

TZuUpDown::TZuUpDown(QWidget *parent) : QWidget(parent) {
    up_ = ArrowButton(this, Qt::UpArrow, "btnUp");
    down_ = ArrowButton(this, Qt::DownArrow, "btnDown");
    connect(up_, &QToolButton::clicked, this, [this] { emit OnClick(btNext); });
    connect(down_, &QToolButton::clicked, this, [this] { emit OnClick(btPrev); });
    setFocusPolicy(Qt::NoFocus);
    resize(ButtonWidth(), 20);
}

int TZuUpDown::ButtonWidth() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this); }

void TZuUpDown::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const int w = ButtonWidth();
    // Any other width is reset. That resize raises another resizeEvent, which then lays out the
    // buttons, so this pass stops here.
    if (width() != w) {
        resize(w, height());
        return;
    }
    const int h = height();
    up_->setGeometry(0, 0, w, h / 2);
    // The down button takes the remainder: a height of 21 gives the up button 10 pixels and the
    // down button 11.
    down_->setGeometry(0, h / 2, w, h - h / 2);
}
