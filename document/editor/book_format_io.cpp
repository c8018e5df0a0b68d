#include "document/editor/book_format.h"

#include "core/util/ini_engine.h"
#include "core/util/numbers.h"
#include "core/util/text_values.h"

#include <algorithm>

// format.data (one per product format, "{lib}/format.data"):
//
//   section            key          meaning
//   cover | coverF     width        cover width in mm (bleeds included), default 0
//                      height       cover height in mm, default 0
//                      bleedx       horizontal bleed; when missing both bleeds are `bleed`
//                      bleedy       vertical bleed
//                      bleed        both bleeds
//                      spine        spine width in mm, default 5
//                      spinelimits  text kept with the format
//   page | pageF       width, height, bleedx, bleedy, bleed   the pages, as the cover
//
// F is the format number; the plain names serve formats below 9999.
//
// Style file ("{styledir}/<style>.data"), the keys the editor reads:
//
//   section        key              meaning
//   options        centerzone       mm, default 0
//                  bleeddistance    mm, default 0
//                  projectlayout    0 book, 1 single-page book, 2 and 3 page lists
//                  text_default     default text format of new projects
//                  text_valignment  default vertical text alignment
//                  direction        "ltr" or "rtl": the reading direction the covers of
//                                   {libroot} and the [layers] entries are laid out for;
//                                   a book read the other way shows them mirrored
//   cover          nospine          1: no spine
//   pages          from, to, step   allowed counts from..to in steps of 2 x step (4)
//                  count, 0..n-1    otherwise: the allowed counts as a list
//                  default          the page count of a new project
//   imageobject    frame            default picture mask or frame "name;colour;size"
//   spine          dynamicbleed     1, 2 or 3: how the cover's bleed follows the spine
//                  <page count>     "v1;v2;v3;v4" per page count
//   common         script           the style script, a plain name in {styledir}
//   layers         see gui_layers_io.cpp

namespace {

// A range or list longer than this is a damaged style.
constexpr int kMaxPageCounts = 1000;

void ReadPart(const TZuMemIniFile &ini, const QString &section, TFBBookPart &part) {
    part.Width = static_cast<float>(ini.ReadFloat(section, QStringLiteral("width"), 0));
    part.Height = static_cast<float>(ini.ReadFloat(section, QStringLiteral("height"), 0));
    if (ini.ValueExists(section, QStringLiteral("bleedx"))) {
        part.BleedX = static_cast<float>(ini.ReadFloat(section, QStringLiteral("bleedx"), 0));
        part.BleedY = static_cast<float>(ini.ReadFloat(section, QStringLiteral("bleedy"), 0));
    } else {
        part.BleedX = part.BleedY = static_cast<float>(ini.ReadFloat(section, QStringLiteral("bleed"), 0));
    }
}

QString SectionOf(const char *name, int formatNumber) {
    QString s = QLatin1String(name);
    if (formatNumber >= 9999)
        s += QString::number(formatNumber);
    return s;
}

} // namespace

QString FormatCoverSection(int FormatNumber) { return SectionOf("cover", FormatNumber); }
QString FormatPageSection(int FormatNumber) { return SectionOf("page", FormatNumber); }

void ReadBookFormatFile(const TZuMemIniFile &Ini, int FormatNumber, TFBBookFormat &Format) {
    const QString cover = FormatCoverSection(FormatNumber);
    ReadPart(Ini, cover, Format.Parts[spCover]);
    Format.Parts[spCover].DynamicBleed = 0;
    TFBBookPart first;
    ReadPart(Ini, FormatPageSection(FormatNumber), first);
    first.SpineWidth = static_cast<float>(Ini.ReadFloat(cover, QStringLiteral("spine"), 5.0));
    first.DynamicBleed = 0;
    Format.Parts[spFirst] = first;
    Format.Parts[spMiddle] = first;
    Format.Parts[spLast] = first;
    Format.SpineLimits = Ini.ReadString(cover, QStringLiteral("spinelimits"));
}

void ReadStyleOptions(const TZuMemIniFile &Style, TFBBookFormat &Format) {
    const QString options = QStringLiteral("options");
    Format.CenterZone = static_cast<float>(Style.ReadFloat(options, QStringLiteral("centerzone"), 0));
    Format.BleedDistance = static_cast<float>(Style.ReadFloat(options, QStringLiteral("bleeddistance"), 0));
    const int layout = Style.ReadInteger(options, QStringLiteral("projectlayout"), 0);
    Format.ProjectLayout = static_cast<quint8>(layout >= 0 && layout <= 3 ? layout : 0);
    Format.SinglePageLayout = Format.ProjectLayout == 1 || Format.ProjectLayout == 3;
    Format.NoSpine = Style.ReadInteger(QStringLiteral("cover"), QStringLiteral("nospine"), 0) == 1 ||
                     Format.SinglePageLayout;
}

QStringList ReadAllowedPageCounts(const TZuMemIniFile &Style) {
    const QString pages = QStringLiteral("pages");
    QStringList out;
    const int from = Style.ReadInteger(pages, QStringLiteral("from"), 0);
    if (from > 0) {
        const int to = Style.ReadInteger(pages, QStringLiteral("to"), 0);
        int step = Style.ReadInteger(pages, QStringLiteral("step"), 4);
        if (step <= 0)
            step = 4; // a step that never advances would never end
        for (qint64 n = from; n <= to && out.size() < kMaxPageCounts; n += 2LL * step)
            out << QString::number(n);
        return out;
    }
    const int count = std::clamp(Style.ReadInteger(pages, QStringLiteral("count"), 0), 0, kMaxPageCounts);
    for (int i = 0; i < count; ++i)
        out << Style.ReadString(pages, QString::number(i));
    return out;
}

int ReadDefaultPageCount(const TZuMemIniFile &Style, const QStringList &Allowed) {
    const QString text = Style.ReadString(QStringLiteral("pages"), QStringLiteral("default"),
                                          Allowed.isEmpty() ? QString() : Allowed.first());
    qint32 v = 0;
    return ParseIntText(text.trimmed(), v) ? v : 16;
}

void ApplyControlOverrides(const TZuHashList &Controls, TZuMemIniFile &Style) {
    for (int i = 0; i < Controls.Count(); ++i) {
        QString name, value;
        Controls.GetPair(i, name, value);
        if (name == QLatin1String("count"))
            continue;
        const QStringList f = value.split(u';');
        if (f.size() < 3 || f[0].trimmed().isEmpty() || f[1].trimmed().isEmpty())
            continue;
        const QString section = f[0].trimmed(), key = f[1].trimmed();
        if (section.compare(QLatin1String("common"), Qt::CaseInsensitive) == 0 &&
            key.compare(QLatin1String("script"), Qt::CaseInsensitive) == 0)
            continue;
        Style.WriteString(section, key, f[2]);
    }
}

float DynamicBleedOf(const TZuMemIniFile &Style, const TFBBookFormat &Format,
                     const QStringList &Allowed, int PageCount, float SpineWidth) {
    const QString spine = QStringLiteral("spine");
    switch (Style.ReadInteger(spine, QStringLiteral("dynamicbleed"), 0)) {
    case 1: {
        int largest = -1;
        for (const QString &a : Allowed) {
            qint32 v = 0;
            if (ParseIntText(a.trimmed(), v))
                largest = std::max(largest, v);
        }
        if (largest < 0)
            return 0;
        const double v = ReadNumberField(Style.ReadString(spine, QString::number(largest)), 1, 0);
        return static_cast<float>((v - SpineWidth) / 2);
    }
    case 2:
        return static_cast<float>(ReadNumberField(Style.ReadString(spine, QString::number(PageCount)), 4, 0));
    case 3:
        return static_cast<float>(ReadNumberField(Style.ReadString(spine, QString::number(PageCount)), 4, 0) -
                                  Format.Parts[spCover].BleedX);
    default:
        return 0;
    }
}

int PageCountOf(int ProjectLayout, int Spreads) {
    switch (ProjectLayout) {
    case 0: return 2 * Spreads - 4;
    case 1: return 2 * Spreads - 2;
    case 2: return Spreads - 1;
    default: return Spreads;
    }
}
