#pragma once
// The installed font families that text can be set in: fontconfig's
// scalable outline fonts of the TrueType and OpenType (CFF) formats, the
// fonts Windows calls TrueType and OpenType.

#include <QStringList>

// Family names (each font's first family name) whose font format is
// "TrueType" or "CFF", each once, sorted without regard to case. Empty when
// fontconfig cannot be initialised.
QStringList OutlineFontFamilies();
