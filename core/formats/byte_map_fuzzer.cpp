// MASK records from hostile input.

#include "core/formats/byte_map.h"

#include "core/util/errors.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

// Feeds arbitrary bytes to LoadFromStream and ignores EZuError exceptions, the expected result for
// bad input. Crashes and other exceptions reach the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TByteMap map;
    try {
        map.LoadFromStream(&buffer);
    } catch (const EZuError &) {
    }
    return 0;
}
