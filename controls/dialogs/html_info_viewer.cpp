/*
 * Loads HTML pages for the read-only info viewer and limits what a page may pull in. ReadHtmlPage
 * reads a size-bounded file, decodes it by its declared charset, as UTF-8 or through AnsiToWide,
 * and then replaces the tokens. FolderAddress turns a folder into a file: address that a page can
 * quote. SetPage stores the page's absolute, cleaned folder before calling setHtml, so the new
 * page's resource requests resolve against it. loadResource sends each image or style sheet
 * request through LocalTarget and serves it only when IsInsideFolder places the file, after links
 * are resolved, in that folder or in the expanded data folder.
 */
#include "controls/dialogs/html_info_viewer.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/util/codepage.h"
#include "platform/files/safe_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStringDecoder>
#include <QTextDocument>
#include <QUrl>

namespace {

// A tip or information page is a few kilobytes; these bound what a broken or
// hostile page can make the viewer read.
constexpr qint64 kMaxPageBytes = 4 << 20;
constexpr qint64 kMaxStyleBytes = 1 << 20;
constexpr qint64 kMaxImageBytes = 16 << 20;
// Each side is checked from the image header before decoding, so a small file cannot unpack into a
// huge bitmap.
constexpr int kMaxImageSide = 4096;

// A file whose reported size is over the limit is refused at once. The read then asks for limit +
// 1 bytes, so a file that grew after the size check comes back too long and is refused as well. An
// empty file gives an empty array, not none.
std::optional<QByteArray> ReadBounded(const QString &fileName, qint64 limit) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return std::nullopt;
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        return std::nullopt;
    return bytes;
}

QString DecodePage(const QByteArray &bytes) {
    const std::optional<QStringConverter::Encoding> declared = QStringConverter::encodingForHtml(bytes);
    // A declared UTF-8 or System encoding is not trusted as is: it falls through to the validity
    // check, so a page mislabelled as UTF-8 still reaches the code-page fallback.
    if (declared && *declared != QStringConverter::Utf8 && *declared != QStringConverter::System) {
        QStringDecoder decoder(*declared);
        return decoder.decode(bytes);
    }
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return AnsiToWide(bytes);
}

} // namespace

std::optional<QString> ReadHtmlPage(const QString &FileName, const QList<std::pair<QString, QString>> &Tokens) {
    const std::optional<QByteArray> bytes = ReadBounded(FileName, kMaxPageBytes);
    if (!bytes) {
        DebugLog(QStringLiteral("HTML page not readable: ") + FileName);
        return std::nullopt;
    }
    QString html = DecodePage(*bytes);
    // Tokens are applied in list order, so text inserted by one value is still searched for the
    // tokens that come after it.
    for (const auto &[token, value] : Tokens)
        html.replace(token, value, Qt::CaseInsensitive);
    return html;
}

QString FolderAddress(const QString &Folder) {
    QString address = QUrl::fromLocalFile(QFileInfo(Folder).absoluteFilePath()).toString(QUrl::FullyEncoded);
    // Safe inside quoted attributes of either kind.
    address.replace(QLatin1Char('\''), QLatin1String("%27"));
    // FullyEncoded leaves ' and & as they are, so they are escaped here. Otherwise a single-quoted
    // attribute would end early, or the & would start an entity.
    address.replace(QLatin1Char('&'), QLatin1String("%26"));
    return address;
}

THtmlInfoViewer::THtmlInfoViewer(QWidget *parent) : QTextBrowser(parent) {
    // With both switches off, a click only emits anchorClicked and the browser never navigates on
    // its own.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    // Only links react to mouse and keyboard: the text cannot be selected or edited.
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
}

void THtmlInfoViewer::SetPage(const QString &Html, const QString &Folder) {
    folder_ = QDir::cleanPath(QFileInfo(Folder).absoluteFilePath());
    setHtml(Html);
    // Without this, back and forward would lead to the previous page.
    clearHistory();
}

std::optional<QString> THtmlInfoViewer::LocalTarget(const QUrl &Reference) const {
    const QString scheme = Reference.scheme().toLower();
    // Files on another machine are remote content.
    if (!Reference.host().isEmpty() && Reference.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (scheme == QLatin1String("file"))
        return QDir::cleanPath(Reference.toLocalFile());
    if (!scheme.isEmpty() || Reference.path().isEmpty())
        return std::nullopt;
    const QString path = Reference.path();
    return QDir::cleanPath(QFileInfo(path).isAbsolute() ? path : folder_ + QLatin1Char('/') + path);
}

bool THtmlInfoViewer::IsInsideFolder(const QString &File, const QString &Folder) {
    const QString file = CanonicalPathOf(File);
    const QString folder = CanonicalPathOf(Folder);
    // An empty canonical path on either side counts as outside.
    return !file.isEmpty() && !folder.isEmpty() && IsPathInside(file, folder);
}

QVariant THtmlInfoViewer::loadResource(int type, const QUrl &name) {
    // An empty answer, not a null one: given null, the document reads any
    // local file or data: address itself.
    const QVariant refused = QVariant(QByteArray());
    const std::optional<QString> target = LocalTarget(name);
    // If the placeholder was not expanded, the result still starts with '{' and the data folder is
    // not considered.
    const QString data = ExpandPath(QStringLiteral("{data}"));
    const bool allowed = target && QFileInfo(*target).isFile() &&
                         ((!folder_.isEmpty() && IsInsideFolder(*target, folder_)) ||
                          (!data.startsWith(QLatin1Char('{')) && IsInsideFolder(*target, data)));
    if (!allowed) {
        DebugLog(QStringLiteral("HTML page: not loaded ") + name.toString());
        return refused;
    }
    // Both the file size and the header size are checked before reader.read decodes anything.
    if (type == QTextDocument::ImageResource) {
        QImageReader reader(*target);
        const QSize size = reader.size();
        QImage image;
        if (QFileInfo(*target).size() > kMaxImageBytes || !size.isValid() || size.width() > kMaxImageSide ||
            size.height() > kMaxImageSide || !reader.read(&image))
            return refused;
        return image;
    }
    if (type == QTextDocument::StyleSheetResource) {
        const std::optional<QByteArray> bytes = ReadBounded(*target, kMaxStyleBytes);
        // Style sheets are always decoded as UTF-8, whatever charset the page declared.
        return bytes ? QVariant(QString::fromUtf8(*bytes)) : refused;
    }
    // Every other resource type, such as a linked HTML document, is refused.
    return refused;
}
