#pragma once
// Conditional compilation: {$IFDEF}, {$IFNDEF}, {$ELSE}, {$ENDIF},
// {$DEFINE}, {$UNDEF}. The result has the same lines and columns as the
// input: directives and skipped text become blanks, line breaks stay.

#include "graphics/script/pascal/diagnostics.h"

#include <QSet>
#include <QString>

namespace pascal {

// Defines compare without regard to case. Other directives stay in the text
// as comments. Include directives are refused: scripts reach no files.
// Throws CompileError.
QString Preprocess(const QString &source, QSet<QString> defines);

} // namespace pascal
