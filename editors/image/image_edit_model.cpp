/*
 * Pure functions behind the image editor's checks, fields and status texts. Apart from
 * ImageResampleLimit, which reads a setting, each one works only from its arguments, such as the
 * picture size W × H or the size as shown. Typed crop fields go through CropFromFields, and frame
 * drags go through ClampFrameDrag and FrameMinimum. Preset millimetres become a 300 dpi box in
 * PresetBox, then a covering size in PresetFieldSize, and ResampleTarget turns that back for a
 * quarter-turned picture.
 */
#include "editors/image/image_edit_model.h"

#include "core/environment/settings.h"
#include "core/environment/url_placeholders.h"
#include "core/util/geometry.h"
#include "core/util/numbers.h"
#include "core/util/units.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPresetDpi = 300;

int Rounded(double v) { return RoundHalfEvenInt(v); }

} // namespace

int ImageResampleLimit() {
    qint32 limit = 0;
    // A missing, blank or non-numeric setting gives 0, which PassesResampleLimit treats as no
    // limit; a parsed negative number is returned unchanged and then never passes.
    if (!ParseIntText(ReadProductSetting(QStringLiteral("imageresample")).trimmed(), limit))
        return 0;
    return limit;
}

bool PassesResampleLimit(int width, int height, int limit) {
    if (limit == 0)
        return true;
    if (limit < 0)
        return false;
    // Computed in 64 bits so limit × 5 cannot overflow at the largest int. Integer division drops
    // the fraction: limit 3000 gives 3150, so 3149 passes and 3150 fails; limit 1 gives 1, so even
    // 20 × 20 fails.
    const qint64 bound = qint64(limit) + qint64(limit) * 5 / 100;
    return width < bound && height < bound;
}

TRect32 CropFromFields(double left, double top, double width, double height, int W, int H) {
    if (W <= 0 || H <= 0)
        return {};
    const auto whole = [](double v) { return std::isfinite(v) ? RoundHalfEvenInt64(v) : 0; };
    const qint64 l = std::clamp<qint64>(whole(left), 0, W - 1);
    const qint64 t = std::clamp<qint64>(whole(top), 0, H - 1);
    qint64 w = whole(width), h = whole(height);
    // Left and top are clamped first so at least one pixel remains, then the size is cut to end at
    // the edge: left 5000 on W 3000 becomes 2999, and width 32 is cut to 1, ending at 3000.
    if (l + w >= W)
        w = W - l;
    if (t + h >= H)
        h = H - t;
    // Zero, negative or non-finite sizes end as one pixel, so a picture with pixels never yields
    // an empty crop.
    w = std::max<qint64>(w, 1);
    h = std::max<qint64>(h, 1);
    return {qint32(l), qint32(t), qint32(l + w), qint32(t + h)};
}

QRectF ClampFrameDrag(const QRectF &old, const QRectF &now, int drag, bool locked, int W, int H) {
    double l = now.left(), t = now.top(), r = now.right(), b = now.bottom();
    const double ratio = old.height() > 0 && old.width() > 0 ? old.width() / old.height() : 1.0;
    const bool moving = drag == fdMove;
    // Edges are checked left, top, right, bottom, and a later check can redo an earlier follow:
    // the top-right of a 2:1 frame (100, 60)–(200, 110) dragged to top −40, right 250 sets top 0,
    // right follows to 320, stops at 300, and top follows back to 110 − 200 / 2 = 10.
    if (l < 0) {
        l = 0;
        if (moving)
            r = now.width();
        else if (locked && drag == fdTopLeft)
            t = old.bottom() - (r - l) / ratio;
        else if (locked && drag == fdBottomLeft)
            b = (r - l) / ratio + old.top();
    }
    if (t < 0) {
        t = 0;
        if (moving)
            b = now.height();
        else if (locked && drag == fdTopLeft)
            l = old.right() - (b - t) * ratio;
        else if (locked && drag == fdTopRight)
            r = (b - t) * ratio + old.left();
    }
    // Reaching W − 1 already counts as past, and the edge then sits at W, just past the last
    // pixel; a move keeps the width, so 250 + 80 on W 300 gives left 220.
    if (r > W - 1) {
        r = W;
        if (moving)
            l = W - now.width();
        else if (locked && drag == fdTopRight)
            t = old.bottom() - (r - l) / ratio;
        else if (locked && drag == fdBottomRight)
            b = (r - l) / ratio + old.top();
    }
    if (b > H - 1) {
        b = H;
        if (moving)
            t = H - now.height();
        else if (locked && drag == fdBottomLeft)
            l = old.right() - (b - t) * ratio;
        else if (locked && drag == fdBottomRight)
            r = (b - t) * ratio + old.left();
    }
    // Two edges met at once can still push the other past the picture.
    l = std::clamp(std::round(l), 0.0, double(std::max(0, W - 1)));
    t = std::clamp(std::round(t), 0.0, double(std::max(0, H - 1)));
    // Right and bottom stay at least one pixel beyond left and top, so the frame never loses all
    // width or height.
    r = std::clamp(std::round(r), l + 1, double(std::max(1, W)));
    b = std::clamp(std::round(b), t + 1, double(std::max(1, H)));
    return QRectF(QPointF(l, t), QPointF(r, b));
}

// The smaller of Wanted and Side, but never below 1: wanted 32 on side 20 gives 20, and on side 0
// it gives 1.
int FrameMinimum(int wanted, int side) { return std::clamp(side, 1, std::max(1, wanted)); }

TRect32 AspectRatioCrop(double elementWidthMM, double elementHeightMM, int W, int H) {
    const QSize fit = FitSizeInBox(Rounded(elementWidthMM * 100), Rounded(elementHeightMM * 100), W, H);
    if (fit.width() <= 0 || fit.height() <= 0)
        return {0, 0, W, H};
    // Integer halving puts any odd pixel on the right or bottom: 1333 wide on 3000 gives left 833,
    // right 2166.
    const int x = (W - fit.width()) / 2, y = (H - fit.height()) / 2;
    return {x, y, x + fit.width(), y + fit.height()};
}

QList<TResampleEntry> ResampleEntries(const QStringList &fields, int measure, const QString &unit,
                                      double elementWidthMM, double elementHeightMM, const TResampleBook &book) {
    const auto entry = [&](int field, double w, double h) {
        // Field numbers start at 1; a field past the list's end gives an empty caption because
        // QStringList::value returns an empty string there.
        QString text = fields.value(field - 1);
        text.replace(QStringLiteral("{unit}"), unit, Qt::CaseInsensitive);
        QString ws, hs;
        MMToMeasureText(measure, kPresetDpi, -1, ws, w);
        MMToMeasureText(measure, kPresetDpi, -1, hs, h);
        return TResampleEntry{FillTextArgs(text, {ws, hs}, u"dsDS"), Rounded(w), Rounded(h)};
    };
    const TResampleEntry separator{QStringLiteral("-")};
    QList<TResampleEntry> out;
    out << entry(1, elementWidthMM, elementHeightMM) << separator;
    // Part 0 shows the cover, part 2 the page and the double-width page, and any other part the
    // single page.
    switch (book.Part) {
    case 0:
        out << entry(2, book.CoverWidth, book.CoverHeight);
        break;
    case 2:
        out << entry(3, book.PageWidth, book.PageHeight) << entry(4, 2 * book.PageWidth, book.PageHeight);
        break;
    default:
        out << entry(3, book.PageWidth, book.PageHeight);
        break;
    }
    out << separator << entry(5, 100, 150) << entry(6, 110, 180) << entry(7, 150, 200) << entry(8, 200, 300)
        << separator << entry(9, 0, 0);
    return out;
}

QSize PresetBox(int widthMM, int heightMM) {
    return QSize(int(MMToPixels(kPresetDpi, widthMM)), int(MMToPixels(kPresetDpi, heightMM)));
}

QSize PresetFieldSize(const QSize &shown, int widthMM, int heightMM) {
    const QSize box = PresetBox(widthMM, heightMM);
    return CoverSizeForBox(shown.width(), shown.height(), box.width(), box.height());
}

QSize ResampleTarget(const QSize &fields, bool quarterTurned) { return quarterTurned ? fields.transposed() : fields; }

int CoupledHeight(int width, const QSize &shown) {
    // A zero shown width returns the typed value instead of dividing by zero; 1500 on 3000 × 2000
    // gives 1000.
    return shown.width() > 0 ? Rounded(double(width) * shown.height() / shown.width()) : width;
}

int CoupledWidth(int height, const QSize &shown) {
    return shown.height() > 0 ? Rounded(double(height) * shown.width() / shown.height()) : height;
}

QSize ScanOptimizeTarget(const QSize &picture, double elementWidthMM, double elementHeightMM) {
    // Millimetres are rounded before conversion, then the box grows by a quarter: 80 × 60 mm gives
    // 945 × 709, then 1181 × 886.
    const QSize box = PresetBox(Rounded(elementWidthMM), Rounded(elementHeightMM));
    return CoverSizeForBox(picture.width(), picture.height(), Rounded(box.width() * 1.25),
                           Rounded(box.height() * 1.25));
}

QString CropStatusText(const TRect32 &crop, int W, int H) {
    // Clamping keeps right and bottom no lower than left and top; the text shows the last pixels
    // inclusive, so {-5, 10, 4000, 20} reads (0, 10) - (2999, 19) = (3000, 10).
    const int l = std::clamp(crop.Left, 0, std::max(0, W)), t = std::clamp(crop.Top, 0, std::max(0, H));
    const int r = std::clamp(crop.Right, l, std::max(0, W)), b = std::clamp(crop.Bottom, t, std::max(0, H));
    return FormatText(u"(%d, %d) - (%d, %d) = (%d, %d)", {l, t, r - 1, b - 1, r - l, b - t});
}

QString RedEyeStatusText(const QRect &frame) {
    return FormatText(u"(%d, %d)  -  (%d, %d)  =  (%d, %d)",
                      {frame.left(), frame.top(), frame.right(), frame.bottom(), frame.width(), frame.height()});
}

QString PointStatusText(const QPoint &point) { return FormatText(u"(%d, %d)", {point.x(), point.y()}); }

QString SizeStatusText(int width, int height, int measure, int resolution, const QString &unit) {
    return FormatText(u"%d x %d px  =  %0.2f x %0.2f %s",
                      {width, height, PixelsToMeasure(measure, resolution, width),
                       PixelsToMeasure(measure, resolution, height), unit});
}

QString ScaleStatusText(int viewWidth, int pictureWidth) {
    return FormatText(u"%0.1f %%", {pictureWidth > 0 ? 100.0 * viewWidth / pictureWidth : 0.0});
}
