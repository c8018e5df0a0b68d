/*
 * Extends QLineEdit so that subclass hooks rule on every change to the text. AcceptTypedChar rules
 * on typed and composed characters, AcceptPaste rules on pasted, dropped and middle-clicked text
 * through PassesTextCheck, and CanEditText rules on editing keys, cut and menu actions. A refusal
 * beeps through ZuBeep and swallows the event, while an Ignore answer refuses without a beep.
 */
#include "controls/edits/zu_line_edit.h"

#include "controls/common/zu_beep.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

namespace {

// Keys that change the text without typing a character.
bool IsEditingKey(QKeyEvent *e) {
    static const QKeySequence::StandardKey kEditing[] = {
        QKeySequence::Backspace,         QKeySequence::Delete,
        QKeySequence::Undo,              QKeySequence::Redo,
        QKeySequence::DeleteEndOfWord,   QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfLine,   QKeySequence::DeleteCompleteLine,
    };
    // Backspace and Delete are matched by key as well as by standard binding.
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)
        return true;
    for (QKeySequence::StandardKey k : kEditing)
        if (e->matches(k))
            return true;
    return false;
}

// The menu texts of QLineEdit's own actions, as its translation has them.
QString MenuKey(const QAction *action) { return action->text().section(QLatin1Char('\t'), 0, 0); }
// Translating in the "QLineEdit" context yields the same labels QLineEdit's own menu shows.
QString LineEditText(const char *text) { return QCoreApplication::translate("QLineEdit", text); }

} // namespace

TZuLineEdit::TZuLineEdit(QWidget *parent) : QLineEdit(parent) {}

bool TZuLineEdit::AcceptTypedChar(QChar, Qt::KeyboardModifiers) { return CanEditText(); }

TZuLineEdit::TPasteAnswer TZuLineEdit::AcceptPaste(const QString &) {
    return CanEditText() ? TPasteAnswer::Accept : TPasteAnswer::Ignore;
}

bool TZuLineEdit::PassesTextCheck(const QString &text) {
    // A read-only field refuses without a beep.
    if (isReadOnly())
        return false;
    switch (AcceptPaste(text)) {
    case TPasteAnswer::Accept: return true;
    case TPasteAnswer::Refuse: ZuBeep(); return false;
    case TPasteAnswer::Ignore:
    default: return false;
    }
}

void TZuLineEdit::GuardedPaste() {
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // Missing clipboard text is checked as an empty string.
    if (PassesTextCheck(data && data->hasText() ? data->text() : QString()))
        paste();
}

void TZuLineEdit::GuardedCut() {
    if (!isReadOnly() && CanEditText())
        cut();
}

void TZuLineEdit::keyPressEvent(QKeyEvent *event) {
    // Paste and cut shortcuts are handled here and accepted, so QLineEdit's own handlers never see
    // them.
    if (event->matches(QKeySequence::Paste)) {
        GuardedPaste();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        GuardedCut();
        event->accept();
        return;
    }
    if (!isReadOnly()) {
        if (!CanEditText() && IsEditingKey(event)) {
            ZuBeep();
            event->accept();
            return;
        }
        QString text = event->text();
        // Backspace is checked as code 8, whatever text the event carries.
        if (event->key() == Qt::Key_Backspace)
            text = QStringLiteral("\b");
        for (const QChar c : std::as_const(text)) {
            // Only printable characters and backspace are checked; DEL and other control
            // characters go to QLineEdit unchecked.
            if ((c.unicode() >= 32 && c.unicode() != 127) || c.unicode() == 8) {
                // One refused character refuses the whole event, so multi-character input is all
                // or nothing.
                if (!AcceptTypedChar(c, event->modifiers())) {
                    ZuBeep();
                    event->accept();
                    return;
                }
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TZuLineEdit::inputMethodEvent(QInputMethodEvent *event) {
    const QString commit = event->commitString();
    if (!commit.isEmpty() && !isReadOnly()) {
        // Composed text is checked like typing, with no modifiers.
        for (const QChar c : commit) {
            if (!AcceptTypedChar(c, Qt::NoModifier)) {
                ZuBeep();
                event->accept();
                return;
            }
        }
    }
    QLineEdit::inputMethodEvent(event);
}

QMenu *TZuLineEdit::CreateGuardedContextMenu() {
    QMenu *menu = createStandardContextMenu();
    const QString paste = LineEditText("&Paste"), cutText = LineEditText("Cu&t");
    const QString undo = LineEditText("&Undo"), redo = LineEditText("&Redo");
    const QString del = LineEditText("Delete");
    for (QAction *action : menu->actions()) {
        const QString key = MenuKey(action);
        if (key == paste) {
            // The menu's own handler is removed so menu paste and cut pass the same checks as the
            // shortcuts.
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &TZuLineEdit::GuardedPaste);
        } else if (key == cutText) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &TZuLineEdit::GuardedCut);
        }
        if (!CanEditText() && (key == paste || key == cutText || key == undo || key == redo || key == del))
            action->setEnabled(false);
    }
    return menu;
}

void TZuLineEdit::contextMenuEvent(QContextMenuEvent *event) {
    QMenu *menu = CreateGuardedContextMenu();
    // The menu deletes itself once closed; popup returns at once.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TZuLineEdit::mouseReleaseEvent(QMouseEvent *event) {
    // X11 pastes the primary selection on a middle click.
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Only a middle click on a system with a selection clipboard is checked, and refused text
    // swallows the release.
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection() && !isReadOnly() &&
        !PassesTextCheck(clipboard->text(QClipboard::Selection))) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TZuLineEdit::dragEnterEvent(QDragEnterEvent *event) {
    // Refusing at drag enter means the field never offers to accept a drop.
    if (isReadOnly() || !CanEditText()) {
        event->ignore();
        return;
    }
    QLineEdit::dragEnterEvent(event);
}

void TZuLineEdit::dropEvent(QDropEvent *event) {
    const QMimeData *data = event->mimeData();
    if (!PassesTextCheck(data && data->hasText() ? data->text() : QString())) {
        event->ignore();
        return;
    }
    QLineEdit::dropEvent(event);
}
