// Text elements from the record sections of any file: positions, states,
// indexes, simple-text formats, editor fields, side-file paths and script
// results as a hostile project or template holds them. Loading, saving and
// moving must neither crash nor hang nor write outside {home}.
#include "core/util/ini_engine.h"
#include "document/elements/text_object.h"
#include "document/model/tests/fake_document.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

struct Sandbox {
    QTemporaryDir dir;
    QString home;
    Sandbox() {
        home = dir.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        RegisterVirtualPath(QStringLiteral("home"), home, 0);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Sandbox sandbox;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto ini = TZuMemIniFile::FromText(text);
    ftest::FakeEditor edit;
    edit.options[QStringLiteral("text_default")] = text.left(40);
    ftest::FakeSpread spread(edit, 190);
    for (const QString &section : ini->ReadSections()) {
        auto record = TFBObjectIni::CreateFromSection(&edit, section, *ini, 2, &spread.left);
        TFBObjectIni &r = *record;
        spread.left.AddRecord(std::move(record));
        if (r.ObjectType != otText)
            continue;
        TFBTextObject t(&edit, 0, &r);
        t.SaveToIni();
        t.ApplyScriptResult(r.ReadString(QStringLiteral("script")).toUtf8());
        t.TransformByHandle(static_cast<int>(r.ReadInteger(QStringLiteral("index"), 0)), t.X, t.Y,
                            t.Width + 1, t.Height, t.Angle + 1);
        (void)t.GetBoundsRect();
        (void)t.GetStatusText();
        t.Mirror(0);
        t.Reload();
    }
    // Side files are written into {home} only.
    for (const QString &name : QDir(sandbox.dir.path()).entryList(QDir::Files))
        if (!name.isEmpty())
            __builtin_trap();
    return 0;
}
