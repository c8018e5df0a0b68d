/*
 * Provides the shared behaviour of every vector element: building the right kind from a type code,
 * reading its common attributes, style text and style sheets, parsing transforms, running scripts
 * and resolving percentage lengths. CreateOfType ties a new element to the image's open group, and
 * CreateFromTag goes on to ReadTag. ReadTag runs any script first and then parses the tag's
 * attributes through the virtual ParseAttributes, which kinds extend with their own keys.
 * SetCommonValue is the single place where common keys land, whether they come from attributes,
 * from "style" text or from sheets. Refresh reapplies the class sheet, updates paint state,
 * optionally reruns the script and reports the change to the image.
 */
#include "graphics/vector/svg_object.h"

#include "core/util/numbers.h"
#include "graphics/vector/stitch_sax.h"
#include "graphics/vector/svg_image.h"
#include "graphics/vector/svg_units.h"

#include <QIODevice>

#include <atomic>

namespace {

// Ids of elements without an "id" attribute: one counter for the whole run.
std::atomic<qint64> g_elementCounter{0};

} // namespace

// Only text wrapped in single quotes at both ends is changed; doubled quotes inside become one, so
// 'Times ''Bold''' gives Times 'Bold'. Any other text, including a lone quote, comes back as it
// is.
QString DequoteFontFamily(const QString &Text) {
    if (Text.size() >= 2 && Text.startsWith(u'\'') && Text.endsWith(u'\'')) {
        QString inner = Text.mid(1, Text.size() - 2);
        inner.replace(QLatin1String("''"), QLatin1String("'"));
        return inner;
    }
    return Text;
}

// Case-insensitive; -1 lets the caller tell an unknown word from the three valid anchors.
int ParseAnchor(const QString &Text) {
    if (Text.compare(QLatin1String("start"), Qt::CaseInsensitive) == 0)
        return 0;
    if (Text.compare(QLatin1String("middle"), Qt::CaseInsensitive) == 0)
        return 1;
    if (Text.compare(QLatin1String("end"), Qt::CaseInsensitive) == 0)
        return 2;
    return -1;
}

// The first pair whose name matches gets the parsed length; false lets the caller try its other
// keys.
bool ReadLengthAttribute(const QString &Name, const QString &Value,
                         std::initializer_list<std::pair<const char *, double *>> Lengths) {
    for (const auto &[name, member] : Lengths)
        if (Name == QLatin1String(name)) {
            *member = ParseLength(Value);
            return true;
        }
    return false;
}

// Elements without an "id" attribute keep the counter value, which is unique within the run; Index
// is the number of objects the image held when this one was made.
TSVGObject::TSVGObject(TSVGImage *Image, quint8 typeCode)
    : TSVGBaseObject(typeCode), Image(Image), Id(QString::number(g_elementCounter++)),
      Index(static_cast<int>(Image->Objects.size())) {}

TSVGObject::~TSVGObject() = default;

// An unknown code returns null before any group bookkeeping, so the open group is left untouched.
std::unique_ptr<TSVGObject> TSVGObject::CreateOfType(TSVGImage *Image, quint8 typeCode) {
    std::unique_ptr<TSVGObject> obj;
    switch (typeCode) {
    case svgLine:
        obj = std::make_unique<TSVGObjectLine>(Image);
        break;
    case svgRect:
        obj = std::make_unique<TSVGObjectRect>(Image);
        break;
    case svgEllipse:
        obj = std::make_unique<TSVGObjectEllipse>(Image);
        break;
    case svgPolygon:
        obj = std::make_unique<TSVGObjectPolygon>(Image);
        break;
    case svgPath:
        obj = std::make_unique<TSVGObjectPath>(Image);
        break;
    case svgText:
        obj = std::make_unique<TSVGObjectText>(Image);
        break;
    case svgTextRect:
        obj = std::make_unique<TSVGObjectTextRect>(Image);
        break;
    case svgImage:
        obj = std::make_unique<TSVGObjectImage>(Image);
        break;
    case svgTextEdit:
        obj = std::make_unique<TSVGObjectTextEdit>(Image);
        break;
    case svgHtmlText:
        obj = std::make_unique<TSVGObjectHtmlText>(Image);
        break;
    case svgRadialGradient:
        obj = std::make_unique<TSVGObjectRadialGradient>(Image);
        break;
    case svgLinearGradient:
        obj = std::make_unique<TSVGObjectLinearGradient>(Image);
        break;
    case svgGroup:
        obj = std::make_unique<TSVGObjectGroup>(Image);
        break;
    default:
        return nullptr;
    }
    // Inside an open group the element belongs to it. Gradients stay out:
    // they use no transform, and the binary form keeps no parent for them.
    if (Image->CurrentGroup != nullptr && obj->JoinsGroups()) {
        // ParentIndex stays at its default outside a group; LastChild always points at the newest
        // joining element.
        obj->ParentIndex = Image->CurrentGroup->Index;
        Image->CurrentGroup->LastChild = obj.get();
    }
    return obj;
}

std::unique_ptr<TSVGObject> TSVGObject::CreateFromTag(TSVGImage *Image, quint8 typeCode,
                                                      const TStitchSAXTag &Tag) {
    std::unique_ptr<TSVGObject> obj = CreateOfType(Image, typeCode);
    if (obj)
        obj->ReadTag(Tag);
    return obj;
}

// The script runs before the tag's own attributes are parsed, so an attribute set both by script
// output and by the tag ends with the tag's value.
void TSVGObject::ReadTag(const TStitchSAXTag &Tag) {
    SourceText = TrimXmlBlanks(Tag.Source);
    const int script = Tag.Attributes->IndexOf(QStringLiteral("script"));
    if (script >= 0) {
        THashElement e;
        Tag.Attributes->GetItem(script, e);
        Script = e.Value;
        RunScript();
    }
    ParseAttributes(*Tag.Attributes);
}

void TSVGObject::Changed() { Image->ObjectChanged(this); }

bool TSVGObject::HitTest(double, double, gdip::Graphics *) { return false; }

// The class sheet is applied without rebuilding because ApplyStyle with a rebuild would call
// Refresh again.
void TSVGObject::Refresh(bool RunScript) {
    ApplyStyleByName(StyleClass, false);
    UpdatePaint();
    if (RunScript)
        this->RunScript();
    Changed();
}

void TSVGObject::GetBounds(QRect &Rect) { Rect = QRect(); }

void TSVGObject::GetPageRect(gdip::Graphics *, QRect &Rect) { Rect = QRect(); }

// Common keys arrive here with fromStyle false, so stroke-linejoin, stroke-linecap and
// stroke-miterlimit are reported as unknown attributes; they are accepted only in style text and
// sheets.
void TSVGObject::ParseAttributes(const TAttributes &Attributes) {
    for (const THashElement &a : Attributes) {
        if (a.Name == QLatin1String("id"))
            Id = a.Value;
        else if (a.Name == QLatin1String("class"))
            StyleClass = a.Value;
        else if (a.Name == QLatin1String("style"))
            ParseStyle(a.Value);
        else if (!SetCommonValue(a.Name, a.Value, false))
            Image->UnknownAttribute(this, a.Name, a.Value);
    }
}

// Single-value keys are rewritten as function text so that ApplyTransform does all parsing:
// "scalex" with 2 becomes "scale(2,1)". Unrecognised join or cap words leave the member unchanged
// but still return true.
bool TSVGObject::SetCommonValue(const QString &Key, const QString &Value, bool fromStyle) {
    if (Key == QLatin1String("transform"))
        ApplyTransform(Value);
    else if (Key == QLatin1String("translatex"))
        ApplyTransform(QStringLiteral("translatex(") + Value + u')');
    else if (Key == QLatin1String("translatey"))
        ApplyTransform(QStringLiteral("translatey(") + Value + u')');
    else if (Key == QLatin1String("scale"))
        ApplyTransform(QStringLiteral("scale(") + Value + u')');
    else if (Key == QLatin1String("scalex"))
        ApplyTransform(QStringLiteral("scale(") + Value + QStringLiteral(",1)"));
    else if (Key == QLatin1String("scaley"))
        ApplyTransform(QStringLiteral("scale(1,") + Value + u')');
    else if (Key == QLatin1String("rotate"))
        ApplyTransform(QStringLiteral("rotate(") + Value + u')');
    else if (Key == QLatin1String("display"))
        Displayed = Value != QLatin1String("none");
    else if (Key == QLatin1String("drawable"))
        Drawable = Value != QLatin1String("none");
    else if (Key == QLatin1String("fill"))
        Fill = Value;
    else if (Key == QLatin1String("stroke"))
        Stroke = Value;
    else if (Key == QLatin1String("stroke-dasharray"))
        DashArray = Value;
    else if (Key == QLatin1String("fill-opacity"))
        FillOpacity = ParseOpacity(Value);
    else if (Key == QLatin1String("stroke-opacity"))
        StrokeOpacity = ParseOpacity(Value);
    else if (Key == QLatin1String("stroke-width"))
        StrokeWidth = ParseLength(Value);
    else if (!fromStyle)
        return false;
    else if (Key == QLatin1String("stroke-linejoin")) {
        if (Value == QLatin1String("miter"))
            LineJoin = 0;
        else if (Value == QLatin1String("bevel"))
            LineJoin = 1;
        else if (Value == QLatin1String("round"))
            LineJoin = 2;
    } else if (Key == QLatin1String("stroke-linecap")) {
        if (Value == QLatin1String("butt"))
            LineCap = 0;
        else if (Value == QLatin1String("square"))
            LineCap = 1;
        else if (Value == QLatin1String("round"))
            LineCap = 2;
    } else if (Key == QLatin1String("stroke-miterlimit"))
        MiterLimit = static_cast<float>(ParseLength(Value));
    else
        return false;
    return true;
}

// Only the name before the first parenthesis is looked at, and missing numbers stay 0, so
// "translate(5)" moves by (5, 0). Translate, scale and shear compose with the current matrix;
// matrix sets all six elements and translatex/translatey replace one offset element. Rotate leaves
// the matrix alone and stores the angle plus an optional integer mode. Unknown names do nothing.
void TSVGObject::ApplyTransform(const QString &Text) {
    const qsizetype open = Text.indexOf(u'(');
    const QString name = (open < 0 ? Text : Text.left(open)).trimmed().toLower();
    TSVGTokenizer args(open < 0 ? QString() : Text.mid(open + 1));
    double v[6] = {0, 0, 0, 0, 0, 0};
    const auto read = [&](int count) {
        int n = 0;
        while (n < count && args.NextNumber(v[n]))
            ++n;
        return n;
    };
    if (name == QLatin1String("matrix")) {
        read(6);
        Transform.SetElements(v[0], v[1], v[2], v[3], v[4], v[5]);
    } else if (name == QLatin1String("translate")) {
        read(2);
        Transform.Translate(v[0], v[1]);
    } else if (name == QLatin1String("translatex")) {
        read(1);
        const auto e = Transform.GetElements();
        Transform.SetElements(e[0], e[1], e[2], e[3], v[0], e[5]);
    } else if (name == QLatin1String("translatey")) {
        read(1);
        const auto e = Transform.GetElements();
        Transform.SetElements(e[0], e[1], e[2], e[3], e[4], v[0]);
    } else if (name == QLatin1String("scale")) {
        // "scale(3)" reads one number, so both axes get 3.
        if (read(2) < 2)
            v[1] = v[0];
        Transform.Scale(v[0], v[1]);
    } else if (name == QLatin1String("rotate")) {
        read(1);
        Rotation = v[0];
        int mode = 0;
        RotationMode = args.NextInteger(mode) ? mode : 0;
    } else if (name == QLatin1String("skewx")) {
        read(1);
        Transform.Shear(v[0], 0);
    } else if (name == QLatin1String("skewy")) {
        read(1);
        Transform.Shear(0, v[0]);
    }
}

// Each field's key is used untrimmed, so " fill:red" does not match "fill". The value is the text
// between the first and second colon, so "fill:red:x" gives "red".
void TSVGObject::ParseStyle(const QString &Text) {
    const QStringList fields = Text.split(u';');
    int n = 0;
    for (const QString &f : fields)
        if (!f.isEmpty())
            ++n;
    // Empty fields count as items, so they push later ones out of reach.
    for (int i = 0; i < n && i < fields.size(); ++i) {
        const QString &item = fields[i];
        const qsizetype colon = item.indexOf(u':');
        if (colon < 0)
            continue;
        const qsizetype second = item.indexOf(u':', colon + 1);
        const QString value = item.mid(colon + 1, second < 0 ? -1 : second - colon - 1);
        SetCommonValue(item.left(colon), value, true);
    }
}

// Sheet names match the class case-insensitively, and items are read with fromStyle true, so the
// style-only stroke keys apply here.
void TSVGObject::ApplyStyle(const TSVGStyleSheet &Sheet, bool Rebuild) {
    if (StyleClass.compare(Sheet.Name, Qt::CaseInsensitive) != 0)
        return;
    // The sheet replaces the element's own transform; applying it again
    // never accumulates.
    Transform.Reset();
    for (const TSVGStyleSheetItem &item : Sheet.Items)
        SetCommonValue(item.Name, item.Value, true);
    if (Rebuild)
        Refresh(false);
}

// OwnKey consumes the kind's own keys. Only when some item is not consumed does the base pass run;
// it resets the transform and feeds every item to SetCommonValue, which ignores the consumed keys.
// The base pass gets no rebuild, so Refresh runs at most once.
void TSVGObject::ApplyStyleWith(const TSVGStyleSheet &Sheet, bool Rebuild,
                                const std::function<bool(const QString &, const QString &)> &OwnKey) {
    if (StyleClass.compare(Sheet.Name, Qt::CaseInsensitive) != 0)
        return;
    bool others = false;
    for (const TSVGStyleSheetItem &item : Sheet.Items)
        if (!OwnKey(item.Name, item.Value))
            others = true;
    if (others)
        TSVGObject::ApplyStyle(Sheet, false);
    if (Rebuild)
        Refresh(false);
}

// Only the first sheet with a matching name is applied; an empty class applies none.
void TSVGObject::ApplyStyleByName(const QString &Name, bool Rebuild) {
    if (Name.isEmpty())
        return;
    for (const auto &sheet : Image->StyleSheets)
        if (sheet->Name.compare(Name, Qt::CaseInsensitive) == 0) {
            ApplyStyle(*sheet, Rebuild);
            return;
        }
}

// Output starting with '<' is parsed as a tag and its attributes go through ParseAttributes. Other
// text goes to ApplyScriptText, which does nothing in the base class. An empty result changes
// nothing.
void TSVGObject::RunScript() {
    if (Script.isEmpty())
        return;
    QVariant result;
    Image->EvaluateExpression(this, Script, result);
    const QString text = result.toString();
    if (text.isEmpty())
        return;
    if (text.startsWith(u'<')) {
        TStitchSAX parser;
        parser.ParseTag(text.toUtf8());
        ParseAttributes(parser.Attributes());
    } else {
        ApplyScriptText(text);
    }
}

void TSVGObject::ApplyScriptText(const QString &) {}

// Values at or above kSVGPercentFlag hold a percentage as their excess over the flag: an excess of
// 50 with an image width of 200 resolves to 100. Smaller values are returned as they are.
double TSVGObject::ResolveX(double v) const {
    return v >= kSVGPercentFlag ? (v - kSVGPercentFlag) * Image->Width / 100.0 : v;
}

double TSVGObject::ResolveY(double v) const {
    return v >= kSVGPercentFlag ? (v - kSVGPercentFlag) * Image->Height / 100.0 : v;
}

void TSVGObject::Paint(gdip::Graphics &) {}

void TSVGObject::AddToPath(gdip::GraphicsPath &) {}

// A group is not drawable by default; a "drawable" attribute other than "none" turns it on.
TSVGObjectGroup::TSVGObjectGroup(TSVGImage *Image) : TSVGObject(Image, svgGroup) {
    Drawable = false;
}
