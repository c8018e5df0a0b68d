// Feeds arbitrary bytes to the table reader: the first byte splits the
// input into table and memo images.
#include "platform/dbf/dbf_table.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    // Maps the first byte onto the remaining size - 1 bytes. 0 gives an empty table image and 255
    // an empty memo image. With size 11 and first byte 128, split = 1 + 1280/255 = 6, giving five
    // bytes to each.
    const size_t split = 1 + (static_cast<size_t>(data[0]) * (size - 1)) / 255;
    const QByteArray dbf(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(split - 1));
    const QByteArray dbt(reinterpret_cast<const char *>(data + split),
                         static_cast<qsizetype>(size - split));
    // Only EDbfError is caught, so any other exception ends the run as a finding.
    try {
        TDbfTable t = TDbfTable::FromBytes(dbf, dbt);
        for (int r = 0; r < t.RecordCount(); ++r)
            for (int f = 0; f < static_cast<int>(t.Fields().size()); ++f) {
                (void)t.GetBytes(r, f);
                (void)t.GetInteger(r, f);
                (void)t.GetDate(r, f);
            }
        (void)t.DbfBytes();
        (void)t.DbtBytes();
    } catch (const EDbfError &) {
    }
    return 0;
}
