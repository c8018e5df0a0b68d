#pragma once
// The widget style of the program (Fusion), with what it draws wrongly for
// right-to-left languages put right.

class QStyle;

// A new style; QApplication::setStyle takes it over.
QStyle *CreateProgramStyle();
