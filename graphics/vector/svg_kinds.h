#pragma once
// The element kinds of the vector dialect: group, line, rectangle, ellipse,
// polygon, path, text, text rectangle, HTML text, image, text edit and the
// two gradients. Each reads its own attributes after the common ones (a
// later duplicate wins) and paints itself through the drawing facade.
//
// The dialect differs from SVG on purpose, and existing drawings rely on it:
// only the first function of a "transform" list applies; "skewX(k)" shears
// by the factor k, not by an angle; path data stops where a command letter
// is missing (no implicit repeats) and "m" does not start a new figure;
// "rotate" turns only rectangles and text rectangles, about their corner;
// fill and stroke are not inherited from groups; only one group level
// applies its transform.

#include "graphics/richtext/rtf_tools.h"
#include "graphics/vector/svg_object.h"

#include <QImage>

#include <vector>

// The font of the text kinds and of text edits.
struct TSVGFontValues {
    QString FontFamily = QStringLiteral("Arial");
    double FontSize = 8;
    int FontStyle = 0;
    int TextAnchor = 0;
    int BaselineAnchor = 0;

    // "font-family", "font-size", "font-styleex", "text-anchor" and
    // "baseline-anchor" of attributes and style sheets; false for other keys.
    bool SetFontValue(const QString &Key, const QString &Value);
    // FontFamily, FontSize, FontStyle, TextAnchor, BaselineAnchor as the
    // binary form keeps them.
    void LoadFont(TChunkMgr &Stream);
    void SaveFont(TChunkMgr &Stream) const;
};

class TSVGObjectGroup : public TSVGObject {
public:
    explicit TSVGObjectGroup(TSVGImage *Image);
    // The last element created while this group was open.
    TSVGObject *LastChild = nullptr;
};

class TSVGObjectLine : public TSVGObject {
public:
    explicit TSVGObjectLine(TSVGImage *Image) : TSVGObject(Image, svgLine) {}
    void ParseAttributes(const TAttributes &Attributes) override;
    void LoadFromBinary(TChunkMgr &Stream) override;
    void SaveToBinary(TChunkMgr &Stream) const override;
    void Paint(gdip::Graphics &Graphics) override;
    void AddToPath(gdip::GraphicsPath &Path) override;

    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

class TSVGObjectRect : public TSVGObject {
public:
    explicit TSVGObjectRect(TSVGImage *Image) : TSVGObject(Image, svgRect) {}
    void ParseAttributes(const TAttributes &Attributes) override;
    void LoadFromBinary(TChunkMgr &Stream) override;
    void SaveToBinary(TChunkMgr &Stream) const override;
    void Paint(gdip::Graphics &Graphics) override;
    void AddToPath(gdip::GraphicsPath &Path) override;

    double X = 0, Y = 0, Width = 0, Height = 0;

private:
    // The painting rectangle: corners through the transforms, with the
    // half-pixel rule of the drawing.
    QRectF PaintRect(QPointF &p0) const;
};

class TSVGObjectEllipse : public TSVGObject {
public:
    explicit TSVGObjectEllipse(TSVGImage *Image) : TSVGObject(Image, svgEllipse) {}
    void ParseAttributes(const TAttributes &Attributes) override;
    void LoadFromBinary(TChunkMgr &Stream) override;
    void SaveToBinary(TChunkMgr &Stream) const override;
    void Paint(gdip::Graphics &Graphics) override;

    double CX = 0, CY = 0, RX = 0, RY = 0;
};

class TSVGObjectPolygon : public TSVGObject {
public:
    explicit TSVGObjectPolygon(TSVGImage *Image);
    void ParseAttributes(const TAttributes &Attributes) override;
    void LoadFromBinary(TChunkMgr &Stream) override;
    void SaveToBinary(TChunkMgr &Stream) const override;
    void Paint(gdip::Graphics &Graphics) override;

    // Pairs of number texts, each read as a length; a lone last number is dropped.
    void ParsePoints(const QString &Text);

    std::vector<QPointF> Points;
};

class TSVGObjectPath : public TSVGObject {
public:
    explicit TSVGObjectPath(TSVGImage *Image);
    void ParseAttributes(const TAttributes &Attributes) override;
    void LoadFromBinary(TChunkMgr &Stream) override;
    void SaveToBinary(TChunkMgr &Stream) const override;
    void Paint(gdip::Graphics &Graphics) override;
    void AddToPath(gdip::GraphicsPath &Path) override;

    // Commands M m L l H h V v C c S s Z z; reading stops where no command
    // word can be read.
    void ParsePathData(const QString &Text);

    std::unique_ptr<gdip::GraphicsPath> Path;
    double CurrentX = 0, CurrentY = 0;

private:
    gdip::GraphicsPath TransformedPath() const;
};

class TSVGObjectText : public TSVGObject, public TSVGFontValues {
public:
    explicit TSVGObjectText(TSVGImage *Image, quint8 typeCode = svgText);
    void Refresh(bool RunScript) override;
    void ParseAttributes(const TAttributes &Attributes) override;
    void LoadFromBinary(TChunkMgr &Stream) override;
    void SaveToBinary(TChunkMgr &Stream) const override;
    void SaveToXml(QIODevice &Stream) const override;
    void ApplyStyle(const TSVGStyleSheet &Sheet, bool Rebuild) override;
    void Paint(gdip::Graphics &Graphics) override;
    void ApplyScriptText(const QString &Text) override { this->Text = Text; }

    void BuildFont();

    double X = 0, Y = 0;
    QString Text;
    std::unique_ptr<gdip::Font> Font;
    std::unique_ptr<gdip::StringFormat> StringFormat;
    double BaselineOffset = 0;

protected:
    void LoadTextPart(TChunkMgr &Stream);
    void SaveTextPart(TChunkMgr &Stream) const;
    // The text as the XML form carries it.
    virtual QString XmlText() const { return Text; }
};

class TSVGObjectTextRect : public TSVGObjectText {
public:
    explicit TSVGObjectTextRect(TSVGImage *Image, quint8 typeCode = svgTextRect);
    void ParseAttributes(const TAttributes &Attributes) override;
    void LoadFromBinary(TChunkMgr &Stream) override;
    void SaveToBinary(TChunkMgr &Stream) const override;
    void Paint(gdip::Graphics &Graphics) override;

    double Width = 0, Height = 0;
};

class TSVGObjectHtmlText : public TSVGObjectTextRect {
public:
    explicit TSVGObjectHtmlText(TSVGImage *Image) : TSVGObjectTextRect(Image, svgHtmlText) {}

protected:
    // Line breaks go back out as the line-break tag, which reads back the same.
    QString XmlText() const override;
};

class TSVGObjectImage : public TSVGObject {
public:
    explicit TSVGObjectImage(TSVGImage *Image) : TSVGObject(Image, svgImage) {}
    void Refresh(bool RunScript) override;
    void ParseAttributes(const TAttributes &Attributes) override;
    void LoadFromBinary(TChunkMgr &Stream) override;
    void SaveToBinary(TChunkMgr &Stream) const override;
    void Paint(gdip::Graphics &Graphics) override;

    // Decodes PendingData into Picture and releases it.
    void LoadPicture();

    double X = 0, Y = 0, Width = 0, Height = 0;
    QByteArray PendingData;
    QImage Picture;
};

class TSVGObjectTextEdit : public TSVGObject, public TSVGFontValues {
public:
    explicit TSVGObjectTextEdit(TSVGImage *Image);
    ~TSVGObjectTextEdit() override;
    bool HitTest(double X, double Y, gdip::Graphics *Graphics) override;
    void Refresh(bool RunScript) override;
    void GetBounds(QRect &Rect) override;
    void GetPageRect(gdip::Graphics *Graphics, QRect &Rect) override;
    void ParseAttributes(const TAttributes &Attributes) override;
    void LoadFromBinary(TChunkMgr &Stream) override;
    void SaveToBinary(TChunkMgr &Stream) const override;
    void ApplyStyle(const TSVGStyleSheet &Sheet, bool Rebuild) override;
    void Paint(gdip::Graphics &Graphics) override;

    // Fills TextRecord from the document's table record of DatabaseKey.
    void Lookup();
    void BuildFont();

    double X = 0, Y = 0, Width = 0, Height = 0;
    float Indent = 0;
    QString DatabaseKey;
    TRTFData TextRecord;
    std::unique_ptr<gdip::Font> Font;
    std::unique_ptr<gdip::StringFormat> StringFormat;

private:
    bool SetEditValue(const QString &Key, const QString &Value);
    void Corners(QPointF corners[2]) const;
};

class TSVGObjectGradient : public TSVGObject {
public:
    TSVGObjectGradient(TSVGImage *Image, quint8 typeCode);
    bool IsGradient() const override { return true; }
    bool JoinsGroups() const override { return false; }
    void ParseAttributes(const TAttributes &Attributes) override;
    void SaveToXml(QIODevice &Stream) const override;
    // Stop colours of classes re-read from the style sheets; a last stop
    // at offset 1 added when missing.
    void Finish() override;

    // A "stop" element of this gradient.
    void AddStop(const TAttributes &Attributes);
    int StopCount() const { return static_cast<int>(StopColors.size()); }

    double X1 = 0, Y1 = 0, X2 = 100, Y2 = 100;
    QStringList StopClasses;
    std::vector<QRgb> StopColors;
    std::vector<float> StopOffsets;

protected:
    void ReadTag(const TStitchSAXTag &Tag) override;
    // The start tag the XML writer puts before the stops.
    virtual QByteArray StartTag() const { return SourceText; }
    // Whether the stops are written with their classes.
    virtual bool WritesStopClasses() const { return true; }
};

class TSVGObjectLinearGradient : public TSVGObjectGradient {
public:
    explicit TSVGObjectLinearGradient(TSVGImage *Image)
        : TSVGObjectGradient(Image, svgLinearGradient) {}
    void LoadFromBinary(TChunkMgr &Stream) override;
    void SaveToBinary(TChunkMgr &Stream) const override;
    void Finish() override;

    std::unique_ptr<gdip::LinearGradientBrush> GradientBrush;
};

class TSVGObjectRadialGradient : public TSVGObjectGradient {
public:
    explicit TSVGObjectRadialGradient(TSVGImage *Image)
        : TSVGObjectGradient(Image, svgRadialGradient) {}
    void LoadFromBinary(TChunkMgr &Stream) override;
    void SaveToBinary(TChunkMgr &Stream) const override;
    // No brush: a radial gradient is kept but paints nothing.
    void Finish() override {}

protected:
    // The binary form keeps neither its source text nor its stop classes:
    // the tag is made from the members, so both forms write the same.
    QByteArray StartTag() const override;
    bool WritesStopClasses() const override { return false; }
};
