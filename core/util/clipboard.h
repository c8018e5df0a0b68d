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

// Whether the clipboard offers rich text ("Rich Text Format").
bool ClipboardHasRtf();
// Whether it offers text of any kind.
bool ClipboardHasText();
// Whether it offers a picture.
bool ClipboardHasBitmap();

// Puts rich text on the clipboard under the RTF types, with its plain text
// beside it for programs that read no RTF. False without a clipboard.
bool SetClipboardRtfText(const QByteArray &Rtf, const QString &PlainText);
