// Feeds arbitrary text to the format-template entry parser: every entry it
// reads must write back to an entry that reads the same.
#include "editors/text/format_templates.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const QString &entry : text.split(QLatin1Char('\n'))) {
        const TFormatTemplate t = ParseFormatTemplate(entry);
        if (t.Size < 1 || t.Size > 256 || t.Style < 0 || t.Style > 7 || t.Alignment < 0 || t.Alignment > 3 ||
            t.Color > 0xFFFFFF)
            __builtin_trap();
        const TFormatTemplate back = ParseFormatTemplate(FormatTemplateEntry(t));
        QString name = t.Name, font = t.Font;
        name.remove(QLatin1Char(';'));
        font.remove(QLatin1Char(';'));
        if (back.Name != name || back.Font != font || back.Size != t.Size || back.Style != t.Style ||
            back.Color != t.Color || back.Alignment != t.Alignment)
            __builtin_trap();
    }
    return 0;
}
