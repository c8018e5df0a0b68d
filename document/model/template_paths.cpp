#include "document/model/template_paths.h"

#include "core/diagnostics/debug_log.h"
#include "core/util/ini_engine.h"
#include "document/elements/object_kinds.h"
#include "platform/files/safe_path.h"

#include <algorithm>

QString StoredWithoutExt(const QString &Stored) {
    const qsizetype slash = std::max(Stored.lastIndexOf(u'/'), Stored.lastIndexOf(u'\\'));
    const qsizetype dot = Stored.lastIndexOf(u'.');
    return dot > slash ? Stored.left(dot) : Stored;
}

QString TemplateDataFile(const QString &Stored) {
    return ExpandStoredPath(StoredWithoutExt(Stored) + QStringLiteral(".data"));
}

bool IsTemplatePathAllowed(const QString &Expanded) {
    if (Expanded.isEmpty() || Expanded.contains(u'{'))
        return false;
    const QString file = CanonicalPathOf(Expanded);
    if (file.isEmpty())
        return false;
    for (const char *name : {"{libroot}", "{_libroot}", "{lib}", "{_lib}", "{application}", "{data}", "{home}", "{_tmp}"}) {
        const QString folder = ExpandStoredPath(QLatin1String(name));
        if (folder.contains(u'{') || folder.isEmpty())
            continue;
        const QString canonical = CanonicalPathOf(folder);
        if (!canonical.isEmpty() && IsPathInside(file, canonical))
            return true;
    }
    return false;
}

bool IsLibraryTemplate(const QString &Stored) {
    const QString file = CanonicalPathOf(TemplateDataFile(Stored));
    const QString root = CanonicalPathOf(ExpandStoredPath(QStringLiteral("{libroot}")));
    return !file.isEmpty() && !root.isEmpty() && IsPathInside(file, root);
}

QString TemplateSourceOf(const TZuMemIniFile &Template) {
    const QString source = Template.ReadString(QStringLiteral("common"), QStringLiteral("source"));
    if (source.isEmpty())
        return {};
    if (IsTemplatePathAllowed(ExpandStoredPath(source)))
        return source;
    DebugLog(QStringLiteral("Template source outside the library: ") + source);
    return {};
}

bool IsTemplateSourceType(const QString &Type) {
    static const char *const kinds[] = {"image", "customimage", "lib", "customlib", "extralib", "customextralib"};
    const QString type = Type.trimmed().toLower();
    for (const char *kind : kinds)
        if (type == QLatin1String(kind))
            return true;
    return false;
}
