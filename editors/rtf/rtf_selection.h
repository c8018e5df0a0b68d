#pragma once
// Putting RTF or plain text in place of a text editor's selection.

#include <QByteArray>
#include <QString>

class QTextEdit;

// Replaces the selection with the RTF's formatted text, as one undo step.
// False, and nothing changed, when the RTF could not be read.
bool InsertRtfAtSelection(QTextEdit *Edit, const QByteArray &Rtf);

// Replaces the selection with Unicode plain text in the format at the caret;
// line breaks start new paragraphs.
bool InsertTextAtSelection(QTextEdit *Edit, const QString &Text);
