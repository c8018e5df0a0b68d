// Projects opened from hostile files: an input that begins with "PK" is the
// project file itself; any other input is an archive comment and a project
// index separated by a zero byte, packed here into a single archive with the
// project password and the scrambled comment. Opening may fail, but never
// crash, hang or write outside the work folders, and a failed open leaves no
// project and an empty work folder.

#include "core/environment/placeholders.h"
#include "core/formats/archive_inspection.h"
#include "core/formats/pc1.h"
#include "core/util/secrets.h"
#include "document/editor/fb_edit.h"
#include "document/files/project_lifecycle.h"
#include "platform/zip/zip_archive.h"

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

struct Sandbox {
    QTemporaryDir dir;
    QString tmp, wtmp, file;
    TImage32 image;
    std::unique_ptr<TFBEdit> edit;
    Sandbox() {
        tmp = dir.filePath(QStringLiteral("user/tmp"));
        wtmp = dir.filePath(QStringLiteral("wtmp"));
        file = dir.filePath(QStringLiteral("in/project.vbk"));
        QDir().mkpath(dir.filePath(QStringLiteral("in")));
        RegisterVirtualPath(QStringLiteral("_tmp"), tmp, vpCreate);
        RegisterVirtualPath(QStringLiteral("wtmp"), wtmp, vpCreate);
        RegisterVirtualPath(QStringLiteral("home"), tmp, 0);
        RegisterVirtualPath(QStringLiteral("libroot"), dir.filePath(QStringLiteral("lib")), vpCreate);
        RegisterVirtualPath(QStringLiteral("_libroot"), dir.filePath(QStringLiteral("user/lib")), vpCreate);
        image.SetViewportSize(QSize(400, 300));
        edit = std::make_unique<TFBEdit>(&image, &image.Layers());
    }
    // Every file of the sandbox lies in the work folders or is the input.
    bool Contained() const {
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (!f.startsWith(tmp + u'/') && !f.startsWith(wtmp + u'/') && f != file)
                return false;
        }
        return true;
    }
};

Sandbox &TheSandbox() {
    static QGuiApplication *app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "project_lifecycle_fuzzer";
        static char *argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    static Sandbox sandbox;
    return sandbox;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Sandbox &s = TheSandbox();
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QFile::remove(s.file);
    if (input.startsWith("PK")) {
        QFile f(s.file);
        if (!f.open(QIODevice::WriteOnly) || f.write(input) != input.size())
            return 0;
    } else {
        const qsizetype zero = input.indexOf('\0');
        const QByteArray comment = zero < 0 ? input : input.left(zero);
        const QByteArray index = zero < 0 ? QByteArray() : input.mid(zero + 1);
        try {
            ZipArchive zip(s.file, ZipArchive::OpenMode::Create);
            zip.AddData(index, QStringLiteral("project.dat"), ProjectArchivePassword());
            zip.AddData("{\\rtf1 \\{name\\}}", QStringLiteral("t1.text"), ProjectArchivePassword());
            zip.SetComment(Pc1EncryptWide(QString::fromUtf8(comment), SecretBytes(TSecret::Pc1ArchiveKey)));
            zip.Commit();
        } catch (const EZipError &) {
            return 0;
        }
    }
    TZuNewData request;
    request.FileName = s.file;
    request.Action = size % 2 ? naAsTemplate : 0;
    const bool opened = s.edit->LoadProject(request);
    if (!s.Contained())
        std::abort();
    if (!opened && (!s.edit->NoProject || !s.edit->Spreads.empty()))
        std::abort();
    s.edit->Clear();
    return 0;
}
