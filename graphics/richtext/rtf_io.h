#pragma once
// RTF into a QTextDocument and back. The reader takes what word processors
// and our own writer put into RTF (font and colour tables, code pages, Unicode
// escapes, character and paragraph formatting, right-to-left text, fields);
// the writer gives RTF that the reader, unrtf and LibreOffice read alike.

#include <QByteArray>

class QTextDocument;

// Limits that keep hostile RTF from exhausting the reader.
inline constexpr int kRtfMaxGroupDepth = 512;
inline constexpr int kRtfMaxTableEntries = 4096;

// Replaces the document's content with the RTF. Text that is not RTF comes in
// as plain text in the ANSI code page. False when the RTF had to be abandoned
// (nesting too deep); the document then holds what was read before.
bool ReadRtf(const QByteArray &Rtf, QTextDocument &Doc);

// The whole document as RTF. AnsiCodePage chooses the code page of the \'hh
// escapes (0: the program's ANSI code page).
QByteArray WriteRtf(const QTextDocument &Doc, int AnsiCodePage = 0);

// Our own marks on character formats, so that RTF-only properties survive a
// round trip through the document.
enum TRtfFormatProperty {
    RtfUnderlineWord = 0x100100, // QByteArray: the RTF underline control word
    RtfRunRightToLeft = 0x100101, // bool: \rtlch run
};
