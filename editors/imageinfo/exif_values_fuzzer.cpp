// Feeds arbitrary bytes as a stored picture through the EXIF reading and
// the texts of every tag the image information window shows.
#include "editors/imageinfo/exif_values.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const TExifTexts texts{QStringLiteral("s"), QStringLiteral("a;b;c"), QStringLiteral("EV"),
                                  QStringLiteral("a;b;c;d;e;f;g;h")};
    const TExifItems items =
        ReadExifItemsFromData(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    static const int tags[] = {271,   272,   282,   283,   33432, 33434, 33437, 34850, 34855, 36868,
                               37377, 37378, 37380, 37383, 37386, 37500, 37510, 40961, 40962, 40963};
    for (int tag : tags)
        if (FormatExifValue(tag, items, texts).size() > 2 * kExifTextLimit + 64)
            __builtin_trap();
    return 0;
}
