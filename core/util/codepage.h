#pragma once
// Conversions between UTF-16 text and bytes in a Windows code page
// (1252 Western, 1255 Hebrew, 1256 Arabic, 1251 Cyrillic, 65001 UTF-8, ...).

#include <QByteArray>
#include <QString>

// The code page of "ANSI" text: the current language's (1252 until a
// language is chosen).
int AnsiCodePage();
void SetAnsiCodePage(int codePage);

// Characters that the code page cannot hold become '?'; bytes that do not
// decode become U+FFFD. An unknown code page falls back to Windows-1252.
QString CodePageToWide(const QByteArray &bytes, int codePage);
QByteArray WideToCodePage(const QString &text, int codePage);

inline QString AnsiToWide(const QByteArray &bytes) { return CodePageToWide(bytes, AnsiCodePage()); }
inline QByteArray WideToAnsi(const QString &text) { return WideToCodePage(text, AnsiCodePage()); }

// True when iconv knows the code page.
bool IsCodePageSupported(int codePage);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(const QByteArray &bytes);
