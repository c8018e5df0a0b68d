/*
 * Drawing helpers built on QPainter and QImage. A key-colour picture is drawn by copying the
 * source rectangle, turning key pixels fully transparent and the rest opaque, and drawing the
 * result over the destination, so no destination mask is needed. StretchBitmapKeyColor and
 * DrawBitmapKeyColor only rearrange their arguments for StretchBltKeyColor. Two-column text is
 * measured and drawn as two multi-line blocks, labels and values, whose lines line up because each
 * text line adds one entry to both lists. Path shortening is handed to the file helpers, and
 * bitmaps are looked up by name in the resource folder.
 */
#include "core/util/drawing.h"

#include "core/util/file_utils.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <climits>

void StretchBltKeyColor(QPainter &DestDC, int DestX, int DestY, QRgb KeyColor, const QList<QRgb> *Palette,
                        int SrcHeight, int SrcWidth, int SrcY, int SrcX, const QImage &SrcDC, int DestHeight,
                        int DestWidth) {
    // Nothing is drawn for an empty source rectangle, a zero destination size or a null image.
    if (SrcWidth <= 0 || SrcHeight <= 0 || DestWidth == 0 || DestHeight == 0 || SrcDC.isNull())
        return;
    QImage source = SrcDC.copy(SrcX, SrcY, SrcWidth, SrcHeight);
    // The palette replaces the colour table only of an 8-bit indexed image, and before conversion,
    // so the key test sees the palette's colours.
    if (Palette && source.format() == QImage::Format_Indexed8 && !Palette->isEmpty())
        source.setColorTable(*Palette);
    // The key colour becomes transparent, everything else opaque: the same
    // as masking the destination and OR-ing the masked source.
    source = source.convertToFormat(QImage::Format_ARGB32);
    // The alpha of both the key and the pixels is ignored: key 0xFFFF00FF matches a pixel
    // 0x00FF00FF.
    const QRgb key = KeyColor & RGB_MASK;
    for (int y = 0; y < source.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(source.scanLine(y));
        for (int x = 0; x < source.width(); ++x)
            row[x] = (row[x] & RGB_MASK) == key ? 0u : (row[x] | 0xFF000000u);
    }
    // Example: DestX 100 with DestWidth -40 mirrors the picture left to right and draws it from x
    // 60 with width 40.
    if (DestWidth < 0 || DestHeight < 0) {
        source = source.mirrored(DestWidth < 0, DestHeight < 0);
        if (DestWidth < 0) {
            DestX += DestWidth;
            DestWidth = -DestWidth;
        }
        if (DestHeight < 0) {
            DestY += DestHeight;
            DestHeight = -DestHeight;
        }
    }
    // Save and restore keep the render hint and composition mode out of the caller's painter;
    // smoothing would blend the transparent key pixels into their neighbours at the edges.
    DestDC.save();
    DestDC.setRenderHint(QPainter::SmoothPixmapTransform, false);
    DestDC.setCompositionMode(QPainter::CompositionMode_SourceOver);
    DestDC.drawImage(QRect(DestX, DestY, DestWidth, DestHeight), source);
    DestDC.restore();
}

void StretchBitmapKeyColor(QPainter &Canvas, const QImage &Bitmap, QRgb KeyColor, int SrcHeight, int SrcWidth,
                           int SrcY, int SrcX, int DestHeight, int DestWidth, int DestY, int DestX) {
    // The colour table is copied so its address can be passed; a bitmap without one (not indexed)
    // passes no palette.
    const QList<QRgb> palette = Bitmap.colorTable();
    StretchBltKeyColor(Canvas, DestX, DestY, KeyColor, palette.isEmpty() ? nullptr : &palette, SrcHeight,
                       SrcWidth, SrcY, SrcX, Bitmap, DestHeight, DestWidth);
}

void DrawBitmapKeyColor(QPainter &Canvas, int X, int Y, QRgb KeyColor, const QImage &Bitmap,
                        const QRect &SourceRect) {
    // Source and destination get the same size, so the picture is not scaled.
    StretchBitmapKeyColor(Canvas, Bitmap, KeyColor, SourceRect.height(), SourceRect.width(), SourceRect.top(),
                          SourceRect.left(), SourceRect.height(), SourceRect.width(), Y, X);
}

void DrawTwoColumnText(QPainter &Canvas, const QString &Text, QRect &Rect, bool RightToLeft, int Flags) {
    // DT_CALCRECT is stripped so that it never reaches drawText as a Qt flag.
    const bool calcOnly = (Flags & DT_CALCRECT) != 0;
    Flags &= ~DT_CALCRECT;
    const QFontMetrics metrics(Canvas.font());
    // CR LF is turned into LF first, so splitting on LF leaves no stray CR at line ends.
    QStringList lines = QString(Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    if (calcOnly) {
        // The whole text is measured once as a single block only for its height; the width is
        // replaced after the columns are measured.
        const QRect whole = metrics.boundingRect(QRect(0, 0, INT_MAX / 2, INT_MAX / 2), Qt::TextDontClip,
                                                 lines.join(u'\n'));
        Rect = QRect(0, 0, whole.width(), whole.height());
    }
    QStringList labels, values;
    int labelWidth = 0, valueWidth = 0;
    // Each line is trimmed and split at its first tab; the label column's width counts only lines
    // that have a tab.
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        const qsizetype tab = trimmed.indexOf(u'\t');
        if (tab >= 0) {
            labels << trimmed.left(tab).trimmed();
            values << trimmed.mid(tab + 1).trimmed();
            labelWidth = std::max(labelWidth, metrics.horizontalAdvance(labels.last()));
            valueWidth = std::max(valueWidth, metrics.horizontalAdvance(values.last()));
        } else {
            labels << trimmed;
            values << QString();
            // A line without value spans the value column's width.
            valueWidth = std::max(valueWidth, metrics.horizontalAdvance(trimmed));
        }
    }
    if (calcOnly) {
        // Example: labels at most 50 pixels wide and values at most 70 give a width of 132.
        Rect.setWidth(valueWidth + labelWidth + 12);
        return;
    }
    const QString labelText = labels.join(u'\n');
    const QString valueText = values.join(u'\n');
    Canvas.save();
    if (RightToLeft) {
        // AlignAbsolute keeps AlignRight meaning the right edge even while the layout direction is
        // right to left.
        const int right = Flags | Qt::AlignRight | Qt::AlignAbsolute | Qt::TextDontClip;
        Canvas.setLayoutDirection(Qt::RightToLeft); // the labels read right to left
        Canvas.drawText(Rect, right, labelText);
        Canvas.setLayoutDirection(Qt::LeftToRight);
        // The labels end at the rectangle's right edge and the values end labelWidth + 8 pixels
        // further left; Rect is the caller's and stays changed after the call, in both branches.
        Rect.setRight(Rect.right() - (labelWidth + 8));
        Canvas.drawText(Rect, right, valueText);
    } else {
        Canvas.drawText(Rect, Flags | Qt::TextDontClip, labelText);
        Rect.setLeft(Rect.left() + labelWidth + 8);
        Canvas.drawText(Rect, Flags | Qt::TextDontClip, valueText);
    }
    Canvas.restore();
}

QString EllipsizePath(QPainter *DC, const QString &Path, int MaxWidth) {
    // Mode 0 keeps the file name and shortens the folder part.
    return CompactPathToWidthCanvas(DC, Path, MaxWidth, 0);
}

QImage LoadBitmapResource(const QString &Name) {
    if (Name.isEmpty())
        return {};
    // Every file in the resource folder is listed and the first one whose suffix and name match is
    // returned.
    const QDir resources(QStringLiteral(":/bitmaps"));
    for (const QFileInfo &fi : resources.entryInfoList(QDir::Files)) {
        const QString ext = fi.suffix().toLower();
        // completeBaseName drops only the last suffix, so "a.b.png" is found under the name "a.b".
        if ((ext == QLatin1String("png") || ext == QLatin1String("bmp")) &&
            fi.completeBaseName().compare(Name, Qt::CaseInsensitive) == 0)
            return QImage(fi.filePath());
    }
    return {};
}
