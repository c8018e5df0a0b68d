#pragma once
// TSVGImage: a document of the program's vector dialect (an SVG subset with
// its own extensions) that clip art, picture frames, layout effects, page
// numbers and calendars are made of. It holds a flat list of elements in
// document order, the style sheets, the root attributes, an optional dBase
// table that feeds text edits, and hooks that owners override (scripts,
// unknown attributes, paint adjustments, source preprocessing).
//
// Forms: XML (svg_xml_io.cpp) and binary (svg_binary_io.cpp); painting is
// TSVG_GDI's (svg_gdi.h).

#include "core/util/lists.h"
#include "graphics/vector/svg_kinds.h"
#include "graphics/vector/svg_object.h"
#include "graphics/vector/svg_style_sheet.h"
#include "platform/gdiplus/gdiplus.h"

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class TDbfTable;
class TStitchSAX;

using TSVGObjectList = std::vector<std::unique_ptr<TSVGObject>>;

// What scripts of a document are evaluated by. The document only asks for a
// result; the script engine behind it is its owner's.
class TSVGScriptHost {
public:
    virtual ~TSVGScriptHost() = default;
    // The result of an element's script text (a call text of the script
    // language); an invalid or empty value when there is none.
    virtual QVariant EvaluateExpression(TSVGObject *Obj, const QString &Expr) = 0;
};

class TSVGBaseRenderer {
public:
    virtual ~TSVGBaseRenderer() = default;
    virtual const TSVGObjectList *GetObjects() const { return nullptr; }
};

class TSVGImage : public TSVGBaseRenderer {
public:
    TSVGImage();
    ~TSVGImage() override;
    TSVGImage(const TSVGImage &) = delete;
    TSVGImage &operator=(const TSVGImage &) = delete;

    const TSVGObjectList *GetObjects() const override { return &Objects; }

    // Hooks for owners.
    virtual void ObjectChanged(TSVGObject *Obj);
    virtual void AdjustPaint(TSVGObject *Obj, QString &Fill, double &StrokeWidth, QString &Stroke);
    // Asks the script host when there is one; empty otherwise.
    virtual void EvaluateExpression(TSVGObject *Obj, const QString &Expr, QVariant &Result);
    virtual QRect GetBounds();
    virtual void UnknownAttribute(TSVGObject *Obj, const QString &Name, const QString &Value);
    virtual void PreprocessSource(QByteArray &Text);
    // Parser callbacks of the XML reader.
    virtual void SaxStartElement(TStitchSAX &Parser);
    virtual void SaxEndElement(TStitchSAX &Parser);
    virtual void SaxCharacters(TStitchSAX &Parser);
    virtual void SaxOther(TStitchSAX &Parser);
    // The element under a point (page coordinates of Graphics) becomes
    // HoveredObject; true when that changed.
    virtual bool HoverAt(double X, double Y, gdip::Graphics *Graphics);
    // XML form. Loading raises EStitchSAX for malformed text and EFOpenError
    // for a file (or the document's table) that cannot be read; saving to a
    // file replaces it only when everything was written.
    virtual void LoadFromFile(const QString &FileName, bool KeepSource = false);
    virtual void LoadFromStream(QIODevice &Stream, bool KeepSource = false);
    virtual void SaveToFile(const QString &FileName);
    virtual void SaveToStream(QIODevice &Stream);
    // Binary form. Loading raises EReadError or EFormatError for a short or
    // malformed stream, EFOpenError for a table that cannot be read.
    virtual void LoadBinaryFromFile(const QString &FileName);
    virtual void LoadBinaryFromStream(QIODevice &Stream);
    virtual void SaveBinaryToFile(const QString &FileName);
    virtual void SaveBinaryToStream(QIODevice &Stream);

    void Clear();
    bool IsEmpty() const { return Objects.empty(); }
    TSVGObject *FindObjectById(const QString &Id) const;
    TSVGObject *ObjectAt(int Index) const;
    void SetOpacity(int Value);
    void RebuildPaint();
    void ClearStyleSheets() { StyleSheets.clear(); }
    TSVGStyleSheet *FindStyleSheet(const QString &Name) const;
    QString GetStyleSheetsText() const;
    void SetStyleSheetsText(const QString &Text);
    void SetStyleValues(const QString &Name, const QStringList &Names, const QStringList &Values);
    void AssignFrom(TSVGImage &Other);
    // Opens the dBase table named by the "database" attribute (placeholders
    // expanded, extension .dbf) when it exists inside the document's folder
    // or a registered program folder; the table is only read.
    void OpenDatabase(const QString &Name);
    void AddStyleSheetsFromText(const QString &Text);
    void SetScriptHost(TSVGScriptHost *Host) { scriptHost_ = Host; }
    TSVGScriptHost *ScriptHost() const { return scriptHost_; }

    double Width = 0;
    double Height = 0;
    TSVGObjectList Objects;
    std::vector<std::unique_ptr<TSVGStyleSheet>> StyleSheets;
    TZuHashList RootAttributes;
    QString DatabaseName;
    std::unique_ptr<TDbfTable> Table;
    int Opacity = 0;
    gdip::Matrix Matrix;
    bool RightToLeft;
    int QuarterTurns = 0;
    int FlipFlags = 0;
    TSVGObject *HoveredObject = nullptr;
    gdip::Pen SelectionPen{0xFF0000FF, 1.0f};
    // The graphics of the latest paint (observed; owned only when made by
    // PaintToBitmap32At).
    gdip::Graphics *Graphics = nullptr;
    QString FileName;
    QByteArray Source;

    // Reader state.
    TSVGObject *CurrentObject = nullptr;
    TSVGObjectGroup *CurrentGroup = nullptr;
    int TextMode = 0;
    int Version = 0;

protected:
    // Writes what Write puts out into FileName, replacing it only when all
    // of it was written; raises EFCreateError otherwise.
    static void WriteFileThrough(const QString &FileName, const std::function<void(QIODevice &)> &Write);
    // Appends a newly read element and makes it the current one.
    void AddObject(std::unique_ptr<TSVGObject> Obj);

    // While it lives, tables are looked for beside File.
    class TLoadingFile {
    public:
        TLoadingFile(TSVGImage &Doc, const QString &File) : slot_(Doc.loadingFile_), saved_(slot_) { slot_ = File; }
        ~TLoadingFile() { slot_ = saved_; }
        TLoadingFile(const TLoadingFile &) = delete;
        TLoadingFile &operator=(const TLoadingFile &) = delete;

    private:
        QString &slot_;
        QString saved_;
    };

private:
    TSVGScriptHost *scriptHost_ = nullptr;
    // The file being read by LoadFromFile (or the original of AssignFrom):
    // tables are looked for beside it.
    QString loadingFile_;
};
