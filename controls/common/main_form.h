#pragma once
// The program's main window as forms see it: the visible main window, for
// centring dialogs on it and owning them.

class QWidget;

// The first visible QMainWindow; null when none is shown.
QWidget *MainForm();
