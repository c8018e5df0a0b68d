/*
 * Draws and drives a combo box whose items can be "-" separators, "+" headings or "name|detail"
 * pairs. DrawZuComboItem does all the built-in drawing: TZuComboDelegate uses it for list rows
 * unless an OnDrawItem handler is set, and PaintEditPart uses it for the edit part of the styles
 * that cannot be typed into. TZuComboBox disables separator rows as they are inserted and moves
 * any selection that lands on a separator back to the last valid row. It also keeps only the name
 * before "|" in the line edit. The entry index converts between rows and positions counted without
 * separators.
 */
#include "controls/combos/zu_combo_box.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <cmath>

namespace {

// Colour of the separator and heading lines.
const QColor kSilver(0xC0, 0xC0, 0xC0);
const QString kSeparator = QStringLiteral("-");

bool IsSeparator(const QString &text) { return text == kSeparator; }

// Draws the style's focus frame over rect; callers invoke it after restore so it uses the caller's
// painter state.
void FocusRect(QPainter &p, const QRect &rect, const QPalette &palette) {
    QStyleOptionFocusRect o;
    o.rect = rect;
    o.palette = palette;
    o.state = QStyle::State_HasFocus;
    o.backgroundColor = palette.color(QPalette::Highlight);
    QStyle *style = QApplication::style();
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p);
}

} // namespace

void DrawZuComboItem(QPainter &p, const QRect &rect, const QString &text, bool editPart, bool selected,
                     bool focused, bool enabled, Qt::LayoutDirection direction, const QPalette &palette) {
    // Every alignment below adds AlignAbsolute, so a painter that is itself right-to-left does not
    // swap left and right back again.
    const bool rtl = direction == Qt::RightToLeft;
    // For a rect with top 0 and height 18 this is 9, the row the tests sample for the lines.
    const int midY = rect.top() + rect.height() / 2;
    p.save();
    // A separator ignores selected and focused, so it never shows as highlighted or focused.
    if (IsSeparator(text)) {
        p.fillRect(rect, palette.color(QPalette::Base));
        p.setPen(kSilver);
        p.drawLine(rect.left(), midY, rect.right(), midY);
        p.restore();
        return;
    }
    if (text.startsWith(QLatin1Char('+'))) {
        // A heading: a short line, the text, a line to the other edge.
        p.fillRect(rect, palette.color(QPalette::Base));
        // The width includes the leading "+", because the text is drawn with it.
        const int w = p.fontMetrics().horizontalAdvance(text);
        p.setPen(kSilver);
        // Mirror of the left-to-right case: a line over the last 8 pixels, the text ending 12
        // pixels from the right, then a line to the left edge.
        if (rtl) {
            const int textRight = rect.right() - 12;
            p.drawLine(rect.right() - 8, midY, rect.right(), midY);
            p.drawLine(rect.left(), midY, textRight - w, midY);
            p.setPen(palette.color(enabled ? QPalette::Text : QPalette::Dark));
            p.drawText(QRect(rect.left(), rect.top(), textRight - rect.left(), rect.height()),
                       Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter | Qt::TextSingleLine, text);
        } else {
            // Left to right, with w = 40 in a 160 px rect: a line from 0 to 8, the text from 12 to
            // 52, a line from 52 to 159.
            p.drawLine(rect.left(), midY, rect.left() + 8, midY);
            p.drawLine(rect.left() + 12 + w, midY, rect.right(), midY);
            p.setPen(palette.color(enabled ? QPalette::Text : QPalette::Dark));
            p.drawText(QRect(rect.left() + 12, rect.top(), rect.width() - 12, rect.height()),
                       Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter | Qt::TextSingleLine, text);
        }
        // Restored before the focus frame, so the frame is drawn with the caller's pen and font.
        p.restore();
        if (focused)
            FocusRect(p, rect, palette);
        return;
    }
    // An ordinary item: the background is Highlight when selected, otherwise Base.
    p.fillRect(rect, palette.color(selected ? QPalette::Highlight : QPalette::Base));
    if (!enabled)
        p.setPen(palette.color(QPalette::Dark));
    else
        p.setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    QString shown = text;
    int indent = 3;
    // For "Name|Detail" the edit part shows "Name" indented 2, and the list shows "Name Detail"
    // indented 3.
    if (editPart) {
        shown = text.section(QLatin1Char('|'), 0, 0);
        indent = 2;
    } else {
        shown.replace(QLatin1Char('|'), QLatin1Char(' '));
    }
    // The indent is taken from the leading edge: the left edge, or the right edge when mirrored.
    const QRect textRect = rtl ? rect.adjusted(0, 0, -indent, 0) : rect.adjusted(indent, 0, 0, 0);
    p.drawText(textRect, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter | Qt::TextSingleLine,
               shown);
    p.restore();
    if (focused)
        FocusRect(p, rect, palette);
}

TZuComboDelegate::TZuComboDelegate(TZuComboBox *combo) : QStyledItemDelegate(combo), combo_(combo) {}

void TZuComboDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // A handler replaces the built-in drawing entirely; comboEdit is false for list rows.
    if (combo_->OnDrawItem()) {
        combo_->OnDrawItem()(combo_, *painter, index.row(), option.rect, option.state, false);
        return;
    }
    // The combo's palette and enabled state are used, not those carried in the option.
    DrawZuComboItem(*painter, option.rect, index.data(Qt::DisplayRole).toString(), false,
                    option.state & QStyle::State_Selected, option.state & QStyle::State_HasFocus,
                    combo_->isEnabled(), option.direction, combo_->palette());
}

QSize TZuComboDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The base hint supplies the width; the height starts at ItemHeight and OnMeasureItem may
    // change it per row.
    int height = combo_->ItemHeight();
    if (combo_->OnMeasureItem())
        combo_->OnMeasureItem()(combo_, index.row(), height);
    size.setHeight(height);
    return size;
}

TZuComboBox::TZuComboBox(QWidget *parent) : TZuCustomComboBox(parent) {
    setItemDelegate(new TZuComboDelegate(this));
    const QScreen *screen = this->screen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // 15 pixels at 96 dpi, scaled: at 144 dpi, 15 * 144 / 96 = 22.5 rounds to 23.
    itemHeight_ = int(std::lround(15 * dpi / 96));
    setMaxVisibleItems(8);
    // Sets the editable style, which also connects the line edit's signals.
    SetStyle(csDropDown);
    // Only activated, a choice made by the user, emits OnChange; programmatic index changes go
    // through CurrentChanged alone.
    connect(this, &QComboBox::currentIndexChanged, this, &TZuComboBox::CurrentChanged);
    connect(this, &QComboBox::activated, this, [this] { emit OnChange(); });
    connect(model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { MarkSeparators(first, last); });
}

void TZuComboBox::SetStyle(TComboBoxStyle value) {
    style_ = value;
    const bool editable = value == csDropDown || value == csSimple;
    setEditable(editable);
    if (editable && lineEdit()) {
        // textEdited fires only for typing, so OnChange comes only from the user. UniqueConnection
        // keeps repeated SetStyle calls from connecting twice.
        connect(lineEdit(), &QLineEdit::textEdited, this, &TZuComboBox::OnChange, Qt::UniqueConnection);
        // Qt writes the whole item text into the edit in several places.
        connect(lineEdit(), &QLineEdit::textChanged, this, &TZuComboBox::ShowNameInEdit, Qt::UniqueConnection);
    }
}

void TZuComboBox::SetSorted(bool value) {
    sorted_ = value;
    // Sorting is applied once here; SetSorted(false) does not restore the insertion order.
    if (value)
        model()->sort(0);
}

void TZuComboBox::MarkSeparators(int first, int last) {
    // Separators are only marked in a QStandardItemModel; rows of any other model keep their
    // flags.
    auto *m = qobject_cast<QStandardItemModel *>(model());
    if (!m)
        return;
    for (int row = first; row <= last; ++row) {
        QStandardItem *item = m->item(row);
        // Without the selectable and enabled flags, keys and the list step over separators. The
        // test's Key_Down moves from row 0 straight to row 2.
        if (item && IsSeparator(item->text()))
            item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    }
    // Qt writes the first item's whole text into the edit after inserting.
    ShowNameInEdit();
    // Queued, so the sort runs after the insertion has returned.
    if (sorted_) {
        // Sorting inside the insertion would move rows under the caller.
        QMetaObject::invokeMethod(this, [this] { model()->sort(0); }, Qt::QueuedConnection);
    }
}

void TZuComboBox::CurrentChanged(int index) {
    // Guards against re-entry from the setCurrentIndex call below.
    if (reverting_)
        return;
    if (index >= 0 && IsSeparator(itemText(index))) {
        reverting_ = true;
        // Without an earlier valid row, row 0 is taken even if it is itself a separator; the
        // guarded call then leaves it there, as with the "fresh" combo in the tests.
        setCurrentIndex(lastValid_ >= 0 ? lastValid_ : 0);
        reverting_ = false;
    }
    // Updated after any revert, so this holds the row actually shown, or -1 when the selection is
    // cleared.
    lastValid_ = currentIndex();
    if (isEditable() && lineEdit() && lastValid_ >= 0)
        lineEdit()->setText(itemText(lastValid_).section(QLatin1Char('|'), 0, 0));
}

// The edit is only rewritten when it holds exactly the full "name|detail" text, so text the user
// typed is left alone.
void TZuComboBox::ShowNameInEdit() {
    const int index = currentIndex();
    if (!isEditable() || !lineEdit() || index < 0)
        return;
    const QString item = itemText(index);
    if (item.contains(QLatin1Char('|')) && lineEdit()->text() == item)
        lineEdit()->setText(item.section(QLatin1Char('|'), 0, 0));
}

// With First, -, Second and Second selected: 2 - 1 = 1. Only the separators before the current row
// are counted.
int TZuComboBox::GetEntryIndex() const {
    const int current = currentIndex();
    if (current < 0)
        return -1;
    int separators = 0;
    for (int i = 0; i < current; ++i)
        if (IsSeparator(itemText(i)))
            ++separators;
    return current - separators;
}

void TZuComboBox::SetEntryIndex(int n) {
    if (n < 0) {
        setCurrentIndex(-1);
        return;
    }
    // An n beyond the number of entries leaves the selection unchanged.
    int entry = 0;
    for (int i = 0; i < count(); ++i) {
        if (IsSeparator(itemText(i)))
            continue;
        if (entry == n) {
            setCurrentIndex(i);
            return;
        }
        ++entry;
    }
}

void TZuCustomComboBox::showPopup() {
    // Emitted before the list opens, so handlers can still change the items it will show.
    emit OnDropDown();
    QComboBox::showPopup();
}

void TZuCustomComboBox::paintEvent(QPaintEvent *event) {
    // Editable styles are drawn entirely by Qt.
    if (isEditable())
        return QComboBox::paintEvent(event);
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // The text and icon are cleared, so the style draws only the frame and button; the edit field
    // is then drawn by PaintEditPart.
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    PaintEditPart(p, style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this), opt);
}

void TZuComboBox::PaintEditPart(QPainter &p, const QRect &field, const QStyleOptionComboBox &opt) {
    const int index = currentIndex();
    const bool focused = hasFocus();
    if (onDrawItem_) {
        QStyle::State state = opt.state;
        // State_Selected is added while focused, so a handler can highlight the item like the
        // built-in drawing does; the index may be -1.
        if (focused)
            state |= QStyle::State_Selected;
        onDrawItem_(this, p, index, field, state, true);
        return;
    }
    if (index < 0) {
        // With no selection, only the background is drawn: Highlight when focused, otherwise Base.
        p.fillRect(field, palette().color(focused ? QPalette::Highlight : QPalette::Base));
        return;
    }
    // Focus counts as both selected and focused, so a focused edit part is highlighted and framed.
    DrawZuComboItem(p, field, itemText(index), true, focused, focused, isEnabled(), layoutDirection(), palette());
}
