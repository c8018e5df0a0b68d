/*
 * Finds the visible main window among the top-level widgets and centres forms on it, falling back
 * to the primary screen's work area; a hidden main window counts as none.
 */
#include "controls/common/main_form.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>

QWidget *MainForm() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            return w;
    return nullptr;
}

void CentreOnMainForm(QWidget *Form) {
    const QPoint half(Form->width() / 2, Form->height() / 2);
    if (QWidget *main = MainForm())
        Form->move(main->geometry().center() - half);
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        Form->move(screen->availableGeometry().center() - half);
}
