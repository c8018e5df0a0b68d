#pragma once
// TFBSinglePage: one page of a spread. It owns the page's element records
// (the background first once one was assigned; the z-order is the records'
// "index" key, not the list order), applies background, cover and layout
// templates to itself, loads and saves its records in the project index and
// other INI-form files, makes the layers of its records for a view and
// answers the editor's lookups. The file layout is in single_page_io.cpp.

#include "document/model/object_ini.h"

#include <QList>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

class TFBDoublePage;
class TFBEdit;
class TFBLayerImage;
class TFBLayoutObject;
class TZuMemIniFile;

// Options a style or a template sets on a page.
enum TFBPageOption : quint16 {
    poNoCustomImage = 1,
    poNoBackgroundEdit = 2,
    poNoCreativeMode = 4,
    poNoTemplateSaving = 8,
    poNoBackgroundMirroring = 16,
    poNoPageSelection = 32,
    poSinglePageLayout = 64,
    poSkipGuiLayer = 128,
    poFixedCover = 256,
};
using TFBPageOptions = quint16;

// Clear flags.
enum : quint8 {
    pcfFreeList = 1,   // the page goes away
    pcfDeleteFiles = 2, // each freed record deletes its files first
    pcfKeepKinds = 4,  // records of the kinds that stay on clearing stay
    pcfNothing = 8,    // nothing happens
};

// The page key of a page that has none in the project index.
inline constexpr qint32 NoPageKey = static_cast<qint32>(0x80000001u);

// Sides within the spread.
enum : quint8 { psLeft = 3, psRight = 4 };

class TFBSinglePage : public TFBObjectPage {
public:
    TFBSinglePage(TFBEdit *Edit, quint8 Side, TFBDoublePage *Spread);
    ~TFBSinglePage() override;
    TFBSinglePage(const TFBSinglePage &) = delete;
    TFBSinglePage &operator=(const TFBSinglePage &) = delete;

    // --- TFBObjectPage ------------------------------------------------------
    QList<TFBObjectIni *> RecordList() const override;
    void AddRecord(std::unique_ptr<TFBObjectIni> Record) override;
    std::unique_ptr<TFBObjectIni> ReleaseRecord(TFBObjectIni *Record) override;
    // Clears the selection when it is the record's element, then frees it.
    void RemoveRecord(TFBObjectIni *Record) override;
    float GetOffset() const override;
    TFBSpreadPlace GetSpread() const override;

    qint32 GetPageKey() const;
    int WidthPx() const;
    int HeightPx() const;
    bool IsRightPage() const { return Side == psRight; }

    void Clear(quint8 Flags);
    void CreateLayers(TFBLayerImage *Image, quint8 Mode);

    // --- Templates ----------------------------------------------------------
    // Source: file "|" source type. Single 1: a background of the page's
    // own; 0: one half of a background across the spread.
    bool AssignBackground(const QString &Source, quint8 Single);
    bool AssignCover(const QString &Source, bool Fresh, bool KeepBackground, bool SkipLayout);
    // Raises what reading the file and making records raise.
    void AssignLayout(const QString &Name, bool Fresh);
    void ApplyLayoutFile(const TZuMemIniFile &File, bool Fresh);
    // The picture boxes ApplyLayoutFile (File, false) would leave on the
    // page, in the order of its records: each one's width and height in mm
    // as its element reads them. False when it cannot tell: the page holds a
    // picture that a box would take along.
    bool LayoutFileBoxes(const TZuMemIniFile &File, QList<QSizeF> &Boxes) const;
    void UpdatePageOptions();
    void ApplyTemplateOptions(const QString &TemplateFile);

    // --- Files --------------------------------------------------------------
    void LoadRecords(const TZuMemIniFile &File, const QString &PageName, QList<TFBObjectIni *> &Loaded);
    void LoadFromFile(const TZuMemIniFile &File, const QString &PageName);
    void SaveRecords(TZuMemIniFile &File, const QString &PageName);
    void SaveWithFiles(TZuMemIniFile &File, const QString &TargetFolder, const QString &PageName);
    void LoadWithFiles(const TZuMemIniFile &File, const QString &SourceFolder, const QString &Options,
                       quint8 ClearFlags, const QString &PageName);
    void AddRecordsFromFile(const QString &FileName, QList<TFBObjectIni *> &Added);
    TFBLayoutObject *AddRecordFromSection(const TZuMemIniFile &File, const QString &Section);
    TFBLayoutObject *AddCopyOf(const TFBObjectIni &Record);
    void RemoveElement(TFBLayoutObject *Layer);

    // --- Lookups (empty slots skipped) --------------------------------------
    TFBLayoutObject *GetBackground() const;
    bool IsBackgroundSelected() const;
    bool FindRecord(const QString &Id, TFBObjectIni *&Record) const;
    bool FindRecordAt(float X, float Y, TFBObjectIni *&Record) const;
    TFBObjectIni *FindRecordWithData(quint8 Type, int Count) const;
    int CountOfType(quint8 Type) const;
    bool GetIdsOfType(quint8 Type, QString &List) const;
    bool CollectRecordsOfTypes(QList<TFBObjectIni *> &Found, quint16 Types) const;
    bool CollectLinkedRecords(QList<TFBObjectIni *> &Found, const QString &Id) const;
    QList<TFBObjectIni *> GetSortedRecords() const;
    void GetLayoutSignature(QString &Text) const;
    bool HasWarnings(TFBWarningStates Ignore) const;
    void GetViewRect(const TFBLayoutObject *Layer, QRect &Rect) const;
    int GetPageNumber() const override;
    QString GetBackgroundRef() const override { return BackgroundRef; }
    void SetBackgroundRef(const QString &Ref) override { BackgroundRef = Ref; }
    QString GetDefaultBackground() const override;
    quint16 GetEffectiveOptions() const override { return EffectiveOptions; }

    quint8 Side = psLeft;
    QString BackgroundRef;
    QString TemplateName;
    TFBEdit *Edit = nullptr; // the owner
    float Height = 0;
    // Owned; a slot is empty only while a template is being applied.
    std::vector<std::unique_ptr<TFBObjectIni>> Records;
    TFBDoublePage *Spread = nullptr; // the owner
    quint8 Solo = 0;
    TFBPageOptions Options = 0;
    TFBPageOptions EffectiveOptions = 0;
    float Width = 0;

private:
    int PartOf() const;
    float BleedX() const;
    void Pack();
    // A record a template reuses: appended with the template's position and
    // without its layer; its old slot stays empty until Pack.
    void MoveToEnd(TFBObjectIni &Record, const QString &Position);
    void FreeRecordAt(size_t Slot);
    TFBObjectIni &NewBackgroundRecord(int Index);
    void SetDefaultBackground(TFBObjectIni &B);
    void AssignMissingIndices();
    // The background keys a background or cover template sets.
    struct TBackgroundKeys {
        QString Type, Data, SourceType, Source, Clip, Split;
    };
    void WriteBackgroundKeys(TFBObjectIni &B, const TBackgroundKeys &Keys, const TZuMemIniFile &Template);
    static void ReloadBackground(TFBObjectIni &B);
    void MakeLayer(TFBObjectIni &Record);
    TFBObjectIni &AppendFromSection(const TZuMemIniFile &File, const QString &Section);
};

// "index" values as numbers (none counts as 0), ascending.
bool CompareByIndex(const TFBObjectIni *A, const TFBObjectIni *B);
