/*
 * Reads a picture's EXIF entries with libexif, from a file or from bytes, into a map from tag
 * number to TExifItem, and turns one tag at a time into the text the information window shows.
 * ReadExifItems and ReadExifItemsFromData fill a loader. ItemsOf parses the loader's buffer and
 * walks IFD 0, then the EXIF directory. ItemOf decodes each entry in the block's byte order.
 * FormatExifValue looks up a tag and chooses a formatter by its number: text helpers that end in
 * ExifPlainText, number helpers that use the default QLocale without group separators, or
 * TExifSignedFraction for APEX shutter speeds.
 */
#include "editors/imageinfo/exif_values.h"

#include "core/util/numbers.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QStringDecoder>
#include <QStringList>
#include <QTime>

#include <libexif/exif-data.h>
#include <libexif/exif-loader.h>
#include <libexif/exif-utils.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Only the first value of a tag is ever shown; longer lists are not decoded.
constexpr unsigned kMaxComponents = 16;

// Lets a unique_ptr drop its libexif reference, so every return path of ItemsOf releases the
// parsed data.
struct ExifDataFree {
    void operator()(ExifData *d) const { exif_data_unref(d); }
};
// The same for the loader, on every return path of both readers.
struct ExifLoaderFree {
    void operator()(ExifLoader *l) const { exif_loader_unref(l); }
};

// Format and Motorola are set before the data check, so an entry without data still yields an item
// that shows its type. Numbers are then read for each component up to the smallest of three
// limits. Example: a SHORT entry that claims 5 components in 6 bytes reads 3 values (6 / 2).
TExifItem ItemOf(const ExifEntry &e, ExifByteOrder order) {
    TExifItem item;
    item.Format = e.format;
    item.Motorola = order == EXIF_BYTE_ORDER_MOTOROLA;
    // exif_format_get_size gives 0 for a format it does not know, and the check below keeps that 0
    // out of the division.
    const unsigned size = exif_format_get_size(e.format);
    if (!e.data || size == 0)
        return item;
    // The entry's own size bounds what is read, whatever its count says.
    const unsigned count = std::min({static_cast<unsigned>(e.components), e.size / size, kMaxComponents});
    for (unsigned i = 0; i < count; ++i) {
        // count is at most e.size / size, so the offset of the last value read plus its size stays
        // within e.size.
        const unsigned char *p = e.data + i * size;
        switch (e.format) {
        case EXIF_FORMAT_BYTE: item.Integers.push_back(p[0]); break;
        case EXIF_FORMAT_SBYTE: item.Integers.push_back(static_cast<signed char>(p[0])); break;
        case EXIF_FORMAT_SHORT: item.Integers.push_back(exif_get_short(p, order)); break;
        case EXIF_FORMAT_SSHORT: item.Integers.push_back(exif_get_sshort(p, order)); break;
        case EXIF_FORMAT_LONG: item.Integers.push_back(exif_get_long(p, order)); break;
        case EXIF_FORMAT_SLONG: item.Integers.push_back(exif_get_slong(p, order)); break;
        // Rationals are kept as raw numerator and denominator pairs, neither reduced nor checked,
        // so a zero denominator gets through. Each formatter tests for it.
        case EXIF_FORMAT_RATIONAL: {
            const ExifRational r = exif_get_rational(p, order);
            item.Rationals.emplace_back(r.numerator, r.denominator);
            break;
        }
        case EXIF_FORMAT_SRATIONAL: {
            const ExifSRational r = exif_get_srational(p, order);
            item.Rationals.emplace_back(r.numerator, r.denominator);
            break;
        }
        default: break;
        }
    }
    // Bytes takes the whole entry, not just kMaxComponents values, so text is not cut at 16
    // characters. A BYTE entry fills both Integers and Bytes.
    if (e.format == EXIF_FORMAT_ASCII || e.format == EXIF_FORMAT_UNDEFINED || e.format == EXIF_FORMAT_BYTE)
        item.Bytes = QByteArray(reinterpret_cast<const char *>(e.data), static_cast<qsizetype>(e.size));
    return item;
}

// The loader's buffer is empty when no EXIF block was found, and then no ExifData is made at all.
TExifItems ItemsOf(ExifLoader *loader) {
    const unsigned char *buf = nullptr;
    unsigned int size = 0;
    exif_loader_get_buf(loader, &buf, &size);
    TExifItems items;
    if (!buf || size == 0)
        return items;
    std::unique_ptr<ExifData, ExifDataFree> data(exif_data_new());
    if (!data)
        return items;
    // Following the EXIF standard strictly would add the mandatory tags the file
    // lacks, with made-up values.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), buf, size);
    // The byte order read from the block decides how ItemOf decodes every number, and it also sets
    // each item's Motorola flag.
    const ExifByteOrder order = exif_data_get_byte_order(data.get());
    // try_emplace never overwrites. A tag in both directories keeps its IFD 0 value, and a
    // repeated tag within one directory keeps its first entry.
    for (ExifIfd ifd : {EXIF_IFD_0, EXIF_IFD_EXIF}) {
        const ExifContent *content = data->ifd[ifd];
        if (!content)
            continue;
        for (unsigned i = 0; i < content->count; ++i)
            if (const ExifEntry *e = content->entries[i])
                items.try_emplace(static_cast<int>(e->tag), ItemOf(*e, order));
    }
    return items;
}

// Built again on each call from the current default locale, so a QLocale::setDefault made between
// calls takes effect. With group separators off, 1234.5 prints as "1234.5" and not "1,234.5".
QLocale UserLocale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

QString Fixed(double v, int decimals) { return UserLocale().toString(v, 'f', decimals); }

// Up to two decimals, trailing zeros dropped: 72, 4.7, -0.67.
QString Short(double v) {
    // Examples: 4.70 becomes "4.7", 72.00 goes to "72." and then "72", and -0.666 becomes "-0.67".
    // Trimming happens only when a decimal point is present, so "100" keeps its zeros.
    QString s = Fixed(v, 2);
    const QChar point = UserLocale().decimalPoint().front();
    if (s.contains(point)) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(point))
            s.chop(1);
    }
    return s;
}

// The whole number when the denominator is 1, else the value.
QString RationalText(const std::pair<qint64, qint64> &r) {
    // An empty result for a zero denominator lets callers skip the row.
    if (r.second == 0)
        return {};
    if (r.second == 1)
        return QString::number(r.first);
    return Short(static_cast<double>(r.first) / static_cast<double>(r.second));
}

// Field Index of a ";"-list, counted from 0 (the value itself: the first
// field stands for the value 0).
QString Field(const QString &List, qint64 Index) {
    // Example: in "a;b;c", index 1 gives "b". A negative index or one of 3 or more gives an empty
    // string.
    const QStringList fields = List.split(u';');
    if (Index < 0 || Index >= fields.size())
        return {};
    return fields[static_cast<qsizetype>(Index)];
}

QString DecodeText(const QByteArray &Bytes) {
    // The decoder is stateless, and bytes that are not valid UTF-8 are read again as Latin-1, so
    // every byte still gives a character. "Caf" followed by C3 A9 decodes as UTF-8 to "Café",
    // while a lone E9 byte fails UTF-8 and becomes "é" through Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(Bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(Bytes);
    return ExifPlainText(text);
}

QString TextValue(const TExifItem &Item) {
    // Only ASCII and UNDEFINED entries hold text. A number stored under the make tag shows
    // nothing.
    if (Item.Format != EXIF_FORMAT_ASCII && Item.Format != EXIF_FORMAT_UNDEFINED)
        return {};
    // Cuts at the first NUL: "Lumen\0junk" gives "Lumen".
    const qsizetype nul = Item.Bytes.indexOf('\0');
    return DecodeText(nul < 0 ? Item.Bytes : Item.Bytes.left(nul));
}

// Maker notes are mostly binary: shown only when the bytes up to the NULs
// at the end are printable ASCII.
QString MakerNoteText(const TExifItem &Item) {
    // Only trailing NULs are removed. A NUL or any other byte outside 0x20..0x7E earlier in the
    // note rejects the whole note.
    QByteArray b = Item.Bytes;
    while (b.endsWith('\0'))
        b.chop(1);
    if (b.isEmpty())
        return {};
    for (char c : b)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            return {};
    return ExifPlainText(QString::fromLatin1(b));
}

// "YYYY:MM:DD HH:MM:SS" in the user's short date and long time (without a
// zone: the camera's clock has none).
QString DateText(const QString &Text) {
    // The six fields must be whole numbers. QDate and QTime then check their ranges, so month 13
    // or hour 25 gives an empty string.
    const QStringList halves = Text.trimmed().split(u' ', Qt::SkipEmptyParts);
    if (halves.size() != 2)
        return {};
    const QStringList d = halves[0].split(u':'), t = halves[1].split(u':');
    if (d.size() != 3 || t.size() != 3)
        return {};
    int n[6];
    const QStringList parts = d + t;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        n[i] = parts[i].toInt(&ok);
        if (!ok)
            return {};
    }
    const QDate date(n[0], n[1], n[2]);
    const QTime time(n[3], n[4], n[5]);
    if (!date.isValid() || !time.isValid())
        return {};
    const QLocale locale;
    // Dropping 't' removes the time zone from the long time format, and trimmed() removes the
    // space it leaves. For US English this gives "6:45:10 PM".
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return locale.toString(date, QLocale::ShortFormat) + u' ' + locale.toString(time, format.trimmed());
}

// Returns null when the entry held no rationals, and each formatter tests for null before reading.
const std::pair<qint64, qint64> *FirstRational(const TExifItem &Item) {
    return Item.Rationals.empty() ? nullptr : &Item.Rationals.front();
}

// The same for integers: null when the entry held none.
const qint64 *FirstInteger(const TExifItem &Item) {
    return Item.Integers.empty() ? nullptr : &Item.Integers.front();
}

} // namespace

// Returns 0 for an empty fraction instead of dividing by zero.
double TExifSignedFraction::Value() const {
    return IsEmpty() ? 0.0 : static_cast<double>(Numerator) / static_cast<double>(Denominator);
}

QString TExifSignedFraction::AsString() const {
    const double v = Value();
    // Beyond this no camera goes, and 2^v would have hundreds of digits.
    if (IsEmpty() || std::abs(v) > 64)
        return {};
    if (v > 1)
        return QStringLiteral("1/") + QString::number(static_cast<qint64>(RoundHalfEven(std::exp2(v))));
    const double x = 1.0 / std::exp2(v);
    return x != std::floor(x) ? Fixed(x, 2) : Fixed(x, 0);
}

// An empty name or a path that does not exist returns empty before the loader is fed. The name
// goes to libexif in the local 8-bit file-name encoding.
TExifItems ReadExifItems(const QString &FileName) {
    std::unique_ptr<ExifLoader, ExifLoaderFree> loader(exif_loader_new());
    if (!loader || FileName.isEmpty() || !QFile::exists(FileName))
        return {};
    exif_loader_write_file(loader.get(), QFile::encodeName(FileName).constData());
    return ItemsOf(loader.get());
}

TExifItems ReadExifItemsFromData(const QByteArray &Data) {
    std::unique_ptr<ExifLoader, ExifLoaderFree> loader(exif_loader_new());
    if (!loader || Data.isEmpty())
        return {};
    // The size is capped at 0x7FFFFFFF, so it fits the loader's unsigned int length.
    QByteArray copy = Data; // the loader takes a non-const buffer
    exif_loader_write(loader.get(), reinterpret_cast<unsigned char *>(copy.data()),
                      static_cast<unsigned int>(std::min<qsizetype>(copy.size(), 0x7FFFFFFF)));
    return ItemsOf(loader.get());
}

// Reading stops at the first NUL. Control characters such as tab, DEL or 0x01 are skipped and do
// not count toward kExifTextLimit.
QString ExifPlainText(const QString &Text) {
    QString out;
    for (QChar c : Text) {
        if (c.unicode() == 0)
            break;
        if (c.category() == QChar::Other_Control)
            continue;
        if (out.size() >= kExifTextLimit)
            break;
        out += c;
    }
    // A surrogate pair cut in half by the limit would not draw.
    if (!out.isEmpty() && out.back().isHighSurrogate())
        out.chop(1);
    return out;
}

// The 8-byte character code is compared as a whole, NULs included. Fewer than 8 bytes, or a code
// other than the four handled, gives an empty string.
QString DecodeUserComment(const QByteArray &Bytes, bool Motorola) {
    if (Bytes.size() < 8)
        return {};
    const QByteArray code = Bytes.left(8);
    const QByteArray text = Bytes.mid(8);
    // Eight NULs, meaning an undefined code, are read like ASCII: up to the first NUL, as UTF-8
    // with Latin-1 as the fallback.
    if (code == QByteArray("ASCII\0\0\0", 8) || code == QByteArray(8, '\0')) {
        const qsizetype nul = text.indexOf('\0');
        return DecodeText(nul < 0 ? text : text.left(nul));
    }
    if (code == QByteArray("UNICODE\0", 8)) {
        // UTF-16 comments take their byte order from the block (Motorola is big-endian), because
        // the code carries none of its own.
        QStringDecoder utf16(Motorola ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE);
        return ExifPlainText(utf16.decode(text));
    }
    if (code == QByteArray("JIS\0\0\0\0\0", 8)) {
        // JIS X 0208 code pairs are EUC-JP with the high bits set.
        QByteArray euc = text.left(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0'));
        for (char &c : euc)
            if (static_cast<unsigned char>(c) >= 0x21 && static_cast<unsigned char>(c) <= 0x7E)
                c = static_cast<char>(static_cast<unsigned char>(c) | 0x80);
        QStringDecoder eucJp("EUC-JP");
        // If no EUC-JP decoder can be made from that name, the comment shows nothing.
        return eucJp.isValid() ? ExifPlainText(eucJp.decode(euc)) : QString();
    }
    return {};
}

// Every path returns an empty string when the tag is missing, is not handled here, or holds no
// usable value. Items may lack the numbers a tag expects, so each case checks for them first.
QString FormatExifValue(int Tag, const TExifItems &Items, const TExifTexts &Texts) {
    const auto found = Items.find(Tag);
    if (found == Items.end())
        return {};
    const TExifItem &item = found->second;
    const auto *r = FirstRational(item);
    const auto *n = FirstInteger(item);
    const QString second = u' ' + Texts.Second;
    switch (Tag) {
    case 271:   // make
    case 272:   // model
    case 33432: // copyright
        return TextValue(item);
    case 37500: // maker note
        return MakerNoteText(item);
    case 37510: // user comment
        return DecodeUserComment(item.Bytes, item.Motorola);
    case 282: // x resolution
    case 283: // y resolution
        return r && r->second != 0 ? RationalText(*r) + QStringLiteral(" dpi") : QString();
    // Examples: 2/1 is a whole number and gives "2 s"; 5/2 is above 1 and gives one decimal, "2.5
    // s"; 1/250 is shown as stored, "1/250 s". Fractions are not reduced, so 10/20 gives "10/20
    // s".
    case 33434: { // exposure time
        if (!r || r->second == 0)
            return {};
        const double v = static_cast<double>(r->first) / static_cast<double>(r->second);
        if (r->second == 1)
            return QString::number(r->first) + second;
        if (v > 1)
            return Fixed(v, 1) + second;
        return QString::number(r->first) + u'/' + QString::number(r->second) + second;
    }
    case 33437: // f-number
        if (!r || r->second == 0)
            return {};
        if (r->second == 1)
            return QStringLiteral("F/") + QString::number(r->first);
        return QStringLiteral("F/") + Fixed(static_cast<double>(r->first) / static_cast<double>(r->second), 1);
    case 34850: // exposure program
        return n ? Field(Texts.ExposurePrograms, *n) : QString();
    case 34855: // ISO speed
        return n ? QStringLiteral("ISO-") + QString::number(*n) : QString();
    case 36868: // date digitised
        return DateText(TextValue(item));
    // Both parts must fit qint32 before Create. A negative numerator over 1 is rejected, yet
    // -10/10, the same value, passes and gives "2 s". Values beyond ±64 come back empty from
    // AsString.
    case 37377: { // shutter speed (APEX)
        if (!r || r->first < INT32_MIN || r->first > INT32_MAX || r->second < INT32_MIN || r->second > INT32_MAX)
            return {};
        if (r->first < 0 && r->second == 1)
            return {};
        const QString s = TExifSignedFraction::Create(static_cast<qint32>(r->first), static_cast<qint32>(r->second)).AsString();
        return s.isEmpty() ? QString() : s + second;
    }
    // Examples: Av 3 gives 2^1.5 ≈ 2.83, shown as "F/2.8"; Av 6 gives 8, shown as "F/8.0" because
    // one decimal is kept. The ±64 bound keeps exp2 finite.
    case 37378: { // aperture (APEX): the f-number is 2^(Av/2)
        if (!r || r->second == 0)
            return {};
        const double av = static_cast<double>(r->first) / static_cast<double>(r->second);
        if (std::abs(av) > 64)
            return {};
        return QStringLiteral("F/") + Fixed(std::exp2(av / 2), 1);
    }
    case 37380: // exposure bias
        return r && r->second != 0 ? RationalText(*r) + u' ' + Texts.ExposureBias : QString();
    case 37383: // metering mode
        // The value 255 is mapped to index 7, the eighth field of the list. Any other value past
        // the list's end gives an empty string.
        return n ? Field(Texts.MeteringModes, *n == 255 ? 7 : *n) : QString();
    case 37386: // focal length
        return r && r->second != 0 ? RationalText(*r) + QStringLiteral(" mm") : QString();
    case 40961: // colour space
        // 1 gives "sRGB", and every other value, 65535 included, gives "Adobe RGB".
        return n ? (*n == 1 ? QStringLiteral("sRGB") : QStringLiteral("Adobe RGB")) : QString();
    case 40962: // pixel width
    case 40963: // pixel height
        return n ? QString::number(*n) + QStringLiteral(" px") : QString();
    default:
        return {};
    }
}
