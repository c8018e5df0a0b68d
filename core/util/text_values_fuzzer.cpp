// Values read from settings, project and template files: numbers, colours,
// positions, name/value texts, format texts and file-name patterns.
#include "core/util/colors.h"
#include "core/util/file_utils.h"
#include "core/util/files_ext.h"
#include "core/util/lists.h"
#include "core/util/numbers.h"
#include "core/util/text_values.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    double d = 0;
    (void)ParseFloatDot(text, d);
    qint32 i = 0;
    (void)ParseIntText(text, i);
    (void)HexToRgb(text, 0);
    float v[5];
    StrToPosition(text, v[0], v[1], v[2], v[3], v[4]);
    TZuSimpleText format;
    ParseTextDefault(text, format);
    (void)ReplaceBracedTokens(text, QStringLiteral("-"));
    (void)StrToStyleEditorModes(text);

    // A stored name/value text survives another round through its text form.
    const TZuHashList list = TZuHashList::CreateFromText(text);
    const TZuHashList again = TZuHashList::CreateFromText(list.GetText());
    if (again.GetText() != list.GetText())
        __builtin_trap();

    const qsizetype half = text.size() / 2;
    (void)MatchesWildcard(text.left(half), text.mid(half));
    (void)MatchesExtensionList(text.left(half), text.mid(half));
    (void)ExtractFullExt(text);
    return 0;
}
