#include "controls/toolbar/zu_toolbar.h"

#include "controls/imagelist/zu_image_list.h"
#include "controls/menus/zu_popup_helpers.h"

#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>

#include <algorithm>

namespace {

// A menu that opens to the left of its anchor.
bool MenuAlignedRight(const QMenu *menu) { return menu->property("AlignRight").toBool(); }

// The themed divider of a tool bar, in the button's right half and a half.
void DrawDivider(QWidget *w, QPainter &p) {
    QStyleOption opt;
    opt.initFrom(w);
    opt.rect = QRect(QPoint(w->width() / 2 - 4, 1), w->rect().bottomRight());
    opt.state |= QStyle::State_Horizontal;
    w->style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &opt, &p, w);
}

void ArrangeParent(QWidget *w) {
    if (TZuToolBar *bar = qobject_cast<TZuToolBar *>(w->parentWidget()))
        bar->ArrangeButtons();
}

} // namespace

TZuToolBar *ToolBarOf(QWidget *child) {
    QWidget *parent = child->parentWidget();
    if (auto *bar = qobject_cast<TZuToolBar *>(parent))
        return bar;
    if (parent && qobject_cast<TZuToolbarDropDownButton *>(parent))
        return qobject_cast<TZuToolBar *>(parent->parentWidget());
    return nullptr;
}

// ---------------------------------------------------------------------------

TZuToolbarButton::TZuToolbarButton(QWidget *parent) : QWidget(parent) {
    resize(23, 22);
    setAttribute(Qt::WA_Hover);
}

void TZuToolbarButton::ParentArrange() { ArrangeParent(this); }

void TZuToolbarButton::SetAlignRight(bool value) {
    if (alignRight_ == value)
        return;
    alignRight_ = value;
    ParentArrange();
}

void TZuToolbarButton::SetStyle(TZuToolbarButtonStyle value) {
    if (style_ == value)
        return;
    style_ = value;
    if (style_ == patbsButton && groupIndex_ == 0 && down_) {
        down_ = false;
        state_ = bsUp;
    }
    update();
    ParentArrange();
}

void TZuToolbarButton::SetImageIndex(int value) {
    if (imageIndex_ == value)
        return;
    imageIndex_ = value;
    update();
}

void TZuToolbarButton::SetHot(bool value) {
    if (hot_ == value)
        return;
    hot_ = value;
    update();
    emit hotChanged(value);
}

void TZuToolbarButton::SetDown(bool value) {
    // A plain button is never down.
    if (groupIndex_ == 0 && style_ == patbsButton)
        value = false;
    if (value == down_)
        return;
    if (!value && groupIndex_ != 0 && style_ == patbsButton && !allowAllUp_)
        return;
    down_ = value;
    state_ = value ? bsExclusive : bsUp;
    update();
    if (value)
        UpdateExclusive();
}

void TZuToolbarButton::SetAllowAllUp(bool value) {
    if (allowAllUp_ == value)
        return;
    allowAllUp_ = value;
    UpdateExclusive();
}

void TZuToolbarButton::SetGroupIndex(int value) {
    if (groupIndex_ == value)
        return;
    groupIndex_ = value;
    UpdateExclusive();
}

// The button-pressed broadcast: the other down button of the group goes up.
void TZuToolbarButton::UpdateExclusive() {
    if (!down_ || groupIndex_ == 0 || !parentWidget())
        return;
    for (QObject *o : parentWidget()->children()) {
        auto *sibling = qobject_cast<TZuToolbarButton *>(o);
        if (!sibling || sibling == this || sibling->groupIndex_ != groupIndex_ || !sibling->down_)
            continue;
        sibling->down_ = false;
        sibling->state_ = bsUp;
        sibling->update();
    }
}

bool TZuToolbarButton::Inside(const QPoint &pos) const {
    return pos.x() >= 0 && pos.x() < width() && pos.y() >= 0 && pos.y() <= height();
}

void TZuToolbarButton::Click() { emit clicked(); }

void TZuToolbarButton::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    if (isEnabled() && !QWidget::mouseGrabber())
        SetHot(true);
}

void TZuToolbarButton::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    if (isEnabled() && hot_)
        SetHot(false);
}

void TZuToolbarButton::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    if (dropDownMenu_) {
        DropDown();
        return;
    }
    if (!down_) {
        state_ = bsDown;
        update();
    }
    pressing_ = true;
}

void TZuToolbarButton::mouseMoveEvent(QMouseEvent *event) {
    if (!pressing_)
        return;
    const int state = Inside(event->position().toPoint()) ? (down_ ? bsExclusive : bsDown) : (down_ ? bsExclusive : bsUp);
    if (state != state_) {
        state_ = state;
        update();
    }
}

void TZuToolbarButton::mouseReleaseEvent(QMouseEvent *event) {
    if (!pressing_ || event->button() != Qt::LeftButton)
        return;
    pressing_ = false;
    const bool inside = Inside(event->position().toPoint());
    if (groupIndex_ == 0 && style_ == patbsButton) {
        state_ = bsUp;
        hot_ = false;
    } else if (inside) {
        SetDown(!down_);
        state_ = down_ ? bsExclusive : bsUp;
    } else {
        state_ = down_ ? bsExclusive : bsUp;
    }
    update();
    if (inside)
        Click();
}

void TZuToolbarButton::mouseDoubleClickEvent(QMouseEvent *event) { mousePressEvent(event); }

void TZuToolbarButton::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            state_ = bsDisabled;
            pressing_ = false;
            hot_ = false;
        } else {
            state_ = down_ && groupIndex_ != 0 ? bsExclusive : bsUp;
        }
        update();
    }
}

void TZuToolbarButton::DropDown() {
    // The pair is the pop-up component of its arrow; the anchor is the pair's
    // bottom-left corner, or its right edge for menus that open leftwards.
    auto *pair = qobject_cast<TZuToolbarDropDownButton *>(parentWidget());
    const bool isArrow = pair && pair->ArrowButton() == this;
    QWidget *component = isArrow ? static_cast<QWidget *>(pair) : this;
    QWidget *anchorButton = isArrow ? static_cast<QWidget *>(pair->MainButton()) : this;
    QPoint anchor = anchorButton->mapToGlobal(QPoint(0, anchorButton->height()));
    QMenu *menu = dropDownMenu_;
    if (menu->isRightToLeft() || MenuAlignedRight(menu))
        anchor.rx() += width() + (isArrow ? x() : 0);
    SetHot(false);
    if (pair)
        pair->MainButton()->SetHot(false);
    PopupMenuFor(menu, component, anchor);
}

TZuImageList *TZuToolbarButton::PictureList() const {
    TZuToolBar *bar = ToolBarOf(const_cast<TZuToolbarButton *>(this));
    if (!bar)
        return nullptr;
    return isEnabled() ? bar->Images() : bar->DisabledImages();
}

void TZuToolbarButton::PaintButton(QPainter &p) {
    if (style_ == patbsSeparator)
        return;
    if (style_ == patbsDivider) {
        DrawDivider(this, p);
        return;
    }
    if (!isEnabled()) {
        state_ = bsDisabled;
        pressing_ = false;
    } else if (state_ == bsDisabled) {
        state_ = down_ && groupIndex_ != 0 ? bsExclusive : bsUp;
    }
    QStyleOptionToolButton opt;
    opt.initFrom(this);
    opt.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
    bool frame = true;
    switch (state_) {
    case bsDown:
        opt.state |= QStyle::State_Sunken;
        break;
    case bsExclusive:
        opt.state |= QStyle::State_On;
        break;
    case bsUp:
        if (hot_)
            opt.state |= QStyle::State_MouseOver | QStyle::State_Raised | QStyle::State_AutoRaise;
        else
            frame = false;
        break;
    default:
        frame = false;
    }
    if (frame)
        style()->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, &p, this);
    const TZuImageList *list = PictureList();
    if (!list || imageIndex_ < 0)
        return;
    const int shift = state_ == bsDown || state_ == bsExclusive ? 1 : 0;
    list->Draw(p, (width() - list->Width()) / 2 + shift, (height() - list->Height()) / 2, imageIndex_);
}

void TZuToolbarButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    try {
        PaintButton(p);
    } catch (...) {
        // A failed paint leaves the button as far as it got.
    }
}

void TZuToolbarArrowButton::paintEvent(QPaintEvent *event) {
    TZuToolbarButton::paintEvent(event);
    QPainter p(this);
    const int cx = width() / 2, cy = height() / 2;
    const QColor colour = isEnabled() ? QColor(Qt::black) : QColor(0xC9, 0xC7, 0xBA);
    p.setPen(colour);
    p.setBrush(colour);
    const QPoint triangle[] = {{cx - 2, cy - 1}, {cx + 2, cy - 1}, {cx, cy + 1}};
    p.drawPolygon(triangle, 3);
}

// ---------------------------------------------------------------------------

TZuToolbarDropDownButton::TZuToolbarDropDownButton(QWidget *parent)
    : QWidget(parent), button_(new TZuToolbarButton(this)), arrow_(new TZuToolbarArrowButton(this)) {
    button_->setObjectName(QStringLiteral("Button"));
    arrow_->setObjectName(QStringLiteral("Arrow"));
    connect(button_, &TZuToolbarButton::clicked, this, &TZuToolbarDropDownButton::clicked);
    // Hot tracking is shared by the two halves.
    connect(button_, &TZuToolbarButton::hotChanged, arrow_, &TZuToolbarButton::SetHot);
    connect(arrow_, &TZuToolbarButton::hotChanged, button_, &TZuToolbarButton::SetHot);
    resize(35, 22);
    PlaceHalves();
}

void TZuToolbarDropDownButton::PlaceHalves() {
    button_->setGeometry(0, 0, width() - kArrowWidth + 1, height());
    arrow_->setGeometry(width() - kArrowWidth, 0, kArrowWidth, height());
    arrow_->raise();
}

void TZuToolbarDropDownButton::SetAlignRight(bool value) {
    if (alignRight_ == value)
        return;
    alignRight_ = value;
    ArrangeParent(this);
}

void TZuToolbarDropDownButton::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    PlaceHalves();
    ArrangeParent(this);
}

// ---------------------------------------------------------------------------

TZuToolButton::TZuToolButton(QWidget *parent) : QToolButton(parent) { setToolButtonStyle(Qt::ToolButtonIconOnly); }

void TZuToolButton::SetAlign(TAlign value) {
    if (align_ == value)
        return;
    align_ = value;
    ArrangeParent(this);
}

void TZuToolButton::SetStyle(TToolButtonStyle value) {
    if (style_ == value)
        return;
    style_ = value;
    setCheckable(value == tbsCheck);
    update();
    ArrangeParent(this);
}

void TZuToolButton::SetImageIndex(int value) {
    imageIndex_ = value;
    UpdateGlyph();
}

void TZuToolButton::UpdateGlyph() {
    TZuToolBar *bar = ToolBarOf(this);
    TZuImageList *images = bar ? bar->Images() : nullptr;
    if (!images) {
        SetButtonGlyph(this, {}, 0);
        return;
    }
    TZuImageList *disabled = bar->DisabledImages();
    const int frames = disabled ? 2 : 1;
    QImage glyph(images->Width() * frames, images->Height(), QImage::Format_ARGB32);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    images->Draw(p, 0, 0, imageIndex_);
    if (disabled)
        disabled->Draw(p, images->Width(), 0, imageIndex_);
    p.end();
    SetButtonGlyph(this, glyph, frames);
}

void TZuToolButton::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && dropdownMenu_ && isEnabled()) {
        QPoint anchor = mapToGlobal(QPoint(0, height()));
        if (dropdownMenu_->isRightToLeft() || MenuAlignedRight(dropdownMenu_))
            anchor.rx() += width();
        PopupMenuFor(dropdownMenu_, this, anchor);
        return;
    }
    QToolButton::mousePressEvent(event);
}

void TZuToolButton::paintEvent(QPaintEvent *event) {
    if (style_ == tbsSeparator)
        return;
    if (style_ == tbsDivider) {
        QPainter p(this);
        DrawDivider(this, p);
        return;
    }
    QToolButton::paintEvent(event);
}

// ---------------------------------------------------------------------------

void TZuToolBarStandardButton::SetAlignRight(bool value) {
    if (alignRight_ == value)
        return;
    alignRight_ = value;
    ArrangeParent(this);
}

TZuToolBarImage::TZuToolBarImage(QWidget *parent) : QWidget(parent) {}

void TZuToolBarImage::SetAlignRight(bool value) {
    if (alignRight_ == value)
        return;
    alignRight_ = value;
    ArrangeParent(this);
}

void TZuToolBarImage::SetPicture(const QImage &picture) {
    picture_ = picture;
    update();
}

void TZuToolBarImage::paintEvent(QPaintEvent *) {
    if (picture_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), picture_);
}

void TZuToolBarImage::mousePressEvent(QMouseEvent *event) {
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !isEnabled() || !dropdownMenu_)
        return;
    QPoint anchor = mapToGlobal(QPoint(0, height()));
    const bool right = MenuAlignedRight(dropdownMenu_);
    if (dropdownMenu_->isRightToLeft() != right)
        anchor.rx() += width();
    PopupMenuFor(dropdownMenu_, this, anchor);
}

void TZuToolBarImage::mouseReleaseEvent(QMouseEvent *event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

// ---------------------------------------------------------------------------

TZuToolBar::TZuToolBar(QWidget *parent) : TZuPanel(parent) {
    // The row stays left to right in mirrored forms.
    setProperty("keepLeftToRight", true);
    setLayoutDirection(Qt::LeftToRight);
    setFrameShape(QFrame::NoFrame);
    SetTransparent(true);
    resize(150, 29);
    // The form's set-up ends when the event loop next runs.
    QTimer::singleShot(0, this, &TZuToolBar::Loaded);
}

TZuToolBar::~TZuToolBar() { ++lock_; }

void TZuToolBar::Loaded() {
    if (!loading_)
        return;
    loading_ = false;
    ArrangeButtons();
}

void TZuToolBar::SetButtonWidth(int value) {
    if (buttonWidth_ == value)
        return;
    buttonWidth_ = value;
    ArrangeButtons();
}

void TZuToolBar::SetBorderWidth(int value) {
    if (borderWidth_ == value)
        return;
    borderWidth_ = value;
    ArrangeButtons();
}

void TZuToolBar::SetImages(TZuImageList *list) {
    WatchList(images_, list);
}

void TZuToolBar::SetDisabledImages(TZuImageList *list) {
    WatchList(disabledImages_, list);
}

void TZuToolBar::WatchList(QPointer<TZuImageList> &slot, TZuImageList *list) {
    TZuImageList *old = slot;
    slot = list;
    // One list may serve both slots: it stays watched while either holds it.
    if (old && old != images_ && old != disabledImages_)
        disconnect(old, nullptr, this, nullptr);
    if (list)
        connect(list, &TZuImageList::Changed, this, &TZuToolBar::UpdateButtonImages,
                Qt::UniqueConnection);
    UpdateButtonImages();
}

void TZuToolBar::SetFlat(bool value) {
    flat_ = value;
    for (QObject *o : children())
        if (auto *b = qobject_cast<TZuToolButton *>(o))
            b->SetFlat(value);
    for (QObject *o : children())
        if (auto *w = qobject_cast<QWidget *>(o))
            w->update();
}

void TZuToolBar::UpdateButtonImages() {
    for (QObject *o : children()) {
        if (auto *b = qobject_cast<TZuToolButton *>(o))
            b->UpdateGlyph();
        else if (auto *w = qobject_cast<QWidget *>(o))
            w->update();
    }
}

QList<QWidget *> TZuToolBar::SortedChildren() const {
    QList<QWidget *> list;
    for (QObject *o : children())
        if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow())
            list << w;
    std::stable_sort(list.begin(), list.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
    return list;
}

QList<QWidget *> TZuToolBar::Order() const {
    QList<QWidget *> list;
    for (const QPointer<QWidget> &w : order_)
        if (w && w->parentWidget() == this)
            list << w.data();
    return list;
}

namespace {

bool RightAligned(QWidget *w) {
    if (auto *b = qobject_cast<TZuToolbarButton *>(w))
        return b->AlignRight();
    if (auto *b = qobject_cast<TZuToolbarDropDownButton *>(w))
        return b->AlignRight();
    if (auto *b = qobject_cast<TZuToolButton *>(w))
        return b->Align() == alRight;
    if (auto *b = qobject_cast<TZuToolBarStandardButton *>(w))
        return b->AlignRight();
    if (auto *b = qobject_cast<TZuToolBarImage *>(w))
        return b->AlignRight();
    return false;
}

// A divider or separator: room between groups, nothing to reach.
bool IsSpacer(const QWidget *w) {
    if (auto *b = qobject_cast<const TZuToolButton *>(w))
        return b->Style() == tbsDivider || b->Style() == tbsSeparator;
    if (auto *b = qobject_cast<const TZuToolbarButton *>(w))
        return b->Style() == patbsDivider || b->Style() == patbsSeparator;
    return false;
}

// Where a control's focus policy waits while it is out of sight.
constexpr const char *kRowFocusPolicy = "rowFocusPolicy";

} // namespace

void TZuToolBar::SetKeepRowInside(bool value) {
    if (keepInside_ == value)
        return;
    keepInside_ = value;
    ArrangeButtons();
}

void TZuToolBar::SetShrinkable(QWidget *control, int minimum) {
    const int natural = shrinkable_ == control ? shrinkWidth_ : control ? control->width() : 0;
    minimum = std::min(minimum, natural);
    if (shrinkable_ == control && shrinkMinimum_ == minimum)
        return;
    shrinkable_ = control;
    shrinkWidth_ = natural;
    shrinkMinimum_ = minimum;
    ArrangeButtons();
}

bool TZuToolBar::IsOverflowed(const QWidget *control) const {
    return std::any_of(overflowed_.begin(), overflowed_.end(),
                       [control](const QPointer<QWidget> &w) { return w == control; });
}

void TZuToolBar::ArrangeButtons() {
    if (lock_ > 0 || loading_)
        return;
    LockArrange();
    QList<QWidget *> controls;
    if (designing_) {
        controls = SortedChildren();
    } else {
        if (!orderStored_) {
            for (QWidget *w : SortedChildren())
                order_ << w;
            orderStored_ = true;
        }
        // Children freed since are left out; later ones are not placed.
        controls = Order();
    }
    const auto widthOf = [this](QWidget *w) {
        if (auto *tb = qobject_cast<TZuToolButton *>(w)) {
            if (tb->Style() == tbsDivider)
                return 8;
            if (tb->Style() != tbsSeparator)
                return buttonWidth_;
        } else if (auto *pb = qobject_cast<TZuToolbarButton *>(w)) {
            if (pb->Style() == patbsDivider)
                return 8;
            if (pb->Style() != patbsSeparator)
                return buttonWidth_;
        }
        return keepInside_ && w == shrinkable_ ? shrinkWidth_ : w->width();
    };
    const int b = borderWidth_;
    int x = b + 1;
    int right = width() - b - 1;
    int top = b + 1 + ((EdgeBorders() & ebTop) ? 1 : 0);

    // What of the row fits before the right-aligned controls, the
    // shrinkable one at its least.
    QList<QWidget *> out;
    int shrunk = -1;
    if (keepInside_ && !designing_) {
        int limit = right;
        QList<QWidget *> row;
        for (QWidget *w : controls) {
            if (w->isHidden())
                continue;
            if (RightAligned(w))
                limit -= widthOf(w);
            else
                row << w;
        }
        const auto least = [&](QWidget *w) { return w == shrinkable_ ? shrinkMinimum_ : widthOf(w); };
        qsizetype kept = 0;
        for (int end = x; kept < row.size() && end + least(row[kept]) <= limit; ++kept)
            end += least(row[kept]);
        // A label leaves with its buddy; a group's spacer with the group.
        for (bool cut = true; cut;) {
            cut = false;
            for (qsizetype i = 0; i < kept && !cut; ++i)
                if (auto *label = qobject_cast<QLabel *>(row[i]))
                    if (const qsizetype buddy = row.indexOf(label->buddy()); buddy >= kept) {
                        kept = i;
                        cut = true;
                    }
        }
        while (kept > 0 && IsSpacer(row[kept - 1]))
            --kept;
        int end = x;
        for (qsizetype i = 0; i < kept; ++i)
            end += least(row[i]);
        if (row.mid(0, kept).contains(shrinkable_.data()))
            shrunk = std::min(shrinkWidth_, shrinkMinimum_ + limit - end);
        out = row.mid(kept);
    }

    for (QWidget *w : controls) {
        if (w->isHidden() && !designing_)
            continue;
        int width = widthOf(w);
        if (w == shrinkable_ && shrunk >= 0)
            width = shrunk;
        if (out.contains(w)) {
            // Whole past the edge, where the bar clips it.
            w->setGeometry(this->width(), w->y(), width, w->height());
        } else if (RightAligned(w)) {
            // The width it gets, not the one it had: a new button's is not yet its own.
            w->setGeometry(right - width, top, width, buttonHeight_);
            right -= width;
        } else if (qobject_cast<QLabel *>(w) || qobject_cast<QComboBox *>(w)) {
            w->setGeometry(x, top + (buttonHeight_ - w->height() + top - 1) / 2, width, w->height());
            x += w->width();
        } else {
            w->setGeometry(x, top, width, buttonHeight_);
            x += w->width();
        }
    }

    // Nothing out of sight takes the keyboard focus.
    for (QWidget *w : out)
        if (!IsOverflowed(w) && w->focusPolicy() != Qt::NoFocus) {
            w->setProperty(kRowFocusPolicy, int(w->focusPolicy()));
            w->setFocusPolicy(Qt::NoFocus);
            if (w->hasFocus())
                w->clearFocus();
        }
    for (const QPointer<QWidget> &w : overflowed_)
        if (w && !out.contains(w.data()) && w->property(kRowFocusPolicy).isValid()) {
            w->setFocusPolicy(static_cast<Qt::FocusPolicy>(w->property(kRowFocusPolicy).toInt()));
            w->setProperty(kRowFocusPolicy, QVariant());
        }
    overflowed_.clear();
    for (QWidget *w : out)
        overflowed_ << w;
    UnlockArrange();
}

void TZuToolBar::resizeEvent(QResizeEvent *event) {
    TZuPanel::resizeEvent(event);
    ArrangeButtons();
}

void TZuToolBar::showEvent(QShowEvent *event) {
    TZuPanel::showEvent(event);
    Loaded();
}

void TZuToolBar::childEvent(QChildEvent *event) {
    TZuPanel::childEvent(event);
    if (event->type() == QEvent::ChildAdded && event->child()->isWidgetType()) {
        event->child()->installEventFilter(this);
        if (auto *b = qobject_cast<TZuToolButton *>(event->child()))
            b->SetFlat(flat_);
    }
}

bool TZuToolBar::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        if (watched->parent() == this)
            ArrangeButtons();
        break;
    default:
        break;
    }
    return TZuPanel::eventFilter(watched, event);
}

void TZuToolBar::paintEvent(QPaintEvent *) {
    // The parent's background shows through; then the etched edges.
    QPainter p(this);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    const int w = width(), h = height();
    const TEdgeBorders edges = EdgeBorders();
    const auto line = [&](const QColor &c, int x1, int y1, int x2, int y2) {
        p.setPen(c);
        p.drawLine(x1, y1, x2, y2);
    };
    if (edges & ebTop) {
        line(shadow, 0, 0, w - 1, 0);
        line(light, 0, 1, w - 1, 1);
    }
    if (edges & ebBottom) {
        line(shadow, 0, h - 2, w - 1, h - 2);
        line(light, 0, h - 1, w - 1, h - 1);
    }
    if (edges & ebLeft) {
        line(shadow, 0, 0, 0, h - 1);
        line(light, 1, 0, 1, h - 1);
    }
    if (edges & ebRight) {
        line(shadow, w - 2, 0, w - 2, h - 1);
        line(light, w - 1, 0, w - 1, h - 1);
    }
}
