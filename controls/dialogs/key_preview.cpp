#include "controls/dialogs/key_preview.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

class TKeyPreview : public QObject {
public:
    TKeyPreview(QWidget &Form, std::function<bool(int)> KeyDown, std::function<bool(QObject *)> KeepsKeys)
        : QObject(&Form), form_(Form), keyDown_(std::move(KeyDown)), keepsKeys_(std::move(KeepsKeys)) {}

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override {
        if (Event->type() != QEvent::KeyPress || (keepsKeys_ && keepsKeys_(Watched)))
            return false;
        if (auto *w = qobject_cast<QWidget *>(Watched)) {
            // Filters see events before the widget's own check: a form
            // disabled while a task runs takes no keys.
            if (!w->isEnabled())
                return false;
            // A pop-up of a control (a menu, a list's drop-down) is a window
            // of its own: its keys, Escape first, close the pop-up only.
            if (w->window() != form_.window())
                return false;
        }
        return keyDown_(static_cast<QKeyEvent *>(Event)->key());
    }

private:
    QWidget &form_;
    std::function<bool(int)> keyDown_;
    std::function<bool(QObject *)> keepsKeys_;
};

} // namespace

void InstallKeyPreview(QWidget &Form, std::function<bool(int Key)> KeyDown,
                       std::function<bool(QObject *Target)> KeepsKeys) {
    auto *preview = new TKeyPreview(Form, std::move(KeyDown), std::move(KeepsKeys));
    Form.installEventFilter(preview);
    for (QWidget *w : Form.findChildren<QWidget *>())
        w->installEventFilter(preview);
}

void InstallDialogKeys(QDialog &Dialog, QAbstractButton &Help) {
    InstallKeyPreview(Dialog, [&Dialog, &Help](int Key) {
        if (Key == Qt::Key_Escape) {
            Dialog.reject();
            return true;
        }
        if (Key == Qt::Key_F1) {
            Help.click();
            return true;
        }
        return false;
    });
}
