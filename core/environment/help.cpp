/*
 * Opens help for a topic by trying, in order, the product configuration's web index, then its
 * quick-start address, then the local pages under {help}. A local topic goes through a redirect
 * page written atomically to HelpRedirectPage(). That page's refresh target is the localized start
 * page, with the topic as its query. Every local page passes OpenLocalPage, which opens only files
 * inside the help folder or that redirect page. The HTML loaders read ANSI bytes through the
 * current code page.
 */
#include "core/environment/help.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/folders.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/url_placeholders.h"
#include "core/util/codepage.h"
#include "core/util/shell.h"
#include "platform/files/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>
#include <QUrl>

namespace {

QString HelpFolder() { return QDir::cleanPath(ExpandPath(QStringLiteral("{help}"))); }

void OpenLocalPage(const QString &file) {
    // The redirect page lies outside {help}, so it is allowed by its exact name.
    if (!IsInsideHelpFolder(file) && file != HelpRedirectPage()) {
        DebugLog(QStringLiteral("Refused to open help page outside the help folder: ") + file);
        return;
    }
    OpenUrlOrFile(file, true);
}

} // namespace

bool IsInsideHelpFolder(const QString &fileName) {
    const QString folder = QFileInfo(HelpFolder()).canonicalFilePath();
    const QString file = QFileInfo(fileName).canonicalFilePath();
    // canonicalFilePath is empty for a missing file, so such a file is never inside. The added '/'
    // keeps out a sibling such as help2/x.html, and also the folder itself.
    return !folder.isEmpty() && !file.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
}

QString HelpRedirectPageText(const QString &startPage, const QString &topic) {
    const QUrl target = QUrl::fromLocalFile(HelpFolder() + QLatin1Char('/') + startPage);
    // The topic travels as the page's query, encoded so it cannot leave it.
    return QStringLiteral("<html><head><meta http-equiv=\"refresh\" content=\"0; URL=") +
           QString::fromLatin1(target.toEncoded()) + QLatin1Char('?') +
           QString::fromLatin1(QUrl::toPercentEncoding(topic)) + QStringLiteral("\"></head></html>");
}

void ShowHelp(const QString &topic) {
    const QString helpIndex = ReadProductSetting(QStringLiteral("index"), QStringLiteral("help"));
    const QString quickStart = ReadProductSetting(QStringLiteral("quickstart"), QStringLiteral("help"));
    try {
        if (topic.isEmpty() && !helpIndex.isEmpty()) {
            OpenExpandedUrl(helpIndex);
            return;
        }
        // With a web index, any topic but "quickstart" is sent as a percent-encoded &topic=
        // parameter. "quickstart" with no quick-start address falls through to the local pages.
        if (topic != QLatin1String("quickstart") && !helpIndex.isEmpty()) {
            OpenExpandedUrl(helpIndex + QStringLiteral("&topic=") +
                            QString::fromLatin1(QUrl::toPercentEncoding(topic)));
            return;
        }
        if (!quickStart.isEmpty()) {
            OpenExpandedUrl(quickStart);
            return;
        }
        const QString help = HelpFolder() + QLatin1Char('/');
        const QString lang = CurrentLanguage();
        const QString localStart = QStringLiteral("index_") + lang + QStringLiteral(".html");
        // With language "english", index_english.html is the start page when it exists; otherwise
        // index.html is used.
        const QString startPage = QFileInfo::exists(help + localStart) ? localStart : QStringLiteral("index.html");
        if (topic.isEmpty()) {
            OpenLocalPage(help + startPage);
        } else if (topic == QLatin1String("quickstart")) {
            const QString local = help + topic + QLatin1Char('_') + lang + QStringLiteral(".html");
            OpenLocalPage(QFileInfo::exists(local) ? local : help + topic + QStringLiteral(".html"));
        } else {
            const QByteArray page = WideToAnsi(HelpRedirectPageText(startPage, topic));
            AtomicFile f(HelpRedirectPage());
            if (f.open(QIODevice::WriteOnly) && f.write(page) == page.size() && f.commit())
                OpenLocalPage(HelpRedirectPage());
            else // help never fails: the local start page instead
                OpenLocalPage(help + QStringLiteral("index.html"));
        }
    } catch (const std::exception &) {
        // Any standard exception on the way opens the plain local start page, not the localized
        // one.
        OpenLocalPage(HelpFolder() + QStringLiteral("/index.html"));
    }
}

QString HtmlPageText(const QString &fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fileName + QStringLiteral(" not found");
    QString text = AnsiToWide(f.readAll());
    // The match ignores case, so {ROOT} is replaced too.
    text.replace(QStringLiteral("{root}"), ExpandPath(QStringLiteral("{data}/lang")), Qt::CaseInsensitive);
    return text;
}

void LoadHtmlPage(QTextDocument *viewer, const QString &fileName) {
    if (viewer)
        viewer->setHtml(HtmlPageText(fileName));
}
