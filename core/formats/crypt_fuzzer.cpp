// The envelope reader on hostile input: as an embedded run of a given
// length, as a whole "CRYP" file and as a PC1 letter text.

#include "core/formats/cryp_file.h"
#include "core/formats/crypt.h"
#include "core/formats/pc1.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    // The first byte shifts the stated envelope length around the real one.
    const int delta = static_cast<int8_t>(data[0]);
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));

    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    QByteArray plain;
    QBuffer dest(&plain);
    dest.open(QIODevice::WriteOnly);
    const bool ok = DecryptStream(&source, &dest, bytes.size() + delta, "fuzz password");
    if (!ok && !plain.isEmpty())
        __builtin_trap(); // a rejected envelope must not leak plaintext

    DecodeCrypBytes(QByteArray("CRYP") + bytes);
    Pc1DecryptWide(bytes.left(4096), "pq47tmrzv2b");
    return 0;
}
