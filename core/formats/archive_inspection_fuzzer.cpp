// Feeds arbitrary bytes to the archive-kind reader and the archive check.

#include "core/formats/archive_inspection.h"

#include "core/util/errors.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const QString file =
        QDir::tempPath() + QStringLiteral("/archive-fuzz-%1.vbk").arg(::getpid());
    static const QString home = QDir::tempPath() + QStringLiteral("/archive-fuzz-home");
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    try {
        GetArchiveVersion(file);
    } catch (const EZuError &) {
    }
    VerifyProjectArchive(home, file);
    return 0;
}
