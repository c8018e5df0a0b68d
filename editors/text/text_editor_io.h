#pragma once
// The files the text editor opens: RTF, or plain text in Unicode or the
// ANSI code page, by the name's extension.

#include <QByteArray>
#include <QString>

inline constexpr qint64 kMaxEditorFileBytes = qint64(16) << 20;

struct TEditorFile {
    bool IsRtf = false;
    QByteArray Rtf;  // the file's bytes (RTF)
    QString Text;    // the decoded text (plain text)
};

// Reads FileName: ".RTF" (the bytes must begin as RTF does) or ".TXT" (a
// byte-order mark of UTF-8 or UTF-16 names the encoding; else valid UTF-8;
// else the ANSI code page). False for any other extension, a missing or
// unreadable file, or one larger than kMaxEditorFileBytes.
bool ReadEditorFile(const QString &FileName, TEditorFile &File);

// The text of plain-text bytes, decoded as ReadEditorFile does.
QString DecodeEditorText(const QByteArray &Bytes);
