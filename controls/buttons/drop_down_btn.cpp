#include "controls/buttons/drop_down_btn.h"

#include "controls/buttons/zu_buttons.h"

#include "core/util/colors.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>

namespace {

// System colours by their Windows numbers, from the application's palette.
QRgb BtnFace() { return WinColorToRgb(TColor(0xFF00000F)); }
QRgb BtnShadow() { return WinColorToRgb(TColor(0xFF000010)); }
QRgb BtnHighlight() { return WinColorToRgb(TColor(0xFF000014)); }

bool SameRgb(QRgb a, QRgb b) { return (a & 0xFFFFFF) == (b & 0xFFFFFF); }

std::unique_ptr<TGlyphCache> &CacheSlot() {
    static std::unique_ptr<TGlyphCache> cache;
    return cache;
}

TGlyphCache &EnsureCache() {
    if (!CacheSlot())
        CacheSlot() = std::make_unique<TGlyphCache>();
    return *CacheSlot();
}

// The exclusive face: an 8 x 8 checkerboard of highlight and face, shared by
// the buttons that exist.
int g_buttons = 0;
QPixmap &DitherPattern() {
    static QPixmap pattern;
    return pattern;
}

const QPixmap &Dither() {
    QPixmap &pattern = DitherPattern();
    if (pattern.isNull()) {
        QImage image(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                image.setPixel(x, y, (x % 2) == (y % 2) ? BtnHighlight() : BtnFace());
        pattern = QPixmap::fromImage(image);
    }
    return pattern;
}

// Paints Colour on Canvas where Mask (an image of the same size) is set.
void PaintMask(QImage &canvas, const QImage &mask, QPoint at, QRgb colour) {
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (mask.pixelIndex(x, y) == 1 && canvas.valid(x + at.x(), y + at.y()))
                canvas.setPixel(x + at.x(), y + at.y(), colour);
}

} // namespace

// --- TGlyphList ---------------------------------------------------------

int TGlyphList::AllocateSlot() {
    for (size_t i = 0; i < used_.size(); ++i)
        if (!used_[i]) {
            used_[i] = true;
            return int(i);
        }
    QPixmap blank(width_, height_);
    blank.fill(Qt::transparent);
    images_.push_back(blank);
    used_.push_back(true);
    return int(images_.size()) - 1;
}

int TGlyphList::AddImage(const QImage &bitmap, QRgb maskColor) {
    const int slot = AllocateSlot();
    QImage image = bitmap.convertToFormat(QImage::Format_ARGB32).copy(0, 0, width_, height_);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (SameRgb(row[x], maskColor))
                row[x] = 0;
    }
    images_[size_t(slot)] = QPixmap::fromImage(image);
    ++count_;
    return slot;
}

void TGlyphList::RemoveImage(int slot) {
    if (!IsUsed(slot))
        return;
    used_[size_t(slot)] = false;
    --count_;
}

QPixmap TGlyphList::Image(int slot) const {
    return slot >= 0 && slot < Size() ? images_[size_t(slot)] : QPixmap();
}

// --- TGlyphCache --------------------------------------------------------

TGlyphList *TGlyphCache::ListFor(int width, int height) {
    for (auto it = lists_.rbegin(); it != lists_.rend(); ++it)
        if ((*it)->Width() == width && (*it)->Height() == height)
            return it->get();
    lists_.push_back(std::make_unique<TGlyphList>(width, height));
    return lists_.back().get();
}

void TGlyphCache::HandBack(TGlyphList *list) {
    if (!list || list->Count() > 0)
        return;
    std::erase_if(lists_, [list](const std::unique_ptr<TGlyphList> &l) { return l.get() == list; });
}

TGlyphCache *CurrentGlyphCache() { return CacheSlot().get(); }

// --- TButtonGlyph -------------------------------------------------------

TButtonGlyph::TButtonGlyph() { EnsureCache(); }

TButtonGlyph::~TButtonGlyph() {
    ReleaseImages();
    strip_ = QImage();
    if (CacheSlot() && CacheSlot()->IsEmpty())
        CacheSlot().reset();
}

void TButtonGlyph::SetGlyph(const QImage &strip, std::optional<QRgb> transparent) {
    ReleaseImages();
    strip_ = strip.convertToFormat(QImage::Format_ARGB32);
    fixedTransparency_ = transparent.has_value();
    if (transparent)
        transparentColor_ = *transparent;
    if (!strip_.isNull() && strip_.height() > 0 && strip_.width() > 0 && strip_.width() % strip_.height() == 0) {
        const int quotient = strip_.width() / strip_.height();
        numGlyphs_ = quotient > 4 ? 1 : quotient;
    }
    StripChanged();
}

void TButtonGlyph::SetNumGlyphs(int value) {
    if (value <= 0 || value == numGlyphs_)
        return;
    ReleaseImages();
    numGlyphs_ = value;
    StripChanged();
}

void TButtonGlyph::StripChanged() {
    if (!fixedTransparency_ && !strip_.isNull())
        transparentColor_ = strip_.pixel(0, strip_.height() - 1);
    ReleaseImages();
    if (OnChange)
        OnChange();
}

void TButtonGlyph::ReleaseImages() {
    for (int &index : indexes_) {
        if (index != -1 && list_)
            list_->RemoveImage(index);
        index = -1;
    }
    if (list_ && CacheSlot())
        CacheSlot()->HandBack(list_);
    list_ = nullptr;
}

QSize TButtonGlyph::ImageSize() const {
    if (strip_.isNull() || numGlyphs_ <= 0)
        return {0, 0};
    return {strip_.width() / numGlyphs_, strip_.height()};
}

QImage TButtonGlyph::DisabledImage() const {
    const QSize size = ImageSize();
    QImage work(size, QImage::Format_ARGB32);
    if (numGlyphs_ >= 2) {
        // The strip's own disabled picture with white, grey and the
        // transparent colour swapped for the button colours; each mask is
        // taken from the picture as it was.
        const QImage second = strip_.copy(size.width(), 0, size.width(), size.height());
        work = second;
        const std::pair<QRgb, QRgb> swaps[] = {
            {0xFFFFFFFF, BtnHighlight()}, {0xFF808080, BtnShadow()}, {transparentColor_, BtnFace()}};
        for (const auto &[from, to] : swaps)
            PaintMask(work, second.createMaskFromColor(from | 0xFF000000u, Qt::MaskInColor), {}, to);
        return work;
    }
    // One picture: its shape without white and its background colour,
    // embossed in highlight below right and shadow on top.
    QImage shape = strip_.copy(0, 0, size.width(), size.height());
    const QRgb key = strip_.pixel(0, 0);
    for (int y = 0; y < shape.height(); ++y)
        for (int x = 0; x < shape.width(); ++x) {
            const QRgb c = shape.pixel(x, y);
            shape.setPixel(x, y, SameRgb(c, 0xFFFFFFFF) || SameRgb(c, key) ? (key | 0xFF000000u) : 0xFF000000u);
        }
    const QImage mask = shape.createMaskFromColor(0xFF000000u, Qt::MaskInColor);
    work.fill(BtnFace());
    PaintMask(work, mask, {1, 1}, BtnHighlight());
    PaintMask(work, mask, {0, 0}, BtnShadow());
    return work;
}

int TButtonGlyph::BuildStateImage(TButtonState state) {
    if (state == bsDown && numGlyphs_ < 3)
        state = bsUp;
    if (indexes_[state] != -1)
        return indexes_[state];
    const QSize size = ImageSize();
    if (strip_.isNull() || size.width() <= 0 || size.height() <= 0)
        return -1;
    if (!list_)
        list_ = EnsureCache().ListFor(size.width(), size.height());
    const int own = int(state);
    const int source = numGlyphs_ > own ? own : 0;
    QImage work(size, QImage::Format_ARGB32);
    work.fill(BtnFace());
    if (state == bsDisabled) {
        work = DisabledImage();
        indexes_[state] = list_->AddImage(work, work.pixel(0, work.height() - 1));
    } else {
        work = strip_.copy(source * size.width(), 0, size.width(), size.height());
        const QRgb mask = fixedTransparency_ ? transparentColor_ : work.pixel(0, work.height() - 1);
        indexes_[state] = list_->AddImage(work, mask);
    }
    return indexes_[state];
}

QPixmap TButtonGlyph::StateImage(TButtonState state) {
    const int index = BuildStateImage(state);
    return index < 0 || !list_ ? QPixmap() : list_->Image(index);
}

void TButtonGlyph::ArrangeLayout(QSize client, QSize glyph, QSize caption, TButtonLayout layout, int margin,
                                 int spacing, QPoint &glyphPos, QPoint &captionPos) {
    const int w = client.width(), h = client.height();
    const int gw = glyph.width(), gh = glyph.height();
    const int tw = caption.width(), th = caption.height();
    const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
    if (horizontal) {
        glyphPos.setY((h - gh + 1) / 2);
        captionPos.setY((h - th + 1) / 2);
    } else {
        glyphPos.setX((w - gw + 1) / 2);
        captionPos.setX((w - tw + 1) / 2);
    }
    if (tw == 0 || gw == 0)
        spacing = 0;
    const int s = horizontal ? w : h;
    const int g = horizontal ? gw : gh;
    const int t = horizontal ? tw : th;
    if (margin == -1) {
        if (spacing == -1) {
            margin = (s - (g + t)) / 3;
            spacing = margin;
        } else {
            margin = (s - (g + spacing + t) + 1) / 2;
        }
    } else if (spacing == -1) {
        spacing = ((s - (margin + g)) - t) / 2;
    }
    switch (layout) {
    case blGlyphLeft:
        glyphPos.setX(margin);
        captionPos.setX(glyphPos.x() + gw + spacing);
        break;
    case blGlyphRight:
        glyphPos.setX(w - margin - gw);
        captionPos.setX(glyphPos.x() - spacing - tw);
        break;
    case blGlyphTop:
        glyphPos.setY(margin);
        captionPos.setY(glyphPos.y() + gh + spacing);
        break;
    case blGlyphBottom:
        glyphPos.setY(h - margin - gh);
        captionPos.setY(glyphPos.y() - spacing - th);
        break;
    }
}

void TButtonGlyph::ArrangeGlyphAndCaption(QPainter &canvas, const QRect &client, QPoint offset,
                                          const QString &caption, TButtonLayout layout, int margin, int spacing,
                                          QPoint &glyphPos, QRect &captionRect) const {
    QRect measured;
    if (!caption.isEmpty())
        measured = canvas.fontMetrics().boundingRect(QRect(0, 0, client.width(), 0), 0, caption);
    const QSize textSize = caption.isEmpty() ? QSize(0, 0) : QSize(measured.width(), measured.height());
    QPoint captionPos;
    ArrangeLayout(client.size(), ImageSize(), textSize, layout, margin, spacing, glyphPos, captionPos);
    glyphPos += client.topLeft() + offset;
    captionRect = QRect(captionPos + client.topLeft() + offset, textSize);
}

QRect TButtonGlyph::DrawGlyphAndCaption(QPainter &canvas, const QRect &client, QPoint offset,
                                        const QString &caption, TButtonLayout layout, int margin, int spacing,
                                        TButtonState state, bool transparent) {
    QPoint glyphPos;
    QRect captionRect;
    ArrangeGlyphAndCaption(canvas, client, offset, caption, layout, margin, spacing, glyphPos, captionRect);
    DrawGlyphImage(canvas, glyphPos, state, transparent);
    DrawCaption(canvas, captionRect, caption, state);
    return captionRect;
}

void TButtonGlyph::DrawGlyphImage(QPainter &canvas, QPoint pos, TButtonState state, bool transparent) {
    if (strip_.isNull() || strip_.width() == 0 || strip_.height() == 0)
        return;
    const QPixmap image = StateImage(state);
    if (image.isNull())
        return;
    if (!(transparent || state == bsExclusive))
        canvas.fillRect(QRect(pos, image.size()), QColor(BtnFace()));
    canvas.drawPixmap(pos, image);
}

void TButtonGlyph::DrawCaption(QPainter &canvas, const QRect &rect, const QString &caption,
                               TButtonState state) const {
    if (caption.isEmpty())
        return;
    canvas.save();
    canvas.setBrush(Qt::NoBrush);
    if (state == bsDisabled) {
        canvas.setPen(QColor(BtnHighlight()));
        canvas.drawText(rect.translated(1, 1), 0, caption);
        canvas.setPen(QColor(BtnShadow()));
        canvas.drawText(rect, 0, caption);
    } else {
        canvas.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, caption);
    }
    canvas.restore();
}

// --- TDropDownButton ----------------------------------------------------

TDropDownButton::TDropDownButton(QWidget *parent) : QAbstractButton(parent) {
    ++g_buttons;
    resize(42, 25);
    setMouseTracking(true);
    FillFont = font();
    glyph_.OnChange = [this] { update(); };
}

TDropDownButton::~TDropDownButton() {
    glyph_.OnChange = nullptr;
    if (--g_buttons == 0)
        DitherPattern() = QPixmap();
}

void TDropDownButton::SetArrowWidth(int value) {
    arrowWidth_ = qMax(0, value);
    update();
}

void TDropDownButton::SetFlat(bool value) {
    flat_ = value;
    setAttribute(Qt::WA_OpaquePaintEvent, !value);
    update();
}

void TDropDownButton::SetGroupIndex(int value) {
    groupIndex_ = value;
    UpdateExclusive();
}

void TDropDownButton::SetDown(bool value) {
    if (groupIndex_ == 0)
        value = false;
    if (value == down_)
        return;
    // The last button down of a group stays down unless all may be up.
    if (down_ && !value && !allowAllUp_)
        return;
    down_ = value;
    if (down_)
        UpdateExclusive();
    update();
}

void TDropDownButton::SetAllowAllUp(bool value) {
    allowAllUp_ = value;
    if (groupIndex_ != 0 && parentWidget())
        for (TDropDownButton *b : parentWidget()->findChildren<TDropDownButton *>(Qt::FindDirectChildrenOnly))
            if (b != this && b->groupIndex_ == groupIndex_)
                b->allowAllUp_ = value;
}

void TDropDownButton::UpdateExclusive() {
    if (groupIndex_ == 0 || !down_ || !parentWidget())
        return;
    for (TDropDownButton *b : parentWidget()->findChildren<TDropDownButton *>(Qt::FindDirectChildrenOnly))
        if (b != this && b->groupIndex_ == groupIndex_ && b->down_) {
            b->down_ = false;
            b->update();
        }
}

void TDropDownButton::SetGlyph(const QImage &strip) {
    glyph_.SetGlyph(strip);
    update();
}

void TDropDownButton::SetNumGlyphs(int value) {
    value = qMin(value, 4);
    if (value < 1 || value == glyph_.NumGlyphs())
        return;
    glyph_.SetNumGlyphs(value);
    update();
}

void TDropDownButton::SetLayout(TButtonLayout value) {
    layout_ = value;
    update();
}

void TDropDownButton::SetMargin(int value) {
    if (value < -1)
        return;
    margin_ = value;
    update();
}

void TDropDownButton::SetSpacing(int value) {
    spacing_ = value;
    update();
}

bool TDropDownButton::InArrowPart(QPoint point) const {
    return point.x() >= width() - arrowWidth_ && rect().contains(point);
}

bool TDropDownButton::hitButton(const QPoint &pos) const { return rect().contains(pos); }

TButtonState TDropDownButton::DrawState() const {
    if (!isEnabled())
        return bsDisabled;
    if (arrowPressed_)
        return bsUp;
    if (pressed_)
        return down_ ? bsExclusive : bsDown;
    return down_ ? bsExclusive : bsUp;
}

void TDropDownButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const TButtonState state = DrawState();
    p.setFont(flat_ && mouseInControl_ ? FillFont : font());
    QStyle *st = style();
    const int partWidth = qMax(0, width() - arrowWidth_ - 2);
    QRect part(0, 0, partWidth, height());
    const bool pushed = state == bsDown || state == bsExclusive;
    // The face of the button part and of the arrow part: raised, or flat
    // until hovered or pushed.
    const auto drawFace = [&](const QRect &face, bool down) {
        if (!flat_) {
            QStyleOptionButton o;
            o.initFrom(this);
            o.rect = face;
            o.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
            st->drawPrimitive(QStyle::PE_PanelButtonCommand, &o, &p, this);
        } else if (down || (mouseInControl_ && isEnabled())) {
            QStyleOptionToolButton o;
            o.initFrom(this);
            o.rect = face;
            o.state |= QStyle::State_AutoRaise | (down ? QStyle::State_Sunken : QStyle::State_Raised);
            if (mouseInControl_)
                o.state |= QStyle::State_MouseOver;
            st->drawPrimitive(QStyle::PE_PanelButtonTool, &o, &p, this);
        }
    };
    drawFace(part, pushed);
    part.adjust(1, 1, -1, -1);
    if (state == bsExclusive)
        p.fillRect(part, QBrush(Dither()));
    p.setPen(palette().color(QPalette::ButtonText));
    glyph_.DrawGlyphAndCaption(p, part, pushed ? QPoint(1, 1) : QPoint(0, 0), text(), layout_, margin_, spacing_,
                               state, flat_);

    // The arrow part.
    const QRect arrow(width() - arrowWidth_ - 2, 0, arrowWidth_ + 2, height());
    const bool arrowDown = arrowPressed_ || (PressBoth && pushed);
    drawFace(arrow, arrowDown);
    // A small triangle, line by line.
    const QPoint shift = arrowDown ? QPoint(1, 1) : QPoint(0, 0);
    const int cx = arrow.left() + arrow.width() / 2 + shift.x();
    const int cy = arrow.top() + arrow.height() / 2 - 1 + shift.y();
    p.setPen(isEnabled() ? QColor(Qt::black) : QColor(BtnShadow()));
    for (int i = 0; i < 3; ++i)
        p.drawLine(cx - 2 + i, cy + i, cx + 2 - i, cy + i);
}

void TDropDownButton::mousePressEvent(QMouseEvent *event) {
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    arrowPressed_ = InArrowPart(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        update();
    }
    if (arrowPressed_) {
        if (dropDown_) {
            const bool rightAligned = MenuAlignedRight(dropDown_);
            const QPoint corner = rightAligned ? rect().bottomRight() + QPoint(1, 1) : rect().bottomLeft() + QPoint(0, 1);
            DropMenu(dropDown_, mapToGlobal(corner), rightAligned, this);
            // The menu took the release: nothing is held any more.
            if (QWidget *grabber = QWidget::mouseGrabber())
                grabber->releaseMouse();
            pressed_ = false;
        }
        emit OnDrop();
        arrowPressed_ = false;
        pressed_ = false;
        UpdateHover();
        update();
    }
    event->accept();
}

void TDropDownButton::mouseReleaseEvent(QMouseEvent *event) {
    const bool wasPressed = pressed_;
    pressed_ = false;
    arrowPressed_ = false;
    const QPoint pos = event->position().toPoint();
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(pos) && !InArrowPart(pos))
        ButtonClick();
    UpdateHover();
    update();
    event->accept();
}

void TDropDownButton::ButtonClick() {
    if (groupIndex_ != 0) {
        if (!down_)
            SetDown(true);
        else if (allowAllUp_)
            SetDown(false);
    }
    emit OnClick();
    emit clicked(down_);
}

void TDropDownButton::mouseDoubleClickEvent(QMouseEvent *event) {
    if (down_)
        emit OnDblClick();
    mousePressEvent(event);
}

void TDropDownButton::mouseMoveEvent(QMouseEvent *event) { event->accept(); }

void TDropDownButton::UpdateHover() {
    const bool hover = flat_ && isEnabled() && underMouse();
    if (hover != mouseInControl_) {
        mouseInControl_ = hover;
        update();
    }
}

void TDropDownButton::enterEvent(QEnterEvent *event) {
    if (flat_ && isEnabled()) {
        mouseInControl_ = true;
        update();
    }
    QAbstractButton::enterEvent(event);
}

void TDropDownButton::leaveEvent(QEvent *event) {
    if (mouseInControl_) {
        mouseInControl_ = false;
        update();
    }
    QAbstractButton::leaveEvent(event);
}

void TDropDownButton::changeEvent(QEvent *event) {
    if (event->type() == QEvent::EnabledChange) {
        glyph_.BuildStateImage(isEnabled() ? bsUp : bsDisabled);
        if (!isEnabled())
            mouseInControl_ = false;
        update();
    } else if (event->type() == QEvent::PaletteChange) {
        glyph_.ReleaseImages();
        DitherPattern() = QPixmap();
        glyph_.BuildStateImage(DrawState());
    }
    QAbstractButton::changeEvent(event);
}

bool TDropDownButton::event(QEvent *event) {
    if (event->type() == QEvent::Shortcut) {
        // The caption's accelerator clicks the button part.
        if (isEnabled())
            ButtonClick();
        return true;
    }
    return QAbstractButton::event(event);
}
