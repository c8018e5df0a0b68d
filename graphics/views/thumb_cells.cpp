/*
 * Lays out, paints and sorts the cells of the thumbnail lists. ItemRectArray splits an item's
 * DisplayRect into picture and caption rectangles. PaintImage and PaintText then paint into those
 * rectangles: PaintImage draws a three-pixel frame and at most one overlay chosen by the thumbnail
 * state text, and PaintText draws the caption in up to three lines. CompareExplorerItems picks a
 * comparison by sort kind, uses the process-wide TZuSortHelper for names, default order and dates,
 * and negates the result for descending order. The overlay bitmaps are loaded once, on the first
 * call to Overlays.
 */
#include "graphics/views/thumb_cells.h"

#include "core/util/drawing.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this helper stays outside the anonymous
// one.
static void InitViewResources() {
    Q_INIT_RESOURCE(views);
}

namespace {

// The overlays' transparent colour.
constexpr QRgb kOlive = qRgb(128, 128, 0);
// Pictures smaller than this on a side print poorly.
constexpr int kGoodPictureSide = 800;

struct TOverlayBitmaps {
    QImage Tick;   // two 32 × 32 ticks: small cells, large cells
    QImage Rotate; // four 16 × 16 buttons: left, left hot, right, right hot
};

const TOverlayBitmaps &Overlays() {
    // The function-local static runs the lambda once, so the resources are registered and both
    // bitmaps are loaded on the first paint only.
    static const TOverlayBitmaps bitmaps = [] {
        InitViewResources();
        return TOverlayBitmaps{LoadBitmapResource(QStringLiteral("ZU_TICK")),
                               LoadBitmapResource(QStringLiteral("ZU_ROTATE"))};
    }();
    return bitmaps;
}

// A rectangle from Windows-style edges (right and bottom exclusive).
QRect Edges(int left, int top, int right, int bottom) {
    // Spans that come out negative become zero, so Edges(10, 10, 5, 20) is an empty rectangle 0
    // wide and 10 high rather than an inverted one.
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

int Right(const QRect &r) {
    // Exclusive edge, one past QRect::right(), which is left + width - 1.
    return r.left() + r.width();
}
int Bottom(const QRect &r) {
    return r.top() + r.height();
}

void FrameRect(QPainter &canvas, const QRect &r, const QColor &colour) {
    if (r.width() <= 0 || r.height() <= 0)
        return;
    canvas.fillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
    canvas.fillRect(QRect(r.left(), Bottom(r) - 1, r.width(), 1), colour);
    canvas.fillRect(QRect(r.left(), r.top(), 1, r.height()), colour);
    canvas.fillRect(QRect(Right(r) - 1, r.top(), 1, r.height()), colour);
}

// Text centred in Rect, wrapped on at most MaxLines lines, the last one
// shortened with an ellipsis; a line is written when its top lies inside
// Rect (the caller's clip cuts what runs below). Returns the height used.
int DrawLines(QPainter &canvas, const QString &text, const QRect &rect, int maxLines,
              bool rightToLeft) {
    const QFontMetrics metrics(canvas.font());
    // At least 1, so y always moves on and the loop ends.
    const int lineHeight = std::max(1, metrics.height());
    if (text.isEmpty() || rect.width() <= 0 || maxLines <= 0)
        return 0;
    QTextLayout layout(text, canvas.font());
    QTextOption option(Qt::AlignHCenter);
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    int y = rect.top();
    int lines = 0;
    layout.beginLayout();
    while (lines < maxLines && y < Bottom(rect)) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        const bool last = lines == maxLines - 1 || y + lineHeight >= Bottom(rect);
        const bool more = line.textStart() + line.textLength() < text.size();
        // The last line takes all the text that is left (length -1), and the elision below cuts it
        // to the width with an ellipsis, so the cut is marked instead of the text being silently
        // dropped.
        QString piece = text.mid(line.textStart(), last && more ? -1 : line.textLength()).trimmed();
        if (last && more)
            piece = metrics.elidedText(piece, Qt::ElideRight, rect.width());
        canvas.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        canvas.drawText(QRect(rect.left(), y, rect.width(), lineHeight),
                        Qt::AlignHCenter | Qt::AlignTop, piece);
        y += lineHeight;
        ++lines;
        if (!more || last)
            break;
    }
    layout.endLayout();
    return y - rect.top();
}

int Sign(qint64 v) {
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// Needs only operator<, so it serves both QDateTime and the numeric types.
template <class T> int Order(const T &a, const T &b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

// A detail column's text read as a number: only blanks, "-", ".", "/",
// digits, ":" and "\" are kept; what is then no number sorts last.
double ColumnNumber(const TZuThumbList &list, const TZuThumbItem &item) {
    // Only the characters listed above are kept, and list.Locale parses the result. A text that
    // keeps nothing, or a column index past the end (value() then gives an empty string), fails
    // the parse and gets 2147483647, so it sorts last when ascending.
    QString kept;
    for (const QChar c : item.Columns.value(list.SortColumn)) {
        if (c == u' ' || c == u'-' || c == u'.' || c == u'/' || c == u':' || c == u'\\' ||
            (c >= u'0' && c <= u'9'))
            kept += c;
    }
    bool ok = false;
    const double value = list.Locale.toDouble(kept.trimmed(), &ok);
    return ok ? value : 2147483647.0;
}

} // namespace

// --- TZuEasyThumb -----------------------------------------------------------

void TZuEasyThumb::ItemRectArray(const TZuThumbItem &item, const TZuThumbList &list,
                                 TZuThumbRects &rects) const {
    const QRect &d = item.DisplayRect;
    const int b = std::max(0, item.BorderWidth);
    int imageBottom = Bottom(d) - b;
    rects = TZuThumbRects();
    if (!list.ShowCaptions) {
        rects.Image = Edges(d.left() + b, d.top() + b, Right(d) - b, imageBottom);
        rects.Selection = rects.Bounds = rects.Image;
        return;
    }
    const int lineHeight = QFontMetrics(list.Font).height();
    imageBottom = std::max(d.top() + b, Bottom(d) - 2 * lineHeight);
    rects.Image = Edges(d.left() + b, d.top() + b, Right(d) - b, imageBottom);
    rects.Label =
        Edges(rects.Image.left() + item.CaptionIndent, imageBottom + 1, Right(d), Bottom(d));
    rects.Text = rects.Label.adjusted(2, 2, -2, -2);
    rects.Selection = rects.Image.united(rects.Label);
    rects.Bounds = rects.Selection;
}

void TZuEasyThumb::PaintText(const TZuThumbItem &item, const TZuThumbList &list, QPainter &canvas,
                             const TZuThumbRects &rects, const QString &caption) const {
    if (rects.Text.width() <= 0 || rects.Text.height() <= 0)
        return;
    // Only the first "|" splits the caption. The first part is trimmed here; DrawLines trims each
    // piece of the second part.
    const qsizetype bar = caption.indexOf(u'|');
    const QString first = (bar < 0 ? caption : caption.left(bar)).trimmed();
    const QString second = bar < 0 ? QString() : caption.mid(bar + 1);

    canvas.save();
    canvas.setClipRect(rects.Label, Qt::IntersectClip);
    canvas.setFont(list.Font);
    // A selection fills the whole label. Hot only changes the pen, and only when the item is not
    // selected.
    if (item.Selected) {
        canvas.fillRect(rects.Label,
                        list.Focused ? list.SelectionColor : list.InactiveSelectionColor);
        canvas.setPen(list.Focused ? list.SelectionTextColor : list.InactiveSelectionTextColor);
    } else {
        canvas.setPen(item.Hot ? list.HotColor : list.TextColor);
    }
    const int used = DrawLines(canvas, first, rects.Text, 1, list.RightToLeft);
    if (!second.isEmpty())
        DrawLines(canvas, second, rects.Text.adjusted(0, used, 0, 0), 2, list.RightToLeft);
    canvas.restore();
}

void TZuEasyThumb::PaintImage(const TZuThumbItem &item, const TZuThumbList &list, QPainter &canvas,
                              const TZuThumbRects &rects) const {
    const QRect &picture = rects.Image;
    QColor frame = item.BorderColor;
    // A hot item gets SelectionColor even when the list is unfocused; only a selected, unhovered
    // item in an unfocused list gets the inactive colour.
    if (item.Selected || item.Hot)
        frame = list.Focused || item.Hot ? list.SelectionColor : list.InactiveSelectionColor;
    QRect r = picture;
    for (int i = 0; i < 3; ++i) {
        FrameRect(canvas, r, frame);
        r.adjust(1, 1, -1, -1);
    }

    // Without thumbnail information the state is empty, so no overlay is drawn.
    const QString &state = item.HasThumbInfo ? item.Thumb.State : QString();
    const TOverlayBitmaps &bitmaps = Overlays();
    if (state.startsWith(u'r')) {
        // The source x chooses from the 64-pixel strip: 0 or 16 for the left button, 32 or 48 for
        // the right one. Each 16-pixel button sits 20 pixels above the picture's bottom, 6 pixels
        // in from its side.
        const bool leftHot = state.size() > 1 && state[1] == u'1';
        const bool rightHot = state.size() > 2 && state[2] == u'1';
        DrawBitmapKeyColor(canvas, picture.left() + 6, Bottom(picture) - 20, kOlive, bitmaps.Rotate,
                           QRect(leftHot ? 16 : 0, 0, 16, 16));
        DrawBitmapKeyColor(canvas, Right(picture) - 22, Bottom(picture) - 20, kOlive,
                           bitmaps.Rotate, QRect(rightHot ? 48 : 32, 0, 16, 16));
    } else if (state == u"1") {
        // The small tick is used for cells up to 40 wide.
        DrawBitmapKeyColor(canvas, Right(picture) - 33, Bottom(picture) - 33, kOlive, bitmaps.Tick,
                           QRect(list.CellWidth <= 40 ? 0 : 32, 0, 32, 32));
    } else if (state == u"h") {
        QColor veil = list.Color;
        // 192 of 255 opacity in the list's background colour fades the picture without hiding it.
        veil.setAlpha(192);
        canvas.fillRect(picture, veil);
    }
}

bool IsThumbTooSmall(const TZuThumbItem *item) {
    if (!item || !item->HasThumbInfo)
        return false;
    // Both sides must reach 800, so a 1200 × 600 picture counts as too small.
    return !(item->Thumb.Width >= kGoodPictureSide && item->Thumb.Height >= kGoodPictureSide);
}

// --- Sorting ----------------------------------------------------------------

TZuSortHelper::TZuSortHelper() {
    // Collation in the C locale is plain code order, which knows no numeric
    // mode: such systems sort by the English rules.
    if (QLocale().language() == QLocale::C)
        collator_.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // Digits compare by value, so "img2" sorts before "img10".
    collator_.setNumericMode(true);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

int TZuSortHelper::CompareString(const QString &a, const QString &b) const {
    // QCollator gives any negative or positive value; Sign turns it into -1, 0 or 1.
    return Sign(collator_.compare(a, b));
}

int TZuSortHelper::DefaultSort(const TZuThumbItem &a, const TZuThumbItem &b) const {
    if (a.IsFolder != b.IsFolder)
        return a.IsFolder ? -1 : 1;
    return CompareString(a.DisplayName, b.DisplayName);
}

int TZuSortHelper::FileTimeCompare(const TZuThumbItem &a, const TZuThumbItem &b) const {
    return Order(a.FileTime, b.FileTime);
}

TZuSortHelper &ZuSortHelper() {
    static TZuSortHelper helper;
    return helper;
}

int CompareExplorerItems(const TZuThumbList &list, const TZuThumbItem &item1,
                         const TZuThumbItem &item2, int sortKind, int direction) {
    // Returns 0 before the direction is applied, so such pairs stay equal either way.
    if (!item1.HasShellEntry || !item2.HasShellEntry)
        return 0;
    const TZuSortHelper &helper = ZuSortHelper();
    int result = 0;
    switch (sortKind) {
    case skName:
        result = helper.CompareString(item1.DisplayName, item2.DisplayName);
        break;
    case skDefault:
        result = helper.DefaultSort(item1, item2);
        break;
    case skPictureSize:
        // Width decides first and height breaks ties; if either item lacks thumbnail information,
        // the pair is equal.
        if (item1.HasThumbInfo && item2.HasThumbInfo) {
            result = Order(item1.Thumb.Width, item2.Thumb.Width);
            if (result == 0)
                result = Order(item1.Thumb.Height, item2.Thumb.Height);
        }
        break;
    case skDate:
        result = helper.FileTimeCompare(item1, item2);
        break;
    case skColumnNumber:
        result = Order(ColumnNumber(list, item1), ColumnNumber(list, item2));
        break;
    case skFileSize:
        result = Order(item1.FileSize, item2.FileSize);
        break;
    default:
        break;
    }
    // Any direction other than 2 keeps ascending order; unknown sort kinds give 0.
    return direction == sdDescending ? -result : result;
}
