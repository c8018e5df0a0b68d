#pragma once
// Key preview: a form sees the key presses of its controls before they do,
// as its KeyDown handler wants; KeyDown returns true for a key it took. The
// pop-up windows of its controls (menus, drop-down lists) keep their keys.
// KeepsKeys, when given, names controls that keep their own keys (a caption
// being typed in place).

#include <functional>

class QAbstractButton;
class QDialog;
class QObject;
class QWidget;

void InstallKeyPreview(QWidget &Form, std::function<bool(int Key)> KeyDown,
                       std::function<bool(QObject *Target)> KeepsKeys = {});

// The keys of a plain dialog: Escape closes it as Cancel, F1 presses Help.
void InstallDialogKeys(QDialog &Dialog, QAbstractButton &Help);
