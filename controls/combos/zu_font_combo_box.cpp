/*
 * Lists the outline font families in a combo box, with each item's data set to kTrueTypeFontType,
 * plus kNotSymbolFont for families that are not symbol fonts. TZuFontDelegate and PaintEditPart
 * both draw through DrawFontComboItem, using the family's own typeface when UseFonts is on and the
 * family is not a symbol font. The constructor, SetStyle, ReloadFonts and Rebuild set busy_ so
 * that their own selection changes emit no OnChange. Rebuild runs when the filter changes and
 * whenever the application's font database changes; it restores the previous name and notifies
 * only if that name was lost.
 */
#include "controls/combos/zu_font_combo_box.h"

#include "platform/fonts/font_families.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <cmath>

class TZuFontDelegate : public QStyledItemDelegate {
public:
    explicit TZuFontDelegate(TZuFontComboBox *combo) : QStyledItemDelegate(combo), combo_(combo) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        // List rows are never the edit part; selected comes from the option state.
        DrawFontComboItem(*painter, option.rect, index.data(Qt::DisplayRole).toString(),
                          index.data(Qt::UserRole).toInt(), false, option.state & QStyle::State_Selected,
                          combo_->isEnabled(), combo_->UseFonts(), combo_->Dpi(), combo_->palette());
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Every row has the same height, given by ListItemHeight.
        size.setHeight(combo_->ListItemHeight());
        return size;
    }

private:
    TZuFontComboBox *combo_;
};

void DrawFontComboItem(QPainter &p, const QRect &rect, const QString &name, int data, bool editPart,
                       bool selected, bool enabled, bool useFonts, double dpi, const QPalette &palette) {
    p.save();
    p.fillRect(rect, palette.color(selected ? QPalette::Highlight : QPalette::Base));
    const QRect r = rect.adjusted(2, 0, -2, 0);
    // Any name starting with "-" is drawn as a black line across the middle.
    if (name.startsWith(QLatin1Char('-'))) {
        p.setPen(Qt::black);
        const int y = r.top() + r.height() / 2;
        p.drawLine(r.left(), y, r.right(), y);
        p.restore();
        return;
    }
    // Symbol fonts keep the painter's current font. In the list the size is 10 pt at exactly 96
    // dpi, otherwise 11 pt scaled: at 144 dpi, 16.5 pt. The edit part keeps the current size.
    if (useFonts && (data & kNotSymbolFont)) {
        QFont f = p.font();
        f.setFamily(name);
        if (!editPart)
            f.setPointSizeF(qFuzzyCompare(dpi, 96.0) ? 10.0 : 11.0 * dpi / 96.0);
        p.setFont(f);
    }
    if (!enabled)
        p.setPen(palette.color(QPalette::Disabled, QPalette::Text));
    else
        p.setPen(selected ? palette.color(QPalette::HighlightedText) : QColor(Qt::black));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    p.restore();
}

TZuFontComboBox::TZuFontComboBox(QWidget *parent) : TZuCustomComboBox(parent) {
    setItemDelegate(new TZuFontDelegate(this));
    setMaxVisibleItems(8);
    SetStyle(csDropDownList);
    // A choice by the user: OnClick first, then OnChange unless busy.
    connect(this, &QComboBox::activated, this, [this] {
        emit OnClick();
        ChangeNotice();
    });
    connect(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), &QGuiApplication::fontDatabaseChanged,
            this, &TZuFontComboBox::Rebuild);
    // busy_ is set so the initial fill emits nothing, and the combo starts with no selection.
    busy_ = true;
    ReloadFonts();
    setCurrentIndex(-1);
    busy_ = false;
}

double TZuFontComboBox::Dpi() const {
    const QScreen *s = screen();
    return s ? s->logicalDotsPerInchY() : 96.0;
}

void TZuFontComboBox::SetStyle(TComboBoxStyle value) {
    style_ = value;
    // The name is read before setEditable and applied again afterwards, so a style change keeps
    // the selection without emitting OnChange.
    const QString name = FontName();
    setEditable(value == csDropDown || value == csSimple);
    if (isEditable() && lineEdit())
        connect(lineEdit(), &QLineEdit::textEdited, this, &TZuFontComboBox::ChangeNotice, Qt::UniqueConnection);
    busy_ = true;
    if (!name.isEmpty())
        SetFontName(name);
    busy_ = false;
}

void TZuFontComboBox::SetFilter(const QStringList &value) {
    filter_ = value;
    Rebuild();
}

void TZuFontComboBox::SetUseFonts(bool value) {
    useFonts_ = value;
    if (view())
        view()->doItemsLayout();
    update();
}

void TZuFontComboBox::ReloadFonts() {
    // The earlier busy_ value is restored, so a call inside Rebuild or SetStyle stays silent.
    const bool wasBusy = busy_;
    busy_ = true;
    clear();
    for (const QString &family : OutlineFontFamilies()) {
        // The filter is matched without case: "dejavu sans" lists "DejaVu Sans". Filter names that
        // the system lacks add no item.
        if (!filter_.isEmpty() && !filter_.contains(family, Qt::CaseInsensitive))
            continue;
        const bool symbol = QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol);
        addItem(family, kTrueTypeFontType + (symbol ? 0 : kNotSymbolFont));
    }
    busy_ = wasBusy;
}

int TZuFontComboBox::GetItemHeight() const {
    const int h = fontMetrics().height() + 1;
    // A text height of 15 gives 16, then 17; if 16 + 1 were below 9 it would be 10.
    return h < 9 ? 10 : h + 1;
}

int TZuFontComboBox::ListItemHeight() const {
    // With UseFonts: 18 pixels at 96 dpi; at 120 dpi, 22.5 rounds to 23.
    return useFonts_ ? int(std::lround(18 * Dpi() / 96)) : GetItemHeight();
}

QString TZuFontComboBox::FontName() const { return currentText(); }

void TZuFontComboBox::SetFontName(const QString &name) {
    // The same text returns early without a signal.
    if (name == currentText())
        return;
    // MatchFixedString matches without case, so "DEJAVU SANS" selects "DejaVu Sans". For an
    // unknown name an editable combo shows the text, and any other style clears the selection.
    const int index = findText(name, Qt::MatchFixedString);
    if (index >= 0)
        setCurrentIndex(index);
    else if (isEditable())
        setEditText(name);
    else
        setCurrentIndex(-1);
    ChangeNotice();
}

void TZuFontComboBox::Rebuild() {
    const QString name = FontName();
    busy_ = true;
    ReloadFonts();
    setCurrentIndex(-1);
    if (!name.isEmpty())
        SetFontName(name);
    busy_ = false;
    // Notices are suppressed inside the rebuild, so the one change is reported here, and only when
    // the name did not survive.
    if (FontName() != name)
        ChangeNotice();
}

void TZuFontComboBox::ChangeNotice() {
    if (!busy_)
        emit OnChange();
}

void TZuFontComboBox::PaintEditPart(QPainter &p, const QRect &field, const QStyleOptionComboBox &) {
    // With no selection, the edit field shows only what the style drew.
    if (currentIndex() >= 0)
        DrawFontComboItem(p, field, currentText(), currentData().toInt(), true, hasFocus(), isEnabled(),
                          useFonts_, Dpi(), palette());
}

void TZuFontComboBox::changeEvent(QEvent *event) {
    TZuCustomComboBox::changeEvent(event);
    // A new widget font changes GetItemHeight, so the list is laid out again and the size hint is
    // updated.
    if (event->type() == QEvent::FontChange) {
        if (view())
            view()->doItemsLayout();
        updateGeometry();
    }
}
