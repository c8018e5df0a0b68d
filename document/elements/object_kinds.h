#pragma once
// The element kinds of the document: one registry row per kind ties the
// kind to its section prefix in project, template and clipboard files, to the
// layer class that draws it and to its behaviour flags. Also the small file
// and list helpers that kinds, pages and the editor share.

#include <QList>
#include <QString>

#include <memory>

class TFBLayerImage;
class TFBLayoutObject;
class TFBObjectHost;
class TFBObjectIni;

// Stored as a byte in every element record.
enum TFBObjectType : quint8 {
    otBackground = 0,
    otImage = 1,
    otText = 2,
    otSpine = 3,
    otClipart = 4,
    otLine = 5, // declared only: no class, never registered
    otCalendarium = 6,
    otDynamic = 7,
    otShape = 8,
    otPageNumber = 9,
    otStaticImage = 10,
    otUnknown = 11,
};
inline constexpr int ObjectTypeCount = 12;

// Bits of the 32-bit kind flag set.
using TFBObjectKindFlags = quint32;
enum TFBObjectKindFlag : quint32 {
    okfStaysOnPage = 1u << 12,    // never moved to the other page of its spread
    okfLayoutElement = 1u << 16,  // written into layout templates
    okfSharedDataName = 1u << 17, // files named after the `data` key, not the id
    okfDeleteAll = 1u << 18,      // deleting one deletes every element of the kind
    okfKeepOnClear = 1u << 19,    // survives a page clear with the keep flag
    okfPageContent = 1u << 20,    // part of the content export
};

// An element's warnings; bit n of TFBWarningStates is warning n.
enum TFBWarningState : quint8 {
    wlLowRes = 0,
    wlBadRes,
    wlTextCut,
    wlOverlapsBleed,
    wlEmpty,
    wlEmptySpine,
    wlOverlapsMiddle,
    wlNearMiddle,
    wlSpelling,
    wlInvalidCharacter,
    wlIntegrity,
    wlEmptyButEffects,
};
using TFBWarningStates = quint32;
constexpr TFBWarningStates WarningBit(TFBWarningState w) { return 1u << w; }

// Makes the layer of a record. Off-screen modes hand the layer to Image;
// modes 0 and 4 leave it to the record.
using TFBLayerFactory = std::unique_ptr<TFBLayoutObject> (*)(TFBObjectHost *Edit, quint8 Mode,
                                                             TFBLayerImage *Image,
                                                             TFBObjectIni *Ini);

// A layer class known by name; its factory is filled in by the unit that
// defines the class, until then records of the kind get no layer.
struct TFBObjectClass {
    QString Name;
    TFBLayerFactory Create = nullptr;
};

struct TFBObjectInfo {
    QString Prefix;                        // three letters; empty for line and unknown
    quint8 ObjectType = otUnknown;
    const TFBObjectClass *ObjectClass = nullptr; // none for line and unknown
    TFBObjectKindFlags Flags = 0;
};

// The twelve rows, indexed by TFBObjectType; filled on first use.
const QList<TFBObjectInfo> &ObjectKinds();
// The rows emptied (the unit's end); the next use fills them again.
void ClearObjectKinds();
void RegisterObjectKind(quint8 Type, const TFBObjectClass *ClassRef, const QString &Prefix,
                        TFBObjectKindFlags Flags);
// The unknown row, or the first row whose prefix equals Prefix exactly
// (callers lower-case it). An empty prefix is unknown too.
void FindObjectInfo(const QString &Prefix, TFBObjectInfo &Info);
const TFBObjectInfo &ObjectInfoOf(quint8 Type);

// The layer classes by name ("TFBImageObject", ...); null for a name no row uses.
const TFBObjectClass *FindObjectClass(const QString &Name);
// Fills a class's factory slot; false for an unknown name.
bool SetObjectClassFactory(const QString &Name, TFBLayerFactory Factory);

// A stored path with folder placeholders ("{home}\abc") as a native path.
QString ExpandStoredPath(const QString &Stored);

// A copied element's name "abc_01" stands for "abc": when the third
// character from the end is "_", the text is cut before its last "_".
QString StripCopySuffix(const QString &Path);

// The picture of a background's data path, without its ".image": DataPath
// without extension as it stands; else through a "link" file in its folder
// (whose content names the folder that holds the pictures); else with the
// file name cut before its last "_" (a variant falls back to the plain name).
// Only inside the program's folders (IsInsideProgramFolders); empty when
// there is no such picture. Renderers and the record's check share it.
QString ResolveImageDataPath(const QString &DataPath);
bool ImageDataExists(const QString &DataPath);

// The ids joined with ";" (none trailing).
void JoinObjectIds(const QList<TFBObjectIni *> &Records, QString &List);
