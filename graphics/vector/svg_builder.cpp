/*
 * Lets Pascal scripts build vector drawing text and save it as clipart. The Make methods put
 * numbers into attribute templates through FormatEx and add lines to Styles or Body. All additions
 * pass through Append, which keeps one running size for both lists and throws past a fixed limit.
 * DocumentText wraps the styles and body in an svg element sized by Width and Height. SaveToFile
 * checks both target paths against allowed folders, reads that text into a TZuClipart and writes
 * it in text and binary form. RegisterSVGBuilder exposes the builder as script class
 * TZUSVGBUILDER, one builder per script object.
 */
#include "graphics/vector/svg_builder.h"

#include "core/environment/placeholders.h"
#include "core/util/errors.h"
#include "core/util/numbers.h"
#include "graphics/script/pascal/pascal_script.h"
#include "graphics/script/script_engine.h"
#include "graphics/script/zu_svg.h"
#include "platform/files/safe_path.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>

namespace {

// A script may loop for a long time; the drawing it builds stays far below this.
constexpr qsizetype kMaxBuilderText = qsizetype(64) << 20;

// Messages are translated in the "ZuSVGBuilder" context.
QString Tr(const char *text) {
    return QCoreApplication::translate("ZuSVGBuilder", text);
}

// A finite whole value prints with no decimals and any other with three places; 5.0 gives the
// zero-place branch and 2.5 the three-place one. NaN and infinities take the three-place branch,
// since isfinite fails first.
QString ValueText(float v) {
    double whole = 0;
    const double d = v;
    if (std::isfinite(d) && std::modf(d, &whole) == 0)
        return FloatToFixedDot(d, 0);
    return FloatToFixedDot(d, 3);
}

QString MoreTags(const QString &AMoreTags) {
    // The leading space is added only when there is extra text, so an empty AMoreTags leaves no
    // trailing blank before "/>".
    return AMoreTags.isEmpty() ? QString() : u' ' + AMoreTags;
}

QString CanonicalFolder(const QString &path) {
    // Qt returns an empty string here for a path that does not exist.
    return QFileInfo(path).canonicalFilePath();
}

// Scripts come with downloaded content: they write only into the project's
// folder, the working folder, or the folder of the target the host named.
bool MayWrite(const QString &file) {
    // Allowed roots come from the virtual paths named home and wtmp.
    QStringList roots;
    for (const TVirtualPath &vp : VirtualPaths())
        if (vp.Name == QLatin1String("home") || vp.Name == QLatin1String("wtmp"))
            roots << CanonicalFolder(vp.Path);
    if (CurrentScriptEngine != nullptr) {
        // The host's dst property names a target file; it is expanded, backslashes become slashes,
        // and its folder is added as one more root.
        const QString dst = CurrentScriptEngine->Properties.GetValue(QStringLiteral("dst"));
        if (!dst.isEmpty()) {
            QString target = ExpandPath(dst);
            target.replace(u'\\', u'/');
            roots << CanonicalFolder(QFileInfo(target).absolutePath());
        }
    }
    const QString canonical = CanonicalPathOf(file);
    // A target with no canonical path is refused before any root is tried.
    if (canonical.isEmpty())
        return false;
    for (const QString &root : roots)
        if (IsPathInside(canonical, root))
            return true;
    return false;
}

// The script object owns its builder, so the text lives as long as that object does.
struct TBuilderObject : pascal::ScriptObject {
    TZuSVGBuilder Builder;
};

TZuSVGBuilder &Builder(pascal::NativeCall &c) {
    return pascal::SelfAs<TBuilderObject>(c).Builder;
}

float Single(pascal::NativeCall &c, int i) {
    return static_cast<float>(c.Float(i));
}

} // namespace

// Each value replaces the first '%' still in the text. Values beyond the number of '%' are
// ignored, and extra '%' stay as written. "cx=\"%\" r=\"%\"" with {1, 2.5} gives cx="1" r="2.500"
// (the r value in the three-place form). Inserted numbers hold no '%', so later values never land
// inside them.
QString TZuSVGBuilder::FormatEx(const QString &Format, const std::vector<float> &Vars) {
    QString text = Format;
    for (float v : Vars) {
        const qsizetype at = text.indexOf(u'%');
        if (at >= 0)
            text.replace(at, 1, ValueText(v));
    }
    return text;
}

void TZuSVGBuilder::Append(QStringList &List, const QString &Line) {
    // The check runs before the line is stored, so a refused line leaves both lists unchanged.
    if (textSize_ + Line.size() > kMaxBuilderText)
        throw EZuError(Tr("The drawing is too large."));
    // Two is added per line for the CRLF that DocumentText puts after it.
    textSize_ += Line.size() + 2;
    List.append(Line);
}

// The element has the form <name class="c" attributes/>; the class attribute is left out when
// AClass is empty.
void TZuSVGBuilder::AddElement(const char *Name, const QString &AClass, const QString &Attributes) {
    QString line = u'<' + QLatin1String(Name);
    if (!AClass.isEmpty())
        line += QStringLiteral(" class=\"") + AClass + u'"';
    Append(Body, line + u' ' + Attributes + QStringLiteral("/>"));
}

void TZuSVGBuilder::MakeBackground() {
    // The rectangle takes Width and Height as they are at this call; a later SetSize does not
    // change it.
    MakeRect(0, 0, Width, Height, QStringLiteral("background"), QString());
}

void TZuSVGBuilder::MakeDirect(const QString &AData) {
    // The text goes into Body as given, with only the size limit applied.
    Append(Body, AData);
}

void TZuSVGBuilder::MakeGroup(const QString &AClass, const QString &AData) {
    // Opens a group; nothing here counts open groups or pairs them with MakeGroupEnd.
    QString line = QStringLiteral("<g");
    if (!AClass.isEmpty())
        line += QStringLiteral(" class=\"") + AClass + u'"';
    if (!AData.isEmpty())
        line += u' ' + AData;
    Append(Body, line + u'>');
}

void TZuSVGBuilder::MakeGroupEnd() {
    Append(Body, QStringLiteral("</g>"));
}

void TZuSVGBuilder::MakeCircle(float ACX, float ACY, float AR, const QString &AClass,
                               const QString &AMoreTags) {
    // The extra text joins before formatting, but the three template '%' come first and use all
    // three values, so a '%' in AMoreTags stays.
    AddElement("circle", AClass,
               FormatEx(QStringLiteral("cx=\"%\" cy=\"%\" r=\"%\"") + MoreTags(AMoreTags),
                        {ACX, ACY, AR}));
}

void TZuSVGBuilder::MakeEllipse(float ACX, float ACY, float ARX, float ARY, const QString &AClass,
                                const QString &AMoreTags) {
    AddElement("ellipse", AClass,
               FormatEx(QStringLiteral("cx=\"%\" cy=\"%\" rx=\"%\" ry=\"%\"") + MoreTags(AMoreTags),
                        {ACX, ACY, ARX, ARY}));
}

void TZuSVGBuilder::MakeLine(float AX1, float AY1, float AX2, float AY2, const QString &AClass,
                             const QString &AMoreTags) {
    AddElement("line", AClass,
               FormatEx(QStringLiteral("x1=\"%\" y1=\"%\" x2=\"%\" y2=\"%\"") + MoreTags(AMoreTags),
                        {AX1, AY1, AX2, AY2}));
}

void TZuSVGBuilder::MakePathDirect(const QString &APathData, const QString &AClass,
                                   const QString &AMoreTags) {
    // The path data goes between the quotes of d as given.
    AddElement("path", AClass, QStringLiteral("d=\"") + APathData + u'"' + MoreTags(AMoreTags));
}

void TZuSVGBuilder::MakePolygonDirect(const QString &APolygonData, const QString &AClass,
                                      const QString &AMoreTags) {
    // The point list goes between the quotes of points as given.
    AddElement("polygon", AClass,
               QStringLiteral("points=\"") + APolygonData + u'"' + MoreTags(AMoreTags));
}

void TZuSVGBuilder::MakeRect(float AX, float AY, float AW, float AH, const QString &AClass,
                             const QString &AMoreTags) {
    // The extra text joins after formatting: a "%" in it stays.
    AddElement(
        "rect", AClass,
        FormatEx(QStringLiteral("x=\"%\" y=\"%\" width=\"%\" height=\"%\""), {AX, AY, AW, AH}) +
            MoreTags(AMoreTags));
}

void TZuSVGBuilder::MakeStyle(const QString &AClass, const QString &AData) {
    // Each style becomes one rule ".class{data}" in the style element.
    Append(Styles, u'.' + AClass + u'{' + AData + u'}');
}

void TZuSVGBuilder::SetSize(float AWidth, float AHeight) {
    // The size is used by DocumentText and by any later MakeBackground.
    Width = AWidth;
    Height = AHeight;
}

QString TZuSVGBuilder::DocumentText() const {
    // Layout: declaration, svg start tag with the size, the style element with each rule followed
    // by CRLF, then each body line followed by CRLF, and the closing tag.
    QString text = QStringLiteral("<?xml version=\"1.0\"?>") +
                   FormatEx(QStringLiteral("<svg version=\"1.0\" width=\"%\" height=\"%\">"),
                            {Width, Height}) +
                   QStringLiteral("<style type=\"text/css\">");
    for (const QString &line : Styles)
        text += line + QStringLiteral("\r\n");
    text += QStringLiteral("</style>");
    for (const QString &line : Body)
        text += line + QStringLiteral("\r\n");
    return text + QStringLiteral("</svg>");
}

void TZuSVGBuilder::SaveToFile(const QString &AFileName) const {
    QString name = ExpandPath(AFileName);
    name.replace(u'\\', u'/');
    // Both output names are the expanded name plus an extension, and both are checked before
    // anything is written.
    const QString clip = name + QStringLiteral(".clp");
    const QString binary = name + QStringLiteral(".clpc");
    if (!MayWrite(clip) || !MayWrite(binary))
        throw EFCreateError(Tr("Cannot create file \"%1\": scripts write only into the project and "
                               "working folders.")
                                .arg(AFileName));
    TZuClipart clipart;
    QBuffer source;
    source.setData(DocumentText().toUtf8());
    source.open(QIODevice::ReadOnly);
    // The built text is read back as a document before saving, so text that does not parse fails
    // here and no file is written.
    clipart.LoadFromStream(source, false);
    clipart.SaveToFile(clip);
    clipart.SaveBinaryToFile(binary);
}

void RegisterSVGBuilder(pascal::Registrar &r) {
    using pascal::NativeCall;
    using pascal::Value;
    // The Pascal class is registered under an upper-case name, with TOBJECT as its base.
    pascal::ClassInfo *c = r.AddClass(QStringLiteral("TZUSVGBUILDER"), QStringLiteral("TOBJECT"));
    r.AddConstructor(c, QStringLiteral("constructor Create"),
                     [](NativeCall &) { return std::make_unique<TBuilderObject>(); });
    // Free is registered with no native handler.
    r.AddMethod(c, QStringLiteral("procedure Free"), nullptr);
    r.AddMethod(
        c,
        QStringLiteral(
            "function FormatEx(const AFormat: string; const AVars: array of Single): string"),
        [](NativeCall &call) {
            std::vector<float> vars;
            // Array items may arrive as Float or as integers; integers are widened to double and
            // then narrowed to Single like the floats.
            for (const Value &v : call.Items(1))
                vars.push_back(
                    static_cast<float>(v.kind == pascal::VKind::Float ? v.f : double(v.i)));
            Builder(call); // a method of a live builder
            return Value::Str(TZuSVGBuilder::FormatEx(call.Str(0), vars));
        });
    r.AddMethod(c, QStringLiteral("procedure MakeBackground"), [](NativeCall &call) {
        Builder(call).MakeBackground();
        return Value();
    });
    r.AddMethod(c, QStringLiteral("procedure MakeDirect(const AData: string)"),
                [](NativeCall &call) {
                    Builder(call).MakeDirect(call.Str(0));
                    return Value();
                });
    r.AddMethod(c, QStringLiteral("procedure MakeGroup(const AClass, AData: string)"),
                [](NativeCall &call) {
                    Builder(call).MakeGroup(call.Str(0), call.Str(1));
                    return Value();
                });
    r.AddMethod(c, QStringLiteral("procedure MakeGroupEnd"), [](NativeCall &call) {
        Builder(call).MakeGroupEnd();
        return Value();
    });
    r.AddMethod(c,
                QStringLiteral(
                    "procedure MakeCircle(ACX, ACY, AR: Single; const AClass, AMoreTags: string)"),
                [](NativeCall &call) {
                    // Single narrows each script number to float before the builder formats it.
                    Builder(call).MakeCircle(Single(call, 0), Single(call, 1), Single(call, 2),
                                             call.Str(3), call.Str(4));
                    return Value();
                });
    r.AddMethod(
        c,
        QStringLiteral(
            "procedure MakeEllipse(ACX, ACY, ARX, ARY: Single; const AClass, AMoreTags: string)"),
        [](NativeCall &call) {
            Builder(call).MakeEllipse(Single(call, 0), Single(call, 1), Single(call, 2),
                                      Single(call, 3), call.Str(4), call.Str(5));
            return Value();
        });
    r.AddMethod(
        c,
        QStringLiteral(
            "procedure MakeLine(AX1, AY1, AX2, AY2: Single; const AClass, AMoreTags: string)"),
        [](NativeCall &call) {
            Builder(call).MakeLine(Single(call, 0), Single(call, 1), Single(call, 2),
                                   Single(call, 3), call.Str(4), call.Str(5));
            return Value();
        });
    r.AddMethod(
        c,
        QStringLiteral(
            "procedure MakePathDirect(const APathData: string; const AClass, AMoreTags: string)"),
        [](NativeCall &call) {
            Builder(call).MakePathDirect(call.Str(0), call.Str(1), call.Str(2));
            return Value();
        });
    r.AddMethod(c,
                QStringLiteral("procedure MakePolygonDirect(const APolygonData: string; const "
                               "AClass, AMoreTags: string)"),
                [](NativeCall &call) {
                    Builder(call).MakePolygonDirect(call.Str(0), call.Str(1), call.Str(2));
                    return Value();
                });
    r.AddMethod(c,
                QStringLiteral(
                    "procedure MakeRect(AX, AY, AW, AH: Single; const AClass, AMoreTags: string)"),
                [](NativeCall &call) {
                    Builder(call).MakeRect(Single(call, 0), Single(call, 1), Single(call, 2),
                                           Single(call, 3), call.Str(4), call.Str(5));
                    return Value();
                });
    r.AddMethod(c, QStringLiteral("procedure MakeStyle(const AClass, AData: string)"),
                [](NativeCall &call) {
                    Builder(call).MakeStyle(call.Str(0), call.Str(1));
                    return Value();
                });
    r.AddMethod(c, QStringLiteral("procedure SaveToFile(const AFileName: string)"),
                [](NativeCall &call) {
                    // Errors from the builder, such as a refused folder or a drawing that is too
                    // large, reach the script through this call.
                    Builder(call).SaveToFile(call.Str(0));
                    return Value();
                });
    r.AddMethod(c, QStringLiteral("procedure SetSize(AWidth, AHeight: Single)"),
                [](NativeCall &call) {
                    Builder(call).SetSize(Single(call, 0), Single(call, 1));
                    return Value();
                });
}
