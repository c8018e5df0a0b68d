/*
 * An auto-raised tool button that emits OnEnter or OnExit with itself as sender, after the base
 * class has handled the hover change.
 */
#include "controls/buttons/tnt_speed_button_ex.h"

TTntSpeedButtonEx::TTntSpeedButtonEx(QWidget *parent) : QToolButton(parent) { setAutoRaise(true); }

void TTntSpeedButtonEx::enterEvent(QEnterEvent *event) {
    QToolButton::enterEvent(event);
    emit OnEnter(this);
}

void TTntSpeedButtonEx::leaveEvent(QEvent *event) {
    QToolButton::leaveEvent(event);
    emit OnExit(this);
}
