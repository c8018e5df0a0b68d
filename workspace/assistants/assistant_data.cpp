/*
 * Data behind the new-project assistant: a fixed product table and the picture paths, info URLs,
 * calendar options and price-list limits derived from it, plus template packages. LoadTemplateList
 * finds packages under the templates root, unpacks each one's index, thumbnail and localization
 * into a per-package cache with UnpackTemplate, reads it with ReadTemplateEntry and sorts newest
 * first. Product and format arguments are positions in AssistantProducts and its Formats.
 */
#include "workspace/assistants/assistant_data.h"

#include "core/environment/folders.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/diagnostics/debug_log.h"
#include "core/formats/zu_ini_file.h"
#include "document/files/project_lifecycle.h"

#include "core/formats/archive_inspection.h"
#include "core/startup/environment.h"
#include "core/util/file_utils.h"
#include "platform/files/safe_path.h"
#include "platform/zip/zip_archive.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace {

// Pages("our_books", {8, 1}) gives our_books8.aspx then our_books1.aspx.
QStringList Pages(const char *Stem, std::initializer_list<int> Numbers) {
    QStringList pages;
    for (int n : Numbers)
        pages << QStringLiteral("%1%2.aspx").arg(QLatin1String(Stem)).arg(n);
    return pages;
}

} // namespace

// FormatPages run in step with Formats, so format index i has number Formats[i] and page
// FormatPages[i].
const QList<TAssistantProduct> &AssistantProducts() {
    static const QList<TAssistantProduct> products{
        {QStringLiteral("00"), {6, 0, 27, 2, 35, 26, 38, 41}, QStringLiteral("books"),
         Pages("our_books", {8, 1, 3, 2, 5, 4, 6, 7})},
        {QStringLiteral("03"), {240, 260, 24, 26, 29, 30, 91}, QStringLiteral("calendars"),
         Pages("our_calendars", {6, 7, 1, 2, 3, 4, 5})},
    };
    return products;
}

// A bad product gives <libroot>/format.png, a bad format <libroot>/<id>/format.png; product 0,
// format 1 gives <libroot>/00/0/format.png.
QString AssistantPicture(int Product, int Format) {
    QString path = ExpandPath(QStringLiteral("{libroot}/"));
    if (Product >= 0 && Product < AssistantProducts().size()) {
        const TAssistantProduct &p = AssistantProducts()[Product];
        path += p.Id + QLatin1Char('/');
        if (Format >= 0 && Format < p.Formats.size())
            path += QString::number(p.Formats[Format]) + QLatin1Char('/');
    }
    return path + QStringLiteral("format.png");
}

// Without an infohost setting there is no page. A bad product gives the host alone, a negative
// format the product's help topic, a format past the list an empty string; product 1, format 2
// gives <host>our_calendars1.aspx.
QString AssistantInfoPage(int Product, int Format) {
    QString host = ReadProductSetting(QStringLiteral("infohost"), QStringLiteral("assistant")).trimmed();
    if (host.isEmpty())
        return {};
    if (!host.endsWith(u'/'))
        host += u'/';
    if (Product < 0 || Product >= AssistantProducts().size())
        return host;
    const TAssistantProduct &p = AssistantProducts()[Product];
    if (Format < 0)
        return host + QStringLiteral("help.asp?language=hebrew&licenseid=QJ&topic=") + p.HelpTopic;
    return Format < p.FormatPages.size() ? host + p.FormatPages[Format] : QString();
}

const QList<int> &CalendarLocaleIds() {
    static const QList<int> ids{0x407, 0x409, 0x40C, 0x40A, 0x410, 0x816, 0x413, 0x406, 0x41D,
                                0x414, 0x41F, 0x419, 0x415, 0x40E, 0x405, 0x40D, 0x408, 0x402};
    return ids;
}

// Upper-case hex, no prefix or padding: 0x40C gives "40C".
QString LocaleIdText(int LocaleId) { return QString::number(LocaleId, 16).toUpper(); }

// Month 3, locale 0x40C and style "plain" give
// cal_year=<Year>|cal_month=3|cal_language=40C|$cal_style=plain.
QString CalendarOptions(const QString &Year, int Month, int LocaleId, const QString &Style) {
    return QStringLiteral("cal_year=") + Year + QStringLiteral("|cal_month=") + QString::number(Month) +
           QStringLiteral("|cal_language=") + LocaleIdText(LocaleId) + QStringLiteral("|$cal_style=") + Style;
}

// The home data folder's list wins, then prices00.dat in {_data}, then in {data}; empty when none
// exists.
QString AssistantPriceFile() {
    const QString home = ExpandPath(QStringLiteral("{home}/data/prices.dat"));
    if (QFileInfo(home).isFile())
        return home;
    for (const char *folder : {"{_data}/", "{data}/"}) {
        const QString file = ExpandPath(QLatin1String(folder) + QStringLiteral("prices00.dat"));
        if (QFileInfo(file).isFile())
            return file;
    }
    return {};
}

// The text is the maxlayflat value of section unitprice<Format> as written; nolayflat=1 suppresses
// it.
std::optional<QString> MaxLayflatNotice(int Format) {
    const QString file = AssistantPriceFile();
    if (file.isEmpty())
        return std::nullopt;
    try {
        const TZuIniFile ini(file);
        const QString section = QStringLiteral("unitprice") + QString::number(Format);
        if (ini.ReadString(section, QStringLiteral("nolayflat"), QStringLiteral("0")) == u"1")
            return std::nullopt;
        // A format the list does not limit has no count to tell the user.
        const QString max = ini.ReadString(section, QStringLiteral("maxlayflat"), QString()).trimmed();
        if (max.isEmpty())
            return std::nullopt;
        return max;
    } catch (const std::exception &) {
        // A damaged price list tells nothing; the order checks the book later.
        DebugLog(QStringLiteral("Assistant: price list not read: ") + file);
        return std::nullopt;
    }
}

void FillNewProject(TZuNewData &Data, int Product, int Format, const QString &FormatTitle,
                    const TAssistantCalendar *Calendar) {
    // Both indices must be valid, as there is no fallback here; Calendar fields are set only when
    // Calendar is given.
    const TAssistantProduct &p = AssistantProducts().at(Product);
    Data.ProductCode = p.Id;
    Data.Style = QStringLiteral("default");
    Data.FormatStr = FormatTitle;
    Data.Format = p.Formats.at(Format);
    if (Calendar) {
        Data.UseDates = Calendar->UseDates;
        Data.Options = CalendarOptions(Calendar->Year, Calendar->Month, Calendar->LocaleId, Calendar->Style);
    }
}

// --- Template packages --------------------------------------------------------

namespace {

// What a package's index and pictures may take; larger entries are refused.
constexpr qint64 kMaxTemplateEntry = 64 << 20;

QString TemplatesRoot() { return ExpandPath(QStringLiteral("{_templates}")); }

// A missing folder is just created; false when removal or creation fails.
bool EmptyFolder(const QString &Folder) {
    QDir dir(Folder);
    if (dir.exists() && !dir.removeRecursively())
        return false;
    return QDir().mkpath(Folder);
}

} // namespace

QString TemplateCacheFolder(const QString &Package) {
    return ExpandPath(QStringLiteral("{_cache}/templates/")) + QFileInfo(Package).fileName() + QLatin1Char('/');
}

// Only three entries are taken; project.dat is required. Each is refused over 64 MiB, as a link or
// as a folder, and written flat under its base name. Any failure logs and removes the cache, so
// LoadTemplateList does not later take a half-written cache as fresh.
bool UnpackTemplate(const QString &Package, const QString &Cache) {
    if (!EmptyFolder(Cache))
        return false;
    try {
        ZipArchive zip(Package, ZipArchive::OpenMode::Read);
        const QByteArray password = ProjectArchivePassword();
        for (const char *name : {"project.dat", "preview/thumb.jpg", "preview/localization.data"}) {
            const qint64 index = zip.FindEntry(QLatin1String(name));
            if (index < 0) {
                if (qstrcmp(name, "project.dat") == 0)
                    throw EZipError(QStringLiteral("no project index"));
                continue;
            }
            if (zip.Entry(index).size > kMaxTemplateEntry || zip.Entry(index).isLink || zip.Entry(index).isFolder)
                throw EZipError(QStringLiteral("entry refused: ") + QLatin1String(name));
            const QString target = Cache + QFileInfo(QLatin1String(name)).fileName();
            if (!WriteFileAtomically(target, zip.ReadEntry(index, password)))
                throw EZipError(QStringLiteral("cannot write ") + target);
        }
        EncryptIniFile(Cache + QStringLiteral("project.dat"));
        return true;
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Assistant: template not unpacked: ") + Package + QStringLiteral(": ") +
                 QString::fromUtf8(e.what()));
        QDir(Cache).removeRecursively();
        return false;
    }
}

// A cache without a [template] section, or any read error, gives nullopt. Negative image and page
// counts become 0. The localization file overrides title and tag from the Language section,
// keeping the index's values as defaults. Thumbnails over 4096 px either way are not read.
std::optional<TTemplateEntry> ReadTemplateEntry(const QString &Package, const QString &Cache,
                                                const QString &Language) {
    try {
        const TZuIniFile ini(Cache + QStringLiteral("project.dat"));
        if (!ini.SectionExists(QStringLiteral("template")))
            return std::nullopt;
        TTemplateEntry e;
        e.Path = Package;
        e.Id = ini.ReadString(QStringLiteral("template"), QStringLiteral("id"));
        e.Title = ini.ReadString(QStringLiteral("template"), QStringLiteral("title"));
        e.Tag = ini.ReadString(QStringLiteral("template"), QStringLiteral("tag"));
        e.Themes = static_cast<quint32>(ini.ReadInteger(QStringLiteral("template"), QStringLiteral("themes"), 0));
        e.Images = std::max(0, ini.ReadInteger(QStringLiteral("template"), QStringLiteral("images"), 0));
        e.ProductId = ini.ReadString(QStringLiteral("common"), QStringLiteral("product"));
        e.Format = ini.ReadInteger(QStringLiteral("common"), QStringLiteral("format"), 0);
        e.Pages = std::max(0, ini.ReadInteger(QStringLiteral("common"), QStringLiteral("pages"), 0));
        const QString local = Cache + QStringLiteral("localization.data");
        if (QFileInfo(local).isFile()) {
            const TZuIniFile loc(local);
            e.Title = loc.ReadString(Language, QStringLiteral("title"), e.Title);
            e.Tag = loc.ReadString(Language, QStringLiteral("tag"), e.Tag);
        }
        QImageReader thumb(Cache + QStringLiteral("thumb.jpg"));
        if (thumb.canRead() && thumb.size().width() <= 4096 && thumb.size().height() <= 4096)
            e.Thumb = thumb.read();
        const QFileInfo info(Package);
        e.Date = info.lastModified();
        e.Deletable = IsPathInside(CanonicalPathOf(Package), CanonicalPathOf(TemplatesRoot()));
        return e;
    } catch (const std::exception &ex) {
        DebugLog(QStringLiteral("Assistant: template index not read: ") + Package + QStringLiteral(": ") +
                 QString::fromUtf8(ex.what()));
        return std::nullopt;
    }
}

QList<TTemplateEntry> LoadTemplateList(const QString &Language, QStringList *Damaged) {
    QList<TTemplateEntry> list;
    const QString root = TemplatesRoot();
    // A root still starting with "{" is a placeholder left unexpanded, so nothing is listed.
    if (root.isEmpty() || root.startsWith(u'{'))
        return list;
    QDirIterator it(root, {QLatin1Char('*') + ProjectExtension()}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString package = it.next();
        const QString cache = TemplateCacheFolder(package);
        const QFileInfo index(cache + QStringLiteral("project.dat"));
        // A package newer than its cache (downloaded again) is unpacked again.
        const bool fresh = index.isFile() && index.lastModified() >= QFileInfo(package).lastModified();
        std::optional<TTemplateEntry> entry;
        // A stale or missing cache must unpack first; a package that fails either step goes by
        // file name into Damaged, when given.
        if (fresh || UnpackTemplate(package, cache))
            entry = ReadTemplateEntry(package, cache, Language);
        if (entry)
            list << *entry;
        else if (Damaged)
            *Damaged << QFileInfo(package).fileName();
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const TTemplateEntry &a, const TTemplateEntry &b) { return a.Date > b.Date; });
    return list;
}

// Links, non-files and anything whose canonical path lies outside the templates root are refused.
bool DeleteTemplatePackage(const QString &File) {
    const QFileInfo info(File);
    if (info.isSymLink() || !info.isFile())
        return false;
    if (!IsPathInside(CanonicalPathOf(File), CanonicalPathOf(TemplatesRoot())))
        return false;
    return QFile::remove(File);
}

QString TemplateDownloadTarget(const QString &LinkName) {
    const QString name = SafeBaseName(LinkName);
    const QString extension = ProjectExtension();
    // The reduced name must end in the project extension, in any case, and hold more than the
    // extension alone.
    if (name.isEmpty() || !name.endsWith(extension, Qt::CaseInsensitive) || name.size() == extension.size())
        return {};
    QDir().mkpath(TemplatesRoot());
    return SafeTargetPath(TemplatesRoot(), name);
}
