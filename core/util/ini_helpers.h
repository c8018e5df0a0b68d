#pragma once
// One-shot INI access by file name: each call reads the file through the INI
// engine, does its work and writes the file back when it changed. Numbered
// lists are a "count" key followed by the keys "0" .. count-1.

#include <QString>
#include <QStringList>

class TZuMemIniFile;

// True when the file begins with the bytes FF FE.
bool HasUtf16Bom(const QString &FileName);

// Reads never raise: a missing or unreadable file gives the default (an
// unreadable one with a line in the log).
bool ReadIniBool(const QString &FileName, const QString &Section, const QString &Key);
// Decimal, "$1F" or "0x1F"; 0 when missing or malformed.
int ReadIniInteger(const QString &FileName, const QString &Section, const QString &Key);
QString ReadIniString(const QString &FileName, const QString &Section, const QString &Key);
inline QString ReadIniStringW(const QString &FileName, const QString &Section, const QString &Key) {
    return ReadIniString(FileName, Section, Key);
}
// The section's lines "name=value"; List is cleared first.
void ReadIniSectionValues(const QString &FileName, const QString &Section, QStringList &List);
// List cleared, then the numbered list. A count larger than the section can
// hold is cut to the section's size.
void ReadIniStringList(const QString &FileName, const QString &Section, QStringList &List);
// The same from an INI already open.
void ReadIniStringList(const TZuMemIniFile &Ini, const QString &Section, QStringList &List);
inline void ReadIniStringListW(const QString &FileName, const QString &Section, QStringList &List) {
    ReadIniStringList(FileName, Section, List);
}

// Writes raise EFCreateError "Unable to write to <file>" when the file cannot
// be written; the file is replaced atomically.
void WriteIniStringList(const QString &FileName, const QString &Section, const QStringList &List);
void WriteIniStringW(const QString &FileName, const QString &Section, const QString &Key, const QString &Value);

// The value of Key in Section of an INI text held in memory; empty when missing.
QString ReadIniTextValue(const QString &IniText, const QString &Section, const QString &Key);
