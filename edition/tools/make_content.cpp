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
//   kind=library    target=<file.lib>  count=N  0=<entry name>|<xml>  ...
//                   [thumb=<side of the square thumbnails, default 96>]
//                   one "CLP " entry per line, each with its thumbnail
//   kind=script     source=<scrp>  target=<base name>  [properties=a=1|b=2]
//                   runs a script that builds a drawing with TZuSVGBuilder;
//                   it gets the properties and "dst" = the target
//   kind=frame      source=<xml>  target=<file.image>
//   kind=template   target=<folder/base name>  common=<key=value|...>
//                   [thumb=WxH] [image=WxH] [colors=#AARRGGBB|#AARRGGBB]
//                   [motif=plain|circles|stripes|frame|slots1|slots2|slots4]
//                   [text=<caption drawn on the pictures>]
//                   a template descriptor <base>.data ([common] version=3 and
//                   the keys), its preview <base>.thumb and its picture
//                   <base>.image, both JPEG drawn from the colours and motif;
//                   for template=content the preview is the THUM image of
//                   <base>.cnt, which holds the content's content.dat
//
// Every file made is read back with the program's readers before the next
// section; any failure stops with a message and exit code 1.

#include "core/environment/placeholders.h"
#include "core/formats/container_io.h"
#include "core/util/errors.h"
#include "core/util/file_utils.h"
#include "core/util/ini_engine.h"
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
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>
#include <functional>
#include <map>

namespace {

constexpr int kThumbnailSize = 96;

class TContentError : public EZuError {
public:
    using EZuError::EZuError;
};

struct TSection {
    const TZuMemIniFile &Ini;
    QString Name;
    QDir Sources;

    QString Value(const char *key) const {
        const QString v = Ini.ReadString(Name, QLatin1String(key));
        if (v.isEmpty())
            throw TContentError(QStringLiteral("[%1] needs \"%2\"").arg(Name, QLatin1String(key)));
        return v;
    }
    QString Source(const QString &relative) const { return Sources.filePath(relative); }
    QString Target() const {
        const QString t = ExpandPath(Value("target"));
        QDir().mkpath(QFileInfo(t).absolutePath());
        return t;
    }
};

QByteArray ReadAll(const QString &file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw TContentError(QStringLiteral("cannot read %1").arg(file));
    return f.readAll();
}

QByteArray XmlOf(TZuClipart &Doc) {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    Doc.SaveToStream(b);
    return b.data();
}

Bitmap32 Thumbnail(TZuClipart &Doc, int size = kThumbnailSize) {
    Bitmap32 bmp(size, size);
    Doc.PaintToBitmap32(bmp, bmp.BoundsRect(), true);
    return bmp;
}

void MakeClip(const TSection &s) {
    TZuClipart doc;
    doc.LoadFromFile(s.Source(s.Value("source")));
    const QString target = s.Target();
    doc.SaveToFile(target);
    if (s.Ini.ReadBool(s.Name, QStringLiteral("binary")))
        doc.SaveBinaryToFile(QFileInfo(target).path() + u'/' +
                             QFileInfo(target).completeBaseName() + QStringLiteral(".clpc"));
    TZuClipart check;
    check.LoadFromFile(target);
    if (check.Objects.size() != doc.Objects.size())
        throw TContentError(QStringLiteral("%1 does not read back").arg(target));
}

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

QByteArray Int32(qint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(v, b.data());
    return b;
}

void MakeLibrary(const TSection &s) {
    QByteArray entries;
    QStringList names;
    const int count = s.Ini.ReadInteger(s.Name, QStringLiteral("count"));
    const int thumbSize = s.Ini.ReadInteger(s.Name, QStringLiteral("thumb"), kThumbnailSize);
    for (int i = 0; i < count; ++i) {
        const QString line = s.Ini.ReadString(s.Name, QString::number(i));
        const QString name = line.section(u'|', 0, 0).toLower();
        const QString source = line.section(u'|', 1);
        if (name.isEmpty() || name.toLatin1().size() > 16 || source.isEmpty())
            throw TContentError(
                QStringLiteral(
                    "[%1] entry %2 is not \"name|source\" with a name of up to 16 letters")
                    .arg(s.Name)
                    .arg(i));
        TZuClipart doc;
        doc.LoadFromFile(s.Source(source));
        const Bitmap32 thumb = Thumbnail(doc, thumbSize);
        QBuffer entry;
        entry.open(QIODevice::WriteOnly);
        WriteClipStream(entry, XmlOf(doc), &thumb, name.toLatin1());
        entries += entry.data();
        names << name;
    }
    // "LIB ", int32 size of the entries, version 2, twelve reserved bytes.
    const QByteArray file = QByteArray("LIB ") + Int32(qint32(entries.size())) +
                            QByteArray("\x02\x00", 2) + QByteArray(12, '\0') + entries;
    const QString target = s.Target();
    if (!WriteFileAtomically(target, file))
        throw TContentError(QStringLiteral("cannot write %1").arg(target));
    for (const QString &name : names) {
        TZuClipart check;
        check.LoadFromLibrary(target, name);
        if (check.IsEmpty() || check.Thumbnail() == nullptr)
            throw TContentError(
                QStringLiteral("entry %1 of %2 does not read back").arg(name, target));
    }
}

void MakeByScript(const TSection &s) {
    TZuScriptEngine engine;
    const QString target = s.Target();
    engine.Properties.SetText(s.Ini.ReadString(s.Name, QStringLiteral("properties")));
    engine.Properties.SetValue(QStringLiteral("dst"), target);
    const QString script = s.Source(s.Value("source"));
    if (!engine.LoadFromFile(script) || !engine.Execute())
        throw TContentError(QStringLiteral("%1: %2").arg(script, engine.Messages.join(u'\n')));
    TZuClipart check;
    check.LoadFromFile(target + QStringLiteral(".clp"));
    TZuClipart binary;
    binary.LoadBinaryFromFile(target + QStringLiteral(".clpc"));
    if (check.IsEmpty() || check.Objects.size() != binary.Objects.size())
        throw TContentError(QStringLiteral("%1 made no drawing at %2").arg(script, target));
}

void MakeFrame(const TSection &s) {
    const QString target = s.Target();
    WriteFrameFile(target, ReadAll(s.Source(s.Value("source"))));
    TZuFrame check(target);
    if (check.IsEmpty() || check.RenderingWidth <= 0 || check.RenderingHeight <= 0)
        throw TContentError(QStringLiteral("%1 holds no frame with a size").arg(target));
}

QSize SizeOf(const TSection &s, const char *key) {
    const QString text = s.Ini.ReadString(s.Name, QLatin1String(key));
    const int w = text.section(u'x', 0, 0).toInt();
    const int h = text.section(u'x', 1, 1).toInt();
    if (w <= 0 || h <= 0 || w > 4000 || h > 4000)
        throw TContentError(QStringLiteral("[%1] %2 is not WxH").arg(s.Name, QLatin1String(key)));
    return QSize(w, h);
}

// A picture of our own: a diagonal gradient between two colours with a
// motif over it, and optionally a word.
QImage DrawPicture(const TSection &s, const QSize &size) {
    const QStringList colours = s.Ini.ReadString(s.Name, QStringLiteral("colors"),
                                                 QStringLiteral("#FFDDDDDD|#FF999999"))
                                    .split(u'|');
    const QColor from(QRgb(colours.value(0).mid(1).toUInt(nullptr, 16)));
    const QColor to(QRgb(colours.value(1, colours.value(0)).mid(1).toUInt(nullptr, 16)));
    const QString motif = s.Ini.ReadString(s.Name, QStringLiteral("motif"), QStringLiteral("plain"));
    const QString text = s.Ini.ReadString(s.Name, QStringLiteral("text"));
    const qreal w = size.width(), h = size.height(), u = std::min(w, h) / 10.0;

    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    p.fillRect(image.rect(), gradient);
    const QColor light(255, 255, 255, 110);
    if (motif == QLatin1String("circles")) {
        p.setPen(Qt::NoPen);
        p.setBrush(light);
        p.drawEllipse(QPointF(w * 0.25, h * 0.3), u * 2.5, u * 2.5);
        p.drawEllipse(QPointF(w * 0.7, h * 0.65), u * 3.5, u * 3.5);
        p.drawEllipse(QPointF(w * 0.85, h * 0.2), u * 1.2, u * 1.2);
    } else if (motif == QLatin1String("stripes")) {
        p.setPen(QPen(light, u * 0.8));
        for (qreal x = -h; x < w; x += u * 2.2)
            p.drawLine(QPointF(x, h), QPointF(x + h, 0));
    } else if (motif == QLatin1String("frame")) {
        p.setPen(QPen(QColor(255, 255, 255, 200), u * 0.6));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(u, u, w - 2 * u, h - 2 * u));
    } else if (motif.startsWith(QLatin1String("slots"))) {
        // A page layout: picture boxes in grey on white paper.
        p.fillRect(image.rect(), Qt::white);
        const int n = motif.mid(5).toInt();
        const int cols = n >= 4 ? 2 : n;
        const int rows = n >= 4 ? 2 : 1;
        const qreal cw = (w - u * (cols + 1)) / cols, ch = (h - u * (rows + 1)) / rows;
        for (int i = 0; i < cols * rows; ++i)
            p.fillRect(QRectF(u + (i % cols) * (cw + u), u + (i / cols) * (ch + u), cw, ch), gradient);
    } else if (motif != QLatin1String("plain")) {
        throw TContentError(QStringLiteral("[%1] unknown motif \"%2\"").arg(s.Name, motif));
    }
    if (!text.isEmpty()) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(std::max(8, int(h / 6)));
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(0, 0, 0, 90));
        p.drawText(image.rect().translated(1, 1), Qt::AlignCenter, text);
        p.setPen(Qt::white);
        p.drawText(image.rect(), Qt::AlignCenter, text);
    }
    return image;
}

void WriteJpeg(const QString &target, const QImage &image) {
    QByteArray jpeg;
    QString error;
    if (!EncodeJpeg(image, 90, false, jpeg, &error) || !WriteFileAtomically(target, jpeg))
        throw TContentError(QStringLiteral("cannot write %1 %2").arg(target, error));
    QImage check;
    if (!DecodeJpeg(ReadAll(target), 1, check, &error) || check.size() != image.size())
        throw TContentError(QStringLiteral("%1 does not read back %2").arg(target, error));
}

void MakeTemplate(const TSection &s) {
    const QString base = s.Target();
    QByteArray descriptor = "[common]\r\nversion=3";
    QString kind;
    for (const QString &pair : s.Value("common").split(u'|')) {
        if (!pair.contains(u'='))
            throw TContentError(QStringLiteral("[%1] common needs key=value pairs").arg(s.Name));
        if (pair.section(u'=', 0, 0) == QLatin1String("template"))
            kind = pair.section(u'=', 1);
        descriptor += "\r\n" + pair.toUtf8();
    }
    const QString data = base + QStringLiteral(".data");
    if (!WriteFileAtomically(data, descriptor + "\r\n"))
        throw TContentError(QStringLiteral("cannot write %1").arg(data));
    if (TZuMemIniFile(data).ReadString(QStringLiteral("common"), QStringLiteral("template")) != kind)
        throw TContentError(QStringLiteral("%1 does not read back").arg(data));

    if (s.Ini.ValueExists(s.Name, QStringLiteral("image")))
        WriteJpeg(base + QStringLiteral(".image"), DrawPicture(s, SizeOf(s, "image")));
    if (!s.Ini.ValueExists(s.Name, QStringLiteral("thumb")))
        return;
    const QImage thumb = DrawPicture(s, SizeOf(s, "thumb"));
    if (kind != QLatin1String("content")) {
        WriteJpeg(base + QStringLiteral(".thumb"), thumb);
        return;
    }
    // Content: the container holds its preview and its content folder.
    QTemporaryDir folder;
    const QString dat = folder.filePath(QStringLiteral("content.dat"));
    if (!WriteFileAtomically(dat, "[common]\r\nversion=3\r\ntemplate=content\r\n"))
        throw TContentError(QStringLiteral("cannot write %1").arg(dat));
    const QString cnt = base + QStringLiteral(".cnt");
    {
        TZuContainerWriter writer(cnt, QFileInfo(base).fileName());
        writer.AddImage(Bitmap32(thumb), QByteArrayLiteral("THUM"));
        writer.AddFolder(folder.path());
        writer.Finish();
    }
    TZuContainerReader check(cnt);
    Bitmap32 preview;
    if (!check.ReadImage(QByteArrayLiteral("THUM"), preview) || preview.Width() != thumb.width())
        throw TContentError(QStringLiteral("%1 does not read back").arg(cnt));
}

const std::map<QString, std::function<void(const TSection &)>> &Kinds() {
    static const std::map<QString, std::function<void(const TSection &)>> kinds = {
        {QStringLiteral("clip"), MakeClip},       {QStringLiteral("drawing"), MakeDrawing},
        {QStringLiteral("library"), MakeLibrary}, {QStringLiteral("script"), MakeByScript},
        {QStringLiteral("frame"), MakeFrame},     {QStringLiteral("template"), MakeTemplate},
    };
    return kinds;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Texts of drawings need fonts, and fonts need the application.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: make_content <manifest.ini> <installation folder>\n");
        return 2;
    }
    const QString manifest = QFileInfo(args[1]).absoluteFilePath();
    const QString root = QFileInfo(args[2]).absoluteFilePath();
    const QString lib = root + QStringLiteral("/lib");
    RegisterVirtualPath(QStringLiteral("data"), root + QStringLiteral("/data"), 0);
    RegisterVirtualPath(QStringLiteral("libroot"), lib, 0);
    RegisterVirtualPath(QStringLiteral("common"), lib + QStringLiteral("/common"), 0);
    RegisterVirtualPath(QStringLiteral("clipart"), lib + QStringLiteral("/common/cliparts"), 0);
    RegisterVirtualPath(QStringLiteral("effect"), lib + QStringLiteral("/common/effects"), 0);
    // A script call that fails shows a warning in the program: here it fails the section.
    static QStringList warnings;
    SetScriptWarningPresenter([](const QString &text) { warnings << text; });

    const TZuMemIniFile ini(manifest);
    QString current;
    try {
        for (const QString &section : ini.ReadSections()) {
            current = section;
            const QString kind = ini.ReadString(section, QStringLiteral("kind"));
            const auto make = Kinds().find(kind);
            if (make == Kinds().end())
                throw TContentError(QStringLiteral("unknown kind \"%1\"").arg(kind));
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
