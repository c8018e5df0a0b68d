#include "controls/templatebox/template_files_io.h"

#include "core/diagnostics/debug_log.h"
#include "core/formats/chunk_mgr.h"
#include "core/formats/container_io.h"
#include "core/formats/library_io.h"
#include "core/util/colors.h"
#include "core/util/errors.h"
#include "core/util/file_utils.h"
#include "core/util/geometry.h"
#include "core/util/ini_engine.h"
#include "core/util/ini_helpers.h"
#include "graphics/imaging/image_tools.h"
#include "platform/codecs/image_codecs.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/graphics32/bitmap32.h"

#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <new>

// Category names: format.data, in the folder above a template folder or in
// the library root (INI; UTF-8 captions):
//
//   [categories_<group>]   group: cover, background, layout, clipart, ...
//   count=N
//   0=<key>;<caption language 0>;<caption language 1>;...
//   ...
//   The key carries a two-character order prefix ("01family"); language n
//   is the n-th language of the product's [settings] languages.
//
// Template descriptor <name>.data (INI, ANSI unless marked), section [common]:
//
//   key            default   meaning
//   category       (none)    category key, without the order prefix
//   color          000000    RRGGBB hexadecimal; an empty value is white
//   transparency   255       alpha 0..255 of the colour
//   template                 cover, background, layout, content, ...
//   type                     "solid": a plain-colour background
//   single         0         "1": made for a single page
//   <filter key>             optional, named by whoever loads the box
//   Pictures beside it: <name>.thumb (JPEG); for template=content the THUM
//   image of <name>.cnt; none for solid backgrounds.
//
// Source list: a section of an INI file (the style file), named by the caller:
//
//   count=N                absent: the template folder's "*" is taken
//   0=<path>;<enabled>     path: a descriptor, a library or a mask with "*"
//                          (".data" added to a name without extension),
//                          folders with placeholders and "\" separators;
//                          enabled "0" loads the templates hidden
//
// Custom-template descriptor (INI, UTF-8; written whole by
// WriteCustomisation, read by ReadCustomisation):
//
//   [common]
//   version=1
//   type=customtemplates
//   [categories]
//   count=N
//   0=<key>;<visible 1|0>;<fixed 1|0>;<caption>   in the list's order; the
//                          whole key (a one-letter key of older files reads
//                          the same way); the caption is the rest of the line
//   [templates]
//   <template name>=<category key>;<enabled 1|0>
//
// Library files: see core/formats/library_io.cpp. The entry's picture is the
// image record 8 bytes into its data, after its first chunk's header.

namespace {

// The code page a file's values were decoded in, 0 when they were not ANSI.
int AnsiCodePageOf(const TZuMemIniFile &ini) {
    return ini.Encoding() == TIniEncoding::Ansi ? ini.CodePage() : 0;
}

const QString kCommon = QStringLiteral("common");

QImage ReadyToDraw(const Bitmap32 &bitmap) {
    return bitmap.Image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

std::optional<TCategoryNames> ReadCategoryNames(const QString &formatDataFile, const QString &group) {
    if (!QFileInfo(formatDataFile).isFile())
        return std::nullopt;
    try {
        const TZuMemIniFile ini(formatDataFile);
        TCategoryNames names;
        ReadIniStringList(ini, QStringLiteral("categories_") + group, names.Lines);
        names.AnsiCodePage = AnsiCodePageOf(ini);
        return names;
    } catch (const EZuError &e) {
        DebugLog(QStringLiteral("TemplateBox: ") + e.Message());
        return std::nullopt;
    }
}

TTemplateDescriptor ReadTemplateDescriptor(const QString &fileName, const QString &filterKey) {
    const TZuMemIniFile ini(fileName);
    TTemplateDescriptor d;
    d.Category = ini.ReadString(kCommon, QStringLiteral("category"));
    const int alpha = std::clamp(ini.ReadInteger(kCommon, QStringLiteral("transparency"), 255), 0, 255);
    const QString color = ini.ReadString(kCommon, QStringLiteral("color"), QStringLiteral("000000"));
    d.Color = AlphaRgbToHex(alpha, HexToWinColor(color, 0xFFFFFFFF));
    d.Template = ini.ReadString(kCommon, QStringLiteral("template"));
    d.Type = ini.ReadString(kCommon, QStringLiteral("type"));
    d.Single = ini.ReadString(kCommon, QStringLiteral("single")) == QLatin1String("1");
    if (!filterKey.isEmpty())
        d.FilterValue = ini.ReadString(kCommon, filterKey);
    return d;
}

std::optional<std::vector<TSourceListLine>> ReadSourceList(const QString &fileName,
                                                           const QString &section) {
    const TZuMemIniFile ini(fileName);
    if (!ini.ValueExists(section, QStringLiteral("count")))
        return std::nullopt;
    QStringList lines;
    ReadIniStringList(ini, section, lines);
    std::vector<TSourceListLine> list;
    for (const QString &line : lines) {
        TSourceListLine l;
        l.Path = line.section(u';', 0, 0).trimmed().replace(u'\\', u'/');
        l.Enabled = line.section(u';', 1, 1).trimmed() != QLatin1String("0");
        list.push_back(l);
    }
    return list;
}

std::optional<TCustomisation> ReadCustomisation(const QString &fileName) {
    if (!QFileInfo(fileName).isFile())
        return std::nullopt;
    const TZuMemIniFile ini(fileName);
    const int codePage = AnsiCodePageOf(ini);
    TCustomisation c;
    QStringList lines;
    ReadIniStringList(ini, QStringLiteral("categories"), lines);
    for (const QString &line : lines)
        c.CategoryLines << line.section(u';', 0, 2) + u';' + Utf8Value(line.section(u';', 3), codePage);
    for (const QString &line : ini.ReadSectionValues(QStringLiteral("templates"))) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            c.Templates.emplace_back(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return c;
}

void WriteCustomisation(const QString &fileName, const TCustomisation &custom, const QSet<QString> &loaded) {
    // Lines of templates this run did not load stay as they were.
    std::vector<std::pair<QString, QString>> kept;
    if (QFileInfo(fileName).isFile()) {
        try {
            if (std::optional<TCustomisation> old = ReadCustomisation(fileName)) {
                QSet<QString> written;
                for (const auto &[name, value] : custom.Templates)
                    written.insert(name);
                for (const auto &[name, value] : old->Templates)
                    if (!loaded.contains(name) && !written.contains(name))
                        kept.emplace_back(name, value);
            }
        } catch (const EZuError &e) {
            DebugLog(QStringLiteral("TemplateBox: ") + e.Message());
        }
    }
    TZuMemIniFile ini;
    ini.Rename(fileName, false);
    ini.SetEncoding(TIniEncoding::Utf8);
    ini.WriteString(QStringLiteral("common"), QStringLiteral("version"), QStringLiteral("1"));
    ini.WriteString(QStringLiteral("common"), QStringLiteral("type"), QStringLiteral("customtemplates"));
    const QString categories = QStringLiteral("categories");
    ini.WriteInteger(categories, QStringLiteral("count"), int(custom.CategoryLines.size()));
    for (int i = 0; i < custom.CategoryLines.size(); ++i)
        ini.WriteString(categories, QString::number(i), custom.CategoryLines[i]);
    const QString templates = QStringLiteral("templates");
    for (const auto &[name, value] : custom.Templates)
        ini.WriteString(templates, name, value);
    for (const auto &[name, value] : kept)
        ini.WriteString(templates, name, value);
    ini.UpdateFile();
}

std::vector<TLibraryEntry> ReadLibraryEntries(const QString &fileName) {
    TZuLibReader reader(fileName);
    std::vector<TLibraryEntry> entries;
    // Version 1 has a 10-byte header, version 2 one of 22 bytes.
    if (!reader.ReadLibHeader())
        return entries;
    TZuLibEntryHeader header;
    while (reader.ReadEntryHeader(header)) {
        entries.push_back({TZuLibReader::EntryName(header), reader.pos()});
        reader.seek(reader.pos() + header.Length);
    }
    return entries;
}

// ---------------------------------------------------------------- pictures

bool TemplatePictureSourceExists(const TTemplatePictureRequest &request, qint64 librarySize) {
    if (request.SourceKind == kTemplateFromLibrary)
        return request.EntryPosition >= 0 && request.EntryPosition + 8 <= librarySize;
    return QFileInfo(request.FileName).isFile();
}

QImage MakeColorSwatch(const QString &color, float pageWidthMM, float pageHeightMM) {
    QSize size = FitSizeInBox(int(std::nearbyint(pageWidthMM)), int(std::nearbyint(pageHeightMM)),
                              kSwatchSize, kSwatchSize);
    // A page without a size (no project yet) gets a square.
    if (size.width() <= 0 || size.height() <= 0)
        size = QSize(kSwatchSize, kSwatchSize);
    const QRgb argb = HexToRgb(color, 0xFFFFFFFF);
    TColor32 fill = 0xFFFFFFFF;
    BlendOver(argb, fill, 255);
    QImage swatch(size, QImage::Format_ARGB32_Premultiplied);
    swatch.fill(QColor::fromRgb(fill | 0xFF000000));
    QPainter p(&swatch);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return swatch;
}

TTemplatePicture LoadTemplatePicture(const TTemplatePictureRequest &request) {
    TTemplatePicture out;
    try {
        Bitmap32 bitmap;
        if (request.SourceKind == kTemplateFromLibrary) {
            TZuLibReader reader(request.FileName);
            if (request.EntryPosition < 0 || request.EntryPosition + 8 > reader.size())
                return out;
            reader.seek(request.EntryPosition + 8);
            reader.Chunk().ReadBitmap32(bitmap);
        } else {
            const TTemplateDescriptor d = ReadTemplateDescriptor(request.FileName, QString());
            out.HasFields = true;
            out.Color = d.Color;
            out.TemplateKind = d.Template;
            out.TemplateType = d.Type;
            out.Caption = QFileInfo(request.FileName).completeBaseName();
            out.Single = d.Single;
            if (d.Type == QLatin1String("solid") && d.Template == QLatin1String("background")) {
                bitmap.Assign(MakeColorSwatch(d.Color, request.PageWidthMM, request.PageHeightMM));
            } else if (d.Template == QLatin1String("content")) {
                TZuContainerReader container(ChangeFileExt(request.FileName, QStringLiteral(".cnt")));
                if (!container.ReadImage(QByteArrayLiteral("THUM"), bitmap))
                    return out;
            } else {
                QByteArray data;
                QImage image;
                QString error;
                if (!ReadImageFileBytes(ChangeFileExt(request.FileName, QStringLiteral(".thumb")), data,
                                        &error) ||
                    !DecodeJpeg(data, 1, image, &error)) {
                    DebugLog(QStringLiteral("TemplateBox: ") + request.FileName + QStringLiteral(": ") + error);
                    return out;
                }
                bitmap.Assign(image);
            }
        }
        if (bitmap.Empty())
            return out;
        if (request.Stretch && !ResampleBitmap32Checked(bitmap, request.ThumbWidth, request.ThumbHeight,
                                                        TStretchFilter::sfLanczos))
            return out;
        out.Picture = ReadyToDraw(bitmap);
        out.Ok = !out.Picture.isNull();
    } catch (const EZuError &e) {
        DebugLog(QStringLiteral("TemplateBox: ") + request.FileName + QStringLiteral(": ") + e.Message());
    } catch (const std::bad_alloc &) {
        DebugLog(QStringLiteral("TemplateBox: out of memory for ") + request.FileName);
    }
    return out;
}
