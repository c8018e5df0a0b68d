// Makes the demo edition's binary content from the sources in
// edition/content: clip-art files, libraries, drawings kept for their
// scripts, drawings made by builder scripts, and frame files.
//
//   make_content <manifest.ini> <installation folder>
//
// Every section of the manifest makes one file (or, for scripts, the files
// the script writes). Targets name the folders as the program does:
// {libroot} is the installation's lib folder, {common}, {clipart} and
// {effect} lie below it. Sources are relative to the manifest.
//
//   kind=clip       source=<xml>  target=<file.clp>  [binary=1: also .clpc]
//                   a drawing read and written by the program's own classes
//   kind=drawing    source=<xml>  target=<file.clp>
//                   the text kept as written: placeholders and braced
//                   scripts are filled when the program reads it
//   kind=library    target=<file.lib>  count=N
//                   0=<entry name>|<xml or builder script>[|<name>=<value>;...]
//                   [thumb=<side of the square thumbnails, default 96>]
//                   one "CLP " entry per line, each with its thumbnail; a
//                   script (.scrp) draws the entry as kind=script does; the
//                   pairs after the source become attributes of the
//                   drawing's root (its options, such as "editmode")
//   kind=script     source=<scrp>  target=<base name>  [properties=a=1|b=2]
//                   runs a script that builds a drawing with TZuSVGBuilder;
//                   it gets the properties and "dst" = the target
//   kind=frame      source=<xml>  target=<file.image>
//   kind=template   target=<folder/base name>  common=<key=value|...>
//                   [thumb=WxH] [image=WxH] [colors=#AARRGGBB|#AARRGGBB]
//                   [motif=plain|circles|stripes|frame|slots1|slots2|slots4|slots2v]
//                   [text=<caption drawn on the pictures>]
//                   [elements=<prefix>:<x;y;w;h;angle>|...]
//                   a template descriptor <base>.data ([common] version=3 and
//                   the keys, then one section [;<prefix>;<n>] per element
//                   with its position, n counted from 0), its preview <base>.thumb and its picture
//                   <base>.image, both JPEG drawn from the colours and motif;
//                   for template=content the preview is the THUM image of
//                   <base>.cnt, which holds the content's content.dat with
//                   [records=clp:<x;y;w;h;angle>:<xml>|txt:<x;y;w;h;angle>:<text>]
//                   [textformat=<font;size;style;#colour;alignment>], and
//                   <base>.data is the description file, ending with the
//                   category
//   kind=mask       source=<xml>  target=<file.image>  size=<w>x<h>  [soften=N]
//                   the drawing in white on black as a grey JPEG, its
//                   edge softened by N passes of a 3 x 3 average
//   kind=photo      target=<file.jpg>  size=<w>x<h>
//                   a landscape painted here: sky, sun, hills, a lake, a
//                   house and a tree, with a little grain
//   kind=filter     target=<file.flt>  [cornerorder, colourmode, toning,
//                   sharpen, brightness, contrast, maskkind, maskname,
//                   maskcolor, masksize, maskborder]
//                   a picture's adjustments in its filter file
//   kind=effects    target=<file.lib>  count=N
//                   0=<entry name>|<slot>:<kind>:<source>:<params>,...
//                   one "EFF " entry per line: its descriptor <name>.data
//                   ([common] template=effect and type=<first slot>, the
//                   effect's kind; one [effect<slot>] each)
//                   and its file by kind: 0 the drawing as <name>.clp, 1
//                   and 2 the script as <name>.scrp, 3 the drawing in
//                   white on black as the grey <name>.jpg, 4 none; with a
//                   thumbnail of the first slot
//   kind=textdb     source=<texts.txt>  target=<file.lib>
//                   the text database's container: textdb.dbf/.dbt with one
//                   RTF text per source line "category|section|line/line"
//                   (category 0: lines joined by line breaks; 1: the first
//                   line a bold title; others: one paragraph)
//   kind=styles     target=<file.sty>  count=N  0=<entry name>|<css>  ...
//                   a calendar style library: one "STY " entry per line
//                   whose DATA chunk holds the style sheets, one class a
//                   line (comments and empty lines of the source dropped)
//   kind=owntexts   target=<file.dbf>
//                   the user's own texts, an empty table
//
// Every file made is read back with the program's readers before the next
// section; any failure stops with a message and exit code 1.

#include "core/environment/placeholders.h"
#include "document/elements/rtf_render.h"
#include "editors/text/text_database.h"
#include "core/formats/container_io.h"
#include "core/formats/chunk_mgr.h"
#include "core/formats/library_io.h"
#include "core/formats/zu_file_stream.h"
#include "core/util/errors.h"
#include "core/util/file_utils.h"
#include "core/util/ini_engine.h"
#include "core/util/colors.h"
#include "graphics/imaging/bitmap_helpers.h"
#include "graphics/imaging/image_probe.h"
#include "graphics/imaging/image_properties.h"
#include "graphics/imaging/image_tools.h"
#include "graphics/imaging/pixel_blend.h"
#include "graphics/imaging/zu_frame.h"
#include "graphics/script/script_engine.h"
#include "graphics/script/zu_svg.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/graphics32/bitmap32.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// Default side of library thumbnails and the fixed side of effect thumbnails.
constexpr int kThumbnailSize = 96;

// Derived from EZuError, so main's single catch also reports these, with the section name.
class TContentError : public EZuError {
public:
    using EZuError::EZuError;
};

// One manifest section as every maker sees it. Ini refers to main's manifest and lives only as
// long as it, and Sources is the manifest's folder.
struct TSection {
    const TZuMemIniFile &Ini;
    QString Name;
    QDir Sources;

    // An empty value counts as missing; the error names both the section and the key, for example:
    // [logo] needs "source".
    QString Value(const char *key) const {
        const QString v = Ini.ReadString(Name, QLatin1String(key));
        if (v.isEmpty())
            throw TContentError(QStringLiteral("[%1] needs \"%2\"").arg(Name, QLatin1String(key)));
        return v;
    }
    // Relative names are resolved against the manifest's folder; an absolute path is returned as
    // it is by QDir::filePath.
    QString Source(const QString &relative) const { return Sources.filePath(relative); }
    // Placeholders such as {clipart} are expanded first, then the parent folder is created, so
    // makers can write straight away. Throws if "target" is missing.
    QString Target() const {
        const QString t = ExpandPath(Value("target"));
        QDir().mkpath(QFileInfo(t).absolutePath());
        return t;
    }
};

// Throws when the file cannot be opened; an empty file gives an empty array.
QByteArray ReadAll(const QString &file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw TContentError(QStringLiteral("cannot read %1").arg(file));
    return f.readAll();
}

// Serialises the drawing into memory, so it can be embedded in a library entry.
QByteArray XmlOf(TZuClipart &Doc) {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    Doc.SaveToStream(b);
    return b.data();
}

// Paints the drawing scaled into a square of the given side, for library entries.
Bitmap32 Thumbnail(TZuClipart &Doc, int size = kThumbnailSize) {
    Bitmap32 bmp(size, size);
    Doc.PaintToBitmap32(bmp, bmp.BoundsRect(), true);
    return bmp;
}

// A drawing loaded and saved by the program's own classes. The check reloads the saved file and
// compares object counts.
void MakeClip(const TSection &s) {
    TZuClipart doc;
    doc.LoadFromFile(s.Source(s.Value("source")));
    const QString target = s.Target();
    doc.SaveToFile(target);
    // The binary copy goes beside the target with the same complete base name, for example
    // stars.clp gives stars.clpc.
    if (s.Ini.ReadBool(s.Name, QStringLiteral("binary")))
        doc.SaveBinaryToFile(QFileInfo(target).path() + u'/' +
                             QFileInfo(target).completeBaseName() + QStringLiteral(".clpc"));
    TZuClipart check;
    check.LoadFromFile(target);
    if (check.Objects.size() != doc.Objects.size())
        throw TContentError(QStringLiteral("%1 does not read back").arg(target));
}

// The source XML is written as it stands inside a clip stream. The check requires the file to read
// back to exactly the source bytes.
void MakeDrawing(const TSection &s) {
    const QByteArray xml = ReadAll(s.Source(s.Value("source")));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    WriteClipStream(out, xml);
    const QString target = s.Target();
    if (!WriteFileAtomically(target, out.data()))
        throw TContentError(QStringLiteral("cannot write %1").arg(target));
    TZuClipart check;
    check.LoadFromFile(target, true);
    if (check.Source != xml)
        throw TContentError(QStringLiteral("%1 does not read back").arg(target));
}

// Little-endian 32-bit integer, as the library and chunk headers use; 300 (0x12C) becomes 2C 01 00
// 00.
QByteArray Int32(qint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(v, b.data());
    return b;
}

// Runs a builder script that writes its drawing to Target (.clp and .clpc).
void RunBuilderScript(const QString &Script, const QString &Properties, const QString &Target) {
    // Errors from loading or running the script, and the engine's messages, become a content error
    // naming the script.
    TZuScriptEngine engine;
    // Properties arrive as "a=1|b=2".
    engine.Properties.SetText(Properties);
    // "dst" is set after the text, so a "dst" in the manifest's properties is replaced by the
    // target.
    engine.Properties.SetValue(QStringLiteral("dst"), Target);
    if (!engine.LoadFromFile(Script) || !engine.Execute())
        throw TContentError(QStringLiteral("%1: %2").arg(Script, engine.Messages.join(u'\n')));
}

// Builds a clip-art library: one entry per numbered line, each with its thumbnail and root
// attributes. Every entry is then read back by name from the written file.
void MakeLibrary(const TSection &s) {
    QByteArray entries;
    // Kept for the read-back, which compares each entry's root attributes with what was written.
    QList<std::pair<QString, QString>> made; // entry name, root attributes
    const int count = s.Ini.ReadInteger(s.Name, QStringLiteral("count"));
    const int thumbSize = s.Ini.ReadInteger(s.Name, QStringLiteral("thumb"), kThumbnailSize);
    for (int i = 0; i < count; ++i) {
        const QString line = s.Ini.ReadString(s.Name, QString::number(i));
        // For "star|star.xml|editmode=1", the name is "star", the source "star.xml", and the
        // attributes "editmode=1". section(u'|', 2) takes everything after the second bar.
        const QString name = line.section(u'|', 0, 0).toLower();
        const QString source = line.section(u'|', 1, 1);
        const QString attributes = line.section(u'|', 2);
        // Names longer than 16 Latin-1 bytes are refused.
        if (name.isEmpty() || name.toLatin1().size() > 16 || source.isEmpty())
            throw TContentError(
                QStringLiteral(
                    "[%1] entry %2 is not \"name|source\" with a name of up to 16 letters")
                    .arg(s.Name)
                    .arg(i));
        TZuClipart doc;
        // A script draws into a temporary folder as "drawing.clp", which is loaded before the
        // folder is removed at the end of the block.
        if (source.endsWith(QLatin1String(".scrp"), Qt::CaseInsensitive)) {
            QTemporaryDir dir;
            const QString drawn = dir.filePath(QStringLiteral("drawing"));
            RunBuilderScript(s.Source(source), QString(), drawn);
            doc.LoadFromFile(drawn + QStringLiteral(".clp"));
        } else {
            doc.LoadFromFile(s.Source(source));
        }
        // Each pair is split at its first '=' and both sides trimmed, so "mode = a=b" sets mode to
        // "a=b".
        for (const QString &pair : attributes.split(u';', Qt::SkipEmptyParts)) {
            if (!pair.contains(u'='))
                throw TContentError(QStringLiteral("[%1] entry %2: \"%3\" is not name=value").arg(s.Name, name, pair));
            doc.RootAttributes.SetValue(pair.section(u'=', 0, 0).trimmed(), pair.section(u'=', 1).trimmed());
        }
        // The attributes are set before the thumbnail and the XML are made, so both reflect them.
        const Bitmap32 thumb = Thumbnail(doc, thumbSize);
        QBuffer entry;
        entry.open(QIODevice::WriteOnly);
        WriteClipStream(entry, XmlOf(doc), &thumb, name.toLatin1());
        entries += entry.data();
        // The attributes are stored as GetText renders them, for comparing with what the library
        // gives back.
        made.append({name, doc.RootAttributes.GetText()});
    }
    // "LIB ", int32 size of the entries, version 2, twelve reserved bytes.
    const QByteArray file = QByteArray("LIB ") + Int32(qint32(entries.size())) +
                            QByteArray("\x02\x00", 2) + QByteArray(12, '\0') + entries;
    const QString target = s.Target();
    if (!WriteFileAtomically(target, file))
        throw TContentError(QStringLiteral("cannot write %1").arg(target));
    // Each entry must come back non-empty, with a thumbnail and the same root attributes.
    for (const auto &[name, attributes] : made) {
        TZuClipart check;
        check.LoadFromLibrary(target, name);
        if (check.IsEmpty() || check.Thumbnail() == nullptr || check.RootAttributes.GetText() != attributes)
            throw TContentError(
                QStringLiteral("entry %1 of %2 does not read back").arg(name, target));
    }
}

// The tag is padded with spaces or cut to four bytes, then followed by the data's size and the
// data. A "THUM" chunk of 500 bytes takes 508.
QByteArray Chunk(const QByteArray &tag, const QByteArray &data) {
    return tag.leftJustified(4, ' ', true) + Int32(qint32(data.size())) + data;
}

// The thumbnail as TChunkMgr writes a bitmap, in PNG form.
QByteArray ThumbnailRecord(const Bitmap32 &thumb) {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    TChunkMgr mgr(&b);
    mgr.WriteBitmap32(&thumb, true, cifPng, 90);
    return b.data();
}

// A FILE chunk as the program embeds files: the base name, then the run.
QByteArray FileChunkOf(const QString &file) {
    // The file is first stored into a temporary stream file with the program's embedding flags and
    // password.
    QTemporaryDir dir;
    const QString run = dir.filePath(QStringLiteral("run"));
    {
        TZuFileStream out(run, TZuFileStream::TMode::Create);
        out.AddFile(file, kEmbedFlags, ContainerPassword());
    }
    // The file's name with its extension, for example "glow.data". Its length comes first in the
    // chunk, as an int32.
    const QByteArray name = QFileInfo(file).fileName().toLatin1();
    return Chunk("FILE", Int32(qint32(name.size())) + name + ReadAll(run));
}

// Renders a drawing file into a 96-pixel square.
Bitmap32 DrawingThumbnail(const QString &clip) {
    TZuClipart doc;
    doc.LoadFromFile(clip);
    Bitmap32 thumb(kThumbnailSize, kThumbnailSize);
    // Cleared to 0 first, so parts the drawing leaves unpainted stay transparent.
    thumb.Clear(0);
    doc.PaintToBitmap32(thumb, thumb.BoundsRect(), true);
    return thumb;
}

// Builds an effects library. Each entry carries a descriptor, one file per slot by kind, and a
// thumbnail from the first slot that can give one. Entries are read back from the written library.
void MakeEffects(const TSection &s) {
    QByteArray entries;
    QStringList names;
    const int count = s.Ini.ReadInteger(s.Name, QStringLiteral("count"));
    for (int i = 0; i < count; ++i) {
        const QString line = s.Ini.ReadString(s.Name, QString::number(i));
        const QString name = line.section(u'|', 0, 0).toLower();
        const QStringList fills = line.section(u'|', 1).split(u',', Qt::SkipEmptyParts);
        if (name.isEmpty() || name.toLatin1().size() > 16 || fills.isEmpty())
            throw TContentError(QStringLiteral("[%1] entry %2 is not \"name|slot:kind:source:params,...\"")
                                    .arg(s.Name)
                                    .arg(i));
        // Each entry gets a fresh folder, removed at the end of the pass after its files have been
        // turned into chunks.
        QTemporaryDir dir;
        // The effect's kind, which the library panel reads: the first slot it fills.
        QString descriptor = QStringLiteral("[common]\r\ntemplate=effect\r\ntype=%1\r\n")
                                 .arg(fills.value(0).section(u':', 0, 0).trimmed());
        QStringList files;
        Bitmap32 thumb;
        for (const QString &slot : fills) {
            // Exactly four ':' fields are required, so params cannot contain ':'. A kind 4 slot
            // may leave its source empty, as in "3:4::".
            const QStringList f = slot.split(u':');
            const int n = f.value(0).toInt(), kind = f.value(1).toInt();
            if (f.size() != 4 || n < 0 || n > 3 || kind < 0 || kind > 4)
                throw TContentError(QStringLiteral("[%1] entry %2: bad slot \"%3\"").arg(s.Name, name, slot));
            // Indexed by kind, which is checked to be 0 to 4 just above.
            static const char *const suffix[] = {".clp", ".scrp", ".scrp", ".jpg", ""};
            // Kind 4 has no file, so data stays empty and the slot adds nothing to files.
            const QString data = kind == 4 ? QString() : name + QLatin1String(suffix[kind]);
            const QString file = dir.filePath(data);
            if (kind == 0) {
                TZuClipart doc;
                doc.LoadFromFile(s.Source(f[2]));
                doc.SaveToFile(file);
                // Only the first slot that can give a thumbnail makes it; later slots find thumb
                // already filled.
                if (thumb.Empty())
                    thumb = DrawingThumbnail(file);
            } else if (kind == 1 || kind == 2) {
                // Both script kinds copy the script unchanged as "<name>.scrp".
                if (!QFile::copy(s.Source(f[2]), file))
                    throw TContentError(QStringLiteral("cannot copy %1").arg(f[2]));
                if (thumb.Empty()) {
                    // The script draws its thumbnail: a square of 96 points.
                    RunBuilderScript(file, QStringLiteral("x1=0|y1=0|x2=96|y2=96|d1=8|color=#FFB08D57"),
                                     dir.filePath(QStringLiteral("thumb")));
                    thumb = DrawingThumbnail(dir.filePath(QStringLiteral("thumb.clp")));
                }
            } else if (kind == 3) {
                TZuClipart doc;
                doc.LoadFromFile(s.Source(f[2]));
                // The drawing is painted over opaque black in a 400 x 400 square and saved as JPEG
                // at quality 95.
                Bitmap32 mask(400, 400);
                mask.Clear(0xFF000000);
                doc.PaintToBitmap32(mask, mask.BoundsRect(), false);
                SaveBitmapAsJpeg(mask.Image(), file, 95, true);
                if (thumb.Empty())
                    thumb.Assign(mask.Image().scaled(kThumbnailSize, kThumbnailSize, Qt::IgnoreAspectRatio,
                                                     Qt::SmoothTransformation));
            } else if (thumb.Empty()) {
                // A kind 4 slot gets a black square with a blurred shadow: 20 + 56 + 20 = 96, so
                // the square sits in the middle.
                thumb = Bitmap32(kThumbnailSize, kThumbnailSize);
                thumb.Clear(0);
                thumb.FillRect(QRect(20, 20, 56, 56), 0xFF000000);
                MakeBlurredShadow(thumb, 0xFF000000, 6);
            }
            if (!data.isEmpty())
                files << file;
            // For a drawing, slot 2 gives "[effect2]" with data=glow.clp and datatype=0.
            descriptor += QStringLiteral("[effect%1]\r\ndata=%2\r\ndatatype=%3\r\nparams=%4\r\n")
                              .arg(n)
                              .arg(data)
                              .arg(kind)
                              .arg(f[3]);
        }
        // The descriptor is stored as "<name>.data", and its FILE chunk follows the thumbnail.
        const QString data = dir.filePath(name + QStringLiteral(".data"));
        if (!WriteFileAtomically(data, descriptor.toUtf8()))
            throw TContentError(QStringLiteral("cannot write %1").arg(data));
        QByteArray chunks = Chunk("THUM", ThumbnailRecord(thumb)) + FileChunkOf(data);
        for (const QString &file : files)
            chunks += FileChunkOf(file);
        // Entry header: "EFF ", the chunks' size, version 1, then the name padded with zero bytes
        // to 16.
        entries += QByteArray("EFF ") + Int32(qint32(chunks.size())) + QByteArray("\x01\x00", 2) +
                   name.toLatin1().leftJustified(16, '\0', true) + chunks;
        names << name;
    }
    // The same 22-byte library header as clip-art libraries.
    const QByteArray file = QByteArray("LIB ") + Int32(qint32(entries.size())) + QByteArray("\x02\x00", 2) +
                            QByteArray(12, '\0') + entries;
    const QString target = s.Target();
    if (!WriteFileAtomically(target, file))
        throw TContentError(QStringLiteral("cannot write %1").arg(target));
    // One check folder for all entries. Each entry's descriptor must turn up there as
    // "<name>.data".
    QTemporaryDir check;
    for (const QString &name : names) {
        // A fresh reader for each entry.
        TZuLibReader reader(target);
        QStringList list;
        // An entry fails if its files cannot be extracted, its descriptor is not among them, or no
        // thumbnail is found.
        if (!reader.ExtractEntryFiles(name, QByteArrayLiteral("EFF "), &list, check.path()) ||
            !QFileInfo(check.filePath(name + QStringLiteral(".data"))).isFile() ||
            !reader.ReadThumbnail(name, QByteArrayLiteral("EFF ")))
            throw TContentError(QStringLiteral("entry %1 of %2 does not read back").arg(name, target));
    }
}

// The target is a base name; the script writes "<target>.clp" and "<target>.clpc". Both must read
// back, non-empty, with the same number of objects.
void MakeByScript(const TSection &s) {
    const QString target = s.Target();
    const QString script = s.Source(s.Value("source"));
    RunBuilderScript(script, s.Ini.ReadString(s.Name, QStringLiteral("properties")), target);
    TZuClipart check;
    check.LoadFromFile(target + QStringLiteral(".clp"));
    TZuClipart binary;
    binary.LoadBinaryFromFile(target + QStringLiteral(".clpc"));
    if (check.IsEmpty() || check.Objects.size() != binary.Objects.size())
        throw TContentError(QStringLiteral("%1 made no drawing at %2").arg(script, target));
}

// Writes the source XML as a frame file, then checks that it loads with a positive rendering width
// and height.
void MakeFrame(const TSection &s) {
    const QString target = s.Target();
    WriteFrameFile(target, ReadAll(s.Source(s.Value("source"))));
    TZuFrame check(target);
    if (check.IsEmpty() || check.RenderingWidth <= 0 || check.RenderingHeight <= 0)
        throw TContentError(QStringLiteral("%1 holds no frame with a size").arg(target));
}

// "640x480" gives 640 by 480. A missing 'x', a zero, or a side over 8000 is refused, so "640" and
// "0x480" both fail.
QSize SizeOf(const TSection &s, const char *key = "size") {
    const QStringList wh = s.Value(key).split(u'x');
    const QSize size(wh.value(0).toInt(), wh.value(1).toInt());
    if (wh.size() != 2 || size.width() <= 0 || size.height() <= 0 || size.width() > 8000 ||
        size.height() > 8000)
        throw TContentError(QStringLiteral("[%1] %2 is not <width>x<height>").arg(s.Name, QLatin1String(key)));
    return size;
}

// A picture of our own: a diagonal gradient between two colours with a
// motif over it, and optionally a word.
QImage DrawPicture(const TSection &s, const QSize &size) {
    // A single colour serves as both ends, because the second defaults to the first; colours that
    // cannot be parsed fall back to the two greys.
    const QStringList colours = s.Ini.ReadString(s.Name, QStringLiteral("colors"),
                                                 QStringLiteral("#FFDDDDDD|#FF999999"))
                                    .split(u'|');
    const QColor from(HexToRgb(colours.value(0), 0xFFDDDDDD));
    const QColor to(HexToRgb(colours.value(1, colours.value(0)), 0xFF999999));
    const QString motif = s.Ini.ReadString(s.Name, QStringLiteral("motif"), QStringLiteral("plain"));
    const QString text = s.Ini.ReadString(s.Name, QStringLiteral("text"));
    // u is a tenth of the shorter side and scales every motif: 400 x 300 gives u = 30.
    const qreal w = size.width(), h = size.height(), u = std::min(w, h) / 10.0;

    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs from the top-left corner to the bottom-right.
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    p.fillRect(image.rect(), gradient);
    // Translucent white, so the gradient shows through the circles and stripes.
    const QColor light(255, 255, 255, 110);
    if (motif == QLatin1String("circles")) {
        p.setPen(Qt::NoPen);
        p.setBrush(light);
        p.drawEllipse(QPointF(w * 0.25, h * 0.3), u * 2.5, u * 2.5);
        p.drawEllipse(QPointF(w * 0.7, h * 0.65), u * 3.5, u * 3.5);
        p.drawEllipse(QPointF(w * 0.85, h * 0.2), u * 1.2, u * 1.2);
    } else if (motif == QLatin1String("stripes")) {
        p.setPen(QPen(light, u * 0.8));
        // Lines at 45 degrees from (x, h) to (x + h, 0), spaced 2.2u apart. Starting at x = -h
        // makes the first lines cover the left corner.
        for (qreal x = -h; x < w; x += u * 2.2)
            p.drawLine(QPointF(x, h), QPointF(x + h, 0));
    } else if (motif == QLatin1String("frame")) {
        p.setPen(QPen(QColor(255, 255, 255, 200), u * 0.6));
        p.setBrush(Qt::NoBrush);
        // The frame is inset by u on every side.
        p.drawRect(QRectF(u, u, w - 2 * u, h - 2 * u));
    } else if (motif.startsWith(QLatin1String("slots"))) {
        // A page layout: picture boxes in grey on white paper.
        p.fillRect(image.rect(), Qt::white);
        // "slots<n>" side by side (four as two rows), "slots<n>v" one above the other.
        const bool stacked = motif.endsWith(u'v');
        // For "slots2v", the digits are mid(5, 7 - 5 - 1) = "2"; for "slots4", they are "4".
        const int n = motif.mid(5, motif.size() - 5 - (stacked ? 1 : 0)).toInt();
        // "slots4" gives two columns and two rows, "slots2" two columns and one row, and "slots2v"
        // one column and two rows.
        const int cols = stacked ? 1 : n >= 4 ? 2 : n;
        const int rows = stacked ? n : n >= 4 ? 2 : 1;
        // Boxes share the space left after gaps of u: at 400 x 300 with u = 30, "slots2" boxes are
        // (400 - 90) / 2 = 155 wide and (300 - 60) / 1 = 240 high.
        const qreal cw = (w - u * (cols + 1)) / cols, ch = (h - u * (rows + 1)) / rows;
        // Box i sits in column i % cols and row i / cols, filled with the same gradient as the
        // background.
        for (int i = 0; i < cols * rows; ++i)
            p.fillRect(QRectF(u + (i % cols) * (cw + u), u + (i / cols) * (ch + u), cw, ch), gradient);
    } else if (motif != QLatin1String("plain")) {
        throw TContentError(QStringLiteral("[%1] unknown motif \"%2\"").arg(s.Name, motif));
    }
    if (!text.isEmpty()) {
        QFont font(QStringLiteral("DejaVu Sans"));
        // A sixth of the height, at least 8 pixels: 300 gives 50 and 40 gives 8.
        font.setPixelSize(std::max(8, int(h / 6)));
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(0, 0, 0, 90));
        // A dark copy shifted by one pixel under the white text.
        p.drawText(image.rect().translated(1, 1), Qt::AlignCenter, text);
        p.setPen(Qt::white);
        p.drawText(image.rect(), Qt::AlignCenter, text);
    }
    return image;
}

// Encodes at quality 90 and writes the file, then decodes it again and requires the same pixel
// size.
void WriteJpeg(const QString &target, const QImage &image) {
    QByteArray jpeg;
    QString error;
    if (!EncodeJpeg(image, 90, false, jpeg, &error) || !WriteFileAtomically(target, jpeg))
        throw TContentError(QStringLiteral("cannot write %1 %2").arg(target, error));
    QImage check;
    if (!DecodeJpeg(ReadAll(target), 1, check, &error) || check.size() != image.size())
        throw TContentError(QStringLiteral("%1 does not read back %2").arg(target, error));
}

// content.dat of a content file with its records and their files, as the
// editor saves a page's content (positions around the content's centre):
//   records=clp:<x;y;w;h;angle>:<drawing source>|txt:<x;y;w;h;angle>:<text>
//           [textformat=<font;size;style;#colour;alignment>]
// A drawing becomes the clip-art file of its record, a text the side file
// of a simple text.
// Returns the number of records.
int WriteContentRecords(const TSection &s, const QString &folder, const QString &base) {
    // Written into the temporary content folder, beside the record files.
    TZuMemIniFile dat(QDir(folder).filePath(QStringLiteral("content.dat")));
    dat.WriteString(QStringLiteral("common"), QStringLiteral("version"), QStringLiteral("3"));
    dat.WriteString(QStringLiteral("common"), QStringLiteral("template"), QStringLiteral("content"));
    int n = 0;
    // Records are split at '|'. Only the first two ':' split a record, so "txt:1;1;8;2;0:Hi:
    // there" keeps "Hi: there".
    for (const QString &record : s.Ini.ReadString(s.Name, QStringLiteral("records")).split(u'|', Qt::SkipEmptyParts)) {
        const QString prefix = record.section(u':', 0, 0), position = record.section(u':', 1, 1);
        const QString value = record.section(u':', 2);
        // A position needs exactly four ';' (five numbers), and the value must not be empty.
        if (position.count(u';') != 4 || value.isEmpty())
            throw TContentError(QStringLiteral("[%1] records need prefix:x;y;w;h;angle:value").arg(s.Name));
        // Ids count from 1 after the base: "party1", "party2".
        const QString id = base + QString::number(++n);
        const QString section = QStringLiteral(";") + prefix + u';' + id;
        // The first record gets index 3.
        dat.WriteString(section, QStringLiteral("index"), QString::number(2 + n));
        dat.WriteString(section, QStringLiteral("position"), position);
        // A drawing is saved as "<id>.clp", and its data points at it under {home}.
        if (prefix == QLatin1String("clp")) {
            TZuClipart doc;
            doc.LoadFromFile(s.Source(value));
            doc.SaveToFile(QDir(folder).filePath(id + QStringLiteral(".clp")));
            dat.WriteString(section, QStringLiteral("data"), QStringLiteral("{home}\\") + id);
        } else if (prefix == QLatin1String("txt")) {
            dat.WriteString(section, QStringLiteral("type"), QStringLiteral("simple"));
            if (!WriteTextSideFile(QDir(folder).filePath(id + QStringLiteral(".text")), value))
                throw TContentError(QStringLiteral("[%1] cannot write the text of %2").arg(s.Name, id));
            dat.WriteString(section, QStringLiteral("data"), QStringLiteral("{home}\\") + id);
            // A txt record needs "textformat"; Value throws without it.
            dat.WriteString(section, QStringLiteral("simpletext"), s.Value("textformat"));
        } else {
            throw TContentError(QStringLiteral("[%1] records are clp or txt").arg(s.Name));
        }
    }
    dat.UpdateFile();
    // The caller expects content.dat to have one section per record plus [common].
    return n;
}

// Writes a template descriptor, its optional picture, and either a preview JPEG or, for content
// templates, a container with the preview and the content folder. The descriptor is read back
// before anything else is made.
void MakeTemplate(const TSection &s) {
    const QString base = s.Target();
    // Built as bytes with CRLF line ends.
    QByteArray descriptor = "[common]\r\nversion=3";
    QString kind;
    // Empty parts are not skipped, so a trailing '|' fails the '=' check.
    for (const QString &pair : s.Value("common").split(u'|')) {
        if (!pair.contains(u'='))
            throw TContentError(QStringLiteral("[%1] common needs key=value pairs").arg(s.Name));
        // The "template" value decides the branch below and is checked after reading back.
        if (pair.section(u'=', 0, 0) == QLatin1String("template"))
            kind = pair.section(u'=', 1);
        descriptor += "\r\n" + pair.toUtf8();
    }
    const QString elements = s.Ini.ReadString(s.Name, QStringLiteral("elements"));
    int n = 0;
    if (kind == QLatin1String("content")) {
        // The description beside a content file ends with its category.
        if (!elements.isEmpty())
            throw TContentError(QStringLiteral("[%1] content takes records, not elements").arg(s.Name));
    } else {
        // For non-content kinds, this line end and the one before each element section leave a
        // blank line between [common] and the first element.
        descriptor += "\r\n";
    }
    // "img:10;10;50;50;0" gives a section "[;img;0]" with an empty template key and the position;
    // sections count from 0.
    for (const QString &element : elements.split(u'|', Qt::SkipEmptyParts)) {
        const QString prefix = element.section(u':', 0, 0), position = element.section(u':', 1);
        if (prefix.size() != 3 || position.count(u';') != 4)
            throw TContentError(QStringLiteral("[%1] elements need prefix:x;y;w;h;angle").arg(s.Name));
        descriptor += "\r\n[;" + prefix.toUtf8() + ';' + QByteArray::number(n++) + "]\r\ntemplate=\r\nposition=" +
                      position.toUtf8() + "\r\n";
    }
    const QString data = base + QStringLiteral(".data");
    if (!WriteFileAtomically(data, descriptor))
        throw TContentError(QStringLiteral("cannot write %1").arg(data));
    // The written file must give back the same template value and exactly n + 1 sections, [common]
    // and the elements. A content template has n = 0.
    const TZuMemIniFile written(data);
    if (written.ReadString(QStringLiteral("common"), QStringLiteral("template")) != kind ||
        written.ReadSections().size() != n + 1)
        throw TContentError(QStringLiteral("%1 does not read back").arg(data));

    // The picture is optional and independent of the preview.
    if (s.Ini.ValueExists(s.Name, QStringLiteral("image")))
        WriteJpeg(base + QStringLiteral(".image"), DrawPicture(s, SizeOf(s, "image")));
    // Without "thumb", nothing more is made, so a content template also gets no ".cnt".
    if (!s.Ini.ValueExists(s.Name, QStringLiteral("thumb")))
        return;
    const QImage thumb = DrawPicture(s, SizeOf(s, "thumb"));
    if (kind != QLatin1String("content")) {
        WriteJpeg(base + QStringLiteral(".thumb"), thumb);
        return;
    }
    // Content: the container holds its preview and its content folder.
    QTemporaryDir folder;
    // The target's file name is the id prefix, so "templates/party" gives "party1", "party2" and
    // so on.
    const int records = WriteContentRecords(s, folder.path(), QFileInfo(base).fileName());
    const QString cnt = base + QStringLiteral(".cnt");
    {
        TZuContainerWriter writer(cnt, QFileInfo(base).fileName());
        writer.AddImage(Bitmap32(thumb), QByteArrayLiteral("THUM"));
        writer.AddFolder(folder.path());
        writer.Finish();
    }
    TZuContainerReader check(cnt);
    Bitmap32 preview;
    QTemporaryDir back;
    // The preview must read back at the thumbnail's width, the container must be complete and
    // unpack, and its content.dat must hold records + 1 sections.
    if (!check.ReadImage(QByteArrayLiteral("THUM"), preview) || preview.Width() != thumb.width() ||
        !check.CheckComplete() || !check.ExtractFiles(back.path()) ||
        TZuMemIniFile(back.filePath(QStringLiteral("content.dat"))).ReadSections().size() != records + 1)
        throw TContentError(QStringLiteral("%1 does not read back").arg(cnt));
}

// Paints the drawing over black, softens it with repeated 3 x 3 averages, and saves it as JPEG at
// quality 95. The check requires a near-white centre (blue at least 250) and a near-black corner
// (blue at most 5).
void MakeMask(const TSection &s) {
    const QSize size = SizeOf(s);
    TZuClipart doc;
    doc.LoadFromFile(s.Source(s.Value("source")));
    Bitmap32 mask(size.width(), size.height());
    mask.Clear(0xFF000000);
    doc.PaintToBitmap32(mask, mask.BoundsRect(), false);
    for (int i = s.Ini.ReadInteger(s.Name, QStringLiteral("soften")); i > 0; --i)
        AverageNeighbours3x3(mask);
    const QString target = s.Target();
    SaveBitmapAsJpeg(mask.Image(), target, 95, true);
    Bitmap32 check;
    if (!LoadImageToBitmap32(target, check) || check.Width() != size.width() ||
        BlueComponent(check.Pixel(size.width() / 2, size.height() / 2)) < 250 ||
        BlueComponent(check.Pixel(0, 0)) > 5)
        throw TContentError(QStringLiteral("%1 is no white shape on black").arg(target));
}

// A landscape of our own for trying the picture adjustments on: smooth
// gradients, hard edges, saturated and muted colours, fine grain.
void MakePhoto(const TSection &s) {
    // A painted landscape: sky, sun, three ridges, a lake, a house, a tree and flowers, then a
    // grain over every pixel.
    const QSize size = SizeOf(s);
    const double w = size.width(), h = size.height();
    QImage photo(size, QImage::Format_ARGB32);
    QPainter p(&photo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The horizon lies at 55% of the height: 600 gives 330.
    const double horizon = h * 0.55;
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, QColor(38, 84, 158));
    sky.setColorAt(0.7, QColor(132, 176, 222));
    sky.setColorAt(1, QColor(246, 214, 168));
    p.fillRect(QRectF(0, 0, w, h), sky);
    // The sun fades to transparent at a radius of 0.16h.
    QRadialGradient sun(w * 0.72, h * 0.22, h * 0.16);
    sun.setColorAt(0, QColor(255, 252, 226));
    sun.setColorAt(0.35, QColor(255, 236, 150));
    sun.setColorAt(1, QColor(255, 236, 150, 0));
    p.setBrush(sun);
    p.drawEllipse(QPointF(w * 0.72, h * 0.22), h * 0.16, h * 0.16);
    // Each ridge is a path of 65 points along x. Its height is base minus amplitude times two
    // sines weighted 0.6 and 0.4, so it stays within one amplitude of base; the path is closed
    // along the bottom edge.
    const auto ridge = [&](double base, double amplitude, double phase, const QColor &top, const QColor &bottom) {
        QPainterPath path(QPointF(0, h));
        for (int i = 0; i <= 64; ++i) {
            const double x = w * i / 64;
            path.lineTo(x, base - amplitude * (0.6 * std::sin(x / w * 5.3 + phase) + 0.4 * std::sin(x / w * 13.1 + 2 * phase)));
        }
        path.lineTo(w, h);
        path.closeSubpath();
        // The gradient starts at the highest point the ridge can reach and runs down to the
        // bottom.
        QLinearGradient g(0, base - amplitude, 0, h);
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p.setBrush(g);
        p.drawPath(path);
    };
    // Shapes are painted in order, each over the ones before: far hills, near hills, lake, meadow.
    ridge(horizon - h * 0.04, h * 0.12, 0.4, QColor(104, 122, 156), QColor(150, 162, 186));
    ridge(horizon + h * 0.05, h * 0.07, 2.1, QColor(78, 138, 62), QColor(40, 92, 40));
    QLinearGradient lake(0, h * 0.68, 0, h * 0.78);
    lake.setColorAt(0, QColor(170, 200, 232));
    lake.setColorAt(1, QColor(58, 104, 160));
    p.setBrush(lake);
    p.drawEllipse(QRectF(w * 0.05, h * 0.66, w * 0.55, h * 0.12));
    // The meadow's top lies between 0.81h and 0.91h, below the lake's bottom edge at 0.78h.
    ridge(h * 0.86, h * 0.05, 4.0, QColor(112, 168, 58), QColor(54, 110, 30));
    // A house with a red roof and a tree beside it.
    p.setBrush(QColor(236, 226, 204));
    // The house's wall, then its roof, door, the tree's trunk and its crown.
    p.drawRect(QRectF(w * 0.66, h * 0.62, w * 0.11, h * 0.12));
    p.setBrush(QColor(178, 38, 34));
    p.drawPolygon(QPolygonF({QPointF(w * 0.645, h * 0.625), QPointF(w * 0.715, h * 0.54), QPointF(w * 0.785, h * 0.625)}));
    p.setBrush(QColor(70, 56, 40));
    p.drawRect(QRectF(w * 0.70, h * 0.67, w * 0.025, h * 0.07));
    p.setBrush(QColor(92, 64, 36));
    p.drawRect(QRectF(w * 0.855, h * 0.6, w * 0.018, h * 0.2));
    QRadialGradient crown(w * 0.855, h * 0.55, h * 0.12);
    crown.setColorAt(0, QColor(96, 160, 64));
    crown.setColorAt(1, QColor(28, 84, 30));
    p.setBrush(crown);
    p.drawEllipse(QPointF(w * 0.864, h * 0.56), h * 0.1, h * 0.12);
    // Flowers in the meadow, always the same ones.
    quint32 seed = 12345;
    // Each call advances the state and returns it without its low 8 bits.
    const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    const QColor flowers[] = {QColor(250, 250, 240), QColor(244, 196, 48), QColor(214, 60, 120)};
    for (int i = 0; i < 160; ++i) {
        p.setBrush(flowers[next() % 3]);
        // Flowers fall across the full width and between 82% and 99% of the height.
        const double x = w * (next() % 10000) / 10000.0, y = h * (0.82 + 0.17 * (next() % 10000) / 10000.0);
        p.drawEllipse(QPointF(x, y), h * 0.004, h * 0.004);
    }
    // The painter is ended before the pixels are changed directly through scanLine.
    p.end();
    // The grain shifts each pixel's three channels by the same n, from -4 to 4, clamped to 0 to
    // 255. It continues the flowers' sequence, so it too is the same on every run.
    for (int y = 0; y < photo.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int n = int(next() % 9) - 4;
            const auto c = [n](int v) { return std::clamp(v + n, 0, 255); };
            row[x] = qRgb(c(qRed(row[x])), c(qGreen(row[x])), c(qBlue(row[x])));
        }
    }
    const QString target = s.Target();
    // Saved as JPEG at quality 92.
    SaveBitmapAsJpeg(photo, target, 92, false);
    Bitmap32 check;
    if (!LoadImageToBitmap32(target, check) || check.Width() != size.width())
        throw TContentError(QStringLiteral("%1 does not read back").arg(target));
}

// Fills a picture's filter properties from the section's keys and checks that the saved file loads
// back equal.
void MakeFilter(const TSection &s) {
    const auto integer = [&s](const char *key) { return s.Ini.ReadInteger(s.Name, QLatin1String(key)); };
    TFBImageProperties props;
    // Without "cornerorder", the property's own default is kept.
    props.CornerOrder = s.Ini.ReadString(s.Name, QStringLiteral("cornerorder"), props.CornerOrder);
    props.ColourMode = quint8(integer("colourmode"));
    props.Toning = quint8(integer("toning"));
    props.Sharpen = integer("sharpen");
    props.Brightness = integer("brightness");
    props.Contrast = integer("contrast");
    props.MaskFrame.Kind = quint8(integer("maskkind"));
    props.MaskFrame.Name = s.Ini.ReadString(s.Name, QStringLiteral("maskname"));
    // An unreadable or missing colour gives opaque white; a missing size gives 5.
    props.MaskFrame.Colour = HexToRgb(s.Ini.ReadString(s.Name, QStringLiteral("maskcolor")), 0xFFFFFFFF);
    props.MaskFrame.Size = float(s.Ini.ReadFloat(s.Name, QStringLiteral("masksize"), 5));
    props.MaskFrame.WithBorder = s.Ini.ReadBool(s.Name, QStringLiteral("maskborder"));
    const QString target = s.Target();
    TFBImageProperties check;
    // Save, load and comparison must all succeed, or the section fails.
    if (!SaveImageProperties(target, props) || !LoadImageProperties(target, check) ||
        !SameImageProperties(check, props))
        throw TContentError(QStringLiteral("%1 does not read back").arg(target));
}

// Text as RTF: ASCII as it is (RTF's own characters escaped), the rest as
// \uN? escapes.
QByteArray RtfText(const QString &text) {
    QByteArray out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}')
            out += '\\' + QByteArray(1, char(u));
        else if (u < 0x80)
            out += char(u);
        else
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
    }
    return out;
}

QByteArray DatabaseRtf(int category, const QStringList &lines) {
    // Any character in the Hebrew block (U+0590 to U+05FF) switches the font and sets the
    // right-to-left paragraph.
    const bool rtl = lines.join(QString()).contains(QRegularExpression(QStringLiteral("[\\x{0590}-\\x{05FF}]")));
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 ";
    rtf += rtl ? "David CLM" : "DejaVu Serif";
    rtf += ";}}\\pard";
    rtf += rtl ? "\\rtlpar" : "";
    rtf += "\\qc\\f0";
    // Category 0: every line at \fs20, joined with \line.
    if (category == 0) {
        rtf += "\\fs20 ";
        for (int i = 0; i < lines.size(); ++i)
            rtf += (i ? "\\line " : "") + RtfText(lines[i]);
    } else if (category == 1) {
        rtf += "\\b\\fs32 " + RtfText(lines.value(0)) + "\\b0\\fs20\\par ";
        for (int i = 1; i < lines.size(); ++i)
            rtf += (i > 1 ? "\\line " : "") + RtfText(lines[i]);
    } else {
        // Any other category: the lines joined with spaces into one paragraph at \fs24.
        rtf += "\\fs24 " + RtfText(lines.join(QLatin1Char(' ')));
    }
    return rtf + "\\par}";
}

void MakeTextDatabase(const TSection &s) {
    const QString source = s.Source(s.Value("source"));
    // Lines are trimmed below, so a CR from CRLF line ends goes too.
    const QStringList lines = QString::fromUtf8(ReadAll(source)).split(QLatin1Char('\n'));
    QTemporaryDir work;
    const QString table = work.filePath(QStringLiteral("textdb.dbf"));
    TDbfTable t = TDbfTable::CreateNew(table, ShippedTextsFields());
    // Empty lines and lines starting with '#' are skipped. "1|birthday|Happy/birthday" gives
    // category 1, section "birthday", and the RTF of two lines.
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = line.split(QLatin1Char('|'));
        // A text containing '|' gives more than three fields and is refused.
        if (f.size() != 3)
            throw TContentError(QStringLiteral("%1: not category|section|text: %2").arg(source, line));
        const int r = t.Append();
        // Field 0 holds the category, field 1 the section as UTF-8, field 2 the RTF.
        t.SetInteger(r, 0, f[0].toInt());
        t.SetBytes(r, 1, f[1].toUtf8());
        t.SetBytes(r, 2, DatabaseRtf(f[0].toInt(), f[2].split(QLatin1Char('/'))));
    }
    try {
        // Table errors are rethrown as TContentError, so main reports them with the section name.
        t.Save();
    } catch (const EDbfError &e) {
        throw TContentError(e.Message());
    }
    const QString target = s.Target();
    {
        // The container is named "textdb" and holds the table and its memo file. The block
        // finishes the writer before the container is unpacked.
        TZuContainerWriter w(target, QStringLiteral("textdb"));
        if (!w.AddFile(table) || !w.AddFile(TDbfTable::MemoFileName(table)))
            throw TContentError(QStringLiteral("%1: cannot add the table").arg(target));
        w.Finish();
    }
    // Read back as the program does.
    QTemporaryDir check;
    // Unpacked as the program does, then the table's record count must match what was written.
    if (!ExtractNamedContainer(target, check.path(), QString()))
        throw TContentError(QStringLiteral("%1 does not unpack").arg(target));
    try {
        if (TDbfTable::Open(check.filePath(QStringLiteral("textdb.dbf"))).RecordCount() != t.RecordCount())
            throw TContentError(QStringLiteral("%1 does not read back").arg(target));
    } catch (const EDbfError &e) {
        throw TContentError(e.Message());
    }
}

// Creates an empty table of the user's own texts, then opens it again as the check.
void MakeOwnTexts(const TSection &s) {
    const QString target = s.Target();
    try {
        TDbfTable::CreateNew(target, OwnTextsFields()).Save();
        TDbfTable::Open(target);
    } catch (const EDbfError &e) {
        throw TContentError(e.Message());
    }
}

// The style sheets as a drawing keeps them: one ".class{...}" a line.
QByteArray StyleSheetLines(const QString &css, const QString &where) {
    // Comments are removed across lines, lazily, before the split, so a comment spanning several
    // lines goes entirely.
    static const QRegularExpression comments(QStringLiteral("/\\*.*?\\*/"),
                                             QRegularExpression::DotMatchesEverythingOption);
    // One class a line: an optional dot, a name, then braces with no nested braces.
    // ".title{color:red}" passes; "h1, h2{...}" does not.
    static const QRegularExpression sheet(QStringLiteral("^\\.?[A-Za-z0-9_-]+\\{[^{}]*\\}$"));
    QStringList lines;
    for (const QString &raw : QString(css).remove(comments).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (!sheet.match(line).hasMatch())
            throw TContentError(QStringLiteral("%1: \"%2\" is not one class").arg(where, line));
        lines << line;
    }
    if (lines.isEmpty())
        throw TContentError(QStringLiteral("%1 holds no style").arg(where));
    // The accepted lines are joined with CRLF.
    return lines.join(QStringLiteral("\r\n")).toUtf8();
}

void MakeStyles(const TSection &s) {
    QByteArray entries;
    QList<std::pair<QString, QByteArray>> made;
    const int count = s.Ini.ReadInteger(s.Name, QStringLiteral("count"));
    for (int i = 0; i < count; ++i) {
        const QString line = s.Ini.ReadString(s.Name, QString::number(i));
        const QString name = line.section(u'|', 0, 0).toLower();
        // Everything after the first '|' is the source file.
        const QString source = line.section(u'|', 1);
        if (name.isEmpty() || name.toLatin1().size() > 16 || source.isEmpty())
            throw TContentError(QStringLiteral("[%1] entry %2 is not \"name|source\"").arg(s.Name).arg(i));
        // Source errors name the source file rather than the section.
        const QByteArray text = StyleSheetLines(QString::fromUtf8(ReadAll(s.Source(source))), source);
        // Each entry's data is the style text made by MakeDataTextEntry.
        entries += MakeDataTextEntry(QByteArrayLiteral("STY "), name, text);
        made.append({name, text});
    }
    const QByteArray file = QByteArray("LIB ") + Int32(qint32(entries.size())) + QByteArray("\x02\x00", 2) +
                            QByteArray(12, '\0') + entries;
    const QString target = s.Target();
    if (!WriteFileAtomically(target, file))
        throw TContentError(QStringLiteral("cannot write %1").arg(target));
    // Each entry must be found by exact name with a DATA chunk whose text equals what was written.
    TZuLibReader reader(target);
    for (const auto &[name, text] : made)
        if (!reader.FindExactEntry(name, QByteArrayLiteral("STY "), QByteArrayLiteral("DATA")) ||
            ReadEntryDataText(reader) != text)
            throw TContentError(QStringLiteral("entry %1 of %2 does not read back").arg(name, target));
}

// Built once on first use; the manifest's "kind" must match a key exactly, case included.
const std::map<QString, std::function<void(const TSection &)>> &Kinds() {
    static const std::map<QString, std::function<void(const TSection &)>> kinds = {
        {QStringLiteral("clip"), MakeClip},       {QStringLiteral("drawing"), MakeDrawing},
        {QStringLiteral("library"), MakeLibrary}, {QStringLiteral("script"), MakeByScript},
        {QStringLiteral("frame"), MakeFrame},     {QStringLiteral("template"), MakeTemplate},
        {QStringLiteral("mask"), MakeMask},       {QStringLiteral("photo"), MakePhoto},
        {QStringLiteral("filter"), MakeFilter},   {QStringLiteral("textdb"), MakeTextDatabase},
        {QStringLiteral("owntexts"), MakeOwnTexts}, {QStringLiteral("effects"), MakeEffects},
        {QStringLiteral("styles"), MakeStyles},
    };
    return kinds;
}

} // namespace

int main(int argc, char **argv) {
    // Runs without a display unless a platform is already chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Texts of drawings need fonts, and fonts need the application.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exit code 2 is for bad arguments, 1 for a failed section.
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: make_content <manifest.ini> <installation folder>\n");
        return 2;
    }
    const QString manifest = QFileInfo(args[1]).absoluteFilePath();
    const QString root = QFileInfo(args[2]).absoluteFilePath();
    const QString lib = root + QStringLiteral("/lib");
    // With these placeholders, a target such as "{clipart}\star.clp" expands below
    // <root>/lib/common/cliparts.
    RegisterVirtualPath(QStringLiteral("data"), root + QStringLiteral("/data"), 0);
    RegisterVirtualPath(QStringLiteral("libroot"), lib, 0);
    RegisterVirtualPath(QStringLiteral("common"), lib + QStringLiteral("/common"), 0);
    RegisterVirtualPath(QStringLiteral("clipart"), lib + QStringLiteral("/common/cliparts"), 0);
    RegisterVirtualPath(QStringLiteral("effect"), lib + QStringLiteral("/common/effects"), 0);
    // A script call that fails shows a warning in the program: here it fails the section.
    static QStringList warnings;
    SetScriptWarningPresenter([](const QString &text) { warnings << text; });

    const TZuMemIniFile ini(manifest);
    // Remembers the section being made, so the error message can name it.
    QString current;
    try {
        // Sections are made one after another, in the order ReadSections returns; a failure stops
        // the rest.
        for (const QString &section : ini.ReadSections()) {
            current = section;
            const QString kind = ini.ReadString(section, QStringLiteral("kind"));
            const auto make = Kinds().find(kind);
            if (make == Kinds().end())
                throw TContentError(QStringLiteral("unknown kind \"%1\"").arg(kind));
            // Each section gets a TSection naming it, with the manifest's folder as the base for
            // sources.
            make->second(TSection{ini, section, QFileInfo(manifest).dir()});
            if (!warnings.isEmpty())
                throw TContentError(QStringLiteral("script warning: ") + warnings.join(u'\n'));
        }
    } catch (const EZuError &e) {
        std::fprintf(stderr, "make_content: [%s] %s\n", qPrintable(current),
                     qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
