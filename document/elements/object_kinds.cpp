/*
 * Keeps the registry of element kinds: a fixed array of layer classes by name, and twelve rows
 * indexed by kind that tie each kind to its prefix, class and flags. Rows are built on first
 * access through Registry(), which fills them once from a static table; ClearObjectKinds empties
 * them and resets the flag so the next access fills them again. Rows point into the class array,
 * whose factories are set later by name through SetObjectClassFactory. Stored picture paths are
 * resolved by trying the plain path, then a folder's link file, then the name cut before its last
 * "_".
 */
#include "document/elements/object_kinds.h"

#include "core/environment/placeholders.h"
#include "core/util/codepage.h"
#include "document/model/object_ini.h"

#include <QFile>
#include <QFileInfo>

#include <array>

namespace {

// The layer classes, by the names the element units define them under.
std::array<TFBObjectClass, 10> &ObjectClasses() {
    // A function-local static array, so the class pointers that rows hold stay valid for the whole
    // run.
    static std::array<TFBObjectClass, 10> classes = {{
        {QStringLiteral("TFBBackgroundObject")},
        {QStringLiteral("TFBImageObject")},
        {QStringLiteral("TFBTextObject")},
        {QStringLiteral("TFBSpineObject")},
        {QStringLiteral("TFBClipartObject")},
        {QStringLiteral("TFBCalendariumObject")},
        {QStringLiteral("TFBDynamicObject")},
        {QStringLiteral("TFBShapeObject")},
        {QStringLiteral("TFBPageNumberObject")},
        {QStringLiteral("TFBStaticImageObject")},
    }};
    return classes;
}

QList<TFBObjectInfo> &Rows() {
    // Each row starts with its own index as type, so otLine, which is never registered, still
    // reports type 5 with no prefix and no class.
    static QList<TFBObjectInfo> rows = [] {
        QList<TFBObjectInfo> r(ObjectTypeCount);
        for (int i = 0; i < ObjectTypeCount; ++i)
            r[i].ObjectType = static_cast<quint8>(i);
        return r;
    }();
    return rows;
}

void FillRegistry() {
    struct Row {
        TFBObjectType type;
        const char *className;
        const char *prefix;
        TFBObjectKindFlags flags;
    };
    static const Row table[] = {
        {otBackground, "TFBBackgroundObject", "bgd", okfStaysOnPage | okfKeepOnClear | okfPageContent},
        {otImage, "TFBImageObject", "img", okfLayoutElement | okfPageContent},
        {otText, "TFBTextObject", "txt", okfLayoutElement | okfPageContent},
        {otSpine, "TFBSpineObject", "spi", okfStaysOnPage | okfKeepOnClear},
        {otClipart, "TFBClipartObject", "clp", okfPageContent},
        {otCalendarium, "TFBCalendariumObject", "cal", okfStaysOnPage | okfKeepOnClear},
        {otDynamic, "TFBDynamicObject", "dyn", 0},
        {otShape, "TFBShapeObject", "shp", okfPageContent},
        {otPageNumber, "TFBPageNumberObject", "pno",
         okfStaysOnPage | okfSharedDataName | okfDeleteAll | okfKeepOnClear},
        {otStaticImage, "TFBStaticImageObject", "sta", okfStaysOnPage | okfKeepOnClear | okfPageContent},
    };
    // The unknown row gets no class, so records of that kind get no layer; a class name that is
    // not in the array likewise leaves a row's class null.
    RegisterObjectKind(otUnknown, nullptr, QString(), okfLayoutElement);
    for (const Row &row : table)
        RegisterObjectKind(row.type, FindObjectClass(QLatin1String(row.className)),
                           QLatin1String(row.prefix), row.flags);
}

bool &RegistryFilled() {
    static bool filled = false;
    return filled;
}

// Filled on first use, and again after the unit's end emptied it.
QList<TFBObjectInfo> &Registry() {
    if (!RegistryFilled()) {
        // The flag is set before filling, so a call to Registry() reached during the fill does not
        // start a second one.
        RegistryFilled() = true;
        FillRegistry();
    }
    return Rows();
}

QString WithoutExtension(const QString &path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // Only a dot inside the file name counts: "a.b/c" stays whole and "a/c.png" becomes "a/c".
    return dot > slash ? path.left(dot) : path;
}

} // namespace

const QList<TFBObjectInfo> &ObjectKinds() { return Registry(); }

void ClearObjectKinds() {
    QList<TFBObjectInfo> &rows = Rows();
    for (int i = 0; i < rows.size(); ++i)
        rows[i] = TFBObjectInfo{QString(), static_cast<quint8>(i), nullptr, 0};
    RegistryFilled() = false;
}

void RegisterObjectKind(quint8 Type, const TFBObjectClass *ClassRef, const QString &Prefix,
                        TFBObjectKindFlags Flags) {
    // Types of 12 and above are ignored without any effect.
    if (Type >= ObjectTypeCount)
        return;
    TFBObjectInfo &row = Rows()[Type];
    row.Prefix = Prefix;
    row.ObjectType = Type;
    row.ObjectClass = ClassRef;
    row.Flags = Flags;
}

void FindObjectInfo(const QString &Prefix, TFBObjectInfo &Info) {
    const QList<TFBObjectInfo> &rows = Registry();
    // Starting from the unknown row means that any prefix without a match yields unknown.
    Info = rows[otUnknown];
    // The unregistered line row has an empty prefix too; it must never match.
    if (Prefix.isEmpty())
        return;
    for (const TFBObjectInfo &row : rows) {
        if (row.Prefix == Prefix) {
            Info = row;
            return;
        }
    }
}

const TFBObjectInfo &ObjectInfoOf(quint8 Type) {
    const QList<TFBObjectInfo> &rows = Registry();
    // Any type of 12 or more reads the unknown row.
    return rows[Type < ObjectTypeCount ? Type : quint8(otUnknown)];
}

const TFBObjectClass *FindObjectClass(const QString &Name) {
    for (const TFBObjectClass &c : ObjectClasses())
        if (c.Name == Name)
            return &c;
    return nullptr;
}

bool SetObjectClassFactory(const QString &Name, TFBLayerFactory Factory) {
    for (TFBObjectClass &c : ObjectClasses()) {
        if (c.Name == Name) {
            c.Create = Factory;
            return true;
        }
    }
    return false;
}

QString ExpandStoredPath(const QString &Stored) {
    QString path = ExpandPath(Stored);
    path.replace(u'\\', u'/');
    return path;
}

QString StripCopySuffix(const QString &Path) {
    // For "abc_01" the size is 6 and character 3 is "_", so the text is cut to "abc".
    if (Path.size() >= 3 && Path.at(Path.size() - 3) == u'_')
        return Path.left(Path.lastIndexOf(u'_'));
    return Path;
}

QString ResolveImageDataPath(const QString &DataPath) {
    const QString ext = QStringLiteral(".image");
    const auto usable = [&](const QString &p) { return QFileInfo::exists(p + ext) && IsInsideProgramFolders(p + ext); };
    // A variant "name_blue" falls back to "name"; only the file name is cut.
    const auto cut = [](const QString &p) {
        const qsizetype slash = p.lastIndexOf(u'/');
        // For "pics/name_blue" the result is "pics/name"; a "_" in a folder name is ignored.
        const qsizetype bar = p.lastIndexOf(u'_');
        return bar > slash ? p.left(bar) : p;
    };
    QString p = WithoutExtension(ExpandStoredPath(DataPath));
    if (p.isEmpty())
        return {};
    if (usable(p))
        return p;
    const QFileInfo info(p);
    QFile link(info.path() + QStringLiteral("/link"));
    if (link.exists()) {
        QByteArray folder;
        if (link.open(QIODevice::ReadOnly))
            folder = link.readAll().trimmed();
        const QString target = ExpandStoredPath(AnsiToWide(folder));
        // A link that leads out of the program's folders names nothing.
        if (folder.isEmpty() || !IsInsideProgramFolders(target))
            return {};
        p = target + u'/' + info.fileName();
        if (usable(p))
            return p;
    }
    // When a link was followed, the cut is applied to the link target's path, not the original
    // one.
    p = cut(p);
    return usable(p) ? p : QString();
}

bool ImageDataExists(const QString &DataPath) { return !ResolveImageDataPath(DataPath).isEmpty(); }

void JoinObjectIds(const QList<TFBObjectIni *> &Records, QString &List) {
    List.clear();
    for (const TFBObjectIni *r : Records)
        List += r->Id + u';';
    // This drops the trailing separator: ids "a" and "b" give "a;b;" and then "a;b". An empty list
    // stays empty.
    List.chop(1);
}
