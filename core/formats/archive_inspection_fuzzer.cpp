// Feeds arbitrary bytes to the archive-kind reader and the archive check.

#include "core/formats/archive_inspection.h"

#include "core/util/errors.h"
#include "tests/support/fuzz_input_file.h"

#include <QDir>

// The input file and home path are set up once per process. The home folder is never created, so
// VerifyProjectArchive mainly exercises opening and testing arbitrary bytes. Errors of the
// EZuError family from GetArchiveVersion are expected for damaged input and ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const vtest::FuzzInputFile input(QStringLiteral("archive-fuzz.vbk"));
    static const QString home = QDir::tempPath() + QStringLiteral("/archive-fuzz-home");
    if (!input.Write(data, size))
        return 0;
    try {
        GetArchiveVersion(input.Path());
    } catch (const EZuError &) {
    }
    VerifyProjectArchive(home, input.Path());
    return 0;
}
