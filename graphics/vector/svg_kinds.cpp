/*
 * Reads the attributes of each element kind of the vector dialect into its fields, turns path data
 * and polygon points into geometry, and refreshes texts, images and text edits from their style,
 * script and the document's dBase table. Each ParseAttributes lets TSVGObject read the shared
 * attributes first, then picks out its own by name. Text kinds route attributes and style values
 * through one setter, so both set a field alike. Gradients collect stops one by one, and Finish
 * completes them.
 */
#include "graphics/vector/svg_kinds.h"

#include "core/util/codepage.h"
#include "core/util/colors.h"
#include "core/util/numbers.h"
#include "core/util/units.h"
#include "graphics/vector/stitch_sax.h"
#include "graphics/vector/svg_image.h"
#include "graphics/vector/svg_units.h"
#include "platform/dbf/dbf_table.h"

#include <QIODevice>

namespace {

// The picture bytes of an "xlink:href" value: the 22 characters of a PNG
// data-URL prefix are skipped unread, then every four Base64 characters
// give three bytes ("=" and characters outside the alphabet count as 0;
// CR and LF are skipped; a short last group gives nothing).
QByteArray DecodeHrefData(const QString &Value) {
    QByteArray out;
    // Four characters give three bytes, so three quarters of the length is room enough.
    out.reserve(Value.size() * 3 / 4);
    quint32 group = 0;
    int count = 0;
    for (qsizetype i = 22; i < Value.size(); ++i) {
        const char16_t c = Value[i].unicode();
        if (c == u'\r' || c == u'\n')
            continue;
        int v = 0;
        if (c >= u'A' && c <= u'Z')
            v = c - u'A';
        else if (c >= u'a' && c <= u'z')
            v = c - u'a' + 26;
        else if (c >= u'0' && c <= u'9')
            v = c - u'0' + 52;
        else if (c == u'+')
            v = 62;
        else if (c == u'/')
            v = 63;
        // Each character shifts in six bits, four making 24: values 1, 2, 3, 4 give 0x0420C4,
        // written as bytes 0x04, 0x20, 0xC4.
        group = (group << 6) | static_cast<quint32>(v);
        if (++count == 4) {
            out.append(static_cast<char>(group >> 16));
            out.append(static_cast<char>((group >> 8) & 0xFF));
            out.append(static_cast<char>(group & 0xFF));
            group = 0;
            count = 0;
        }
    }
    return out;
}

// Text that does not parse reads as 0, so a malformed font-styleex sets no style bits.
int IntegerOrZero(const QString &Text) {
    qint32 v = 0;
    return ParseIntText(Text, v) ? v : 0;
}

} // namespace

// ---- line, rectangle, ellipse, polygon -------------------------------------

void TSVGObjectLine::ParseAttributes(const TAttributes &Attributes) {
    TSVGObject::ParseAttributes(Attributes);
    for (const THashElement &a : Attributes)
        ReadLengthAttribute(a.Name, a.Value, {{"x1", &X1}, {"y1", &Y1}, {"x2", &X2}, {"y2", &Y2}});
}

void TSVGObjectRect::ParseAttributes(const TAttributes &Attributes) {
    TSVGObject::ParseAttributes(Attributes);
    for (const THashElement &a : Attributes)
        ReadLengthAttribute(a.Name, a.Value, {{"x", &X}, {"y", &Y}, {"width", &Width}, {"height", &Height}});
}

void TSVGObjectEllipse::ParseAttributes(const TAttributes &Attributes) {
    TSVGObject::ParseAttributes(Attributes);
    for (const THashElement &a : Attributes) {
        // A single r sets both radii, making a circle; an rx or ry later in the list still
        // overrides it.
        if (a.Name == QLatin1String("r"))
            RX = RY = ParseLength(a.Value);
        else
            ReadLengthAttribute(a.Name, a.Value, {{"cx", &CX}, {"cy", &CY}, {"rx", &RX}, {"ry", &RY}});
    }
}

TSVGObjectPolygon::TSVGObjectPolygon(TSVGImage *Image) : TSVGObject(Image, svgPolygon) {
    Stroke = QStringLiteral("none");
}

void TSVGObjectPolygon::ParseAttributes(const TAttributes &Attributes) {
    TSVGObject::ParseAttributes(Attributes);
    for (const THashElement &a : Attributes)
        if (a.Name == QLatin1String("points"))
            ParsePoints(a.Value);
}

void TSVGObjectPolygon::ParsePoints(const QString &Text) {
    // Each points attribute replaces the list; every pair of texts is read as lengths.
    Points.clear();
    TSVGTokenizer t(Text);
    QString x, y;
    while (t.NextTextPair(x, y))
        Points.emplace_back(static_cast<float>(ParseLength(x)), static_cast<float>(ParseLength(y)));
}

// ---- path ------------------------------------------------------------------

TSVGObjectPath::TSVGObjectPath(TSVGImage *Image) : TSVGObject(Image, svgPath) {
    Stroke = QStringLiteral("none");
}

void TSVGObjectPath::ParseAttributes(const TAttributes &Attributes) {
    TSVGObject::ParseAttributes(Attributes);
    for (const THashElement &a : Attributes)
        if (a.Name == QLatin1String("d"))
            ParsePathData(a.Value);
}

void TSVGObjectPath::ParsePathData(const QString &Text) {
    // Each d attribute replaces the path, using the alternate fill rule.
    Path = std::make_unique<gdip::GraphicsPath>(gdip::FillMode::Alternate);
    TSVGTokenizer t(Text);
    const auto num = [&t] {
        double d = 0;
        t.NextNumber(d);
        return d;
    };
    // cx2, cy2 keep the last curve's second control point for S and s to reflect.
    double cx2 = 0, cy2 = 0;
    QString cmd, prev;
    const auto curve = [&](QPointF c1, QPointF c2, QPointF end) {
        Path->AddBezier(QPointF(CurrentX, CurrentY), c1, c2, end);
        cx2 = c2.x();
        cy2 = c2.y();
        CurrentX = end.x();
        CurrentY = end.y();
    };
    const auto lineTo = [&](double x, double y) {
        Path->AddLine(QPointF(CurrentX, CurrentY), QPointF(x, y));
        CurrentX = x;
        CurrentY = y;
    };
    // Numbers where a command letter should stand end the data: the dialect
    // has no implicit repeats.
    while (t.NextWord(cmd)) {
        // M starts a new figure at an absolute point without drawing.
        if (cmd == QLatin1String("M")) {
            const double x = num(), y = num();
            Path->StartFigure();
            CurrentX = x;
            CurrentY = y;
        } else if (cmd == QLatin1String("m")) {
            const double dx = num(), dy = num();
            CurrentX += dx;
            CurrentY += dy;
        } else if (cmd == QLatin1String("L")) {
            const double x = num(), y = num();
            lineTo(x, y);
        } else if (cmd == QLatin1String("l")) {
            const double dx = num(), dy = num();
            lineTo(CurrentX + dx, CurrentY + dy);
        } else if (cmd == QLatin1String("H")) {
            lineTo(num(), CurrentY);
        } else if (cmd == QLatin1String("h")) {
            lineTo(CurrentX + num(), CurrentY);
        } else if (cmd == QLatin1String("V")) {
            lineTo(CurrentX, num());
        } else if (cmd == QLatin1String("v")) {
            lineTo(CurrentX, CurrentY + num());
        } else if (cmd == QLatin1String("C") || cmd == QLatin1String("c")) {
            double v[6];
            for (double &d : v)
                d = num();
            // For c all three points are offsets from the start point: at (10,0), c 0 5 5 5 5 0
            // ends at (15,0).
            const QPointF o = cmd == QLatin1String("c") ? QPointF(CurrentX, CurrentY) : QPointF();
            curve(o + QPointF(v[0], v[1]), o + QPointF(v[2], v[3]), o + QPointF(v[4], v[5]));
        } else if (cmd == QLatin1String("S") || cmd == QLatin1String("s")) {
            double v[4];
            for (double &d : v)
                d = num();
            const QPointF cur(CurrentX, CurrentY);
            // Only right after C, c, S or s does the first control mirror the previous second one:
            // current (10,0) and last control (8,2) give (12,-2); otherwise it is the current
            // point.
            const bool smooth = prev == QLatin1String("C") || prev == QLatin1String("c") ||
                                prev == QLatin1String("S") || prev == QLatin1String("s");
            const QPointF c1 = smooth ? 2 * cur - QPointF(cx2, cy2) : cur;
            const QPointF o = cmd == QLatin1String("s") ? cur : QPointF();
            curve(c1, o + QPointF(v[0], v[1]), o + QPointF(v[2], v[3]));
        } else if (cmd == QLatin1String("Z") || cmd == QLatin1String("z")) {
            // Z closes every open figure of the path, not only the latest.
            Path->CloseAllFigures();
        }
        // prev takes every word, unknown ones too, so an unknown letter between curves stops the
        // next S from reflecting.
        prev = cmd;
    }
}

// ---- texts -----------------------------------------------------------------

TSVGObjectText::TSVGObjectText(TSVGImage *Image, quint8 typeCode) : TSVGObject(Image, typeCode) {}

bool TSVGFontValues::SetFontValue(const QString &Key, const QString &Value) {
    // False for keys that are not font or anchor settings, so callers can try their own keys next.
    if (Key == QLatin1String("font-family"))
        FontFamily = DequoteFontFamily(Value);
    else if (Key == QLatin1String("font-size"))
        FontSize = ParseLength(Value);
    else if (Key == QLatin1String("font-styleex"))
        FontStyle = IntegerOrZero(Value);
    else if (Key == QLatin1String("text-anchor"))
        TextAnchor = ParseAnchor(Value);
    else if (Key == QLatin1String("baseline-anchor"))
        BaselineAnchor = ParseAnchor(Value);
    else
        return false;
    return true;
}

void TSVGObjectText::ParseAttributes(const TAttributes &Attributes) {
    TSVGObject::ParseAttributes(Attributes);
    for (const THashElement &a : Attributes)
        if (!ReadLengthAttribute(a.Name, a.Value, {{"x", &X}, {"y", &Y}}))
            SetFontValue(a.Name, a.Value);
}

void TSVGObjectText::Refresh(bool RunScript) {
    // The style is applied before paint and font are rebuilt from it; the script runs last, once
    // the font exists.
    ApplyStyleByName(StyleClass, false);
    UpdatePaint();
    BuildFont();
    if (RunScript)
        this->RunScript();
    Changed();
}

void TSVGObjectText::ApplyStyle(const TSVGStyleSheet &Sheet, bool Rebuild) {
    ApplyStyleWith(Sheet, Rebuild, [this](const QString &k, const QString &v) { return SetFontValue(k, v); });
}

TSVGObjectTextRect::TSVGObjectTextRect(TSVGImage *Image, quint8 typeCode)
    : TSVGObjectText(Image, typeCode) {
    // Text rectangles start with both anchors at 1; attributes may still change them.
    TextAnchor = 1;
    BaselineAnchor = 1;
}

void TSVGObjectTextRect::ParseAttributes(const TAttributes &Attributes) {
    TSVGObjectText::ParseAttributes(Attributes);
    for (const THashElement &a : Attributes)
        ReadLengthAttribute(a.Name, a.Value, {{"width", &Width}, {"height", &Height}});
}

QString TSVGObjectHtmlText::XmlText() const {
    QString s = Text;
    // Only CRLF pairs become <br>; a lone CR or LF stays.
    s.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    return s;
}

// ---- image -----------------------------------------------------------------

void TSVGObjectImage::ParseAttributes(const TAttributes &Attributes) {
    TSVGObject::ParseAttributes(Attributes);
    for (const THashElement &a : Attributes) {
        // The bytes are only kept in PendingData here, not turned into a picture.
        if (a.Name == QLatin1String("xlink:href"))
            PendingData = DecodeHrefData(a.Value);
        else
            ReadLengthAttribute(a.Name, a.Value, {{"x", &X}, {"y", &Y}, {"width", &Width}, {"height", &Height}});
    }
}

void TSVGObjectImage::Refresh(bool RunScript) {
    ApplyStyleByName(StyleClass, false);
    LoadPicture();
    if (RunScript)
        this->RunScript();
    Changed();
}

// ---- text edit -------------------------------------------------------------

TSVGObjectTextEdit::TSVGObjectTextEdit(TSVGImage *Image) : TSVGObject(Image, svgTextEdit) {
    // A type attribute or style value may switch the kind to simple, which Lookup fills without a
    // metafile.
    TextRecord.Kind = QStringLiteral("rtf");
    TextRecord.ReferenceDC = RtfEngineReferenceDC();
}

TSVGObjectTextEdit::~TSVGObjectTextEdit() { ReleaseTextMetafile(TextRecord); }

bool TSVGObjectTextEdit::SetEditValue(const QString &Key, const QString &Value) {
    // Font keys are tried first; type and indent are checked only for keys SetFontValue rejects.
    if (SetFontValue(Key, Value))
        return true;
    if (Key == QLatin1String("type"))
        TextRecord.Kind = Value;
    else if (Key == QLatin1String("indent"))
        Indent = static_cast<float>(ParseLength(Value));
    else
        return false;
    return true;
}

void TSVGObjectTextEdit::ParseAttributes(const TAttributes &Attributes) {
    TSVGObject::ParseAttributes(Attributes);
    for (const THashElement &a : Attributes) {
        // database holds the record key for Lookup; the table is the document's.
        if (a.Name == QLatin1String("database"))
            DatabaseKey = a.Value;
        else if (!ReadLengthAttribute(a.Name, a.Value, {{"x", &X}, {"y", &Y}, {"width", &Width}, {"height", &Height}}))
            SetEditValue(a.Name, a.Value);
    }
}

void TSVGObjectTextEdit::Refresh(bool RunScript) {
    ApplyStyleByName(StyleClass, false);
    if (RunScript)
        this->RunScript();
    // Unlike plain texts, the script runs before the record is read, and paint and font are
    // rebuilt only after the lookup.
    if (!DatabaseKey.isEmpty())
        Lookup();
    UpdatePaint();
    BuildFont();
    Changed();
}

void TSVGObjectTextEdit::ApplyStyle(const TSVGStyleSheet &Sheet, bool Rebuild) {
    ApplyStyleWith(Sheet, Rebuild, [this](const QString &k, const QString &v) { return SetEditValue(k, v); });
}

// ---- gradients -------------------------------------------------------------

TSVGObjectGradient::TSVGObjectGradient(TSVGImage *Image, quint8 typeCode)
    : TSVGObject(Image, typeCode) {
    // Not drawable, so Paint skips gradients.
    Drawable = false;
}

void TSVGObjectGradient::ReadTag(const TStitchSAXTag &Tag) {
    SourceText = TrimXmlBlanks(Tag.Source);
    ParseAttributes(*Tag.Attributes);
}

void TSVGObjectGradient::ParseAttributes(const TAttributes &Attributes) {
    TSVGObject::ParseAttributes(Attributes);
    for (const THashElement &a : Attributes)
        ReadLengthAttribute(a.Name, a.Value, {{"x1", &X1}, {"y1", &Y1}, {"x2", &X2}, {"y2", &Y2}});
}

void TSVGObjectGradient::AddStop(const TAttributes &Attributes) {
    QString stopClass;
    // A stop lacking stop-color gets colour 0 and one lacking offset sits at 0; each call appends
    // to all three lists, keeping them the same length.
    QRgb color = 0;
    float offset = 0;
    for (const THashElement &a : Attributes) {
        if (a.Name == QLatin1String("class"))
            stopClass = a.Value;
        else if (a.Name == QLatin1String("offset"))
            offset = static_cast<float>(ParseLength(a.Value));
        else if (a.Name == QLatin1String("stop-color"))
            color = ParseColor(a.Value, 255, Image->Opacity);
    }
    StopClasses.append(stopClass);
    StopColors.push_back(color);
    StopOffsets.push_back(offset);
}

void TSVGObjectGradient::Finish() {
    // A stop's class, when a sheet of that name exists, replaces the stop-color attribute with the
    // sheet's.
    for (int i = 0; i < StopCount(); ++i)
        if (!StopClasses[i].isEmpty())
            if (const TSVGStyleSheet *sheet = Image->FindStyleSheet(StopClasses[i]))
                StopColors[i] = sheet->GetColor(QStringLiteral("stop-color"));
    // When the last offset is not 1, the last stop is repeated at 1: stops at 0 and 0.5 gain a
    // third at 1 with the 0.5 stop's class and colour.
    if (StopCount() > 0 && StopOffsets.back() != 1.0f) {
        StopClasses.append(StopClasses.last());
        StopColors.push_back(StopColors.back());
        StopOffsets.push_back(1.0f);
    }
}

void TSVGObjectTextEdit::Lookup() {
    // Without a table, an id field or a matching record, TextRecord is left as it was.
    const TDbfTable *table = Image->Table.get();
    if (table == nullptr)
        return;
    const int idField = table->FieldIndex(QStringLiteral("id"));
    if (idField < 0)
        return;
    int record = -1;
    // The first undeleted record whose id equals DatabaseKey, ignoring case, is used; later
    // duplicates are not read.
    for (int r = 0; r < table->RecordCount() && record < 0; ++r)
        if (!table->IsDeleted(r) &&
            AnsiToWide(table->GetBytes(r, idField)).compare(DatabaseKey, Qt::CaseInsensitive) == 0)
            record = r;
    if (record < 0)
        return;
    // A field missing from the table reads as empty bytes.
    const auto field = [&](const char *name) {
        const int f = table->FieldIndex(QLatin1String(name));
        return f < 0 ? QByteArray() : table->GetBytes(record, f);
    };
    // The text field is read as UTF-8, while id and style go through the ANSI code page.
    const QString text = QString::fromUtf8(field("text"));
    TextRecord.RightToLeft = Image->RightToLeft;

    if (TextRecord.Kind == QLatin1String("simple")) {
        TextRecord.Text = text;
        const QStringList style = AnsiToWide(field("style")).split(u';');
        const auto item = [&style](int i) { return i < style.size() ? style[i] : QString(); };
        const auto number = [&](int i, int fallback) {
            qint32 v = 0;
            return ParseIntText(item(i), v) ? v : fallback;
        };
        // Missing style items fall back: "Times;12" gives Times at 12, style 0, the fallback
        // colour and alignment 1; an empty style gives Arial at 8.
        TextRecord.Format.FontName = item(0).isEmpty() ? QStringLiteral("Arial") : item(0);
        TextRecord.Format.Size = number(1, 8);
        TextRecord.Format.Style = number(2, 0);
        TextRecord.Format.Color = HexToRgb(item(3), 0xFF000000u);
        TextRecord.Format.Alignment = number(4, 1);
        return;
    }
    // Other kinds replace the previous metafile with one rendered from RTF built out of the text,
    // font and fill.
    ReleaseTextMetafile(TextRecord);
    // The box less an indent on each side, in millimetres: Width 100 and Indent 5 give 90 points
    // converted.
    TextRecord.Width = static_cast<float>(PointsToMM(Width - 2.0 * Indent));
    int alignment = TextAnchor;
    // In right-to-left documents anchors 0 and 2 swap (2 - 0 = 2, 2 - 2 = 0) and 1 stays.
    if (Image->RightToLeft && (alignment == 0 || alignment == 2))
        alignment = 2 - alignment;
    QByteArray rtf;
    // The font size is rounded half to even: 10.5 gives 10, 11.5 gives 12.
    SimpleTextToRtf(text, FontFamily, RoundHalfEvenInt(FontSize), rtf, Image->RightToLeft, alignment,
                    HexToWinColor(Fill, 0x1FFFFFFFu), FontStyle);
    TextRecord.Text = AnsiToWide(rtf);
    RenderTextMetafile(TextRecord);
}
