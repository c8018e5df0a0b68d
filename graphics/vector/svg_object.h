#pragma once
// TSVGObject: one element of a vector document. Documents are flat lists;
// an element names the group whose transform also applies to it by its
// ParentIndex (one level only). Every element keeps the start tag it was
// read from (SourceText): the XML writer replays it.
//
// Attributes, style sheets and scripts set the members; Refresh rebuilds
// what depends on them (brush and pen, fonts, pictures, table texts).

#include "graphics/vector/svg_style_sheet.h"
#include "platform/gdiplus/gdiplus.h"

#include <QByteArray>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;
class TAttributes;
class TChunkMgr;
class TSVGImage;
struct TStitchSAXTag;

// Type codes; they lead every element record of the binary form.
enum TSVGTypeCode : quint8 {
    svgLine = 1,
    svgRect = 2,
    svgEllipse = 3,
    svgPolygon = 4,
    svgPath = 5,
    svgText = 6,
    svgTextRect = 7,
    svgImage = 8,
    svgTextEdit = 9,
    svgHtmlText = 10,
    svgRadialGradient = 99,
    svgLinearGradient = 100,
    svgGroup = 101,
};

class TSVGBaseObject {
public:
    explicit TSVGBaseObject(quint8 typeCode) : TypeCode(typeCode) {}
    virtual ~TSVGBaseObject() = default;
    TSVGBaseObject(const TSVGBaseObject &) = delete;
    TSVGBaseObject &operator=(const TSVGBaseObject &) = delete;

    quint8 TypeCode;
};

class TSVGObject : public TSVGBaseObject {
public:
    // Defaults; inside an open group the element joins it.
    TSVGObject(TSVGImage *Image, quint8 typeCode);
    ~TSVGObject() override;

    // The element of a type code with its defaults, or null for an unknown code.
    static std::unique_ptr<TSVGObject> CreateOfType(TSVGImage *Image, quint8 typeCode);
    // The element read from the parser's current tag: source text, script,
    // attributes.
    static std::unique_ptr<TSVGObject> CreateFromTag(TSVGImage *Image, quint8 typeCode,
                                                     const TStitchSAXTag &Tag);

    virtual void Changed();
    virtual bool HitTest(double X, double Y, gdip::Graphics *Graphics);
    virtual void Refresh(bool RunScript);
    virtual void GetBounds(QRect &Rect);
    virtual void GetPageRect(gdip::Graphics *Graphics, QRect &Rect);
    virtual void ParseAttributes(const TAttributes &Attributes);
    virtual void LoadFromBinary(TChunkMgr &Stream);
    virtual void SaveToBinary(TChunkMgr &Stream) const;
    virtual void SaveToXml(QIODevice &Stream) const;
    virtual void ApplyStyle(const TSVGStyleSheet &Sheet, bool Rebuild);
    virtual void Paint(gdip::Graphics &Graphics);
    virtual void AddToPath(gdip::GraphicsPath &Path);
    // What a script result that is not a tag does: text kinds take it as text.
    virtual void ApplyScriptText(const QString &Text);
    // Gradients complete their stops and build their brush.
    virtual void Finish() {}
    virtual bool IsGradient() const { return false; }
    // False for kinds that never join a group (gradients).
    virtual bool JoinsGroups() const { return true; }

    void ApplyStyleByName(const QString &Name, bool Rebuild);
    void RunScript();

    double ResolveX(double v) const;
    double ResolveY(double v) const;
    void ApplyTransform(const QString &Text);
    void ParseStyle(const QString &Text);
    void UpdatePaint();
    // Element transform, then the group's, then the document's.
    void TransformPoints(QPointF *Points, int Count) const;
    void ApplyRotation(gdip::Graphics &Graphics, double CX, double CY) const;

    TSVGImage *Image;
    QString Id;
    QString StyleClass;
    int Index;
    int ParentIndex = -1;
    QString Fill = QStringLiteral("#ff000000");
    int FillOpacity = 255;
    QString Stroke = QStringLiteral("none");
    int StrokeOpacity = 255;
    double StrokeWidth = 1.0;
    QString DashArray;
    int LineCap = 0;
    int LineJoin = 0;
    float MiterLimit = 4.0f;
    gdip::Matrix Transform;
    double Rotation = 0;
    int RotationMode = 0;
    quint32 RotationReserved = 0; // kept as read from the binary form
    bool Displayed = true;
    bool Drawable = true;
    QString Script;
    QByteArray SourceText; // the start tag's bytes as read, trimmed
    std::unique_ptr<gdip::Brush> Brush;
    std::unique_ptr<gdip::Pen> Pen;

protected:
    // ApplyStyle for kinds with keys of their own: OwnKey takes those; the
    // common keys apply when the sheet has any other.
    void ApplyStyleWith(const TSVGStyleSheet &Sheet, bool Rebuild,
                        const std::function<bool(const QString &, const QString &)> &OwnKey);
    // One style key with its value (attribute or style sheet); false when
    // the key is not one of the common ones.
    bool SetCommonValue(const QString &Key, const QString &Value, bool fromStyle);
    // The common part of the binary record.
    void LoadCommon(TChunkMgr &Stream);
    void SaveCommon(TChunkMgr &Stream) const;
    virtual void ReadTag(const TStitchSAXTag &Tag);
};

// Text in the dialect's font-family form: one pair of enclosing apostrophes
// removed, doubled apostrophes made single.
QString DequoteFontFamily(const QString &Text);
// "start" 0, "middle" 1, "end" 2 (without case), anything else -1.
int ParseAnchor(const QString &Text);
// When the attribute is one of the named lengths, reads it into its member.
bool ReadLengthAttribute(const QString &Name, const QString &Value,
                         std::initializer_list<std::pair<const char *, double *>> Lengths);
