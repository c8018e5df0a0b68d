#pragma once
// A combo box for lists with separators ("-" items, never selected), group
// headings (items starting with "+") and a second column that only the
// drop-down list shows ("name|detail"). The entry index counts only the
// selectable items.

#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QStyle>
#include <QStyledItemDelegate>

#include <functional>

class TZuComboBox;

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// Draws one item as the combo boxes show it: a "-" item as a silver line, a
// "+" item as a heading between two lines, any other item's text (in the
// edit part only the part before the first "|"; in the list every "|" as a
// blank).
void DrawZuComboItem(QPainter &painter, const QRect &rect, const QString &text, bool editPart,
                     bool selected, bool focused, bool enabled, Qt::LayoutDirection direction,
                     const QPalette &palette);

class TZuComboDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TZuComboDelegate(TZuComboBox *combo);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    TZuComboBox *combo_;
};

// What both owner-drawn combo boxes share: OnDropDown before the list opens,
// and in the styles that cannot be typed into the frame and button drawn by
// the style with the edit part left to PaintEditPart.
class TZuCustomComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;

signals:
    void OnDropDown();

protected:
    void paintEvent(QPaintEvent *event) override;
    virtual void PaintEditPart(QPainter &painter, const QRect &field, const QStyleOptionComboBox &option) = 0;
};

class TZuComboBox : public TZuCustomComboBox {
    Q_OBJECT
public:
    // Draws an item itself instead of the built-in drawing; ComboEdit is
    // true for the edit part of a combo box that cannot be typed into.
    using TDrawItemEvent = std::function<void(TZuComboBox *sender, QPainter &painter, int index,
                                              const QRect &rect, QStyle::State state, bool comboEdit)>;
    using TMeasureItemEvent = std::function<void(TZuComboBox *sender, int index, int &height)>;

    explicit TZuComboBox(QWidget *parent = nullptr);

    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle value);
    int DropDownCount() const { return maxVisibleItems(); }
    void SetDropDownCount(int value) { setMaxVisibleItems(value); }
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int value) { itemHeight_ = value; }
    bool Sorted() const { return sorted_; }
    void SetSorted(bool value);

    void SetOnDrawItem(TDrawItemEvent handler) { onDrawItem_ = std::move(handler); }
    const TDrawItemEvent &OnDrawItem() const { return onDrawItem_; }
    void SetOnMeasureItem(TMeasureItemEvent handler) { onMeasureItem_ = std::move(handler); }
    const TMeasureItemEvent &OnMeasureItem() const { return onMeasureItem_; }

    // The selected index minus the "-" items before it; -1 without a selection.
    int GetEntryIndex() const;
    // Selects the N-th item that is not a "-".
    void SetEntryIndex(int n);

signals:
    void OnChange();

protected:
    void PaintEditPart(QPainter &painter, const QRect &field, const QStyleOptionComboBox &option) override;

private:
    void CurrentChanged(int index);
    void MarkSeparators(int first, int last);
    void ShowNameInEdit();

    TComboBoxStyle style_ = csDropDown;
    int itemHeight_ = 15;
    bool sorted_ = false;
    int lastValid_ = -1;
    bool reverting_ = false;
    TDrawItemEvent onDrawItem_;
    TMeasureItemEvent onMeasureItem_;
};
