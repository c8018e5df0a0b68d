#pragma once
// The program's main window as forms see it: the visible main window, for
// centring dialogs on it and owning them.

class QWidget;

// The first visible QMainWindow; null when none is shown.
QWidget *MainForm();
// Moves Form, at its current size, to the centre of the main window, or of
// the primary screen's work area when no main window is shown.
void CentreOnMainForm(QWidget *Form);
