/*
 * Brings project and template files from earlier versions up to date. ApplyFormatMapping and
 * ConvertLegacyEffects rework the project index: a configured page-format mapping and text
 * replacements, then per-record conversion by section prefix, where background swatches become
 * solid colours and picture masks and frames become library effects. ReencodePriceFile and
 * UpgradeTemplateDescriptor handle the price list and template descriptors. A file that cannot be
 * opened, flushed or re-encoded ends in Fail, which logs the cause and throws EZuError. Effect
 * conversion extracts library entries into a folder under {wtmp}, and frame conversion runs the
 * frame script through one engine that is created on first use and shared across records.
 */
#include "document/files/compatibility.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/formats/cryp_file.h"
#include "core/formats/library_io.h"
#include "core/formats/pc1.h"
#include "core/util/colors.h"
#include "core/util/errors.h"
#include "core/util/file_utils.h"
#include "core/util/files_ext.h"
#include "core/util/ini_engine.h"
#include "core/util/numbers.h"
#include "core/util/secrets.h"
#include "core/util/text_values.h"
#include "core/util/units.h"
#include "document/editor/fb_edit.h"
#include "document/elements/layout_effect_manager.h"
#include "document/elements/object_kinds.h"
#include "document/model/element_files.h"
#include "document/model/object_ini_keys.h"
#include "graphics/imaging/image_properties.h"
#include "graphics/imaging/image_tools.h"
#include "graphics/script/script_engine.h"
#include "platform/files/safe_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSizeF>

#include <cmath>
#include <memory>

namespace {

const QString kCommon = QStringLiteral("common");
const QString kCompatibility = QStringLiteral("compatibility");
// Each converter writes "255" to this key.
const QString kTransparency = QStringLiteral("transparency");
// Stored with the {effect} placeholder; CopyEntryFile expands it only for reading, and the written
// effect value keeps it.
const QString kMaskLibrary = QStringLiteral("{effect}/mask.lib");
const QString kFrameLibrary = QStringLiteral("{effect}/frame.lib");

// A swatch picture is narrower than this; anything wider is a real background.
constexpr int kMaxSwatchWidth = 99;
// No element box of a frame script is larger than this, in millimetres.
constexpr double kMaxFrameBox = 10000;
// The older price list is a short text; anything larger is not one.
constexpr qint64 kMaxPriceFileSize = qint64(16) << 20;

// The frame widths of the current library, in millimetres: an old width is
// raised to the next one.
constexpr double kFrameWidths[] = {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 6, 7, 8, 9, 10};

// The log gets the technical cause, while the user gets the language file's text with every "%s"
// replaced by the file name in native separators.
[[noreturn]] void Fail(const QString &FileName, const QString &Cause) {
    DebugLog(QStringLiteral("Compatibility: ") + FileName + QStringLiteral(": ") + Cause);
    QString text = ObjectsText(QStringLiteral("MsgConvertOld"));
    // A language file without the text marks it "$...$".
    if (!text.contains(QStringLiteral("%s")))
        text = QStringLiteral("\"%s\" was written by an earlier version of the program and could not be brought "
                              "up to date.");
    throw EZuError(text.replace(QStringLiteral("%s"), QDir::toNativeSeparators(FileName)));
}

// Turns both a missing file and a parse error into Fail, so callers see the same error for either
// case.
std::unique_ptr<TZuMemIniFile> OpenIni(const QString &FileName) {
    if (!QFileInfo(FileName).isFile())
        Fail(FileName, QStringLiteral("no such file"));
    try {
        return std::make_unique<TZuMemIniFile>(FileName);
    } catch (const EZuError &e) {
        Fail(FileName, e.Message());
    }
}

// A flush failure is reported under the name of the ini's own file.
void WriteBack(TZuMemIniFile &Ini) {
    try {
        Ini.Flush();
    } catch (const EZuError &e) {
        Fail(Ini.FileName(), e.Message());
    }
}

// Field 2 of "page;prefix;id", in lower case.
QString PrefixOf(const QString &Section) { return Section.section(u';', 1, 1).trimmed().toLower(); }

// The record prefixes that the replacement rows of ApplyFormatMapping may touch.
bool IsElementPrefix(const QString &Prefix) {
    return Prefix == u"bgd" || Prefix == u"img" || Prefix == u"txt";
}

// An element file the conversion writes: only inside the project folder.
bool InsideHome(const QString &FileName) {
    // With no project folder, or no file name, nothing counts as inside.
    const QString home = ElementHomeFolder();
    if (home.isEmpty() || FileName.isEmpty())
        return false;
    // Both paths are compared in canonical form. An empty canonical result refuses the file, and
    // so does the home folder itself.
    const QString canonicalHome = CanonicalPathOf(home);
    const QString file = CanonicalPathOf(FileName);
    return !canonicalHome.isEmpty() && !file.isEmpty() && file != canonicalHome && IsPathInside(file, canonicalHome);
}

// The file FileInEntry of the library entry Entry (an exact name) copied to
// Target. False when the library, the entry or the file is missing or bad.
bool CopyEntryFile(const QString &Library, const QString &Entry, const QString &FileInEntry, const QString &Target) {
    // An entry name that SafeBaseName would change, or that is not a plain effect name, is refused
    // before it is joined into any path.
    if (SafeBaseName(Entry) != Entry || !IsPlainEffectName(Entry))
        return false;
    // A result that still holds a brace means {wtmp} did not expand, so nothing is extracted.
    const QString wtmp = ExpandPath(QStringLiteral("{wtmp}"));
    if (wtmp.contains(u'{'))
        return false;
    const QString folder = wtmp + QStringLiteral("/effect");
    if (!QDir().mkpath(folder))
        return false;
    bool copied = false;
    const QString library = ExpandStoredPath(Library);
    try {
        // The entry must match exactly with type "EFF " before its files are extracted into the
        // temporary folder.
        if (TZuLibReader(library).FindExactEntry(Entry, QByteArrayLiteral("EFF "), {}) &&
            TZuLibReader(library).ExtractEntryFiles(Entry, QByteArrayLiteral("EFF "), nullptr, folder)) {
            const QString source = folder + u'/' + FileInEntry;
            copied = QFileInfo(source).isFile() && CopyFileSet(source, Target, 0);
        }
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Compatibility: ") + library + u'|' + Entry + QStringLiteral(": ") +
                 QString::fromUtf8(e.what()));
    }
    // The folder is emptied whether or not the copy worked, so a failed attempt leaves nothing
    // behind for the next entry.
    EmptyFolder(folder);
    if (!copied)
        DebugLog(QStringLiteral("Compatibility: no ") + FileInEntry + QStringLiteral(" in ") + library);
    return copied;
}

// Returns the first table width strictly above Width. 1.2 becomes 1.5, an exact 1.5 becomes 2, 0
// and any negative width become 0.5, and 12 stays 12 because it lies past the table. A non-finite
// width counts as 0.
double RaisedFrameWidth(double Width) {
    if (!std::isfinite(Width))
        Width = 0;
    for (double w : kFrameWidths)
        if (w > Width)
            return w;
    return Width;
}

void ConvertBackground(TZuMemIniFile &Ini, const QString &Section) {
    // The old "type" is kept as "sourcetype" before "type" is written again below.
    Ini.RenameKey(Section, QStringLiteral("type"), QStringLiteral("sourcetype"));
    QString data = Ini.ReadString(Section, objectkeys::Data);
    // Drops a two-character suffix that starts with "_". For example, "{home}/b12_a" becomes
    // "{home}/b12", the base of the ".image" file.
    if (data.size() >= 2 && data.at(data.size() - 2) == u'_')
        data.chop(2);
    bool solid = false;
    TColor32 colour = 0;
    if (!data.isEmpty()) {
        const QString picture = ExpandStoredPath(ChangeFileExt(data, QStringLiteral(".image")));
        // The picture must exist and lie inside the program folders before its header is read.
        if (QFileInfo(picture).isFile() && IsInsideProgramFolders(picture)) {
            // The header gives the size: a wide picture is never decoded here.
            const QSize size = QImageReader(picture).size();
            Bitmap32 swatch;
            // Both sides must be from 1 to 99 pixels. A 32x32 swatch is loaded, but a 100x20
            // picture stays an image background.
            if (size.width() >= 1 && size.width() <= kMaxSwatchWidth && size.height() >= 1 &&
                size.height() <= kMaxSwatchWidth && LoadImageToBitmap32(picture, swatch) && !swatch.Empty()) {
                // A swatch is taken to be one colour, so its top-left pixel gives it.
                colour = swatch.Pixel(0, 0);
                solid = true;
            }
        }
    }
    if (solid) {
        Ini.WriteString(Section, QStringLiteral("type"), QStringLiteral("solid"));
        // The pixel is turned into a Windows colour value and written as hex with alpha 255.
        Ini.WriteString(Section, QStringLiteral("color"), AlphaRgbToHex(255, RgbToWinColor(colour)));
    } else {
        Ini.WriteString(Section, QStringLiteral("type"), QStringLiteral("image"));
        // An image background gets opaque white.
        Ini.WriteString(Section, QStringLiteral("color"), QStringLiteral("#FFFFFFFF"));
    }
    Ini.WriteString(Section, kTransparency, QStringLiteral("255"));
}

// Slot picks the effect keys, Effect is "library;entry;n", and Params is the parameter string.
struct TConvertedEffect {
    int Slot = 0;
    QString Effect;
    QString Params;
};

bool ConvertMask(const TMaskFrameData &Old, const QString &Base, TConvertedEffect &Out) {
    QString name = Old.Name;
    // Old mask names map onto the library's names. For example, "heart_sq" becomes "hearta" and
    // "heart_ov" becomes "heartb", matching case-insensitively.
    name.replace(QStringLiteral("_sq"), QStringLiteral("a"), Qt::CaseInsensitive);
    name.replace(QStringLiteral("_ov"), QStringLiteral("b"), Qt::CaseInsensitive);
    // The mask picture is copied beside the element as "<base>.e2.image". When it is missing, the
    // mask is left to the filter file.
    if (!CopyEntryFile(kMaskLibrary, name, name + QStringLiteral(".jpg"), Base + QStringLiteral(".e2.image")))
        return false;
    Out = {letMask, kMaskLibrary + u';' + name + QStringLiteral(";3"), QStringLiteral("0123;255")};
    return true;
}

// The element's box as the frame script draws it, in millimetres.
QSizeF FrameBox(const TZuMemIniFile &Ini, const QString &Section, const TFBImageProperties &Props) {
    // Fields 3 and 4 of the position are the box's width and height.
    const QString position = Ini.ReadString(Section, objectkeys::Position);
    double w = ReadNumberField(position, 3), h = ReadNumberField(position, 4);
    const QRect crop = Props.CropRect.ToQRect();
    // For a fitted picture, the box shrinks to the crop's aspect. A 200x100 crop (ratio 2) in a
    // 40x40 box gives 40x20, and a 100x200 crop gives 20x40.
    if (Props.FitToSize && !crop.isEmpty() && w > 0 && h > 0) {
        const double cropRatio = double(crop.width()) / crop.height();
        if (cropRatio > w / h)
            h = w / cropRatio;
        else
            w = h * cropRatio;
    }
    return QSizeF(w, h);
}

// Draws the frame once, so that the element shows it at once; a failing
// script leaves the drawing to the effect, which runs it again when painted.
void RunFrameScript(TZuScriptEngine &Engine, const QString &Script, const QSizeF &Box, double Width,
                    const QString &Colour, const QString &Target) {
    // The comparisons are false for NaN, so a non-numeric box also stops here, as does a box over
    // 10000 mm.
    if (!(Box.width() > 0 && Box.height() > 0 && Box.width() <= kMaxFrameBox && Box.height() <= kMaxFrameBox)) {
        DebugLog(QStringLiteral("Compatibility: no box for the frame of ") + Target);
        return;
    }
    // The script gets points with three decimals and a dot separator, whatever the locale.
    const auto points = [](double mm) { return FormatWithDot(u"%.3f", {MMToPoints(mm)}); };
    TZuHashList &p = Engine.Properties;
    p.SetValue(QStringLiteral("x1"), QStringLiteral("0"));
    p.SetValue(QStringLiteral("y1"), QStringLiteral("0"));
    p.SetValue(QStringLiteral("x2"), points(Box.width()));
    p.SetValue(QStringLiteral("y2"), points(Box.height()));
    p.SetValue(QStringLiteral("d1"), points(Width));
    p.SetValue(QStringLiteral("color"), Colour);
    p.SetValue(QStringLiteral("dst"), Target);
    bool ran = false;
    try {
        // The script is loaded and then run. A thrown error is added to the engine's messages, so
        // it appears in the log line below.
        ran = Engine.LoadFromFile(Script) && Engine.Execute();
    } catch (const std::exception &e) {
        Engine.Messages << QString::fromUtf8(e.what());
    }
    if (!ran)
        DebugLog(QStringLiteral("Compatibility: frame script ") + Script + QStringLiteral(": ") +
                 Engine.Messages.join(u' '));
}

bool ConvertFrame(const TZuMemIniFile &Ini, const QString &Section, const TFBImageProperties &Props,
                  const QString &Base, std::unique_ptr<TZuScriptEngine> &Engine, TConvertedEffect &Out) {
    const TMaskFrameData &old = Props.MaskFrame;
    const double width = RaisedFrameWidth(old.Size);
    // The current library names frames with "_v2" after the old name.
    const QString name = old.Name + QStringLiteral("_v2");
    const QString colour = AlphaRgbToHex(0xFF, RgbToWinColor(old.Colour));
    const QString script = Base + QStringLiteral(".e3.scrp");
    // The script is copied beside the element as "<base>.e3.scrp" and is run from there, drawing
    // into "<base>.e3".
    if (!CopyEntryFile(kFrameLibrary, name, name + QStringLiteral(".scrp"), script))
        return false;
    if (!Engine)
        Engine = std::make_unique<TZuScriptEngine>();
    RunFrameScript(*Engine, script, FrameBox(Ini, Section, Props), width, colour, Base + QStringLiteral(".e3"));
    // Width 1.2 is raised to 1.5 and written as "0123;255;<colour>;1.500".
    Out = {letDecoration, kFrameLibrary + u';' + name + QStringLiteral(";1"),
           FormatWithDot(u"0123;255;%s;%0.3f", {colour, width})};
    return true;
}

void ConvertPicture(TZuMemIniFile &Ini, const QString &Section, std::unique_ptr<TZuScriptEngine> &Engine) {
    // Written before any check, so even a picture without data, outside the project or without a
    // filter gets it.
    Ini.WriteString(Section, kTransparency, QStringLiteral("255"));
    const QString data = Ini.ReadString(Section, objectkeys::Data);
    if (data.isEmpty())
        return;
    const QString base = ExpandStoredPath(data);
    const QString filter = base + QStringLiteral(".flt");
    // The filter file is rewritten below, so a data path that leads outside the project folder is
    // only logged.
    if (!InsideHome(filter)) {
        DebugLog(QStringLiteral("Compatibility: picture outside the project: ") + data);
        return;
    }
    TFBImageProperties props;
    try {
        if (!LoadImageProperties(filter, props))
            return;
    } catch (const EZuError &e) {
        DebugLog(QStringLiteral("Compatibility: ") + filter + QStringLiteral(": ") + e.Message());
        return;
    }
    TConvertedEffect effect;
    bool converted = false;
    switch (props.MaskFrame.Kind) {
    case mfSquareMask:
    case mfRoundMask: converted = ConvertMask(props.MaskFrame, base, effect); break;
    case mfFrame: converted = ConvertFrame(Ini, Section, props, base, Engine, effect); break;
    // Pictures with no mask or frame are left unchanged.
    default: return;
    }
    // A mask or frame the libraries do not have stays in the filter file,
    // where the picture still draws it: nothing of the old project is lost.
    if (!converted)
        return;
    // The mask or frame is removed from the filter, so only the new effect draws it.
    props.MaskFrame = TMaskFrameData{};
    // When saving fails, the effect keys are never written, and the record keeps its old filter.
    if (!SaveImageProperties(filter, props)) {
        // The old frame would show beside the new effect.
        DeleteFilesByExt(base + QStringLiteral(".e") + QString::number(effect.Slot), {QStringLiteral(".*")});
        return;
    }
    Ini.WriteString(Section, objectkeys::Effect(effect.Slot), effect.Effect);
    Ini.WriteString(Section, objectkeys::EffectParams(effect.Slot), effect.Params);
}

// Accepts only a non-empty, even-length run of the letters a to p. Anything else is not treated as
// the old price-list form.
bool IsPc1Letters(const QByteArray &Text) {
    if (Text.isEmpty() || Text.size() % 2)
        return false;
    for (char c : Text)
        if (c < 'a' || c > 'p')
            return false;
    return true;
}

} // namespace

void ApplyFormatMapping(const QString &ProjectIndexFile) {
    // "formatmapping" holds "from,to" pairs separated by ";". With "A4,A4P;A5,A5P" and format A5,
    // the format becomes A5P. Only the first matching pair is used.
    const QString mapping = ReadProductSetting(QStringLiteral("formatmapping"), kCompatibility);
    QStringList rows;
    ReadProductList(kCompatibility, rows);
    // When nothing is configured, the index file is never opened or written.
    if (mapping.isEmpty() && rows.isEmpty())
        return;
    auto ini = OpenIni(ProjectIndexFile);
    if (!mapping.isEmpty()) {
        const QString format = ini->ReadString(kCommon, QStringLiteral("format"));
        for (const QString &item : mapping.split(u';', Qt::SkipEmptyParts)) {
            const QStringList f = item.split(u',');
            const QString from = f.value(0).trimmed(), to = f.value(1).trimmed();
            if (!from.isEmpty() && !to.isEmpty() && from == format) {
                ini->WriteString(kCommon, QStringLiteral("format"), to);
                break;
            }
        }
    }
    QList<QStringList> replacements;
    for (const QString &row : rows) {
        const QStringList f = row.split(u';');
        // An empty search text would insert the replacement between every character.
        if (f.size() >= 3 && !f[0].trimmed().isEmpty() && !f[1].isEmpty())
            replacements << QStringList{f[0].trimmed(), f[1], f[2]};
    }
    if (!replacements.isEmpty())
        for (const QString &section : ini->ReadSections()) {
            if (!IsElementPrefix(PrefixOf(section)))
                continue;
            // Rows are applied in order, so a later row sees what earlier rows wrote, and every
            // matching bgd, img or txt record is rewritten.
            for (const QStringList &r : replacements) {
                QString value = ini->ReadString(section, r[0]);
                ini->WriteString(section, r[0], value.replace(r[1], r[2], Qt::CaseInsensitive));
            }
        }
    WriteBack(*ini);
}

bool ConvertLegacyEffects(const QString &ProjectIndexFile) {
    // The price list is handled before the index is opened. A failure there throws, and the index
    // is then left untouched.
    ReencodePriceFile();
    auto ini = OpenIni(ProjectIndexFile);
    // Made when the first frame needs it: the editor's engine holds the style script.
    std::unique_ptr<TZuScriptEngine> engine;
    for (const QString &section : ini->ReadSections()) {
        const QString prefix = PrefixOf(section);
        // Sections are dispatched by prefix. Text records only get the transparency key, and
        // sections with other prefixes are skipped.
        if (prefix == u"bgd")
            ConvertBackground(*ini, section);
        else if (prefix == u"img")
            ConvertPicture(*ini, section, engine);
        else if (prefix == u"txt")
            ini->WriteString(section, kTransparency, QStringLiteral("255"));
    }
    WriteBack(*ini);
    // Returns true whenever it returns at all, because failures leave through Fail's exception.
    return true;
}

void ReencodePriceFile() {
    const QString file = ExpandPath(QStringLiteral("{home}/data/prices.dat"));
    // A leading brace means {home} did not expand. A missing price file is not an error.
    if (file.startsWith(u'{') || !QFileInfo(file).isFile())
        return;
    QFile in(file);
    // A file over 16 MiB is not read into memory.
    if (in.size() > kMaxPriceFileSize || !in.open(QIODevice::ReadOnly)) {
        DebugLog(QStringLiteral("Compatibility: price list not read: ") + file);
        return;
    }
    const QByteArray bytes = in.readAll();
    in.close();
    // Already converted (a second load of the same files) or not ours.
    const QByteArray letters = bytes.trimmed();
    if (HasCrypMagic(bytes) || !IsPc1Letters(letters))
        return;
    // The letters are decrypted with the settings key. An empty result leaves the file as it was.
    const QByteArray plain = Pc1DecryptText(letters, SecretBytes(TSecret::Pc1SettingsKey));
    if (plain.isEmpty())
        return;
    QByteArray encoded;
    try {
        encoded = EncodeCrypBytes(plain);
    } catch (const EZuError &e) {
        Fail(file, e.Message());
    }
    // The encoded list replaces the file atomically, and a failed write throws through Fail.
    if (!WriteFileAtomically(file, encoded))
        Fail(file, QStringLiteral("not written"));
}

void UpgradeTemplateDescriptor(const QString &TemplateFile) {
    // A template without a descriptor file is skipped silently.
    if (!QFileInfo(TemplateFile).isFile())
        return;
    auto ini = OpenIni(TemplateFile);
    // Version 3 or later is already current, so running this twice changes nothing.
    if (ini->ReadInteger(kCommon, QStringLiteral("version"), 0) >= 3)
        return;
    ini->WriteInteger(kCommon, QStringLiteral("version"), 3);
    // The renames must come before "type" is written again, or the new "type" would be moved into
    // "template". For example, type=cover becomes template=cover and type=image.
    ini->RenameKey(kCommon, QStringLiteral("type"), QStringLiteral("template"));
    ini->RenameKey(kCommon, QStringLiteral("subtype"), QStringLiteral("sourcetype"));
    const QString kind = ini->ReadString(kCommon, QStringLiteral("template"));
    if (kind.compare(u"cover", Qt::CaseInsensitive) == 0 || kind.compare(u"background", Qt::CaseInsensitive) == 0)
        ini->WriteString(kCommon, QStringLiteral("type"), QStringLiteral("image"));
    WriteBack(*ini);
}
