// The binary form of a vector document: its current state, with computed
// values, flattened paths and pictures, read back without parsing. No header
// tag and no chunks: a plain sequence of the chunk encoding's typed values
// (core/formats/chunk_mgr.h), little-endian. "masked" and "plain" are the
// String value with or without its byte mask; "wide" is the wide string.
//
// Document
//   version            1 byte      4 when written
//   Width, Height      Double × 2
//   DatabaseName       plain       version >= 2
//   RootAttributes     plain       name=value|... (version >= 4)
//   sheet count        Integer     then the sheets
//   element count      Integer     then the elements, in list order
// Style sheet
//   Name masked; item count Integer; per item name masked, value masked
// Common element part (every kind but the gradients)
//   TypeCode 1 byte; SourceText masked; Id masked; ParentIndex Integer;
//   StyleClass masked; Fill masked; FillOpacity Integer; Stroke masked;
//   StrokeOpacity Integer; StrokeWidth Double; MiterLimit Single;
//   LineCap Integer; LineJoin Integer; Script masked; Displayed Boolean;
//   Drawable Boolean; Transform 6 × Single (m11 m12 m21 m22 dx dy);
//   rotation block 16 bytes: Rotation Double, RotationMode Integer,
//   4 reserved bytes (always written, read when version >= 3)
//   (DashArray is not stored.)
// Kind parts after the common part
//   1 line        X1 Y1 X2 Y2 Double
//   2 rectangle   X Y Width Height Double
//   3 ellipse     CX CY RX RY Double
//   4 polygon     n Integer; n × (x Single, y Single)
//   5 path        fill mode 1 byte (0 alternate, 1 winding); n Integer;
//                 n × (x Single, y Single); n point type bytes
//   6 text        X Y Double; FontFamily masked; FontSize Double;
//                 FontStyle TextAnchor BaselineAnchor Integer; Text wide
//   7, 10         the text part, then X Y Width Height Double, FontFamily
//                 masked, FontSize Double, the three Integers, Text wide
//                 (the second copy is the one that stays)
//   8 image       X Y Width Height Double; n Integer; n bytes of PNG
//   9 text edit   X Y Width Height Double; FontFamily masked; FontSize
//                 Double; FontStyle TextAnchor BaselineAnchor Integer;
//                 Indent Single; TextRecord.Kind plain; DatabaseKey plain
//   101 group     nothing more
// Gradients (no common part)
//   100 linear    TypeCode; SourceText masked; Id masked; n Integer;
//                 n × (class plain, colour Integer ARGB, offset Single);
//                 X1 Y1 X2 Y2 Double
//   99 radial     TypeCode; Id masked; X1 Y1 X2 Y2 Double; n Integer;
//                 n colours Integer; n offsets Single
//
// Elements are read back in the stored order, so parent indexes keep
// naming their groups. Every count is checked against the bytes left before
// anything is read for it.

#include "core/formats/chunk_mgr.h"
#include "core/util/codepage.h"
#include "core/util/errors.h"
#include "graphics/vector/svg_image.h"
#include "platform/codecs/image_codecs.h"
#include "platform/codecs/png_codec.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>

namespace {

constexpr quint8 kBinaryVersion = 4;

quint8 ReadByte(TChunkMgr &s) {
    quint8 b = 0;
    s.ReadBuffer(&b, 1);
    return b;
}

void WriteByte(TChunkMgr &s, quint8 b) { s.WriteBuffer(&b, 1); }

QString ReadAnsi(TChunkMgr &s, bool masked) { return AnsiToWide(s.ReadString(masked)); }

void WriteAnsi(TChunkMgr &s, const QString &text, bool masked) { s.WriteString(WideToAnsi(text), masked); }

// A stored count, refused when it is negative or when its items cannot
// fit in what is left of the stream (MinBytes each).
qint32 ReadCount(TChunkMgr &s, qint64 minBytes, const char *what) {
    const qint32 n = s.ReadInteger();
    const QIODevice *d = s.Stream();
    const qint64 left = d->isSequential() ? -1 : d->size() - d->pos();
    if (n < 0 || (left >= 0 && static_cast<qint64>(n) * minBytes > left))
        throw EFormatError(QStringLiteral("Invalid %1 count %2 in the drawing").arg(QLatin1String(what)).arg(n));
    return n;
}

void ReadDoubles(TChunkMgr &s, std::initializer_list<double *> values) {
    for (double *v : values)
        *v = s.ReadDouble();
}

void WriteDoubles(TChunkMgr &s, std::initializer_list<double> values) {
    for (double v : values)
        s.WriteDouble(v);
}

} // namespace

// ---- document ------------------------------------------------------------------

void TSVGImage::SaveBinaryToStream(QIODevice &Stream) {
    TChunkMgr s(&Stream);
    WriteByte(s, kBinaryVersion);
    s.WriteDouble(Width);
    s.WriteDouble(Height);
    WriteAnsi(s, DatabaseName, false);
    WriteAnsi(s, RootAttributes.GetText(), false);
    s.WriteInteger(static_cast<qint32>(StyleSheets.size()));
    for (const auto &sheet : StyleSheets)
        sheet->SaveToStream(s);
    s.WriteInteger(static_cast<qint32>(Objects.size()));
    for (const auto &obj : Objects)
        obj->SaveToBinary(s);
}

void TSVGImage::LoadBinaryFromStream(QIODevice &Stream) {
    TChunkMgr s(&Stream);
    Clear();
    Version = ReadByte(s);
    Width = s.ReadDouble();
    Height = s.ReadDouble();
    if (Version >= 2)
        OpenDatabase(ReadAnsi(s, false));
    if (Version >= 4)
        RootAttributes.SetText(ReadAnsi(s, false));

    const qint32 sheets = ReadCount(s, 8, "style sheet");
    for (qint32 i = 0; i < sheets; ++i) {
        auto sheet = std::make_unique<TSVGStyleSheet>(this, s);
        QString merge;
        for (const TSVGStyleSheetItem &item : sheet->Items)
            if (item.Name == QLatin1String("merge"))
                merge = item.Value;
        if (!merge.isEmpty())
            if (const TSVGStyleSheet *other = FindStyleSheet(merge)) {
                sheet->MergeFrom(*other);
                // Stored from a sheet read as text, the items begin with the
                // merged ones: they are not the sheet's own when written as text.
                if (sheet->Items.size() >= other->Items.size() &&
                    std::equal(other->Items.begin(), other->Items.end(), sheet->Items.begin()))
                    sheet->MergedCount = other->Items.size();
            }
        StyleSheets.push_back(std::move(sheet));
    }

    const qint32 elements = ReadCount(s, 1, "element");
    for (qint32 i = 0; i < elements; ++i) {
        const quint8 type = ReadByte(s);
        std::unique_ptr<TSVGObject> obj = TSVGObject::CreateOfType(this, type);
        if (!obj)
            throw EFormatError(QStringLiteral("Unknown element type %1 in the drawing").arg(type));
        Stream.seek(Stream.pos() - 1);
        obj->LoadFromBinary(s);
        Objects.push_back(std::move(obj));
    }
    // Fills may name gradients stored after them.
    RebuildPaint();
}

void TSVGImage::SaveBinaryToFile(const QString &FileName) {
    WriteFileThrough(FileName, [this](QIODevice &d) { SaveBinaryToStream(d); });
}

void TSVGImage::LoadBinaryFromFile(const QString &FileName) {
    this->FileName = FileName;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    LoadBinaryFromStream(file);
}

// ---- style sheets ----------------------------------------------------------------

TSVGStyleSheet::TSVGStyleSheet(TSVGImage *Image, TChunkMgr &Stream) : Image(Image) {
    LoadFromStream(Stream);
}

void TSVGStyleSheet::LoadFromStream(TChunkMgr &Stream) {
    Name = ReadAnsi(Stream, true);
    const qint32 n = ReadCount(Stream, 8, "style item");
    Items.clear();
    for (qint32 i = 0; i < n; ++i) {
        TSVGStyleSheetItem item;
        item.Name = ReadAnsi(Stream, true);
        item.Value = ReadAnsi(Stream, true);
        Items.push_back(item);
    }
}

void TSVGStyleSheet::SaveToStream(TChunkMgr &Stream) const {
    WriteAnsi(Stream, Name, true);
    Stream.WriteInteger(static_cast<qint32>(Items.size()));
    for (const TSVGStyleSheetItem &item : Items) {
        WriteAnsi(Stream, item.Name, true);
        WriteAnsi(Stream, item.Value, true);
    }
}

// ---- common part -------------------------------------------------------------------

void TSVGObject::LoadCommon(TChunkMgr &s) {
    TypeCode = ReadByte(s);
    SourceText = s.ReadString(true);
    Id = ReadAnsi(s, true);
    ParentIndex = s.ReadInteger();
    StyleClass = ReadAnsi(s, true);
    Fill = ReadAnsi(s, true);
    FillOpacity = s.ReadInteger();
    Stroke = ReadAnsi(s, true);
    StrokeOpacity = s.ReadInteger();
    StrokeWidth = s.ReadDouble();
    MiterLimit = s.ReadSingle();
    LineCap = s.ReadInteger();
    LineJoin = s.ReadInteger();
    Script = ReadAnsi(s, true);
    Displayed = s.ReadBoolean();
    Drawable = s.ReadBoolean();
    float m[6];
    for (float &v : m)
        v = s.ReadSingle();
    Transform.SetElements(m[0], m[1], m[2], m[3], m[4], m[5]);
    if (Image->Version >= 3) {
        Rotation = s.ReadDouble();
        RotationMode = s.ReadInteger();
        s.ReadBuffer(&RotationReserved, 4);
    }
    if (TSVGObject *parent = Image->ObjectAt(ParentIndex); parent != nullptr && parent->TypeCode == svgGroup)
        static_cast<TSVGObjectGroup *>(parent)->LastChild = this;
    UpdatePaint();
}

void TSVGObject::SaveCommon(TChunkMgr &s) const {
    WriteByte(s, TypeCode);
    s.WriteString(SourceText, true);
    WriteAnsi(s, Id, true);
    s.WriteInteger(ParentIndex);
    WriteAnsi(s, StyleClass, true);
    WriteAnsi(s, Fill, true);
    s.WriteInteger(FillOpacity);
    WriteAnsi(s, Stroke, true);
    s.WriteInteger(StrokeOpacity);
    s.WriteDouble(StrokeWidth);
    s.WriteSingle(MiterLimit);
    s.WriteInteger(LineCap);
    s.WriteInteger(LineJoin);
    WriteAnsi(s, Script, true);
    s.WriteBoolean(Displayed);
    s.WriteBoolean(Drawable);
    for (double v : Transform.GetElements())
        s.WriteSingle(static_cast<float>(v));
    s.WriteDouble(Rotation);
    s.WriteInteger(RotationMode);
    s.WriteBuffer(&RotationReserved, 4);
}

void TSVGObject::LoadFromBinary(TChunkMgr &Stream) { LoadCommon(Stream); }

void TSVGObject::SaveToBinary(TChunkMgr &Stream) const { SaveCommon(Stream); }

// ---- kinds ---------------------------------------------------------------------------

void TSVGObjectLine::LoadFromBinary(TChunkMgr &s) {
    LoadCommon(s);
    ReadDoubles(s, {&X1, &Y1, &X2, &Y2});
}

void TSVGObjectLine::SaveToBinary(TChunkMgr &s) const {
    SaveCommon(s);
    WriteDoubles(s, {X1, Y1, X2, Y2});
}

void TSVGObjectRect::LoadFromBinary(TChunkMgr &s) {
    LoadCommon(s);
    ReadDoubles(s, {&X, &Y, &Width, &Height});
}

void TSVGObjectRect::SaveToBinary(TChunkMgr &s) const {
    SaveCommon(s);
    WriteDoubles(s, {X, Y, Width, Height});
}

void TSVGObjectEllipse::LoadFromBinary(TChunkMgr &s) {
    LoadCommon(s);
    ReadDoubles(s, {&CX, &CY, &RX, &RY});
}

void TSVGObjectEllipse::SaveToBinary(TChunkMgr &s) const {
    SaveCommon(s);
    WriteDoubles(s, {CX, CY, RX, RY});
}

void TSVGObjectPolygon::LoadFromBinary(TChunkMgr &s) {
    LoadCommon(s);
    const qint32 n = ReadCount(s, 8, "point");
    Points.clear();
    Points.reserve(static_cast<size_t>(n));
    for (qint32 i = 0; i < n; ++i) {
        const float x = s.ReadSingle();
        const float y = s.ReadSingle();
        Points.emplace_back(x, y);
    }
}

void TSVGObjectPolygon::SaveToBinary(TChunkMgr &s) const {
    SaveCommon(s);
    s.WriteInteger(static_cast<qint32>(Points.size()));
    for (const QPointF &p : Points) {
        s.WriteSingle(static_cast<float>(p.x()));
        s.WriteSingle(static_cast<float>(p.y()));
    }
}

void TSVGObjectPath::LoadFromBinary(TChunkMgr &s) {
    LoadCommon(s);
    const quint8 mode = ReadByte(s);
    const qint32 n = ReadCount(s, 9, "path point");
    std::vector<QPointF> points;
    points.reserve(static_cast<size_t>(n));
    for (qint32 i = 0; i < n; ++i) {
        const float x = s.ReadSingle();
        const float y = s.ReadSingle();
        points.emplace_back(x, y);
    }
    const QByteArray types = s.ReadBytes(n);
    Path = std::make_unique<gdip::GraphicsPath>(
        std::move(points), std::vector<quint8>(types.begin(), types.end()),
        mode == 1 ? gdip::FillMode::Winding : gdip::FillMode::Alternate);
}

void TSVGObjectPath::SaveToBinary(TChunkMgr &s) const {
    SaveCommon(s);
    WriteByte(s, Path && Path->GetFillMode() == gdip::FillMode::Winding ? 1 : 0);
    const int n = Path ? Path->GetPointCount() : 0;
    s.WriteInteger(n);
    for (int i = 0; i < n; ++i) {
        s.WriteSingle(static_cast<float>(Path->Points()[i].x()));
        s.WriteSingle(static_cast<float>(Path->Points()[i].y()));
    }
    if (n > 0)
        s.WriteBuffer(Path->Types().data(), n);
}

void TSVGFontValues::LoadFont(TChunkMgr &s) {
    FontFamily = ReadAnsi(s, true);
    FontSize = s.ReadDouble();
    FontStyle = s.ReadInteger();
    TextAnchor = s.ReadInteger();
    BaselineAnchor = s.ReadInteger();
}

void TSVGFontValues::SaveFont(TChunkMgr &s) const {
    WriteAnsi(s, FontFamily, true);
    s.WriteDouble(FontSize);
    s.WriteInteger(FontStyle);
    s.WriteInteger(TextAnchor);
    s.WriteInteger(BaselineAnchor);
}

void TSVGObjectText::LoadTextPart(TChunkMgr &s) {
    ReadDoubles(s, {&X, &Y});
    LoadFont(s);
    Text = s.ReadWideString();
}

void TSVGObjectText::SaveTextPart(TChunkMgr &s) const {
    WriteDoubles(s, {X, Y});
    SaveFont(s);
    s.WriteWideString(Text);
}

void TSVGObjectText::LoadFromBinary(TChunkMgr &s) {
    LoadCommon(s);
    LoadTextPart(s);
    BuildFont();
}

void TSVGObjectText::SaveToBinary(TChunkMgr &s) const {
    SaveCommon(s);
    SaveTextPart(s);
}

void TSVGObjectTextRect::LoadFromBinary(TChunkMgr &s) {
    LoadCommon(s);
    LoadTextPart(s);
    // The second copy, with the size, is the one that stays.
    ReadDoubles(s, {&X, &Y, &Width, &Height});
    LoadFont(s);
    Text = s.ReadWideString();
    BuildFont();
}

void TSVGObjectTextRect::SaveToBinary(TChunkMgr &s) const {
    SaveCommon(s);
    SaveTextPart(s);
    WriteDoubles(s, {X, Y, Width, Height});
    SaveFont(s);
    s.WriteWideString(Text);
}

void TSVGObjectImage::LoadFromBinary(TChunkMgr &s) {
    LoadCommon(s);
    ReadDoubles(s, {&X, &Y, &Width, &Height});
    const qint32 n = ReadCount(s, 1, "picture byte");
    PendingData = s.ReadBytes(n);
    Picture = QImage();
    LoadPicture();
}

void TSVGObjectImage::SaveToBinary(TChunkMgr &s) const {
    SaveCommon(s);
    WriteDoubles(s, {X, Y, Width, Height});
    QByteArray png;
    if (!Picture.isNull() && !EncodePng(Picture, png))
        png.clear();
    s.WriteInteger(static_cast<qint32>(png.size()));
    if (!png.isEmpty())
        s.WriteBuffer(png.constData(), png.size());
}

void TSVGObjectTextEdit::LoadFromBinary(TChunkMgr &s) {
    LoadCommon(s);
    ReadDoubles(s, {&X, &Y, &Width, &Height});
    LoadFont(s);
    Indent = s.ReadSingle();
    TextRecord.Kind = ReadAnsi(s, false);
    DatabaseKey = ReadAnsi(s, false);
    Lookup();
    BuildFont();
}

void TSVGObjectTextEdit::SaveToBinary(TChunkMgr &s) const {
    SaveCommon(s);
    WriteDoubles(s, {X, Y, Width, Height});
    SaveFont(s);
    s.WriteSingle(Indent);
    WriteAnsi(s, TextRecord.Kind, false);
    WriteAnsi(s, DatabaseKey, false);
}

void TSVGObjectLinearGradient::LoadFromBinary(TChunkMgr &s) {
    TypeCode = ReadByte(s);
    SourceText = s.ReadString(true);
    Id = ReadAnsi(s, true);
    const qint32 n = ReadCount(s, 12, "gradient stop");
    StopClasses.clear();
    StopColors.clear();
    StopOffsets.clear();
    for (qint32 i = 0; i < n; ++i) {
        StopClasses.append(ReadAnsi(s, false));
        StopColors.push_back(static_cast<QRgb>(s.ReadInteger()));
        StopOffsets.push_back(s.ReadSingle());
    }
    ReadDoubles(s, {&X1, &Y1, &X2, &Y2});
    Finish();
}

void TSVGObjectLinearGradient::SaveToBinary(TChunkMgr &s) const {
    WriteByte(s, TypeCode);
    s.WriteString(SourceText, true);
    WriteAnsi(s, Id, true);
    s.WriteInteger(StopCount());
    for (int i = 0; i < StopCount(); ++i) {
        WriteAnsi(s, StopClasses[i], false);
        s.WriteInteger(static_cast<qint32>(StopColors[i]));
        s.WriteSingle(StopOffsets[i]);
    }
    WriteDoubles(s, {X1, Y1, X2, Y2});
}

void TSVGObjectRadialGradient::LoadFromBinary(TChunkMgr &s) {
    TypeCode = ReadByte(s);
    Id = ReadAnsi(s, true);
    ReadDoubles(s, {&X1, &Y1, &X2, &Y2});
    const qint32 n = ReadCount(s, 8, "gradient stop");
    StopColors.clear();
    StopOffsets.clear();
    for (qint32 i = 0; i < n; ++i)
        StopColors.push_back(static_cast<QRgb>(s.ReadInteger()));
    for (qint32 i = 0; i < n; ++i)
        StopOffsets.push_back(s.ReadSingle());
    StopClasses = QStringList(n, QString());
}

void TSVGObjectRadialGradient::SaveToBinary(TChunkMgr &s) const {
    WriteByte(s, TypeCode);
    WriteAnsi(s, Id, true);
    WriteDoubles(s, {X1, Y1, X2, Y2});
    s.WriteInteger(StopCount());
    for (QRgb c : StopColors)
        s.WriteInteger(static_cast<qint32>(c));
    for (float o : StopOffsets)
        s.WriteSingle(o);
}

// ---- pictures ---------------------------------------------------------------------------

void TSVGObjectImage::LoadPicture() {
    if (PendingData.isEmpty())
        return;
    // A picture that does not decode stays empty and draws nothing.
    QImage decoded;
    if (!DecodeImage(PendingData, ImageKind::Unknown, decoded))
        decoded = QImage();
    Picture = decoded;
    PendingData.clear();
}
