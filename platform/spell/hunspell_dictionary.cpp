/*
 * Wraps a hunspell handle so that callers pass QStrings while hunspell sees bytes in the
 * dictionary's own encoding. Open takes the encoding hunspell reports, maps it to an iconv name
 * with IconvName, and converts a single probe character once to check that the conversion works.
 * Spell, Suggest, Add and Remove then Encode each word, where an empty iconvName_ passes UTF-8
 * through unchanged, and Suggest Decodes the results. A word that is empty, fails to convert or
 * contains a zero byte never reaches hunspell.
 */
#include "platform/spell/hunspell_dictionary.h"

#include <QFileInfo>

#include <hunspell.h>
#include <iconv.h>

#include <cerrno>

namespace {

// hunspell's encoding names as iconv knows them.
QByteArray IconvName(const QString &encoding) {
    // An empty result means no conversion. Examples: "microsoft-cp1251" becomes "CP1251", because
    // mid(12) skips the 12 characters of "MICROSOFT-CP", and "ISO8859-1" becomes "ISO-8859-1".
    QString e = encoding.trimmed().toUpper();
    if (e.isEmpty() || e == QLatin1String("UTF-8") || e == QLatin1String("UTF8"))
        return {};
    if (e.startsWith(QLatin1String("MICROSOFT-CP")))
        e = QLatin1String("CP") + e.mid(12);
    else if (e.startsWith(QLatin1String("ISO8859-")))
        e = QLatin1String("ISO-8859-") + e.mid(8);
    return e.toLatin1();
}

bool IconvConvert(const QByteArray &from, const QByteArray &to, const QByteArray &in, QByteArray &out) {
    // iconv_open takes the target encoding first and the source second.
    iconv_t cd = iconv_open(to.constData(), from.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // Four output bytes per input byte plus 16. If the result needs more room, iconv returns -1
    // and the function reports failure.
    out.resize(in.size() * 4 + 16);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    char *dst = out.data();
    size_t dstLeft = static_cast<size_t>(out.size());
    // A single call: any input that is invalid or cannot be represented makes iconv return -1, and
    // input left over is refused too.
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1) || srcLeft != 0)
        return false;
    // Shrinks the buffer to the bytes actually written.
    out.resize(out.size() - static_cast<int>(dstLeft));
    return true;
}

} // namespace

THunspellDictionary::~THunspellDictionary() {
    if (handle_)
        Hunspell_destroy(handle_);
}

std::unique_ptr<THunspellDictionary> THunspellDictionary::Open(const QString &affFile, const QString &dicFile) {
    if (!QFileInfo(affFile).isFile() || !QFileInfo(dicFile).isFile())
        return nullptr;
    std::unique_ptr<THunspellDictionary> d(new THunspellDictionary);
    d->handle_ = Hunspell_create(QFile::encodeName(affFile).constData(), QFile::encodeName(dicFile).constData());
    // On failure d is destroyed with a null handle_, which the destructor skips.
    if (!d->handle_)
        return nullptr;
    const char *enc = Hunspell_get_dic_encoding(d->handle_);
    d->encoding_ = enc ? QString::fromLatin1(enc) : QStringLiteral("UTF-8");
    d->iconvName_ = IconvName(d->encoding_);
    if (!d->iconvName_.isEmpty()) {
        QByteArray probe;
        // Converting "a" checks that iconv knows the name, so Open returns null instead of a
        // dictionary in which every word would fail to encode.
        if (!IconvConvert("UTF-8", d->iconvName_, "a", probe))
            return nullptr; // an encoding we cannot convert to
    }
    return d;
}

bool THunspellDictionary::Encode(const QString &word, QByteArray &bytes) const {
    const QByteArray utf8 = word.toUtf8();
    if (iconvName_.isEmpty()) {
        bytes = utf8;
        return true;
    }
    return IconvConvert("UTF-8", iconvName_, utf8, bytes);
}

QString THunspellDictionary::Decode(const char *bytes) const {
    if (iconvName_.isEmpty())
        return QString::fromUtf8(bytes);
    QByteArray utf8;
    if (!IconvConvert(iconvName_, "UTF-8", QByteArray(bytes), utf8))
        return {};
    return QString::fromUtf8(utf8);
}

bool THunspellDictionary::Spell(const QString &word) const {
    QByteArray bytes;
    // hunspell takes C strings, so a zero byte would cut the word short; such words count as
    // misspelt.
    if (word.isEmpty() || !Encode(word, bytes) || bytes.contains('\0'))
        return false;
    return Hunspell_spell(handle_, bytes.constData()) != 0;
}

QStringList THunspellDictionary::Suggest(const QString &word, int max) const {
    QStringList result;
    QByteArray bytes;
    if (word.isEmpty() || max <= 0 || !Encode(word, bytes) || bytes.contains('\0'))
        return result;
    char **list = nullptr;
    // Suggestions that fail to decode, or repeat once decoded, are skipped; the list is freed with
    // the count hunspell returned.
    const int n = Hunspell_suggest(handle_, &list, bytes.constData());
    for (int i = 0; i < n && result.size() < max; ++i) {
        const QString s = Decode(list[i]);
        if (!s.isEmpty() && !result.contains(s))
            result << s;
    }
    if (list)
        Hunspell_free_list(handle_, &list, n);
    return result;
}

// Words the encoding cannot hold are dropped silently here and in Remove.
void THunspellDictionary::Add(const QString &word) {
    QByteArray bytes;
    if (!word.isEmpty() && Encode(word, bytes) && !bytes.contains('\0'))
        Hunspell_add(handle_, bytes.constData());
}

void THunspellDictionary::Remove(const QString &word) {
    QByteArray bytes;
    if (!word.isEmpty() && Encode(word, bytes) && !bytes.contains('\0'))
        Hunspell_remove(handle_, bytes.constData());
}
