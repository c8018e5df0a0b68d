#pragma once
// Moving and mirroring groups of controls, for forms that are laid out
// again when the language reads from right to left.

#include <QList>

class QObject;
class QStatusBar;
class QWidget;

// Moves every control after the first vertically by one amount, so that the
// second's top is the first's top + Gap and the rest keep their distance to
// the second. Fewer than two controls: nothing.
void RestackControls(int Gap, const QList<QWidget *> &Controls);
// Moves the controls so that the first's top-left corner is at (X, Y); all
// keep their offsets from the first and their sizes.
void MoveControlGroup(int X, int Y, const QList<QWidget *> &Controls);
// Two tool buttons exchange their hints, two menu items (actions) their
// captions; anything else is left alone.
void SwapHintOrCaption(QObject *A, QObject *B);
void SwapLeftPositions(QWidget *A, QWidget *B);
// Mirrors both within a span: new left = Extent + Offset - old left - width;
// a label is then aligned to the start of its reading direction.
void MirrorLabelAndControl(QWidget *Label, QWidget *Control, int Extent, int Offset);
// Scales the width of every panel (the fixed or minimum width of each widget
// in the status bar) from 96 pixels per inch to the screen's; panels sized
// by their contents are left alone.
void ScaleStatusPanels(QStatusBar *StatusBar);
void ScaleStatusPanels(QStatusBar *StatusBar, int PixelsPerInch);
