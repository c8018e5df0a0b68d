/*
 * Gives GDI+-style fonts and text layout on top of Qt. Font turns an em size in some unit into
 * world units and into a QFont, StringFormat carries flags and alignments, and LayoutString lays
 * text out at a fixed reference pixel size and scales the result to the em size. Layout first
 * measures every line, then places lines by vertical and horizontal alignment, and adds glyph
 * outlines, cached per thread by GlyphOutline, only for lines and glyphs near the visible
 * rectangle. Everything that needs fonts is skipped when no QGuiApplication exists.
 */
#include "platform/gdiplus/font.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QRawFont>
#include <QTextLayout>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

Q_LOGGING_CATEGORY(lcText, "volumbra.text")

namespace gdip {

namespace {

// Layout happens at this pixel size and is scaled to the em size; unhinted
// design metrics keep the result proportional.
constexpr int kReferencePixels = 128;

// Fonts need a GUI application; under a plain QCoreApplication, or with no application at all,
// they count as unavailable.
bool HaveFonts() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr; }

// A font file as a glyph run names it: family, style, pixel size and the
// file's own header (its checksum and dates tell one file of a family from
// another). Only names and bytes, so that no font engine is held.
QByteArray FaceKey(const QRawFont &raw) {
    // NUL separators keep neighbouring fields from running together into one key.
    QByteArray key = raw.familyName().toUtf8();
    key += '\0';
    key += raw.styleName().toUtf8();
    key += '\0';
    key += QByteArray::number(raw.weight()) + ' ' + QByteArray::number(int(raw.style())) + ' ' +
           QByteArray::number(raw.pixelSize()) + ' ' +
           QByteArray::number(int(raw.hintingPreference()));
    key += '\0';
    key += raw.fontTable("head");
    return key;
}

// Glyph outlines are made at the one reference size, so a glyph's outline
// is the same every time: loading it from the font (and running its hints)
// once per thread is enough.
const QPainterPath &GlyphOutline(const QRawFont &raw, const QByteArray &face, quint32 glyph) {
    // At the limit the cache is emptied whole rather than trimmed. The returned reference is read
    // at once by the caller, since a later call on the same thread may clear or grow the hash.
    constexpr qsizetype kMaxOutlines = 8192;
    thread_local QHash<QPair<QByteArray, quint32>, QPainterPath> outlines;
    const QPair<QByteArray, quint32> key(face, glyph);
    auto it = outlines.constFind(key);
    if (it != outlines.constEnd())
        return *it;
    if (outlines.size() >= kMaxOutlines)
        outlines.clear();
    return *outlines.insert(key, raw.pathForGlyph(glyph));
}

} // namespace

Font::Font(const QString &family, float emSize, int style, Unit unit)
    : family_(family), size_(emSize), style_(style), unit_(unit) {
    // Without a GUI application the metric ratios keep their declared values.
    if (!HaveFonts())
        return;
    QFont regular(family_);
    regular.setPixelSize(kReferencePixels);
    regular.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF fm(regular);
    // Metrics are stored as fractions of the em, taken once from unhinted reference-size metrics
    // so they scale linearly.
    ascent_ = fm.ascent() / kReferencePixels;
    descent_ = fm.descent() / kReferencePixels;
    lineSpacing_ = fm.lineSpacing() / kReferencePixels;
}

float Font::EmSizeInWorld(float dpi) const {
    switch (unit_) {
    case Unit::Point:
        // For example, 12 points at 96 dpi gives 12 × 96 / 72 = 16 world units.
        return size_ * dpi / 72.0f;
    case Unit::Inch:
        return size_ * dpi;
    case Unit::Document:
        // Document units are 1/300 inch.
        return size_ * dpi / 300.0f;
    case Unit::Millimeter:
        return size_ * dpi / 25.4f;
    case Unit::World:
    case Unit::Display:
    case Unit::Pixel:
        break;
    }
    // World, Display and Pixel sizes are returned as given, without regard to dpi.
    return size_;
}

QFont Font::ToQFont(int pixelSize) const {
    QFont f(family_);
    f.setPixelSize(pixelSize);
    f.setHintingPreference(QFont::PreferNoHinting);
    // Each style bit maps onto one QFont setting; hinting is off so that outlines and metrics
    // scale linearly from the reference size.
    f.setBold(style_ & FontStyleBold);
    f.setItalic(style_ & FontStyleItalic);
    f.setUnderline(style_ & FontStyleUnderline);
    f.setStrikeOut(style_ & FontStyleStrikeout);
    return f;
}

StringFormat StringFormat::GenericDefault() { return StringFormat(); }

StringFormat StringFormat::GenericTypographic() {
    StringFormat f;
    // Besides these flags, the typographic form drops the side padding LayoutString adds.
    f.flags_ = StringFormatFlagsNoFitBlackBox | StringFormatFlagsLineLimit | StringFormatFlagsNoClip;
    f.typographic_ = true;
    return f;
}

TextLayout LayoutString(const QString &text, const Font &font, const QRectF &layout,
                        const StringFormat &format, float dpi, const QRectF *visible,
                        bool outlines) {
    TextLayout out;
    const double em = font.EmSizeInWorld(dpi);
    out.box = QRectF(layout.topLeft(), QSizeF(0, 0));
    // Empty text, an em that is zero, negative, NaN or infinite, or no fonts give no lines and a
    // zero-size box at the layout's top-left.
    if (text.isEmpty() || !(em > 0) || !std::isfinite(em) || !HaveFonts())
        return out;
    if (text.size() > kMaxLayoutChars) {
        // The cut is reported once per process; the atomic exchange keeps concurrent callers from
        // reporting it twice.
        static std::atomic<bool> reported{false};
        if (!reported.exchange(true))
            qCDebug(lcText) << "Text of" << text.size() << "characters laid out cut to" << kMaxLayoutChars;
    }
    const QStringView shown = QStringView(text).left(kMaxLayoutChars);

    // Scale from reference units to world units: for example, an em of 32 gives s = 0.25.
    const double s = em / kReferencePixels;
    const QFont qf = font.ToQFont(kReferencePixels);
    const QFontMetricsF fm(qf);
    const int flags = format.GetFormatFlags();
    const bool rtl = flags & StringFormatFlagsDirectionRightToLeft;
    // Non-typographic text is padded by a sixth of the em on each side, so an em of 24 gives 4
    // units left and right.
    const double pad = format.IsTypographic() ? 0.0 : em / 6.0;
    // A width or height of zero or less means that axis is unbounded.
    const bool boundedW = layout.width() > 0;
    const bool boundedH = layout.height() > 0;
    const double innerWidth = boundedW ? std::max(0.0, layout.width() - 2 * pad) : 0.0;
    const bool wrap = boundedW && !(flags & StringFormatFlagsNoWrap);
    // Unwrapped lines get a width so large that Qt does not break them.
    const double lineWidthRef = wrap ? innerWidth / s : 1e7;
    const double lineHeight = font.LineSpacingRatio() * em;
    const double ascent = font.CellAscentRatio() * em;
    // Lines that start at or below the box's bottom are never laid out; no
    // text makes more lines than it has characters, however tall the box.
    const double allLines = double(kMaxLayoutChars) + 1;
    // For example, a height of 100 with a line height of 30 gives ceil(3.33) = 4 lines, the last
    // one partly shown. The small subtraction keeps a quotient that should be exactly 3 from
    // rounding up to 4, and at least one line is always allowed.
    const qint64 maxLines =
        boundedH ? qint64(std::max(1.0, std::min(allLines, std::ceil(layout.height() / lineHeight - 1e-9))))
                 : qint64(allLines);

    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    if (flags & StringFormatFlagsMeasureTrailingSpaces)
        option.setFlags(QTextOption::IncludeTrailingSpaces);

    // First every line's place and width; outlines come later, for the
    // lines and glyphs that can be seen.
    struct Line {
        const QTextLayout *paragraph = nullptr; // null: an empty paragraph
        int index = 0;
        double width = 0; // reference units
    };
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    std::vector<Line> lines;
    qsizetype from = 0;
    // Allowing from to equal the size gives text that ends in a line break a last, empty line.
    while (from <= shown.size() && qint64(lines.size()) < maxLines) {
        qsizetype end = from;
        while (end < shown.size() && shown[end] != u'\n' && shown[end] != u'\r')
            ++end;
        auto tl = std::make_unique<QTextLayout>(shown.mid(from, end - from).toString(), qf);
        // CR LF steps over both characters, and a lone CR or LF over one; at the end of the text
        // this steps past the end and ends the loop.
        from = end + (end + 1 < shown.size() && shown[end] == u'\r' && shown[end + 1] == u'\n' ? 2 : 1);
        tl->setTextOption(option);
        tl->beginLayout();
        const qint64 before = qint64(lines.size());
        while (qint64(lines.size()) < maxLines) {
            QTextLine line = tl->createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(lineWidthRef);
            // With MeasureTrailingSpaces the advance includes trailing spaces; otherwise only the
            // text's natural width counts.
            const double width = (flags & StringFormatFlagsMeasureTrailingSpaces) ? line.horizontalAdvance()
                                                                                 : line.naturalTextWidth();
            lines.push_back({tl.get(), line.lineNumber(), width});
        }
        tl->endLayout();
        // A paragraph that made no line, such as an empty one, still takes one line of height.
        if (qint64(lines.size()) == before)
            lines.push_back({nullptr, 0, 0});
        paragraphs.push_back(std::move(tl));
    }

    const double totalHeight = lineHeight * static_cast<double>(lines.size());
    double top = layout.top();
    const StringAlignment va = format.GetLineAlignment();
    // With an unbounded height the layout's top is an anchor: Center puts the text's middle there
    // and Far puts its bottom there.
    const double room = boundedH ? layout.height() - totalHeight : -totalHeight;
    if (va == StringAlignment::Center)
        top += room / 2;
    else if (va == StringAlignment::Far)
        top += room;

    // Near is the reading start: the right side in right-to-left text.
    StringAlignment ha = format.GetAlignment();
    // Near and Far swap for right-to-left text; Center stays as it is.
    if (rtl && ha != StringAlignment::Center)
        ha = ha == StringAlignment::Near ? StringAlignment::Far : StringAlignment::Near;

    // What a glyph may reach beyond its line and advance (italics, accents).
    const double overhang = em;
    double maxWidth = 0;
    out.glyphs.setFillRule(Qt::WindingFill);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line &l = lines[i];
        const double w = l.width * s;
        maxWidth = std::max(maxWidth, w);
        // Empty paragraphs, and calls without outlines, still count toward the widest line and the
        // line count.
        if (l.paragraph == nullptr || !outlines)
            continue;
        double x;
        // In a bounded box, alignment works within the padded inner width; unbounded,
        // layout.left() is a point the text starts at, centres on or ends at.
        if (boundedW) {
            const double left = layout.left() + pad;
            x = ha == StringAlignment::Near     ? left
                : ha == StringAlignment::Center ? left + (innerWidth - w) / 2
                                                : left + innerWidth - w;
        } else {
            x = ha == StringAlignment::Near     ? layout.left() + pad
                : ha == StringAlignment::Center ? layout.left() - w / 2
                                                : layout.left() - w - pad;
        }
        const double baseline = top + ascent + lineHeight * static_cast<double>(i);
        // A line whose band, widened by a line height and the overhang, misses the visible
        // rectangle vertically gets no outlines.
        if (visible != nullptr && (baseline + lineHeight + overhang < visible->top() ||
                                   baseline - lineHeight - overhang > visible->bottom()))
            continue;
        const QTextLine line = l.paragraph->lineAt(l.index);
        // The line's own left edge and baseline in reference units, so that glyph positions become
        // offsets from the start of the line.
        const QPointF origin(line.naturalTextRect().left(), line.y() + line.ascent());
        // Maps reference units to world units: scaled by s, then moved to x and the baseline.
        const QTransform t = QTransform::fromTranslate(x, baseline).scale(s, s);
        for (const QGlyphRun &run : line.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            const QByteArray face = FaceKey(raw);
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g) {
                const double gx = x + (positions[g].x() - origin.x()) * s;
                // Glyphs whose position, widened by the overhang, lies outside the visible
                // rectangle horizontally are skipped.
                if (visible != nullptr && (gx + overhang < visible->left() || gx - overhang > visible->right()))
                    continue;
                out.glyphs.addPath(
                    t.map(GlyphOutline(raw, face, glyphs[g]).translated(positions[g] - origin)));
            }
        }
        if (qf.underline())
            out.glyphs.addRect(t.mapRect(QRectF(0, fm.underlinePos(), l.width, fm.lineWidth())));
        if (qf.strikeOut())
            out.glyphs.addRect(t.mapRect(QRectF(0, -fm.strikeOutPos(), l.width, fm.lineWidth())));
    }
    out.lines = static_cast<int>(lines.size());
    double boxLeft;
    if (boundedW)
        boxLeft = ha == StringAlignment::Near     ? layout.left()
                  : ha == StringAlignment::Center ? layout.left() + (layout.width() - maxWidth - 2 * pad) / 2
                                                  : layout.right() - maxWidth - 2 * pad;
    else
        boxLeft = ha == StringAlignment::Near     ? layout.left()
                  : ha == StringAlignment::Center ? layout.left() - maxWidth / 2 - pad
                                                  : layout.left() - maxWidth - 2 * pad;
    // The box covers the widest line plus its padding and the height of every line, whether or not
    // outlines were made.
    out.box = QRectF(boxLeft, top, maxWidth + 2 * pad, totalHeight);
    return out;
}

} // namespace gdip
