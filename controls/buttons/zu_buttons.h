#pragma once
// Small buttons of the panels and dialogs: a read-only text field with a
// button at its right (file-name fields), a split button made of a picture
// button and an arrow button (the effect panel), picture buttons that drop a
// menu or call a handler when pressed, and a push button that drops a menu.

#include "controls/panels/zu_panel.h"

#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <functional>

// Where a menu opens under Button: below its bottom-left corner, or ending
// at its bottom-right corner when the menu unfolds towards the left (a
// left-to-right menu aligned right, or a right-to-left one aligned left).
// A menu's alignment is its "Alignment" property (Qt::AlignLeft unless set).
QPoint DropMenuPoint(const QWidget *Button, const QMenu *Menu);
// True when Menu's "Alignment" property says right-aligned.
bool MenuAlignedRight(const QMenu *Menu);
// Opens Menu modally with its top-left corner at Point, or its top-right
// corner there when EndsAtPoint; while it is open its "PopupComponent"
// names Component, the control that dropped it (PopupMenuFor).
void DropMenu(QMenu *Menu, QPoint Point, bool EndsAtPoint, QObject *Component);
// A menu created after the menu component styled its form's menus takes the
// current menu style when a control drops it.
void InitDroppedMenu(QMenu *Menu);

class TZuEditButton : public QToolButton {
    Q_OBJECT
public:
    explicit TZuEditButton(QWidget *parent = nullptr);
};

class TZuCustomComboEdit : public TZuPanel {
    Q_OBJECT
public:
    explicit TZuCustomComboEdit(QWidget *parent = nullptr);

    QString Text() const { return text_; }
    // Repaints only when the text changed.
    void SetText(const QString &Text);
    QImage Glyph() const { return glyph_; }
    void SetGlyph(const QImage &Glyph);
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int Value);
    // The button's width; 1 or less hides the button. The button's room
    // follows the value only before the control is first shown.
    int ButtonWidth() const;
    void SetButtonWidth(int Value);
    QString ButtonHint() const;
    void SetButtonHint(const QString &Hint);
    TZuEditButton *Button() const { return button_; }
    QWidget *ButtonContainer() const { return container_; }
    QSize sizeHint() const override { return QSize(121, 21); }

    std::function<void(TZuCustomComboEdit *Sender)> OnButtonClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void PlaceButton();
    void UpdateGlyph();

    QWidget *container_;
    TZuEditButton *button_;
    QString text_;
    QImage glyph_;
    int numGlyphs_ = 1;
    int containerWidth_ = 21;
};

class TZuArrowButton : public QToolButton {
    Q_OBJECT
public:
    explicit TZuArrowButton(QWidget *parent = nullptr);
    QMenu *DropDownMenu() const { return menu_; }
    void SetDropDownMenu(QMenu *Menu) { menu_ = Menu; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPointer<QMenu> menu_;
};

class TZuDropDownButtonEx;

class TZuDropDownButton : public QToolButton {
    Q_OBJECT
public:
    explicit TZuDropDownButton(QWidget *parent = nullptr);

    QMenu *DropDownMenu() const { return menu_; }
    void SetDropDownMenu(QMenu *Menu) { menu_ = Menu; }
    // Sender: the enclosing pair when the button sits in one, else the button.
    std::function<void(QWidget *Sender)> OnDrop;
    // A click; inside a pair it is the pair's click.
    std::function<void(QWidget *Sender)> OnClick;

    // A two-frame glyph (normal, disabled) of (width - 8) × (height - 7):
    // the picture fitted into (width - 8) × (height - 8), or a crossed box
    // without one; frames of 32 pixels and more get a corner triangle.
    void SetPreview(const QImage *Picture);
    QImage Preview() const { return preview_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    TZuDropDownButtonEx *Pair() const;

    QPointer<QMenu> menu_;
    QImage preview_;
};

class TZuDropDownButtonEx : public QWidget {
    Q_OBJECT
public:
    explicit TZuDropDownButtonEx(QWidget *parent = nullptr);

    bool Flat() const { return flat_; }
    void SetFlat(bool Value);
    void SetPreview(const QImage *Picture) { main_->SetPreview(Picture); }
    // The arrow's menu.
    void SetDropDownMenu(QMenu *Menu) { arrow_->SetDropDownMenu(Menu); }
    void SetOnDrop(std::function<void(QWidget *)> Handler);
    void SetOnClick(std::function<void(QWidget *)> Handler);

    TZuDropDownButton *MainButton() const { return main_; }
    TZuArrowButton *ArrowButton() const { return arrow_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void Arrange();

    TZuDropDownButton *main_;
    TZuArrowButton *arrow_;
    bool flat_ = true;
};

// A push button whose press (or Space, Enter) drops its menu; it has no
// click of its own, and without a menu a press does nothing.
class TZuButton : public QPushButton {
    Q_OBJECT
public:
    explicit TZuButton(QWidget *parent = nullptr);
    QMenu *DropDownMenu() const { return menu_; }
    void SetDropDownMenu(QMenu *Menu) { menu_ = Menu; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void Drop();

    QPointer<QMenu> menu_;
};
