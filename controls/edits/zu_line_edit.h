#pragma once
// A line edit whose typed characters and pasted texts pass one check, on
// every way in: keys, input methods, the shortcut and context-menu paste,
// the X11 middle-button selection, and drops. The field classes say what
// they take; a refused character beeps and is dropped.

#include <QLineEdit>

class QMenu;

class TZuLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TZuLineEdit(QWidget *parent = nullptr);

    enum class TPasteAnswer {
        Accept, // the text goes in
        Ignore, // nothing happens
        Refuse, // nothing happens and the bell rings
    };

    // Pastes the clipboard's text when the field takes it.
    void GuardedPaste();
    // Cuts the selection when the field may be edited.
    void GuardedCut();

protected:
    // One typed character (control characters too: backspace is 8).
    virtual bool AcceptTypedChar(QChar c, Qt::KeyboardModifiers modifiers);
    // A text about to be pasted or dropped.
    virtual TPasteAnswer AcceptPaste(const QString &text);
    // False: the text can only change by code (no typing, cutting, deleting,
    // undoing); selecting and copying still work.
    virtual bool CanEditText() const { return true; }

    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    // The standard menu with paste and cut routed through the checks.
    QMenu *CreateGuardedContextMenu();

private:
    bool PassesTextCheck(const QString &text);
};
