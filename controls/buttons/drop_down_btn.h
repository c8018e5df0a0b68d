#pragma once
// A speed button with an arrow part at its right edge that drops a menu
// (the effect row and the tools panel), with glyph objects of its own: the
// glyph strip with its state images and the layout of glyph and caption
// (TButtonGlyph), image lists whose slots are handed out and returned
// (TGlyphList), and one cache of such lists per image size shared by every
// drop-down button (TGlyphCache).

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QMenu>

enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// Pictures of one size in slots; a returned slot keeps its picture until the
// next allocation takes it.
class TGlyphList {
public:
    TGlyphList(int width, int height) : width_(width), height_(height) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Slots in use, and slots in all.
    int Count() const { return count_; }
    int Size() const { return int(images_.size()); }
    bool IsUsed(int slot) const { return slot >= 0 && slot < Size() && used_[size_t(slot)]; }

    // The lowest free slot (a new blank one when none is free), marked used.
    int AllocateSlot();
    // Writes Bitmap into a new slot; its pixels of MaskColor (as RGB) become
    // transparent.
    int AddImage(const QImage &bitmap, QRgb maskColor);
    // Marks a used slot free; a free slot is left alone.
    void RemoveImage(int slot);
    QPixmap Image(int slot) const;

private:
    int width_, height_;
    std::vector<QPixmap> images_;
    std::vector<bool> used_;
    int count_ = 0;
};

// One glyph list per image size, for all drop-down buttons of the process.
class TGlyphCache {
public:
    // The list of that size, searched from the last; a new one otherwise.
    TGlyphList *ListFor(int width, int height);
    // Frees a list with no used slot; keeps any other.
    void HandBack(TGlyphList *list);
    bool IsEmpty() const { return lists_.empty(); }
    int ListCount() const { return int(lists_.size()); }

private:
    std::vector<std::unique_ptr<TGlyphList>> lists_;
};

// The process's cache; null while no glyph object needs one.
TGlyphCache *CurrentGlyphCache();

class TButtonGlyph {
public:
    TButtonGlyph();
    ~TButtonGlyph();
    TButtonGlyph(const TButtonGlyph &) = delete;
    TButtonGlyph &operator=(const TButtonGlyph &) = delete;

    const QImage &Glyph() const { return strip_; }
    // Releases the state images and copies the strip; a strip whose width is
    // a whole multiple of its height sets the number of images (1 above 4).
    // Its transparent colour: Transparent when given (fixed), else the
    // bottom-left pixel.
    void SetGlyph(const QImage &strip, std::optional<QRgb> transparent = {});
    int NumGlyphs() const { return numGlyphs_; }
    // 0 and the current value are ignored.
    void SetNumGlyphs(int value);
    QRgb TransparentColor() const { return transparentColor_; }

    // The image of a state, built once; its slot in List(), -1 for an empty strip.
    int BuildStateImage(TButtonState state);
    void ReleaseImages();
    TGlyphList *List() const { return list_; }
    int ImageIndex(TButtonState state) const { return indexes_[state]; }
    // The built image of a state (built when needed), null for an empty strip.
    QPixmap StateImage(TButtonState state);

    // Where glyph and caption go (every division truncating toward zero).
    static void ArrangeLayout(QSize client, QSize glyph, QSize caption, TButtonLayout layout, int margin,
                              int spacing, QPoint &glyphPos, QPoint &captionPos);
    // The same on a canvas: the caption measured in its font; the glyph
    // position and the caption rectangle in the canvas's coordinates.
    void ArrangeGlyphAndCaption(QPainter &canvas, const QRect &client, QPoint offset, const QString &caption,
                                TButtonLayout layout, int margin, int spacing, QPoint &glyphPos,
                                QRect &captionRect) const;
    QRect DrawGlyphAndCaption(QPainter &canvas, const QRect &client, QPoint offset, const QString &caption,
                              TButtonLayout layout, int margin, int spacing, TButtonState state,
                              bool transparent);
    void DrawGlyphImage(QPainter &canvas, QPoint pos, TButtonState state, bool transparent);
    void DrawCaption(QPainter &canvas, const QRect &rect, const QString &caption, TButtonState state) const;

    // Fired when the strip or the number of images changed.
    std::function<void()> OnChange;

private:
    QSize ImageSize() const;
    QImage DisabledImage() const;
    void StripChanged();

    QImage strip_;
    bool fixedTransparency_ = false;
    TGlyphList *list_ = nullptr;
    int indexes_[4] = {-1, -1, -1, -1};
    QRgb transparentColor_ = 0xFF808000; // olive
    int numGlyphs_ = 1;
};

class TDropDownButton : public QAbstractButton {
    Q_OBJECT
    // What the image-list loaders set on a button that is no tool button.
    Q_PROPERTY(QImage Glyph READ Glyph WRITE SetGlyph)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
public:
    explicit TDropDownButton(QWidget *parent = nullptr);
    ~TDropDownButton() override;

    int ArrowWidth() const { return arrowWidth_; }
    void SetArrowWidth(int value);
    QMenu *DropDown() const { return dropDown_; }
    void SetDropDown(QMenu *menu) { dropDown_ = menu; }
    bool PressBoth = true;
    QFont FillFont;
    bool Flat() const { return flat_; }
    void SetFlat(bool value);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value);
    bool Down() const { return down_; }
    void SetDown(bool value);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool value);

    QImage Glyph() const { return glyph_.Glyph(); }
    void SetGlyph(const QImage &strip);
    int NumGlyphs() const { return glyph_.NumGlyphs(); }
    // Values above 4 count as 4.
    void SetNumGlyphs(int value);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout value);
    int Margin() const { return margin_; }
    // Values below -1 are ignored.
    void SetMargin(int value);
    int Spacing() const { return spacing_; }
    void SetSpacing(int value);
    QString Hint() const { return toolTip(); }
    void SetHint(const QString &value) { setToolTip(value); }

    TButtonGlyph &GlyphObject() { return glyph_; }
    // The state painting uses, and the flags behind it.
    TButtonState DrawState() const;
    bool ArrowPressed() const { return arrowPressed_; }
    bool MouseInControl() const { return mouseInControl_; }
    // True for a point of the arrow part.
    bool InArrowPart(QPoint point) const;

    QSize sizeHint() const override { return QSize(42, 25); }

signals:
    void OnDrop();
    void OnClick();
    void OnDblClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void ButtonClick();
    void UpdateExclusive();
    void UpdateHover();

    TButtonGlyph glyph_;
    int arrowWidth_ = 13;
    QPointer<QMenu> dropDown_;
    bool flat_ = false;
    int groupIndex_ = 0;
    bool down_ = false;
    bool allowAllUp_ = false;
    TButtonLayout layout_ = blGlyphLeft;
    int margin_ = -1;
    int spacing_ = 4;
    bool pressed_ = false;
    bool arrowPressed_ = false;
    bool mouseInControl_ = false;
};
