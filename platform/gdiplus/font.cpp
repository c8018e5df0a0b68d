#include "platform/gdiplus/font.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>

#include <cmath>
#include <vector>

namespace gdip {

namespace {

// Layout happens at this pixel size and is scaled to the em size; unhinted
// design metrics keep the result proportional.
constexpr int kReferencePixels = 128;

bool HaveFonts() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr; }

} // namespace

Font::Font(const QString &family, float emSize, int style, Unit unit)
    : family_(family), size_(emSize), style_(style), unit_(unit) {
    if (!HaveFonts())
        return;
    QFont regular(family_);
    regular.setPixelSize(kReferencePixels);
    regular.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF fm(regular);
    ascent_ = fm.ascent() / kReferencePixels;
    descent_ = fm.descent() / kReferencePixels;
    lineSpacing_ = fm.lineSpacing() / kReferencePixels;
}

float Font::EmSizeInWorld(float dpi) const {
    switch (unit_) {
    case Unit::Point:
        return size_ * dpi / 72.0f;
    case Unit::Inch:
        return size_ * dpi;
    case Unit::Document:
        return size_ * dpi / 300.0f;
    case Unit::Millimeter:
        return size_ * dpi / 25.4f;
    case Unit::World:
    case Unit::Display:
    case Unit::Pixel:
        break;
    }
    return size_;
}

QFont Font::ToQFont(int pixelSize) const {
    QFont f(family_);
    f.setPixelSize(pixelSize);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setBold(style_ & FontStyleBold);
    f.setItalic(style_ & FontStyleItalic);
    f.setUnderline(style_ & FontStyleUnderline);
    f.setStrikeOut(style_ & FontStyleStrikeout);
    return f;
}

StringFormat StringFormat::GenericDefault() { return StringFormat(); }

StringFormat StringFormat::GenericTypographic() {
    StringFormat f;
    f.flags_ = StringFormatFlagsNoFitBlackBox | StringFormatFlagsLineLimit | StringFormatFlagsNoClip;
    f.typographic_ = true;
    return f;
}

TextLayout LayoutString(const QString &text, const Font &font, const QRectF &layout,
                        const StringFormat &format, float dpi) {
    TextLayout out;
    const double em = font.EmSizeInWorld(dpi);
    out.box = QRectF(layout.topLeft(), QSizeF(0, 0));
    if (text.isEmpty() || !(em > 0) || !std::isfinite(em) || !HaveFonts())
        return out;

    const double s = em / kReferencePixels;
    const QFont qf = font.ToQFont(kReferencePixels);
    const QFontMetricsF fm(qf);
    const int flags = format.GetFormatFlags();
    const bool rtl = flags & StringFormatFlagsDirectionRightToLeft;
    const double pad = format.IsTypographic() ? 0.0 : em / 6.0;
    const bool boundedW = layout.width() > 0;
    const bool boundedH = layout.height() > 0;
    const double innerWidth = boundedW ? std::max(0.0, layout.width() - 2 * pad) : 0.0;
    const bool wrap = boundedW && !(flags & StringFormatFlagsNoWrap);
    const double lineWidthRef = wrap ? innerWidth / s : 1e7;

    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    if (flags & StringFormatFlagsMeasureTrailingSpaces)
        option.setFlags(QTextOption::IncludeTrailingSpaces);

    struct Line {
        QPainterPath glyphs; // reference units, baseline at y = 0, left at x = 0
        double width = 0;    // reference units
    };
    std::vector<Line> lines;
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    for (const QString &paragraph : text.split(breaks)) {
        QTextLayout tl(paragraph, qf);
        tl.setTextOption(option);
        tl.beginLayout();
        for (;;) {
            QTextLine line = tl.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(lineWidthRef);
        }
        tl.endLayout();
        for (int i = 0; i < tl.lineCount(); ++i) {
            const QTextLine line = tl.lineAt(i);
            Line l;
            l.width = (flags & StringFormatFlagsMeasureTrailingSpaces) ? line.horizontalAdvance()
                                                                        : line.naturalTextWidth();
            const QPointF origin(line.naturalTextRect().left(), line.y() + line.ascent());
            l.glyphs.setFillRule(Qt::WindingFill);
            for (const QGlyphRun &run : line.glyphRuns()) {
                const QRawFont raw = run.rawFont();
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g)
                    l.glyphs.addPath(raw.pathForGlyph(glyphs[g]).translated(positions[g] - origin));
            }
            if (qf.underline())
                l.glyphs.addRect(QRectF(0, fm.underlinePos(), l.width, fm.lineWidth()));
            if (qf.strikeOut())
                l.glyphs.addRect(QRectF(0, -fm.strikeOutPos(), l.width, fm.lineWidth()));
            lines.push_back(std::move(l));
        }
        if (tl.lineCount() == 0)
            lines.push_back(Line());
    }

    const double lineHeight = font.LineSpacingRatio() * em;
    const double ascent = font.CellAscentRatio() * em;
    const double totalHeight = lineHeight * static_cast<double>(lines.size());
    double top = layout.top();
    const StringAlignment va = format.GetLineAlignment();
    const double room = boundedH ? layout.height() - totalHeight : -totalHeight;
    if (va == StringAlignment::Center)
        top += room / 2;
    else if (va == StringAlignment::Far)
        top += room;

    // Near is the reading start: the right side in right-to-left text.
    StringAlignment ha = format.GetAlignment();
    if (rtl && ha != StringAlignment::Center)
        ha = ha == StringAlignment::Near ? StringAlignment::Far : StringAlignment::Near;

    double maxWidth = 0;
    out.glyphs.setFillRule(Qt::WindingFill);
    for (size_t i = 0; i < lines.size(); ++i) {
        const double w = lines[i].width * s;
        maxWidth = std::max(maxWidth, w);
        double x;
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
        const QTransform t = QTransform::fromTranslate(x, baseline).scale(s, s);
        out.glyphs.addPath(t.map(lines[i].glyphs));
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
    out.box = QRectF(boxLeft, top, maxWidth + 2 * pad, totalHeight);
    return out;
}

} // namespace gdip
