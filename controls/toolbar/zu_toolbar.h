#pragma once
// The tool bar of the main window, the editors and several panels: a panel
// that lays its children out in one row by its own rules (buttons of one
// width, dividers 8 px wide, labels and combo boxes centred, right-aligned
// controls packed from the right edge), with the buttons taking their
// pictures from the bar's enabled and disabled image lists. Its row keeps
// left-to-right order in mirrored forms.

#include "controls/panels/zu_panel.h"

#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

class TZuImageList;
class TZuToolBar;

// The bar that holds a child (the parent, or the parent's parent for a half
// of a drop-down pair); null when there is none.
TZuToolBar *ToolBarOf(QWidget *child);

enum TZuToolbarButtonStyle { patbsButton, patbsCheck, patbsDivider, patbsSeparator };

// A light-weight image button drawn by the bar's style.
class TZuToolbarButton : public QWidget {
    Q_OBJECT
public:
    explicit TZuToolbarButton(QWidget *parent = nullptr);

    enum TState { bsUp = 0, bsDisabled = 1, bsDown = 2, bsExclusive = 3 };

    bool AlignRight() const { return alignRight_; }
    void SetAlignRight(bool value);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool value);
    bool Down() const { return down_; }
    void SetDown(bool value);
    QMenu *DropDownMenu() const { return dropDownMenu_; }
    void SetDropDownMenu(QMenu *menu) { dropDownMenu_ = menu; }
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value);
    QString Hint() const { return toolTip(); }
    void SetHint(const QString &value) { setToolTip(value); }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    TZuToolbarButtonStyle Style() const { return style_; }
    void SetStyle(TZuToolbarButtonStyle value);

    bool Hot() const { return hot_; }
    void SetHot(bool value);
    int State() const { return state_; }
    bool Pressing() const { return pressing_; }

    void Click();
    // Drops the menu below the button (see the pair for the arrow half).
    void DropDown();

signals:
    void clicked();
    void hotChanged(bool hot);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    // The pictures: the bar's lists, by enabled state.
    TZuImageList *PictureList() const;
    void PaintButton(QPainter &p);

private:
    void ParentArrange();
    void UpdateExclusive();
    bool Inside(const QPoint &pos) const;

    bool alignRight_ = false;
    bool allowAllUp_ = false;
    bool down_ = false;
    QPointer<QMenu> dropDownMenu_;
    int groupIndex_ = 0;
    int imageIndex_ = -1;
    TZuToolbarButtonStyle style_ = patbsButton;
    bool hot_ = false;
    int state_ = bsUp;
    bool pressing_ = false;
};

// The arrow half of a drop-down pair.
class TZuToolbarArrowButton : public TZuToolbarButton {
    Q_OBJECT
public:
    using TZuToolbarButton::TZuToolbarButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A button with a drop-down arrow: the main button and a 13 px arrow
// overlapping it by one pixel.
class TZuToolbarDropDownButton : public QWidget {
    Q_OBJECT
public:
    explicit TZuToolbarDropDownButton(QWidget *parent = nullptr);
    static constexpr int kArrowWidth = 13;

    TZuToolbarButton *MainButton() const { return button_; }
    TZuToolbarArrowButton *ArrowButton() const { return arrow_; }
    bool AlignRight() const { return alignRight_; }
    void SetAlignRight(bool value);
    QMenu *DropDownMenu() const { return arrow_->DropDownMenu(); }
    void SetDropDownMenu(QMenu *menu) { arrow_->SetDropDownMenu(menu); }
    int ImageIndex() const { return button_->ImageIndex(); }
    void SetImageIndex(int value) { button_->SetImageIndex(value); }

signals:
    void clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void PlaceHalves();

    TZuToolbarButton *button_;
    TZuToolbarArrowButton *arrow_;
    bool alignRight_ = false;
};

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// A speed button whose glyph comes from the bar's lists.
class TZuToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit TZuToolButton(QWidget *parent = nullptr);

    TAlign Align() const { return align_; }
    void SetAlign(TAlign value);
    QMenu *DropdownMenu() const { return dropdownMenu_; }
    void SetDropdownMenu(QMenu *menu) { dropdownMenu_ = menu; }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    TToolButtonStyle Style() const { return style_; }
    void SetStyle(TToolButtonStyle value);
    QString Hint() const { return toolTip(); }
    void SetHint(const QString &value) { setToolTip(value); }
    bool Flat() const { return autoRaise(); }
    void SetFlat(bool value) { setAutoRaise(value); }
    // Rebuilds the glyph from the bar's Images and DisabledImages.
    void UpdateGlyph();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    TAlign align_ = alNone;
    QPointer<QMenu> dropdownMenu_;
    int imageIndex_ = -1;
    TToolButtonStyle style_ = tbsButton;
};

// A normal push button on a bar.
class TZuToolBarStandardButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    bool AlignRight() const { return alignRight_; }
    void SetAlignRight(bool value);

private:
    bool alignRight_ = false;
};

// A picture on a bar that can drop a menu (the main window's logo).
class TZuToolBarImage : public QWidget {
    Q_OBJECT
public:
    explicit TZuToolBarImage(QWidget *parent = nullptr);
    bool AlignRight() const { return alignRight_; }
    void SetAlignRight(bool value);
    QMenu *DropdownMenu() const { return dropdownMenu_; }
    void SetDropdownMenu(QMenu *menu) { dropdownMenu_ = menu; }
    const QImage &Picture() const { return picture_; }
    void SetPicture(const QImage &picture);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool alignRight_ = false;
    QPointer<QMenu> dropdownMenu_;
    QImage picture_;
};

class TZuToolBar : public TZuPanel {
    Q_OBJECT
public:
    explicit TZuToolBar(QWidget *parent = nullptr);
    ~TZuToolBar() override;

    int ButtonWidth() const { return buttonWidth_; }
    void SetButtonWidth(int value);
    int ButtonHeight() const { return buttonHeight_; }
    void SetButtonHeight(int value) { buttonHeight_ = value; }
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int value);
    TZuImageList *Images() const { return images_; }
    void SetImages(TZuImageList *list);
    TZuImageList *DisabledImages() const { return disabledImages_; }
    void SetDisabledImages(TZuImageList *list);
    bool Flat() const { return flat_; }
    void SetFlat(bool value);
    // At design time the row follows the children's left positions on every
    // arrangement; at run time the first arrangement fixes it.
    bool Designing() const { return designing_; }
    void SetDesigning(bool value) { designing_ = value; }

    void ArrangeButtons();
    // Off by default: the row runs on under the right-aligned controls and
    // past the edge. On, the controls of the row that do not fit before the
    // right-aligned ones are moved out of sight, for the owner to offer
    // elsewhere (a menu): from the end of the row, a label with its buddy,
    // and a divider or separator that nothing shown follows.
    void SetKeepRowInside(bool value);
    // A control that gives up room before anything is moved out of sight:
    // it is as wide as it was when named here, down to Minimum.
    void SetShrinkable(QWidget *control, int minimum);
    // Out of sight for want of room (hidden controls never are).
    bool IsOverflowed(const QWidget *control) const;
    virtual void LockArrange() { ++lock_; }
    virtual void UnlockArrange() { --lock_; }
    void UpdateButtonImages();
    // The end of the form's set-up: the bar arranges from now on (also done
    // once the event loop runs or the bar is shown).
    void Loaded();
    bool IsLoading() const { return loading_; }
    // The stored row (run time), children of the bar.
    QList<QWidget *> Order() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void childEvent(QChildEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QWidget *> SortedChildren() const;
    // Puts List into Slot and repaints the buttons whenever a watched list changes.
    void WatchList(QPointer<TZuImageList> &slot, TZuImageList *list);

    int buttonWidth_ = 23;
    int buttonHeight_ = 22;
    int borderWidth_ = 0;
    QPointer<TZuImageList> images_;
    QPointer<TZuImageList> disabledImages_;
    bool flat_ = false;
    bool designing_ = false;
    bool loading_ = true;
    bool orderStored_ = false;
    QList<QPointer<QWidget>> order_;
    int lock_ = 0;
    bool keepInside_ = false;
    QPointer<QWidget> shrinkable_;
    int shrinkMinimum_ = 0;
    int shrinkWidth_ = 0;
    QList<QPointer<QWidget>> overflowed_;
};
