/*
 * Fills {name} tokens in addresses and texts with program values and caller pairs, decides which
 * addresses may be opened, and fills printf-like % markers. Both placeholder expanders share one
 * routine that differs only in whether values are percent-encoded. OpenExpandedUrl expands first,
 * then refuses anything that is not a web or mail address. The product and format ids come from
 * hooks set by SetProjectIdHooks and expand to empty text until then.
 */
#include "core/environment/url_placeholders.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/settings.h"
#include "core/util/shell.h"

#include <QDate>
#include <QUrl>

namespace {

// Empty until SetProjectIdHooks is called; the getters at the end check this before calling.
std::function<QString()> g_productId;
std::function<QString()> g_formatId;

QString Encoded(const QString &value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Only the first occurrence is replaced, matched case-insensitively; when the token is absent the
// text is left unchanged.
void ReplaceFirst(QString &text, const QString &name, const QString &value) {
    const QString token = QLatin1Char('{') + name + QLatin1Char('}');
    const qsizetype at = text.indexOf(token, 0, Qt::CaseInsensitive);
    if (at >= 0)
        text.replace(at, token.size(), value);
}

// Fixed values are applied before the pairs, so a pair with the same name as a fixed value only
// reaches a second occurrence of that token.
QString ExpandPlaceholders(const QString &text, const QStringList &pairs, bool encode) {
    QString result = text;
    const QString formatId = GetProjectFormatId();
    // The format id is fetched once and used for both {format} and {formatid}.
    const std::pair<const char *, QString> fixed[] = {
        {"currentyear", QString::number(QDate::currentDate().year())},
        {"licenseid", GetLicenseId()},
        {"productid", GetProjectProductId()},
        {"format", formatId},
        {"formatid", formatId},
        {"language", CurrentLanguage()},
        {"application", GetApplicationName()},
        {"version", GetVersion()},
        {"pricelistversion", ReadProductSetting(QStringLiteral("pricelistversion"))},
    };
    for (const auto &[name, value] : fixed)
        ReplaceFirst(result, QLatin1String(name), encode ? Encoded(value) : value);
    for (const QString &pair : pairs) {
        // A pair is "name;value", split at the first ';': "id;a;b" gives name id and value "a;b";
        // semi > 0 skips pairs without ';' or with an empty name.
        const qsizetype semi = pair.indexOf(QLatin1Char(';'));
        if (semi > 0)
            ReplaceFirst(result, pair.left(semi), encode ? Encoded(pair.mid(semi + 1)) : pair.mid(semi + 1));
    }
    return result;
}

} // namespace

QString ExpandUrlPlaceholders(const QString &text, const QStringList &pairs) {
    return ExpandPlaceholders(text, pairs, true);
}

QString ExpandTextPlaceholders(const QString &text, const QStringList &pairs) {
    return ExpandPlaceholders(text, pairs, false);
}

bool IsOpenableWebAddress(const QString &url) {
    // StrictMode makes malformed addresses invalid. http and https also need a host, mailto needs
    // none, and every other scheme, file included, is refused.
    const QUrl u(url, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && (((scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                            !u.host().isEmpty()) ||
                           scheme == QLatin1String("mailto"));
}

bool OpenExpandedUrl(const QString &url) {
    const QString target = ExpandUrlPlaceholders(url);
    if (!IsOpenableWebAddress(target)) {
        DebugLog(QStringLiteral("Refused to open: ") + target);
        return false;
    }
    return OpenUrlOrFile(target, true);
}

QString FillTextArgs(const QString &text, const QStringList &args) {
    return FillTextArgs(text, args, u"sS");
}

QString FillTextArgs(const QString &text, const QStringList &args, QStringView types) {
    QString out;
    out.reserve(text.size());
    int next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A lone % at the very end is copied as it is.
        if (text[i] == QLatin1Char('%') && i + 1 < text.size()) {
            const QChar c = text[i + 1];
            if (c == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
            // Each marker listed in types takes the next argument, and past the end of args
            // value() gives an empty string; "%s of %s" with {"a"} gives "a of ".
            if (types.contains(c)) {
                out += args.value(next++);
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

QString FormatWithTitle(const QString &fmt) {
    // The product title fills the first marker.
    return FillTextArgs(fmt, {ReadProductSetting(QStringLiteral("title"))});
}

void SetProjectIdHooks(std::function<QString()> productId, std::function<QString()> formatId) {
    g_productId = std::move(productId);
    g_formatId = std::move(formatId);
}

QString GetProjectProductId() { return g_productId ? g_productId() : QString(); }
QString GetProjectFormatId() { return g_formatId ? g_formatId() : QString(); }
