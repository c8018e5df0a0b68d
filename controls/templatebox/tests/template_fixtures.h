#pragma once
// Small template folders for the template box tests: descriptors written
// key by key, previews as JPEG files, libraries and containers byte by byte
// (core/formats/tests/format_fixtures.h), and the folder placeholders the
// box expands pointed into the test's own folder.

#include "core/environment/placeholders.h"
#include "core/formats/tests/format_fixtures.h"
#include "platform/codecs/jpeg_codec.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <utility>
#include <vector>

namespace tbfix {

// "[common]" and the keys, CR LF, as a template descriptor.
inline QByteArray Descriptor(const std::vector<std::pair<const char *, QString>> &keys) {
    QByteArray text = "[common]\r\n";
    for (const auto &[key, value] : keys)
        text += QByteArray(key) + '=' + value.toUtf8() + "\r\n";
    return text;
}

// A picture with a colour field and a diagonal, so that scaling shows.
inline QImage Picture(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(0, 0, width - 1, height - 1);
    p.fillRect(width / 4, height / 4, width / 4, height / 4, Qt::white);
    return image;
}

inline QByteArray Jpeg(const QImage &image, int quality = 95) {
    QByteArray out;
    EncodeJpeg(image, quality, false, out);
    return out;
}

// <folder>/<name>.data with the keys and, unless Thumb is null, <name>.thumb.
inline void Template(const QString &folder, const QString &name,
                     const std::vector<std::pair<const char *, QString>> &keys,
                     const QImage &thumb = Picture(40, 30, 0xFF3366AA)) {
    vtest::WriteFileBytes(folder + u'/' + name + QStringLiteral(".data"), Descriptor(keys));
    if (!thumb.isNull())
        vtest::WriteFileBytes(folder + u'/' + name + QStringLiteral(".thumb"), Jpeg(thumb));
}

// A format.data holding the category names of a group.
inline void FormatData(const QString &folder, const QString &group, const QStringList &lines) {
    QByteArray text = "[categories_" + group.toUtf8() + "]\r\ncount=" + QByteArray::number(lines.size()) + "\r\n";
    for (int i = 0; i < lines.size(); ++i)
        text += QByteArray::number(i) + '=' + lines[i].toUtf8() + "\r\n";
    vtest::WriteFileBytes(folder + QStringLiteral("/format.data"), text);
}

// An entry whose first chunk is a THUM raw image of one colour.
inline QByteArray ThumbEntry(const QByteArray &name, int w, int h, quint32 pixel) {
    return fixture::Entry("CLP ", name, fixture::Chunk("THUM", fixture::RawImage(w, h, pixel)));
}

// The placeholders a box expands, below Root: libroot, lib, cover,
// background, layout, content, clipart, style, and the user's _cover,
// _background, _layout, _tcover.
inline void RegisterFolders(const QString &root) {
    const QString lib = root + QStringLiteral("/lib/00/210");
    const std::pair<const char *, QString> folders[] = {
        {"libroot", root + QStringLiteral("/lib")},
        {"lib", lib},
        {"cover", lib + QStringLiteral("/cover")},
        {"background", lib + QStringLiteral("/background")},
        {"layout", lib + QStringLiteral("/layout")},
        {"content", lib + QStringLiteral("/content")},
        {"styledir", lib + QStringLiteral("/style")},
        {"style", lib + QStringLiteral("/style/default.data")},
        {"clipart", root + QStringLiteral("/lib/common/cliparts")},
        {"_cover", root + QStringLiteral("/user/00/210/cover")},
        {"_background", root + QStringLiteral("/user/00/210/background")},
        {"_layout", root + QStringLiteral("/user/00/210/layout")},
        {"_tcover", root + QStringLiteral("/home/lib/00/210/cover")},
    };
    for (const auto &[name, path] : folders) {
        QDir().mkpath(path.endsWith(QLatin1String(".data")) ? path.section(u'/', 0, -2) : path);
        RegisterVirtualPath(QLatin1String(name), path, 0);
    }
}

} // namespace tbfix
