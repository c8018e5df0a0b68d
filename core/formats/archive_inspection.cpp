/*
 * Decides what kind of archive a file is by deciphering its ZIP comment and searching the text for
 * known header forms, and checks a freshly written project archive against the element files its
 * project index lists. ReadArchiveIndex turns the index into TZuOFile records with full paths.
 * VerifyProjectArchive makes those paths relative to the folder and passes them to
 * CheckArchiveEntries for a name-and-size match against the archive directory. A file is opened as
 * a ZIP only after BeginsWithPk succeeds, so files that are not ZIPs come back as kArchiveNone or
 * empty rather than raising. ExtractArchiveThumbnails copies numbered BMP entries out for a
 * preview.
 */
#include "core/formats/archive_inspection.h"

#include "core/environment/placeholders.h"
#include "core/formats/pc1.h"
#include "core/util/errors.h"
#include "core/util/file_utils.h"
#include "core/util/ini_engine.h"
#include "core/util/secrets.h"
#include "platform/files/safe_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <charconv>

namespace {

// The comment forms, searched as substrings in this order.
struct CommentForm {
    // Searched for in the deciphered comment with a plain substring test, not as a whole line.
    const char *text;
    // Value returned by GetArchiveVersion when this form is found.
    int kind;
};
// The first form found wins. Every form contains CR LF, so a text that breaks its lines with a
// bare LF matches none and falls through to kArchiveOrderOld. Because the search is for
// substrings, "version=21" counts as version 2.
constexpr CommentForm kCommentForms[] = {
    {"[common]\r\nversion=2", kArchiveProjectV2}, {"[common]\r\nversion=3", kArchiveProjectV3},
    {"[common]\r\nversion=4", kArchiveProjectV4}, {"[common]\r\nversion=5", kArchiveProjectV5},
    {"[order]\r\nversion=2", kArchiveOrderV2},    {"[order]\r\nversion=3", kArchiveOrderV3},
};

// False when the file cannot be opened or holds fewer than two bytes, because read(2) then returns
// something other than "PK".
bool BeginsWithPk(const QString &fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(2) == "PK";
}

// A decimal number of a position field; a comma is accepted for the point.
float PositionField(const QStringList &fields, int index) {
    if (index >= fields.size())
        return 0;
    QByteArray text = fields.at(index).trimmed().toLatin1();
    text.replace(',', '.');
    float value = 0;
    const char *end = text.constData() + text.size();
    const auto [ptr, ec] = std::from_chars(text.constData(), end, value);
    if (ec != std::errc() || ptr != end || text.isEmpty())
        return 0;
    return value;
}

} // namespace

// Raw bytes from the secret store, passed unchanged to every read and test of a project archive.
QByteArray ProjectArchivePassword() { return SecretBytes(TSecret::ArchivePassword); }

// CR LF pairs are removed before deciphering because writers may wrap the comment letters onto
// several lines. A stored "AB\r\nCD" is deciphered as "ABCD".
QString DecipherArchiveComment(const QByteArray &comment) {
    QByteArray letters = comment;
    letters.replace("\r\n", "");
    return Pc1DecryptWide(letters, SecretBytes(TSecret::Pc1ArchiveKey));
}

// Only EZipError is caught here. A file that starts with "PK" but is not a readable ZIP therefore
// gives an empty string.
QString ReadArchiveComment(const QString &fileName) {
    if (!BeginsWithPk(fileName))
        return {};
    try {
        ZipArchive zip(fileName, ZipArchive::OpenMode::Read);
        return DecipherArchiveComment(zip.Comment());
    } catch (const EZipError &) {
        return {};
    }
}

// The regular expression is built once, on the first call. taken goes up before the entry is read,
// so an entry that fails to decipher still uses up one of the kMaxArchiveThumbnails places.
// Entries that are too large, links and folders are skipped before counting, so they use up none.
QStringList ExtractArchiveThumbnails(const QString &archiveFile, const QString &folder) {
    static const QRegularExpression thumbnail(QStringLiteral("^[0-9]+\\.bmp$"),
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList written;
    try {
        ZipArchive zip(archiveFile, ZipArchive::OpenMode::Read);
        const QList<ZipEntry> entries = zip.Entries();
        int taken = 0;
        for (qint64 i = 0; i < entries.size() && taken < kMaxArchiveThumbnails; ++i) {
            const ZipEntry &e = entries[i];
            // Stored names may use either separator; only the base name is used.
            const QString base = QString(e.name).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
            if (e.isFolder || e.isLink || !thumbnail.match(base).hasMatch() || e.size > kMaxArchiveThumbnailSize)
                continue;
            ++taken;
            QByteArray bytes;
            try {
                bytes = zip.ReadEntry(i, ProjectArchivePassword());
            } catch (const EZipError &) {
                continue;
            }
            const QString target = QDir(folder).filePath(base);
            // A file that cannot be written is left out of the result without stopping the loop.
            if (WriteFileAtomically(target, bytes))
                written << target;
        }
    } catch (const EZipError &) {
    }
    // When the archive itself fails part way, the outer catch lets the files written so far be
    // returned.
    return written;
}

// CommentText is cleared first, so it stays empty on every early return. project.dat is looked up
// only when the comment is empty, because that is the only case where it decides the kind.
int GetArchiveVersion(const QString &fileName, QString *CommentText) {
    if (CommentText)
        CommentText->clear();
    if (!BeginsWithPk(fileName))
        return kArchiveNone;
    QByteArray comment;
    bool hasIndex = false;
    try {
        ZipArchive zip(fileName, ZipArchive::OpenMode::Read);
        comment = zip.Comment();
        comment.replace("\r\n", "");
        if (comment.isEmpty())
            hasIndex = zip.FindEntry(QStringLiteral("project.dat"), Qt::CaseInsensitive) >= 0;
    } catch (const EZipError &e) {
        // ZIP errors are turned into EFormatError. Only a file that begins with "PK" gets this
        // far, so a damaged ZIP raises while a non-ZIP returns 0.
        throw EFormatError(e.Message());
    }
    if (comment.isEmpty())
        return hasIndex ? kArchiveV1 : kArchiveNone;
    const QString text = DecipherArchiveComment(comment);
    // Set before the form search, so a caller also receives comments that match no form.
    if (CommentText)
        *CommentText = text;
    for (const CommentForm &form : kCommentForms) {
        if (text.contains(QLatin1String(form.text)))
            return form.kind;
    }
    // A comment that deciphers but contains none of the forms, including an empty deciphered text.
    return kArchiveOrderOld;
}

// The password test runs first, so a wrong password or a damaged entry fails before the index is
// read. Any std::exception from opening, testing or reading the index gives false.
bool VerifyProjectArchive(const QString &folder, const QString &archiveFile, const ZipWrittenEntries *written) {
    try {
        ZipArchive zip(archiveFile, ZipArchive::OpenMode::Read);
        zip.Test(ProjectArchivePassword(), written);
        const QList<ZipEntry> entries = zip.Entries();
        // The archive names its entries relative to the folder it was built from.
        TZuOFileArray files;
        ReadArchiveIndex(QDir(folder).filePath(QStringLiteral("project.dat")), folder, files);
        const QDir root(folder);
        // ReadArchiveIndex builds full paths, but archive entries are named relative to the folder
        // they were built from. relativeFilePath gives "e1.image" whether or not Folder ends in a
        // slash.
        for (TZuOFile &f : files)
            f.FileName = root.relativeFilePath(f.FileName);
        return CheckArchiveEntries(entries, files);
    } catch (const std::exception &) {
        return false;
    }
}

// Files is cleared first, so earlier contents never remain. Section names have the form
// "n;kind;id", and the kind is compared in lower case, so "TXT" counts as text. Sections of any
// other kind, or with no kind at all, are skipped.
void ReadArchiveIndex(const QString &indexFile, const QString &folder, TZuOFileArray &files) {
    files.clear();
    QString root = folder;
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    TZuMemIniFile ini(indexFile);
    for (const QString &section : ini.ReadSections()) {
        const QStringList name = section.split(QLatin1Char(';'));
        const QString kind = name.value(1).toLower();
        const QString id = name.value(2);
        quint8 kindCode = 0;
        if (kind == QLatin1String("img"))
            kindCode = 0;
        else if (kind == QLatin1String("txt"))
            kindCode = 1;
        else if (kind == QLatin1String("spi"))
            kindCode = 2;
        else
            continue;
        // A section counts only when its "data" is still non-empty after placeholder expansion.
        if (ExpandPath(ini.ReadString(section, QStringLiteral("data"))).isEmpty())
            continue;
        TZuOFile f;
        f.Kind = kindCode;
        // Spine files (kind 2) also get ".text"; only images get ".image".
        f.FileName = root + id + (kindCode == 0 ? QLatin1String(".image") : QLatin1String(".text"));
        // An id is outside input: one that is no plain name never reaches the
        // file system and counts as a missing file.
        const QFileInfo info(f.FileName);
        // Missing stays true and Size stays -1 unless the id is a plain name and the file exists.
        // An id such as "../home/e1" is therefore missing even when that path leads to a real
        // file.
        if (!id.isEmpty() && SafeBaseName(id) == id && info.isFile()) {
            f.Missing = false;
            f.Size = info.size();
        }
        const QStringList position =
            ini.ReadString(section, QStringLiteral("position")).split(QLatin1Char(';'));
        f.Width = PositionField(position, 2);
        f.Height = PositionField(position, 3);
        files.push_back(f);
    }
}

// Each file is searched linearly through all entries. Names must match exactly, including case,
// and sizes must be equal. A file with a negative Size fails even when an entry of size -1 exists.
bool CheckArchiveEntries(const QList<ZipEntry> &entries, const TZuOFileArray &files) {
    for (const TZuOFile &f : files) {
        if (f.Missing || f.Size < 0)
            return false;
        const bool found = std::any_of(entries.begin(), entries.end(), [&](const ZipEntry &e) {
            return e.name == f.FileName && e.size == f.Size;
        });
        if (!found)
            return false;
    }
    return true;
}
