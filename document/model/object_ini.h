#pragma once
// The persistent record of one page element: its id, kind, page and string
// keys. The same record is one section of the project index, of template,
// clipboard and undo files and of content exports; the element's bulky
// content lives in {home} in files named after it. Section names, keys and
// the save kinds are laid out in object_ini_io.cpp.

#include "core/util/lists.h"
#include "document/elements/object_kinds.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class TFBLayerImage;
class TFBLayoutObject;
class TFBObjectIni;
class TFBObjectPage;
class TZuMemIniFile;

// What a record needs of the project editor (the editor implements it).
class TFBObjectHost {
public:
    virtual ~TFBObjectHost() = default;
    // Every record of the project, in no promised order.
    virtual QList<TFBObjectIni *> AllRecords() const = 0;
    // 0 while the editor is idle (no load, save, auto-fill or batch).
    virtual int BusyState() const = 0;
    // The warnings the editor settings switch off ([engine] ignorewarnings).
    virtual TFBWarningStates IgnoredWarnings() const = 0;
    // A project option ([options]); setting an empty value removes it.
    virtual QString GetProjectOption(const QString &Name) const = 0;
    virtual void SetProjectOption(const QString &Name, const QString &Value) = 0;
    // Flags the project as changed.
    virtual void SetModified() = 0;
    // A record is being freed: whatever shows it lets go of it first.
    virtual void RecordGoing(const TFBObjectIni &Record) { (void)Record; }
    // Whether the record's data check may wait until its files are out of
    // the project's archive (the host checks it then): true when it waits.
    virtual bool PutOffDataCheck(TFBObjectIni &Record) {
        (void)Record;
        return false;
    }
};

// The spread a page belongs to, as the records see it.
struct TFBSpreadPlace {
    TFBObjectPage *LeftPage = nullptr;
    TFBObjectPage *RightPage = nullptr;
    int Part = 2;             // 0 cover, 1 first, 2 middle, 3 last
    bool ShowsOnePage = false;
    float Width = 0;          // millimetres

    // Elements draw only within their own page: the spread shows one page,
    // or it is a first or last spread, whose other half stays empty.
    bool ClipsToPage() const { return ShowsOnePage || Part == 1 || Part == 3; }
};

// The most element records a page, and the two pages of a spread together,
// hold. No real book comes near it; a project whose file has more is
// refused, and the editor adds none to a spread that holds this many, so
// that what it saves always opens again.
inline constexpr int kMaxPageRecords = 1000;

// A file names more records for one page than a page holds.
class ETooManyRecords : public EFormatError {
public:
    using EFormatError::EFormatError;
};

// What a record needs of the page whose list holds it (the single page
// implements it). The list owns its records.
class TFBObjectPage {
public:
    virtual ~TFBObjectPage() = default;
    virtual QList<TFBObjectIni *> RecordList() const = 0;
    virtual void AddRecord(std::unique_ptr<TFBObjectIni> Record) = 0;
    // Takes the record out of the list without freeing it; null when absent.
    virtual std::unique_ptr<TFBObjectIni> ReleaseRecord(TFBObjectIni *Record) = 0;
    // Takes the record out of the list and frees it (its files go too).
    virtual void RemoveRecord(TFBObjectIni *Record) = 0;
    // The x position of the page's left edge within its spread, mm.
    virtual float GetOffset() const = 0;
    virtual TFBSpreadPlace GetSpread() const = 0;
    // The printed number of the page (page numbers show it).
    virtual int GetPageNumber() const { return 0; }
    // The reference of the page's background; its element sets it to its
    // "data" whenever it loads.
    virtual QString GetBackgroundRef() const { return {}; }
    virtual void SetBackgroundRef(const QString &Ref) { (void)Ref; }
    // The background a reset gives the page (from the style).
    virtual QString GetDefaultBackground() const { return {}; }
    // The options the style and the page's template set (TFBPageOption bits).
    virtual quint16 GetEffectiveOptions() const { return 0; }
};

// Whether Count more records may join Page: its spread's pages then hold no
// more than kMaxPageRecords records together.
bool SpreadHasRoom(const TFBObjectPage &Page, int Count = 1);

// The five fields of "position" (centre, size in mm, angle in degrees). An
// empty centre field stands for the page centre: it reads as NoPosition
// and is written back empty.
struct TFBPosition {
    float X = 0, Y = 0, W = 0, H = 0, Angle = 0;
    // Moves a centre coordinate unless it is the page centre.
    static float Shifted(float V, float D);
    // The position a "position" text holds.
    static TFBPosition OfText(const QString &Text);
    // The same place on a page of NewW × NewH that this has on one of
    // OldW × OldH, the size scaled alike (OldW or OldH 0: as it is).
    TFBPosition Scaled(float OldW, float OldH, float NewW, float NewH) const;
};

// The four ways a record goes into a file.
enum TFBSaveKind : quint8 {
    skNormal = 0,         // every key
    skLayoutTemplate = 1, // "template" and "position" shifted by the offset's x
    skUndo = 2,           // every key and the page's offset in its spread
    skContentExport = 3,  // every key, "position" less the offset
};

class TFBObjectIni {
public:
    // An empty Id draws a new one. Index >= 0 is set with SetIndex.
    TFBObjectIni(TFBObjectHost *Edit, const QString &Id, quint8 Type, int Index,
                 TFBObjectPage *Page);
    // A record from a section "page;prefix;id" (see object_ini_io.cpp).
    static std::unique_ptr<TFBObjectIni> CreateFromSection(TFBObjectHost *Edit,
                                                           const QString &Section,
                                                           const TZuMemIniFile &File, int Index,
                                                           TFBObjectPage *Page);
    // Frees the layer, then deletes the record's files.
    ~TFBObjectIni();

    TFBObjectIni(const TFBObjectIni &) = delete;
    TFBObjectIni &operator=(const TFBObjectIni &) = delete;

    // The layer of the record's kind, made on Image; modes 0 and 4 make it
    // the record's Layer, other modes leave it to Image. Null for kinds
    // without a layer class.
    TFBLayoutObject *CreateLayer(TFBLayerImage *Image, quint8 Mode);
    void FreeLayer();

    QString ReadString(const QString &Name, const QString &Default = {}) const;
    int ReadInteger(const QString &Name, int Default) const;
    double ReadFloat(const QString &Name, double Default) const;
    // A string as it is, an integer in decimal, a float as float text.
    void WriteValue(const QString &Name, const QVariant &Value);
    void DeleteKey(const QString &Name);
    QString GetLink() const;
    void SetLink(const QString &Value);
    int GetLinkIndex() const;
    void SetLinkIndex(int Value);

    TFBObjectKindFlags GetKindFlags() const;
    QString Prefix() const;
    bool HasEffects() const;
    // The base name of the element's files: the name part of `data` for
    // kinds with shared files, else the id. Empty when it is not a safe name.
    QString FileBaseName() const;
    // {home}/<file base name> + Ext; empty without a project folder or a
    // safe base name.
    QString HomeFile(const QString &Ext) const;
    TFBPosition GetPosition() const;
    void SetPosition(const TFBPosition &P);
    // Axis-aligned bounds of the rotated box, mm.
    QRectF GetBounds() const;
    void StoreBackup();
    void RestoreBackup();

    // Moves the records at Index and above on both pages of the spread up
    // by one (while the editor is idle), then takes Index.
    void SetIndex(int Index);
    void SetWarnings(TFBWarningStates W);
    void UpdateDataWarnings();
    // True while a file of the record's data is still coming out of the
    // project's archive; nothing waits.
    bool DataFilesPending() const;
    // Whether the element's content files are there (Deep: and well-formed).
    bool CheckDataFiles(bool Deep) const;

    // Raises what the file raises, after a line in the debug log.
    void SaveToFile(TZuMemIniFile &File, const QString &PageName, const QString &OffsetText,
                    quint8 Kind, const QString &IdOverride = {});
    // The folders may hold placeholders ("{clipboard}").
    void SaveWithFiles(TZuMemIniFile &File, const QString &TargetFolder, const QString &OffsetText,
                       quint8 Kind, const QString &PageName);
    void LoadFromSection(const QString &Section, const TZuMemIniFile &File, const QString &Options,
                         const QString &SourceFolder);
    void LoadFromSectionOf(const TZuMemIniFile &File, const QString &SourceFolder,
                           const QString &Options, const QString &PageName);
    // Flag 0x10: the records linked to this one go first.
    void DeleteFiles(quint8 Flags);
    void CopyContent();
    void PasteContent();

    void ApplyDefaultEffects();
    void StoreEffectsAsDefault(const QList<int> &Slots);

    void ScalePosition(float OldW, float OldH, float NewW, float NewH);
    void ReassignPageByPosition(float DX);

    TFBObjectHost *Edit = nullptr; // not owned
    QString Id;
    std::unique_ptr<TFBLayoutObject> Layer;
    quint8 ObjectType = otUnknown;
    TFBObjectPage *Page = nullptr; // not owned
    TZuHashList Keys;
    QString Backup;
    TFBWarningStates Warnings = 0;

private:
    // Turns the record into an unknown one without files: for ids and file
    // names read from a file that cannot be part of a file name.
    void MakeUnknown();
    QString NewId() const;
};

// The effect lines of the slots in SlotMask (1, 2, 4, 8 for slots 0..3):
// file + "|" + name and the slot's parameters; with WithEmpty, ";" + slot and
// an empty line for a slot without effect.
void GetEffectList(const TFBObjectIni &Record, QStringList &List, int SlotMask, bool WithEmpty);
// Clip-art drawing files (and the effect drawings beside them) are chunk files.
bool EffectFilesValid(const TFBObjectIni &Record);
// True unless `cachehash` is set, the ".flt" file exists and its MD5 differs.
bool CacheHashMatches(const TFBObjectIni &Record);
// Hands the record to another page; its x moves so that it keeps its place
// on the spread.
void MoveRecordToPage(TFBObjectIni &Record, TFBObjectPage &FromPage, TFBObjectPage &ToPage);
