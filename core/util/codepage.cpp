/*
 * Converts between UTF-16 text and code page bytes with iconv, taking Qt's own decoders for UTF-8
 * and Latin-1. IconvName turns page numbers into iconv names. Convert works in fixed-size chunks
 * and replaces bad input instead of stopping. The ANSI code page is one atomic value, which
 * SetAnsiCodePage sets only to a page iconv accepts, or else to 1252.
 */
#include "core/util/codepage.h"

#include <atomic>
#include <cerrno>
#include <iconv.h>
#include <string>

namespace {

std::atomic<int> g_ansiCodePage{1252};

// Pages without an entry become "CP" plus the number; for example, 1255 gives "CP1255".
// IsCodePageSupported tests whether iconv knows that name.
std::string IconvName(int codePage) {
    switch (codePage) {
    case 65001: return "UTF-8";
    case 1200: return "UTF-16LE";
    case 20127: return "ASCII";
    case 28591: return "ISO-8859-1";
    case 20866: return "KOI8-R";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    default: return "CP" + std::to_string(codePage);
    }
}

// One conversion through iconv; invalid input is replaced, never fatal.
QByteArray Convert(const QByteArray &in, const std::string &from, const std::string &to,
                   const QByteArray &replacement, int inStep) {
    // A pair iconv cannot open gives an empty result.
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    QByteArray out;
    out.reserve(in.size() * 2 + 16);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    char buf[4096];
    // Each call fills at most one 4096-byte output chunk. What it produced is appended before the
    // error is examined.
    while (srcLeft > 0) {
        char *dst = buf;
        size_t dstLeft = sizeof(buf);
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        const int error = errno; // before anything else can change it
        out.append(buf, static_cast<qsizetype>(sizeof(buf) - dstLeft));
        if (r == static_cast<size_t>(-1)) {
            // E2BIG only means the chunk is full, so the loop goes on where iconv stopped.
            if (error == E2BIG)
                continue;
            // EILSEQ or EINVAL: skip one unit of input and put the replacement.
            out.append(replacement);
            // inStep is the size of one input unit: 1 for code page bytes, 2 for a UTF-16 code
            // unit. The reset call clears iconv's shift state before going on.
            size_t skip = std::min<size_t>(static_cast<size_t>(inStep), srcLeft);
            src += skip;
            srcLeft -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char *dst = buf;
    size_t dstLeft = sizeof(buf);
    // Flushes any closing shift sequence the target needs.
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf, static_cast<qsizetype>(sizeof(buf) - dstLeft));
    iconv_close(cd);
    return out;
}

bool IsSingleByteLatin(int codePage) { return codePage == 28591; }

} // namespace

int AnsiCodePage() { return g_ansiCodePage.load(); }

void SetAnsiCodePage(int codePage) {
    g_ansiCodePage.store(IsCodePageSupported(codePage) ? codePage : 1252);
}

bool IsCodePageSupported(int codePage) {
    iconv_t cd = iconv_open("UTF-16LE", IconvName(codePage).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    return true;
}

QString CodePageToWide(const QByteArray &bytes, int codePage) {
    if (bytes.isEmpty())
        return {};
    if (codePage == 65001)
        return QString::fromUtf8(bytes);
    if (IsSingleByteLatin(codePage))
        return QString::fromLatin1(bytes);
    std::string from = IsCodePageSupported(codePage) ? IconvName(codePage) : "CP1252";
    // U+FFFD as UTF-16LE bytes.
    const QByteArray fffd("\xFD\xFF", 2);
    QByteArray u16 = Convert(bytes, from, "UTF-16LE", fffd, 1);
    // u16.size() / 2 is the number of UTF-16 code units.
    return QString(reinterpret_cast<const QChar *>(u16.constData()), u16.size() / 2);
}

QByteArray WideToCodePage(const QString &text, int codePage) {
    if (text.isEmpty())
        return {};
    if (codePage == 65001)
        return text.toUtf8();
    std::string to = IsCodePageSupported(codePage) ? IconvName(codePage) : "CP1252";
    // The code units go in as raw bytes, so each failed unit skips two bytes and adds one '?'.
    QByteArray in(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return Convert(in, "UTF-16LE", to, QByteArray("?"), 2);
}

// Lead bytes 00–7F stand alone, and C2–DF, E0–EF and F0–F4 start 2-, 3- and 4-byte forms; any
// other lead byte fails. Example: "\xF9\xEC" fails on F9. E0 80 80 decodes to 0, below 0x800, so
// it is overlong; ED A0 80 is U+D800, a surrogate.
bool IsValidUtf8(const QByteArray &bytes) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p++;
        if (c < 0x80)
            continue;
        int extra = 0;
        uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (end - p < extra)
            return false;
        for (int i = 0; i < extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        p += extra;
        // Overlong forms, surrogates and values beyond U+10FFFF.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
    }
    return true;
}
