// Random source through the preprocessor, the parser and the binder, and,
// when it compiles, a short run under tight limits: nothing may crash, hang
// or grow without bound.

#include "graphics/script/pascal/pascal_script.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 64 * 1024)
        return 0;
    const QString source = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    pascal::Script s;
    pascal::Limits limits;
    limits.maxSteps = 20000;
    limits.maxDepth = 200;
    limits.maxStringLength = 64 * 1024;
    limits.maxArrayLength = 16 * 1024;
    s.SetLimits(limits);
    s.SetPreprocessor(size % 2 == 0);
    s.AddDefine(QStringLiteral("STANDALONE"));
    QStringList out;
    s.SetRegistration([&](pascal::Registrar &r) {
        r.AddRoutine(QStringLiteral("procedure Writeln(const AValue: string);"),
                     [&](pascal::NativeCall &c) {
                         if (out.size() < 100)
                             out << c.Str(0);
                         return pascal::Value();
                     });
    });
    s.SetSource(source);
    if (s.Compile()) {
        s.Execute();
        for (const QString &name : {QStringLiteral("Main"), QStringLiteral("F")})
            if (s.HasFunction(name)) {
                QVariant v;
                QString e;
                s.Call(name, {QStringLiteral("1"), QStringLiteral("x")}, &v, &e);
            }
    }
    return 0;
}
