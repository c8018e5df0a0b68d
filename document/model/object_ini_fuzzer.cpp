// Element records from INI sections of any file: section names, ids, data
// paths and offsets as a hostile project, template or clipboard file holds
// them. Nothing may leave the sandbox folders, crash or hang.
#include "core/util/ini_engine.h"
#include "document/elements/rtf_render.h"
#include "document/model/element_files.h"
#include "document/model/tests/fake_document.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// One temporary root, made once per process through the static in LLVMFuzzerTestOneInput, with
// home, source and target folders under it. {home} is registered to the home folder before any
// record exists, and the source folder gets two small files named as data a section may point at,
// so that loads have something to copy.
struct Sandbox {
    QTemporaryDir dir;
    QString home, source, target;
    Sandbox() {
        home = dir.filePath(QStringLiteral("home"));
        source = dir.filePath(QStringLiteral("source"));
        target = dir.filePath(QStringLiteral("target"));
        for (const QString &p : {home, source, target})
            QDir().mkpath(p);
        RegisterVirtualPath(QStringLiteral("home"), home, 0);
        WriteMarker(source + QStringLiteral("/abc.image"));
        WriteMarker(source + QStringLiteral("/pagenumber.clp"));
    }
    static void WriteMarker(const QString &path) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("CLP ");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Sandbox sandbox;
    // The input bytes, read as UTF-8, make the whole INI text, so every section it holds is tried.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto ini = TZuMemIniFile::FromText(text);
    // Editor and spread are made anew for each input, so the records of one run go with them when
    // it returns.
    ftest::FakeEditor edit;
    ftest::FakeSpread spread(edit, 190);
    TZuMemIniFile out;
    for (const QString &section : ini->ReadSections()) {
        auto record = TFBObjectIni::CreateFromSection(&edit, section, *ini, 2, &spread.left);
        TFBObjectIni &r = *record;
        spread.left.AddRecord(std::move(record));
        // The first 64 characters of the input serve as the options text, so the input itself can
        // reach option keys such as offset and initobject.
        r.LoadFromSection(section, *ini, text.left(64), sandbox.source);
        r.CheckDataFiles(true);
        r.SaveWithFiles(out, sandbox.target, r.ReadString(QStringLiteral("position")), 0, QStringLiteral("0"));
        r.ReassignPageByPosition(static_cast<float>(r.ReadFloat(QStringLiteral("index"), 0)));
        // Only EZuError is caught here; any other exception leaves the fuzz target.
        try {
            QString value;
            ResolveTextValue(r.ReadString(QStringLiteral("data")), value);
        } catch (const EZuError &) {
        }
    }
    // Every file written stays in the sandbox folders.
    for (const QString &name : QDir(sandbox.dir.path()).entryList(QDir::Files))
        if (!name.isEmpty())
            __builtin_trap();
    return 0;
}
