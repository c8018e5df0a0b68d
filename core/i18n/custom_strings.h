#pragma once
// The edition's custom strings: the file {customlng} beside the program,
// section "CustomStrings", one block per language.

#include <QString>

// A custom string in the language (the current or default one when empty);
// a missing one begins with "$".
QString GetCustomStringW(const QString &name, const QString &language = QString());
