#pragma once
// Interface resources built once at start-up: the program's cursors under
// their fixed numbers, and the hatch and dash pattern rows that the editor
// draws placeholders and frames with.

#include <QCursor>
#include <QRgb>
#include <QVector>

// The pick cursor of the pipettes, the colour grids and element picking.
inline constexpr int kPickCursor = 326;

void LoadCursors();
// The cursor registered under Number; the arrow when there is none. The
// program's cursors are made at start-up, or at the first call before it.
// Negative numbers are the system's standard cursors (-11 hourglass, -13
// no drop, -21 hand and the rest of that list).
QCursor ProgramCursor(int number);
bool HasProgramCursor(int number);

void BuildHatchPatterns();
void ReleaseHatchPatterns();
// 8 rows as wide as the screen; row y mod 8 hatches an area.
const QVector<QVector<QRgb>> &HatchRows();
// 2 rows of 8-pixel dashes (white/grey and the inverse).
const QVector<QVector<QRgb>> &DashLines();
