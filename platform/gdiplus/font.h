#pragma once
// Fonts and string formats of the drawing facade.
//
// A font's em size is a float in its unit; on a graphics it becomes world
// units through the graphics' resolution (points: size × dpi / 72), so text
// scales smoothly with any em size, unlike integer pixel sizes. Lines are
// spaced by the family's line spacing; the first line's top is the layout
// origin. Generic typographic formats lay text out without padding; the
// generic default adds a sixth of an em on the left and right.

#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>

namespace gdip {

enum class Unit { World = 0, Display = 1, Pixel = 2, Point = 3, Inch = 4, Document = 5, Millimeter = 6 };

enum FontStyle { FontStyleRegular = 0, FontStyleBold = 1, FontStyleItalic = 2, FontStyleUnderline = 4, FontStyleStrikeout = 8 };

enum class StringAlignment { Near = 0, Center = 1, Far = 2 };

enum StringFormatFlags {
    StringFormatFlagsDirectionRightToLeft = 0x0001,
    StringFormatFlagsNoFitBlackBox = 0x0004,
    StringFormatFlagsMeasureTrailingSpaces = 0x0800,
    StringFormatFlagsNoWrap = 0x1000,
    StringFormatFlagsLineLimit = 0x2000,
    StringFormatFlagsNoClip = 0x4000,
};

// The resolution the program's drawings assume for "screen" units.
inline constexpr float kReferenceDpi = 96.0f;

class Font {
public:
    Font(const QString &family, float emSize, int style = FontStyleRegular, Unit unit = Unit::Point);

    const QString &GetFamily() const { return family_; }
    float GetSize() const { return size_; }
    int GetStyle() const { return style_; }
    Unit GetUnit() const { return unit_; }
    // The em size in world units on a graphics of that resolution.
    float EmSizeInWorld(float dpi) const;

    // Family metrics as fractions of the em: cell ascent, cell descent and
    // line spacing, all of the regular style.
    double CellAscentRatio() const { return ascent_; }
    double CellDescentRatio() const { return descent_; }
    double LineSpacingRatio() const { return lineSpacing_; }

    // A Qt font of the family and style at a whole pixel size, unhinted so
    // that its layout scales linearly.
    QFont ToQFont(int pixelSize) const;

private:
    QString family_;
    float size_;
    int style_;
    Unit unit_;
    double ascent_ = 0.8, descent_ = 0.2, lineSpacing_ = 1.15;
};

class StringFormat {
public:
    static StringFormat GenericDefault();
    static StringFormat GenericTypographic();

    int GetFormatFlags() const { return flags_; }
    void SetFormatFlags(int flags) { flags_ = flags; }
    StringAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(StringAlignment a) { alignment_ = a; }
    StringAlignment GetLineAlignment() const { return lineAlignment_; }
    void SetLineAlignment(StringAlignment a) { lineAlignment_ = a; }
    bool IsTypographic() const { return typographic_; }

private:
    int flags_ = 0;
    StringAlignment alignment_ = StringAlignment::Near;
    StringAlignment lineAlignment_ = StringAlignment::Near;
    bool typographic_ = false;
};

// Text laid out in world units: the glyph outlines and the box the lines take.
struct TextLayout {
    QPainterPath glyphs;
    QRectF box;
    int lines = 0;
};

// Text longer than this many characters is laid out cut to it (with a
// line in the debug log): a text element is a caption or a paragraph, and
// no page shows more.
inline constexpr qsizetype kMaxLayoutChars = 65536;

// Lays Text out in Layout (a zero width or height leaves that direction
// unbounded and aligns about the origin), at the font's em size on a
// graphics of resolution Dpi. Lines break at CR LF, LF and CR, and wrap at
// word boundaries (or anywhere, for a word too long) unless NoWrap is set.
// In a box of some height, lines are laid out only while they start above
// its bottom. With Visible (in the layout's units), glyph outlines are made
// only for the glyphs that reach into it; lines and the box are the same.
// Without Outlines only the lines and the box are made (a measure).
TextLayout LayoutString(const QString &text, const Font &font, const QRectF &layout,
                        const StringFormat &format, float dpi, const QRectF *visible = nullptr,
                        bool outlines = true);

} // namespace gdip
