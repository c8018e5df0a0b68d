#pragma once
// Test pictures made at test time with ImageMagick and OpenJPEG's tools, and
// ways to compare decoded pixels with what those tools decode.

#include "tests/support/test_support.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace imgtest {

// A small "photograph": a seeded plasma with a hard-edged shape on it.
inline QStringList PhotoArgs(int width, int height) {
    return {QStringLiteral("-seed"), QStringLiteral("7"), QStringLiteral("-size"),
            QStringLiteral("%1x%2").arg(width).arg(height), QStringLiteral("plasma:red-blue"),
            QStringLiteral("-fill"), QStringLiteral("yellow"), QStringLiteral("-draw"),
            QStringLiteral("circle %1,%2 %3,%2").arg(width / 3).arg(height / 2).arg(width / 2)};
}

// Opaque noise to the edges, the same for a seed: a filter that reads a
// pixel it should not, or a row left from another picture, shows in it.
inline QImage Noise(int width, int height, quint32 seed) {
    QImage img(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = qRgb(int(seed >> 24), int(seed >> 16) & 0xFF, int(seed >> 8) & 0xFF);
        }
    }
    return img;
}

// Runs a tool and reports its failure as a test failure.
inline bool Run(const QString &tool, const QStringList &args) {
    const vtest::ToolResult r = vtest::RunTool(tool, args);
    if (r.exitCode != 0) {
        ADD_FAILURE() << tool.toStdString() << " " << args.join(QLatin1Char(' ')).toStdString()
                      << " failed: " << r.err.toStdString();
        return false;
    }
    return true;
}

inline bool Convert(const QStringList &args) { return Run(QStringLiteral("convert"), args); }

// Parses PAM or binary PGM/PPM output into straight ARGB32.
inline QImage ParseNetpbm(const QByteArray &bytes) {
    int width = 0, height = 0, depth = 0, maxval = 255;
    qsizetype pos = 0;
    const auto nextLine = [&]() {
        const qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            return QByteArray();
        const QByteArray line = bytes.mid(pos, end - pos);
        pos = end + 1;
        return line;
    };
    if (bytes.startsWith("P7")) {
        nextLine();
        for (QByteArray line = nextLine(); !line.isEmpty() && line != "ENDHDR"; line = nextLine()) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() < 2)
                continue;
            if (f[0] == "WIDTH") width = f[1].toInt();
            if (f[0] == "HEIGHT") height = f[1].toInt();
            if (f[0] == "DEPTH") depth = f[1].toInt();
            if (f[0] == "MAXVAL") maxval = f[1].toInt();
        }
    } else if (bytes.startsWith("P5") || bytes.startsWith("P6")) {
        depth = bytes[1] == '5' ? 1 : 3;
        QList<int> numbers;
        pos = 2;
        while (numbers.size() < 3 && pos < bytes.size()) {
            while (pos < bytes.size() && std::isspace(uchar(bytes[pos])))
                ++pos;
            if (bytes[pos] == '#') {
                nextLine();
                continue;
            }
            const qsizetype start = pos;
            while (pos < bytes.size() && std::isdigit(uchar(bytes[pos])))
                ++pos;
            numbers.append(bytes.mid(start, pos - start).toInt());
        }
        ++pos; // the one white-space byte before the samples
        width = numbers.value(0);
        height = numbers.value(1);
        maxval = numbers.value(2);
    }
    if (width <= 0 || height <= 0 || depth <= 0 || maxval != 255 ||
        bytes.size() - pos < qsizetype(width) * height * depth)
        return {};
    QImage image(width, height, QImage::Format_ARGB32);
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + pos;
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x, p += depth) {
            const int r = p[0], g = depth >= 3 ? p[1] : p[0], b = depth >= 3 ? p[2] : p[0];
            const int a = depth == 4 ? p[3] : (depth == 2 ? p[1] : 255);
            row[x] = (quint32(a) << 24) | (quint32(r) << 16) | (quint32(g) << 8) | quint32(b);
        }
    }
    return image;
}

// The file's pixels as ImageMagick decodes them (8-bit sRGB with alpha,
// turned the way the file's orientation says).
inline QImage MagickPixels(const QString &file) {
    const vtest::ToolResult r = vtest::RunTool(
        QStringLiteral("convert"), {file + QStringLiteral("[0]"), QStringLiteral("-auto-orient"), QStringLiteral("-colorspace"),
                                    QStringLiteral("sRGB"), QStringLiteral("-depth"), QStringLiteral("8"),
                                    QStringLiteral("-alpha"), QStringLiteral("on"), QStringLiteral("pam:-")});
    return r.exitCode == 0 ? ParseNetpbm(r.out) : QImage();
}

// The largest difference of any channel (alpha too when Alpha); the colour
// of a pixel that is fully transparent in both does not count.
inline int MaxDiff(const QImage &a, const QImage &b, bool alpha = true) {
    if (a.size() != b.size())
        return 256;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const quint32 *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const quint32 *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if (alpha && (p[col] >> 24) == 0 && (q[col] >> 24) == 0)
                continue;
            for (int shift = 0; shift < (alpha ? 32 : 24); shift += 8)
                worst = std::max(worst, std::abs(int((p[col] >> shift) & 0xFF) - int((q[col] >> shift) & 0xFF)));
        }
    }
    return worst;
}

// Peak signal-to-noise ratio over red, green and blue, in dB (99 when equal).
inline double Psnr(const QImage &a, const QImage &b) {
    if (a.size() != b.size() || a.isNull())
        return 0;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const quint32 *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const quint32 *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            for (int shift = 0; shift < 24; shift += 8) {
                const double d = double((p[col] >> shift) & 0xFF) - double((q[col] >> shift) & 0xFF);
                sum += d * d;
            }
    }
    const double mse = sum / (double(x.width()) * x.height() * 3);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

} // namespace imgtest
