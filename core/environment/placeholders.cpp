#include "core/environment/placeholders.h"
#include "core/environment/unawaited_paths.h"

#include "core/util/codepage.h"
#include "core/util/file_utils.h"
#include "core/util/files_ext.h"
#include "platform/files/atomic_file.h"
#include "platform/files/pending_files.h"
#include "platform/files/safe_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QReadWriteLock>

namespace {

// Worker threads (picture previews) expand paths too.
QReadWriteLock g_lock;
QList<TVirtualPath> g_paths;

// Linux hides a folder by its name beginning with "."; the folder keeps its
// registered name, so it is listed in the parent's ".hidden" file instead,
// which the common file managers honour.
void HideFolder(const QString &path) {
    const QFileInfo info(RemoveTrailingBackslash(path));
    const QString name = info.fileName();
    if (name.isEmpty() || name.startsWith(u'.') || !info.isDir())
        return;
    const QString listFile = info.dir().filePath(QStringLiteral(".hidden"));
    QByteArray content;
    QFile in(listFile);
    if (in.open(QIODevice::ReadOnly))
        content = in.readAll();
    const QByteArray entry = name.toUtf8();
    for (const QByteArray &line : content.split('\n'))
        if (line.trimmed() == entry)
            return;
    if (!content.isEmpty() && !content.endsWith('\n'))
        content += '\n';
    content += entry + '\n';
    AtomicFile out(listFile);
    if (out.open(QIODevice::WriteOnly) && out.write(content) == content.size())
        out.commit();
}

} // namespace

void RegisterVirtualPath(const QString &Name, const QString &Path, quint8 Flags) {
    if (Flags & vpCreate)
        CreateFolderPath(Path);
    if (Flags & vpEmpty)
        EmptyFolder(Path);
    if (Flags & vpHide)
        HideFolder(Path);

    // The working folders: what is written there is not flushed to disk.
    if (Name.compare(QLatin1String("wtmp"), Qt::CaseInsensitive) == 0 ||
        Name.compare(QLatin1String("_tmp"), Qt::CaseInsensitive) == 0)
        SetScratchFolder(Name.toLower(), Path);

    QWriteLocker lock(&g_lock);
    const QByteArray ansi = WideToAnsi(Path);
    for (TVirtualPath &e : g_paths) {
        if (e.Name.compare(Name, Qt::CaseInsensitive) == 0) {
            e.Path = Path;
            e.AnsiPath = ansi;
            return;
        }
    }
    g_paths.append({Name.toLower(), Path, ansi});
}

QString ReplaceVirtualPathsW(const QString &Text) {
    const QString result = ReplaceVirtualPathsUnawaited(Text);
    // A project's files may still be coming out of its archive: whoever
    // expands a path to one gets it once it is whole.
    AwaitPendingPath(result);
    return result;
}

QString ReplaceVirtualPathsUnawaited(const QString &Text) {
    QString result = Text;
    // Every element's files are found through here, many times an edit: a
    // name is only looked for at a "{", and none left ends the search.
    if (!result.contains(u'{'))
        return result;
    QReadLocker lock(&g_lock);
    for (const TVirtualPath &e : std::as_const(g_paths)) {
        const qsizetype n = e.Name.size();
        for (qsizetype at = result.indexOf(u'{'); at >= 0 && at + n + 1 < result.size();
             at = result.indexOf(u'{', at + 1)) {
            if (result.at(at + n + 1) == u'}' &&
                QStringView(result).sliced(at + 1, n).compare(e.Name, Qt::CaseInsensitive) == 0) {
                result.replace(at, n + 2, e.Path);
                break;
            }
        }
        if (!result.contains(u'{'))
            break;
    }
    return result;
}

QList<TVirtualPath> VirtualPaths() {
    QReadLocker lock(&g_lock);
    return g_paths;
}

void RestoreVirtualPaths(const QList<TVirtualPath> &Table) {
    for (const QString &name : {QStringLiteral("wtmp"), QStringLiteral("_tmp")}) {
        QString path;
        for (const TVirtualPath &e : Table)
            if (e.Name.compare(name, Qt::CaseInsensitive) == 0)
                path = e.Path;
        SetScratchFolder(name, path);
    }
    QWriteLocker lock(&g_lock);
    g_paths = Table;
}

namespace {

// The folders named above, by their placeholders.
const char *const kProgramFolders[] = {
    "application", "data",     "help",     "libroot",      "_libroot", "common", "clipart",
    "effect",      "_clipart", "_effect",  "_templates",   "lib",      "cover",  "background",
    "layout",      "content",  "styledir", "style",        "_lib",     "_cover", "_background",
    "_layout",     "_tlib",    "_tcover",  "_tbackground", "_tlayout", "home",   "wtmp",
    "_tmp",
};

} // namespace

bool IsInsideProgramFolders(const QString &Expanded) {
    const QString file = CanonicalPathOf(Expanded);
    if (file.isEmpty())
        return false;
    QList<TVirtualPath> table;
    {
        QReadLocker lock(&g_lock);
        table = g_paths;
    }
    for (const char *folder : kProgramFolders) {
        const QLatin1String name(folder);
        for (const TVirtualPath &v : table) {
            if (v.Name.compare(name, Qt::CaseInsensitive) != 0 || v.Path.isEmpty())
                continue;
            const QString root = QFileInfo(v.Path).canonicalFilePath();
            if (!root.isEmpty() && IsPathInside(file, root))
                return true;
        }
    }
    return false;
}
