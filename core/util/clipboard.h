#pragma once
// Text and rich text from the system clipboard.

#include <QByteArray>
#include <QString>

// The clipboard's text: Unicode text when it offers that, else its text in
// the ANSI code page converted, cut at the first zero; Text is left as it
// was when there is none.
void GetClipboardWideText(QString &Text);

// The clipboard's rich text as bytes (the "Rich Text Format" types:
// text/rtf, application/rtf, text/richtext), else its text in the ANSI code
// page, else empty; cut at the first zero byte.
void GetClipboardRtfText(QByteArray &Text);
