/*
 * Finds, deletes and copies an element's files: every file in a folder named after the base plus a
 * dot and anything after it. ElementFiles is the one place that lists them, waiting first for
 * pending files under Folder/Base, so deleting and copying see the same set. The home folder comes
 * from expanding "{home}"; a brace left in the result means no folder is registered.
 */
#include "document/model/element_files.h"

#include "core/util/files_ext.h"
#include "document/elements/object_kinds.h"
#include "platform/files/pending_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString ElementHomeFolder() {
    const QString home = ExpandStoredPath(QStringLiteral("{home}"));
    // An unregistered placeholder stays as it is: it names no folder.
    return home.contains(u'{') ? QString() : home;
}

QString ElementHomeFolderFor(const QString &Name) {
    // A Name holding a path separator is no plain home file, so the wait falls back to the whole
    // home folder.
    if (Name.isEmpty() || Name.contains(u'/') || Name.contains(u'\\'))
        return ElementHomeFolder();
    // The path to Name waits for its files alone.
    const QString file = ExpandStoredPath(QStringLiteral("{home}/") + Name);
    // The folder is the expanded path minus "/Name": "{home}/abc.jpg" expanding to "/p/abc.jpg"
    // gives "/p".
    return file.contains(u'{') ? QString() : file.left(file.size() - Name.size() - 1);
}

QStringList ElementFiles(const QString &Folder, const QString &Base) {
    if (Folder.isEmpty() || Base.isEmpty())
        return {};
    const QString prefix = Base + u'.';
    AwaitPendingPath(Folder + u'/' + Base);
    QStringList out;
    const QFileInfoList entries =
        QDir(Folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &e : entries) {
        const QString name = e.fileName();
        // The length test drops a file named only "abc.": something must follow the dot.
        if (name.size() > prefix.size() && name.startsWith(prefix))
            out << e.filePath();
    }
    return out;
}

void DeleteElementFiles(const QString &Folder, const QString &Base) {
    for (const QString &f : ElementFiles(Folder, Base))
        DeleteFileWide(f);
}

bool CopyElementFiles(const QString &SourceFolder, const QString &Base, const QString &DestFolder,
                      const QString &DestBase, const TElementCopy &How) {
    if (DestFolder.isEmpty() || DestBase.isEmpty())
        return false;
    bool ok = true;
    for (const QString &file : ElementFiles(SourceFolder, Base)) {
        const QString name = QFileInfo(file).fileName();
        // Only the last extension is tested: "abc.e1.clp" gives "clp".
        const QString extension = name.mid(name.lastIndexOf(u'.') + 1);
        if (How.SkipExtensions.contains(extension, Qt::CaseInsensitive))
            continue;
        // The base is swapped and the rest kept: "abc.e1.clp" with DestBase "xyz" becomes
        // "xyz.e1.clp".
        const QString target = DestFolder + u'/' + DestBase + name.mid(Base.size());
        // Files copied before the existing target stay in place.
        if (How.StopAtExisting && QFileInfo::exists(target))
            return false;
        if (!CopyFileSet(file, target, 0))
            ok = false;
    }
    return ok;
}
