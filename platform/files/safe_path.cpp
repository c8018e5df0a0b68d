/*
 * Turns names stored in archives and other outside sources into relative paths and target paths
 * that stay inside a chosen folder, and resolves paths canonically. Components splits on both
 * separators, and SafeBaseName and SafeRelativePath filter what it yields. SafeTargetPath first
 * requires the relative part to be in SafeRelativePath's exact form, then checks the joined path
 * as text and again after resolving symbolic links through ExistingCanonicalAncestor.
 * CanonicalPathOf resolves the existing prefix on disk and appends the rest as written, and
 * IsPathInside compares two such canonical paths by prefix plus a slash.
 */
#include "platform/files/safe_path.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

// C0 controls below 0x20 (including NUL and tab) and DEL count; any other Unicode, such as an
// accented or Hebrew letter, passes.
bool HasControlCharacter(const QString &s) {
    for (QChar c : s) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

// A letter followed by a colon, as the "C:" in "C:\boot.ini" or "C:boot.ini". The letter must be
// ASCII, so a non-ASCII letter before a colon stays part of a plain name.
bool IsDrivePrefix(const QString &s) {
    return s.size() >= 2 && s.at(1) == QLatin1Char(':') && s.at(0).isLetter() &&
           s.at(0).unicode() < 0x80;
}

// Empty parts are dropped, so "./sub//photo.jpg" gives ".", "sub", "photo.jpg", and "folder/"
// gives only "folder".
QStringList Components(const QString &stored) {
    QString s = stored;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// The deepest folder of Path that exists, resolved through symbolic links.
QString ExistingCanonicalAncestor(const QString &path) {
    QString p = path;
    // Climbs one parent at a time; the path of a root is the root itself, which ends the loop when
    // nothing along the path exists.
    while (!p.isEmpty()) {
        const QFileInfo fi(p);
        // A link counts even when it dangles, so it is resolved here rather than climbed past.
        if (fi.exists() || fi.isSymLink()) {
            const QString canonical = fi.canonicalFilePath();
            return canonical.isEmpty() ? QString() : canonical; // a dangling link resolves nowhere
        }
        const QString parent = fi.path();
        if (parent == p)
            break;
        p = parent;
    }
    return {};
}

bool Inside(const QString &root, const QString &path) {
    // The added slash keeps "/x/home" from claiming "/x/homework/a".
    const QString r = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(r);
}

} // namespace

QString SafeBaseName(const QString &stored) {
    const QStringList parts = Components(stored);
    if (parts.isEmpty())
        return {};
    QString name = parts.last();
    // Only a single component can carry a drive prefix: "C:boot.ini" gives "boot.ini", while in
    // "C:\boot.ini" the drive is a component of its own and is not last. "name:with:colons" passes
    // because its second character is not a colon.
    if (parts.size() == 1 && IsDrivePrefix(name))
        name = name.mid(2);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        HasControlCharacter(name))
        return {};
    return name;
}

QString SafeRelativePath(const QString &stored) {
    // Absolute forms, including "\\server\share" and drive forms, are refused before splitting,
    // since Components would otherwise drop the leading separators and make them look relative.
    if (stored.isEmpty() || HasControlCharacter(stored) || IsDrivePrefix(stored) ||
        stored.startsWith(QLatin1Char('/')) || stored.startsWith(QLatin1Char('\\')))
        return {};
    QStringList kept;
    for (const QString &part : Components(stored)) {
        if (part == QLatin1String("."))
            continue;
        // Any ".." refuses the whole name, even one that would stay inside, such as "sub/../x".
        if (part == QLatin1String(".."))
            return {};
        kept << part;
    }
    // A name of only separators and dots, such as "./", leaves nothing and is refused.
    if (kept.isEmpty())
        return {};
    return kept.join(QLatin1Char('/'));
}

QString SafeTargetPath(const QString &folder, const QString &relative) {
    // The relative part must already equal SafeRelativePath's output, so "./a", "a//b" or "a\b"
    // are refused here rather than normalised.
    if (folder.isEmpty() || relative.isEmpty() || SafeRelativePath(relative) != relative)
        return {};
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString target = QDir::cleanPath(root + QLatin1Char('/') + relative);
    if (!Inside(root, target))
        return {};
    // A link already on disk inside the folder must not lead the write elsewhere.
    const QString canonicalRoot = QFileInfo(root).exists() ? QFileInfo(root).canonicalFilePath()
                                                           : ExistingCanonicalAncestor(root);
    // Resolving the parent follows any link among folders that already exist: with root/escape
    // linking to a folder outside, the parent of "escape/x.txt" resolves outside and fails the
    // test below.
    const QString canonicalParent = ExistingCanonicalAncestor(QFileInfo(target).path());
    if (canonicalRoot.isEmpty() || canonicalParent.isEmpty())
        return {};
    if (canonicalParent != canonicalRoot && !Inside(canonicalRoot, canonicalParent)) {
        // The folder itself may not exist yet: then the deepest existing
        // ancestor is shared by both and the check above compares equal.
        return {};
    }
    const QFileInfo targetInfo(target);
    // A link at the final name is refused wherever it points, since a write would follow it.
    if (targetInfo.isSymLink())
        return {};
    return target;
}

QString CanonicalPathOf(const QString &path) {
    // An existing path resolves directly. Otherwise the path is stripped back one component at a
    // time until a prefix resolves, and the stripped names are appended to it.
    const QString c = QFileInfo(path).canonicalFilePath();
    if (!c.isEmpty())
        return c;
    // Not cleaned: ".." after a link must be resolved on the disk, not in
    // the text.
    QString folder = QDir::isRelativePath(path) ? QDir::currentPath() + u'/' + path : path;
    QStringList rest;
    QString existing;
    while (existing.isEmpty()) {
        const qsizetype slash = folder.lastIndexOf(u'/');
        if (slash < 0)
            return QString();
        const QString name = folder.mid(slash + 1);
        // Empty and "." names are dropped; ".." is kept and checked after the loop.
        if (!name.isEmpty() && name != QLatin1String("."))
            rest.prepend(name);
        folder = slash == 0 ? QStringLiteral("/") : folder.left(slash);
        // The prefix may still contain ".." and is resolved on disk: for "in/link/../x.txt" the
        // prefix "in/link/.." resolves through the link, and only "x.txt" is appended.
        existing = QFileInfo(folder).canonicalFilePath();
        // Reaching "/" without resolving anything means no part of the path exists.
        if (existing.isEmpty() && folder == QLatin1String("/"))
            return QString();
    }
    // A step back out of a folder that does not exist cannot be resolved.
    if (rest.contains(QStringLiteral("..")))
        return QString();
    if (rest.isEmpty())
        return existing;
    // Joins without a double slash when the existing part is the root.
    return existing == QLatin1String("/") ? u'/' + rest.join(u'/') : existing + u'/' + rest.join(u'/');
}

bool IsPathInside(const QString &file, const QString &folder) {
    // An empty folder contains nothing; the slash keeps "/in" from containing "/inner".
    return !folder.isEmpty() && (file == folder || file.startsWith(folder + u'/'));
}
