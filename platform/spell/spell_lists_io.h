#pragma once
// Reading and writing the spelling word lists (layout in spell_lists_io.cpp).

#include <QString>
#include <QStringList>

// A missing file reads as an empty list; False with Error when it cannot be read.
bool ReadSpellWordList(const QString &fileName, QStringList &words, QString *error = nullptr);
bool WriteSpellWordList(const QString &fileName, const QStringList &words, QString *error = nullptr);
bool ReadAutoCorrections(const QString &fileName, QStringList &words, QStringList &replacements,
                         QString *error = nullptr);
bool WriteAutoCorrections(const QString &fileName, const QStringList &words, const QStringList &replacements,
                          QString *error = nullptr);
