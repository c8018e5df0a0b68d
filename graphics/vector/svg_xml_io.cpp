// The XML form of the vector dialect.
//
//   <?xml version="1.0"?>
//   <svg width="W" height="H" [database="table"] [other root attributes]>
//   <style>
//   .class{key:value;...}          one style sheet per line
//   </style>
//   elements in document order; "g" groups; texts carry character data
//   </svg>
//
// Reading: TStitchSAX reports the items; every element kind is created from
// its start tag and refreshed at its end tag; unknown elements are skipped
// but their contents are read. Writing replays each element's start tag as
// it was read and regenerates only the size, the root attributes, the style
// sheets, the texts and the gradients' stops. Group end tags are placed so
// that the written document reads back with the same group of every element.

#include "core/diagnostics/debug_log.h"
#include "core/util/errors.h"
#include "core/util/numbers.h"
#include "graphics/vector/stitch_sax.h"
#include "graphics/vector/svg_image.h"
#include "graphics/vector/svg_units.h"

#include <QFile>
#include <QIODevice>

namespace {

bool IsSelfClosed(const QByteArray &tag) { return tag.endsWith("/>"); }

// The element name of a start tag's bytes.
QByteArray TagName(const QByteArray &tag) {
    qsizetype i = 0;
    while (i < tag.size() && static_cast<unsigned char>(tag[i]) <= 32)
        ++i;
    if (i < tag.size() && tag[i] == '<')
        ++i;
    const qsizetype start = i;
    while (i < tag.size() && static_cast<unsigned char>(tag[i]) > 32 && tag[i] != '>' && tag[i] != '/')
        ++i;
    return tag.mid(start, i - start);
}

// A self-closed tag made an open one.
QByteArray Opened(const QByteArray &tag) {
    if (!IsSelfClosed(tag))
        return tag;
    QByteArray t = tag.left(tag.size() - 2);
    while (!t.isEmpty() && static_cast<unsigned char>(t.back()) <= 32)
        t.chop(1);
    return t + '>';
}

bool IsEntityAt(const QByteArray &s, qsizetype amp) {
    qsizetype i = amp + 1;
    if (i < s.size() && s[i] == '#') {
        ++i;
        const bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
        if (hex)
            ++i;
        const qsizetype digits = i;
        while (i < s.size() && (hex ? std::isxdigit(static_cast<unsigned char>(s[i])) : std::isdigit(static_cast<unsigned char>(s[i]))))
            ++i;
        return i > digits && i < s.size() && s[i] == ';';
    }
    const qsizetype name = i;
    while (i < s.size() && std::isalnum(static_cast<unsigned char>(s[i])))
        ++i;
    return i > name && i < s.size() && s[i] == ';';
}

// Whether a stored start tag still reads as one whole start or empty tag;
// one damaged in a binary file is not written (it would spoil the document).
bool IsWritableTag(const QByteArray &tag) {
    if (tag.isEmpty())
        return false;
    TStitchSAX parser;
    try {
        parser.ParseTag(tag);
    } catch (const EStitchSAX &) {
        return false;
    }
    const quint8 kind = parser.CurrentTag().Kind;
    return (kind == sskStartTag || kind == sskEmptyTag) && parser.Buffer().isEmpty() &&
           !parser.CurrentTag().Name.startsWith(u'?');
}

bool SkipUnwritable(const QByteArray &tag, const QString &id) {
    if (IsWritableTag(tag))
        return false;
    DebugLog(QStringLiteral("Drawing element %1 not written: its stored tag is damaged").arg(id));
    return true;
}

// A start tag as read, with any raw "<" or stray "&" inside its attribute
// values written as entities; valid tags are left byte for byte.
QByteArray WellFormedTag(const QByteArray &tag) {
    QByteArray out;
    out.reserve(tag.size());
    bool inValue = false;
    for (qsizetype i = 0; i < tag.size(); ++i) {
        const char c = tag[i];
        if (c == '"')
            inValue = !inValue;
        if (inValue && c == '<')
            out += "&lt;";
        else if (inValue && c == '&' && !IsEntityAt(tag, i))
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

// Text for an XML attribute value or character data, as UTF-8: "&", "<", ">"
// and '"' become entities; control characters that XML cannot carry are
// dropped.
QByteArray SVGXmlEscaped(const QString &Text) {
    QString s;
    s.reserve(Text.size());
    for (QChar c : Text) {
        switch (c.unicode()) {
        case u'&':
            s += QLatin1String("&amp;");
            break;
        case u'<':
            s += QLatin1String("&lt;");
            break;
        case u'>':
            s += QLatin1String("&gt;");
            break;
        case u'"':
            s += QLatin1String("&quot;");
            break;
        default:
            if (c.unicode() >= 32 || c == u'\t' || c == u'\r' || c == u'\n')
                s += c;
        }
    }
    return s.toUtf8();
}

} // namespace

// ---- reading ---------------------------------------------------------------

void TSVGImage::LoadFromFile(const QString &FileName, bool KeepSource) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    const TLoadingFile loading(*this, FileName);
    LoadFromStream(file, KeepSource);
    this->FileName = FileName;
}

void TSVGImage::LoadFromStream(QIODevice &Stream, bool KeepSource) {
    QByteArray text = Stream.readAll();
    Clear();
    if (KeepSource)
        Source = text;
    PreprocessSource(text);
    TStitchSAX parser([this](TStitchSAX &p) { SaxStartElement(p); },
                      [this](TStitchSAX &p) { SaxEndElement(p); },
                      [this](TStitchSAX &p) { SaxCharacters(p); },
                      [this](TStitchSAX &p) { SaxOther(p); });
    try {
        parser.Parse(text);
    } catch (...) {
        CurrentObject = nullptr;
        CurrentGroup = nullptr;
        TextMode = 0;
        throw;
    }
    CurrentObject = nullptr;
    CurrentGroup = nullptr;
}

void TSVGImage::SaxStartElement(TStitchSAX &Parser) {
    const TStitchSAXTag &tag = Parser.CurrentTag();
    const QString &name = tag.Name;
    TextMode = 0;
    quint8 kind = 0;
    if (name == QLatin1String("svg")) {
        for (const THashElement &a : Parser.Attributes()) {
            if (a.Name == QLatin1String("width"))
                Width = ParseLength(a.Value);
            else if (a.Name == QLatin1String("height"))
                Height = ParseLength(a.Value);
            else if (a.Name == QLatin1String("database"))
                OpenDatabase(a.Value);
            else
                RootAttributes.SetVariant(a.Name, a.Value);
        }
        return;
    }
    if (name == QLatin1String("line"))
        kind = svgLine;
    else if (name == QLatin1String("rect"))
        kind = svgRect;
    else if (name == QLatin1String("circle") || name == QLatin1String("ellipse"))
        kind = svgEllipse;
    else if (name == QLatin1String("polygon"))
        kind = svgPolygon;
    else if (name == QLatin1String("path"))
        kind = svgPath;
    else if (name == QLatin1String("image"))
        kind = svgImage;
    else if (name == QLatin1String("textedit"))
        kind = svgTextEdit;
    else if (name == QLatin1String("text") || name == QLatin1String("textrect")) {
        TextMode = 2;
        kind = name == QLatin1String("text") ? svgText : svgTextRect;
    } else if (name == QLatin1String("htmltext")) {
        TextMode = 3;
        kind = svgHtmlText;
    } else if (name == QLatin1String("linearGradient"))
        kind = svgLinearGradient;
    else if (name == QLatin1String("radialGradient"))
        kind = svgRadialGradient;
    else if (name == QLatin1String("g"))
        kind = svgGroup;
    else if (name == QLatin1String("stop")) {
        if (CurrentObject != nullptr && CurrentObject->IsGradient())
            static_cast<TSVGObjectGradient *>(CurrentObject)->AddStop(Parser.Attributes());
        return;
    } else if (name == QLatin1String("style")) {
        TextMode = 1;
        return;
    } else {
        return;
    }
    std::unique_ptr<TSVGObject> obj = TSVGObject::CreateFromTag(this, kind, tag);
    TSVGObject *created = obj.get();
    AddObject(std::move(obj));
    if (kind == svgGroup)
        CurrentGroup = static_cast<TSVGObjectGroup *>(created);
}

void TSVGImage::SaxEndElement(TStitchSAX &Parser) {
    const QString &name = Parser.CurrentTag().Name;
    static const QStringList refreshed = {
        QStringLiteral("line"),     QStringLiteral("rect"),     QStringLiteral("ellipse"),
        QStringLiteral("circle"),   QStringLiteral("polygon"),  QStringLiteral("path"),
        QStringLiteral("text"),     QStringLiteral("textrect"), QStringLiteral("htmltext"),
        QStringLiteral("image"),    QStringLiteral("textedit")};
    if (refreshed.contains(name)) {
        if (CurrentObject != nullptr)
            CurrentObject->Refresh(true);
    } else if (name == QLatin1String("linearGradient")) {
        if (CurrentObject != nullptr)
            CurrentObject->Finish();
    } else if (name == QLatin1String("g")) {
        if (CurrentGroup != nullptr)
            CurrentGroup->Refresh(true);
        CurrentGroup = nullptr;
    }
}

void TSVGImage::SaxCharacters(TStitchSAX &Parser) {
    const QString &data = Parser.CurrentTag().Name;
    switch (TextMode) {
    case 1:
        AddStyleSheetsFromText(data);
        break;
    case 2:
    case 3:
        if (auto *text = dynamic_cast<TSVGObjectText *>(CurrentObject)) {
            QString s = data;
            if (TextMode == 3)
                s.replace(QLatin1String("<br>"), QLatin1String("\r\n"), Qt::CaseInsensitive);
            text->Text = s;
        }
        break;
    default:
        break;
    }
}

// ---- writing ---------------------------------------------------------------

void TSVGImage::SaveToFile(const QString &FileName) {
    WriteFileThrough(FileName, [this](QIODevice &d) { SaveToStream(d); });
}

void TSVGImage::SaveToStream(QIODevice &Stream) {
    QByteArray head = FormatWithDot(u"<?xml version=\"1.0\"?>\r\n<svg width=\"%0.3f\" height=\"%0.3f\"",
                                    {Width, Height})
                          .toUtf8();
    if (!DatabaseName.isEmpty())
        head += " database=\"" + SVGXmlEscaped(DatabaseName) + '"';
    for (int i = 0; i < RootAttributes.Count(); ++i) {
        QString name, value;
        RootAttributes.GetPair(i, name, value);
        // A root attribute read as "Width" (not the size's own spelling)
        // would repeat an attribute written above, and a name no reader
        // takes (from a damaged binary file) would spoil the document.
        if (name == QLatin1String("width") || name == QLatin1String("height") ||
            name == QLatin1String("database") || !IsXmlAttributeName(name)) {
            DebugLog(QStringLiteral("Drawing root attribute not written: ") + name);
            continue;
        }
        head += ' ' + name.toUtf8() + "=\"" + SVGXmlEscaped(value) + '"';
    }
    head += ">\r\n<style>";
    for (const auto &sheet : StyleSheets)
        head += "\r\n" + SVGXmlEscaped(sheet->GetText());
    head += "\r\n</style>";
    if (Stream.write(head) != head.size())
        throw EWriteError(QStringLiteral("Cannot write the drawing: %1").arg(Stream.errorString()));

    // The reader puts an element into the group opened last unless a group
    // end came after it; end tags are written where that keeps every
    // element's group.
    const TSVGObjectGroup *current = nullptr;
    int open = 0;
    for (const auto &obj : Objects) {
        if (!obj->JoinsGroups()) {
            obj->SaveToXml(Stream);
            continue;
        }
        const TSVGObject *parent = ObjectAt(obj->ParentIndex);
        const auto *wanted = parent != nullptr && parent->TypeCode == svgGroup
                                 ? static_cast<const TSVGObjectGroup *>(parent)
                                 : nullptr;
        if (wanted != current && current != nullptr) {
            Stream.write("\r\n</g>");
            --open;
            current = nullptr;
        }
        if (obj->TypeCode == svgGroup) {
            const auto *group = static_cast<const TSVGObjectGroup *>(obj.get());
            // Its end tag is "</g>": the start tag must be one.
            const QByteArray tag = IsWritableTag(group->SourceText) && TagName(group->SourceText) == "g"
                                       ? group->SourceText
                                       : QByteArray("<g>");
            if (IsSelfClosed(tag) && group->LastChild == nullptr) {
                Stream.write("\r\n" + WellFormedTag(tag));
            } else {
                Stream.write("\r\n" + WellFormedTag(Opened(tag)));
                ++open;
                current = group;
            }
        } else {
            obj->SaveToXml(Stream);
        }
    }
    while (open-- > 0)
        Stream.write("\r\n</g>");
    if (Stream.write("\r\n</svg>") != 8)
        throw EWriteError(QStringLiteral("Cannot write the drawing: %1").arg(Stream.errorString()));
}

void TSVGObject::SaveToXml(QIODevice &Stream) const {
    if (SkipUnwritable(SourceText, Id))
        return;
    Stream.write("\r\n");
    Stream.write(WellFormedTag(SourceText));
    if (!SourceText.isEmpty() && !IsSelfClosed(SourceText))
        Stream.write("</" + TagName(SourceText) + '>');
}

void TSVGObjectText::SaveToXml(QIODevice &Stream) const {
    if (SkipUnwritable(SourceText, Id))
        return;
    Stream.write("\r\n");
    const QString text = XmlText();
    // A text read as an empty element stays one while it has no text.
    if (text.isEmpty() && IsSelfClosed(SourceText)) {
        Stream.write(WellFormedTag(SourceText));
        return;
    }
    Stream.write(WellFormedTag(Opened(SourceText)));
    Stream.write(SVGXmlEscaped(text));
    Stream.write("</" + TagName(SourceText) + '>');
}

void TSVGObjectGradient::SaveToXml(QIODevice &Stream) const {
    const QByteArray start = StartTag();
    if (SkipUnwritable(start, Id))
        return;
    Stream.write("\r\n");
    if (StopCount() == 0 && IsSelfClosed(start)) {
        Stream.write(WellFormedTag(start));
        return;
    }
    Stream.write(WellFormedTag(Opened(start)));
    for (int i = 0; i < StopCount(); ++i) {
        QByteArray stop = "\r\n<stop";
        if (WritesStopClasses() && !StopClasses[i].isEmpty())
            stop += " class=\"" + SVGXmlEscaped(StopClasses[i]) + '"';
        stop += " offset=\"" + FloatToStrDot(StopOffsets[i], 9).toUtf8() + "\" stop-color=\"#" +
                QByteArray::number(StopColors[i] & 0xFFFFFFu, 16).rightJustified(6, '0') + "\"/>";
        Stream.write(stop);
    }
    Stream.write("\r\n</" + TagName(start) + '>');
}

QByteArray TSVGObjectRadialGradient::StartTag() const {
    QByteArray tag = "<radialGradient id=\"" + SVGXmlEscaped(Id) + '"';
    const double v[4] = {X1, Y1, X2, Y2};
    const char *names[4] = {"x1", "y1", "x2", "y2"};
    for (int i = 0; i < 4; ++i)
        tag += ' ' + QByteArray(names[i]) + "=\"" + FloatToStrDot(v[i]).toUtf8() + '"';
    return tag + '>';
}
