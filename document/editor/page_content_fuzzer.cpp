// Content files from hostile hands dropped on a page: an input that begins
// with "CNT" is the content file itself; any other input is content.dat and
// up to three element files separated by zero bytes (each file "name=bytes"),
// packed here by the container writer. Dropping may fail, but never crash,
// hang or write outside the work folders; the private folder the files are
// read into is gone afterwards, and a failed drop adds no element.

#include "core/environment/placeholders.h"
#include "core/formats/container_io.h"
#include "document/editor/fb_edit.h"
#include "document/editor/tests/editor_fixture.h"
#include "document/elements/fb_objects.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The sandbox lies in the system's temporary folder; the process's own
// temporary folder (where the drop makes its private folders) and Qt's
// runtime folder are moved into it before anything else runs.
struct Sandbox {
    QTemporaryDir dir;
    QString tmp, wtmp, sys, runtime, in, file;
    std::unique_ptr<etest::EditorView> view;
    Sandbox() {
        tmp = dir.filePath(QStringLiteral("user/tmp"));
        wtmp = dir.filePath(QStringLiteral("wtmp"));
        sys = dir.filePath(QStringLiteral("sys"));
        runtime = dir.filePath(QStringLiteral("runtime"));
        in = dir.filePath(QStringLiteral("in"));
        file = in + QStringLiteral("/drop.cnt");
        QDir().mkpath(sys);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ::setenv("TMPDIR", QFile::encodeName(sys).constData(), 1);
        ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime).constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "page_content_fuzzer";
        static char *argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
        RegisterVirtualPath(QStringLiteral("_tmp"), tmp, vpCreate);
        RegisterVirtualPath(QStringLiteral("wtmp"), wtmp, vpCreate);
        RegisterVirtualPath(QStringLiteral("home"), tmp, 0);
        RegisterVirtualPath(QStringLiteral("libroot"), dir.filePath(QStringLiteral("lib")), vpCreate);
        InitFBObjectsUnit();
        view = std::make_unique<etest::EditorView>(QSize(400, 300));
        view->AddSpread(spMiddle);
        view->edit->CurrentSpread = 0;
    }
    // Every file of the sandbox lies in the work folders, Qt's runtime
    // folder or the input; the temporary folder is empty again.
    bool Contained() const {
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (!f.startsWith(tmp + u'/') && !f.startsWith(wtmp + u'/') && !f.startsWith(in + u'/') &&
                !f.startsWith(runtime + u'/'))
                return false;
        }
        return QDir(sys).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
    qsizetype Records() const {
        const auto &spread = static_cast<const etest::Spread &>(*view->edit->Spreads.front());
        return spread.left.RecordList().size() + spread.right.RecordList().size();
    }
};

Sandbox &TheSandbox() {
    static Sandbox sandbox;
    return sandbox;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Sandbox &s = TheSandbox();
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QDir(s.in).removeRecursively();
    QDir().mkpath(s.in);
    if (input.startsWith("CNT")) {
        QFile f(s.file);
        if (!f.open(QIODevice::WriteOnly) || f.write(input) != input.size())
            return 0;
    } else {
        const QList<QByteArray> parts = input.split('\0');
        const QString src = s.in + QStringLiteral("/src");
        QDir().mkpath(src);
        QFile dat(src + QStringLiteral("/content.dat"));
        if (!dat.open(QIODevice::WriteOnly) || dat.write(parts.value(0)) != parts.value(0).size())
            return 0;
        dat.close();
        try {
            TZuContainerWriter writer(s.file, QStringLiteral("content"));
            writer.AddFile(src + QStringLiteral("/content.dat"));
            for (qsizetype i = 1; i < parts.size() && i <= 3; ++i) {
                const qsizetype eq = parts[i].indexOf('=');
                const QString name = QString::fromLatin1(parts[i].left(std::max<qsizetype>(eq, 0)));
                if (name.isEmpty() || name.contains(u'/') || name == QLatin1String(".") || name == QLatin1String(".."))
                    continue;
                QFile part(src + u'/' + name);
                if (!part.open(QIODevice::WriteOnly))
                    continue;
                part.write(parts[i].mid(eq + 1));
                part.close();
                writer.AddFile(part.fileName());
            }
            writer.Finish();
        } catch (const std::exception &) {
            return 0;
        }
    }
    const qsizetype before = s.Records();
    const bool dropped = s.view->edit->InsertContent(s.file, 120, 80);
    if (!s.Contained())
        std::abort();
    if (!dropped && s.Records() != before)
        std::abort();
    for (etest::Page *page : {&static_cast<etest::Spread &>(*s.view->edit->Spreads.front()).left,
                              &static_cast<etest::Spread &>(*s.view->edit->Spreads.front()).right})
        for (TFBObjectIni *r : page->RecordList())
            page->RemoveRecord(r);
    return 0;
}
