#include "core/util/format_catalog.h"

#include "core/environment/placeholders.h"
#include "core/util/file_utils.h"
#include "core/util/ini_helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

void Collect(const QString &folder, QStringList &list, QSet<QString> &visited) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.insert(canonical);
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &e : entries) {
        if (e.fileName().startsWith(u'.'))
            continue;
        const QString dataFile = FindFileNoCase(e.filePath(), QStringLiteral("format.data"));
        const QString type = ReadIniString(dataFile, QStringLiteral("common"), QStringLiteral("type")).toLower();
        if (type == QStringLiteral("lib") || type == QStringLiteral("product"))
            Collect(e.filePath(), list, visited);
        else if (type == QStringLiteral("format"))
            list.append(e.filePath());
    }
}

} // namespace

void CollectFormatFolders(const QString &Folder, QStringList &List) {
    QSet<QString> visited;
    Collect(ExpandPathW(Folder), List, visited);
}
