#pragma once
// The interpreter tests' only output: a Writeln routine that collects lines.

#include "graphics/script/pascal/pascal_script.h"

#include <QStringList>

namespace pascal_test {

inline void AddWriteln(pascal::Registrar &r, QStringList &out) {
    r.AddRoutine(QStringLiteral("procedure Writeln(const AValue: string);"),
                 [&out](pascal::NativeCall &c) {
                     out << c.Str(0);
                     return pascal::Value();
                 });
}

} // namespace pascal_test
