#include "controls/common/main_form.h"

#include <QApplication>
#include <QMainWindow>

QWidget *MainForm() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            return w;
    return nullptr;
}
