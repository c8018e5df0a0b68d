/*
 * Lists installed font families through fontconfig, keeping only fonts whose format is TrueType or
 * CFF. It asks for every font with an empty pattern and reads back only the family and format
 * properties, keeps each font's first family name once in the order met, then sorts the names
 * without regard to case. Each fontconfig object is held by a unique_ptr with its own deleter, so
 * every early return frees it.
 */
#include "platform/fonts/font_families.h"

#include <QSet>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>

namespace {

struct PatternDeleter {
    void operator()(FcPattern *p) const { FcPatternDestroy(p); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet *s) const { FcObjectSetDestroy(s); }
};
struct FontSetDeleter {
    void operator()(FcFontSet *s) const { FcFontSetDestroy(s); }
};

} // namespace

QStringList OutlineFontFamilies() {
    if (!FcInit())
        return {};
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
        FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, static_cast<char *>(nullptr)));
    if (!pattern || !objects)
        return {};
    std::unique_ptr<FcFontSet, FontSetDeleter> fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!fonts)
        return {};
    QSet<QString> seen;
    QStringList families;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8 *format = nullptr;
        FcChar8 *family = nullptr;
        // Fonts lacking either property are skipped; index 0 takes the first family name.
        if (FcPatternGetString(fonts->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch ||
            FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch)
            continue;
        const QByteArray f(reinterpret_cast<const char *>(format));
        if (f != "TrueType" && f != "CFF")
            continue;
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(family));
        // The set is case-sensitive, so names differing only in case are each kept.
        if (!name.isEmpty() && !seen.contains(name)) {
            seen.insert(name);
            families << name;
        }
    }
    std::sort(families.begin(), families.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return families;
}
