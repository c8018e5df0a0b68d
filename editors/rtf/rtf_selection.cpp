/*
 * Puts RTF or plain text in place of a QTextEdit's selection. Both functions work through the
 * editor's own text cursor inside one edit block, so the whole insertion is a single undo step.
 * The caret is handed back to the editor and ends up after the inserted text. The RTF path first
 * reads the bytes into a separate document and only touches the editor once that read has
 * succeeded.
 */
#include "editors/rtf/rtf_selection.h"

#include "graphics/richtext/rtf_io.h"

#include <QDebug>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>

bool InsertRtfAtSelection(QTextEdit *Edit, const QByteArray &Rtf) {
    if (!Edit)
        return false;
    // A scratch document holds the parsed RTF, so a read that fails partway leaves the editor
    // untouched.
    QTextDocument source;
    if (!ReadRtf(Rtf, source)) {
        qDebug() << "rtf: not inserted, the text could not be read";
        return false;
    }
    // The cursor carries the editor's selection, so inserting at it replaces the selected text.
    QTextCursor c = Edit->textCursor();
    // The edit block makes the removal of the selection and the insertion one undo step; a single
    // undo restores the original text.
    c.beginEditBlock();
    c.insertFragment(QTextDocumentFragment(&source));
    c.endEditBlock();
    // Handing the cursor back is what moves the editor's caret to just after the inserted
    // fragment.
    Edit->setTextCursor(c);
    return true;
}

// Returns false only for a null editor; any text, including an empty one, is inserted and gives
// true.
bool InsertTextAtSelection(QTextEdit *Edit, const QString &Text) {
    if (!Edit)
        return false;
    QString t = Text;
    // CRLF has to be turned into LF before lone CRs are: the other order would make each CRLF two
    // line breaks. For example "a\r\nb\rc" becomes "a\nb\nc", and insertText then starts a new
    // paragraph at each LF.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextCursor c = Edit->textCursor();
    c.beginEditBlock();
    c.insertText(t);
    c.endEditBlock();
    Edit->setTextCursor(c);
    return true;
}
