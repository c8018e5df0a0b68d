/*
 * Paints format templates and hosts them in a combo box. DrawFormatTemplateItem draws one template
 * either as a list row, called by the delegate for each row, or as the closed box's edit part,
 * called from PaintEditPart. SetEntries parses the stored entries into templates_ and keeps the
 * raw strings in entries_, which SelectMatching compares with the bound editor's
 * CurrentFormatText. Only the activated signal, which Qt emits for user choices, reaches Chosen
 * and applies a template; rebuilding the list or following the editor sets the current index
 * without applying anything.
 */
#include "editors/text/format_template_box.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyle>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace {

// Cap on the name's font size, so that large templates still fit a row.
constexpr double kMaxRowPoints = 16;
const QColor kFrameGrey(0x80, 0x80, 0x80);

// Scales a 96-dpi pixel value and rounds it, e.g. Px(36, 1.25) = 45.
int Px(double v, double scale) { return static_cast<int>(std::lround(v * scale)); }

// Style bits 1, 2 and 4 set bold, italic and underline; an empty Font keeps the base font's
// family.
QFont TemplateFont(const TFormatTemplate &t, const QFont &base) {
    QFont f = base;
    if (!t.Font.isEmpty())
        f.setFamilies({t.Font});
    f.setBold(t.Style & 1);
    f.setItalic(t.Style & 2);
    f.setUnderline(t.Style & 4);
    return f;
}

QFont SizeFont(double scale) {
    QFont f(QStringLiteral("Tahoma"));
    // Seven points at 96 dpi are 9.33 pixels, so at scale 1 this gives 9 pixels; the floor keeps
    // the size text at least 7 pixels high.
    f.setPixelSize(std::max(7, Px(7 * 96.0 / 72.0, scale)));
    return f;
}

// Fills four bands inside r rather than stroking a pen, so a width of 2 covers exactly the two
// outermost pixels on each side.
void DrawFrame(QPainter &p, const QRect &r, const QColor &color, int width) {
    p.fillRect(QRect(r.left(), r.top(), r.width(), width), color);
    p.fillRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width), color);
    p.fillRect(QRect(r.left(), r.top(), width, r.height()), color);
    p.fillRect(QRect(r.right() - width + 1, r.top(), width, r.height()), color);
}

} // namespace

// The lines are 12, 8, 12 and 6 pixels long; centred, an 8-pixel line starts at left + 2,
// right-aligned at left + 4, and justified draws the first three at the full 12.
void DrawTemplateAlignment(QPainter &p, const QRect &r, int alignment, const QColor &color) {
    const int lengths[4] = {12, 8, 12, 6};
    p.save();
    p.setPen(QPen(color, 1));
    const int left = r.center().x() - 6, top = r.center().y() - 4;
    for (int i = 0; i < 4; ++i) {
        const int len = alignment == 3 && i < 3 ? 12 : lengths[i];
        int x = left;
        if (alignment == 1)
            x = left + (12 - len) / 2;
        else if (alignment == 2)
            x = left + 12 - len;
        // drawLine includes both end points, hence x + len - 1 for a line exactly len pixels long.
        p.drawLine(x, top + i * 3, x + len - 1, top + i * 3);
    }
    p.restore();
}

void DrawFormatTemplateItem(QPainter &p, const QRect &rect, const TFormatTemplate &t, bool editPart, bool focused,
                            Qt::LayoutDirection direction, const QPalette &palette, double scale) {
    p.save();
    p.setClipRect(rect);
    p.setLayoutDirection(direction);
    p.fillRect(rect, palette.color(QPalette::Base));
    // Left and right of the texts are mirrored by the painter's direction.
    const int lead = Qt::AlignLeft;
    const int trail = Qt::AlignRight;
    const QColor ink = palette.color(QPalette::Text);
    const QString size = QString::number(t.Size) + QStringLiteral("pt");

    // Inner area: 4 scaled pixels off both ends, 1 pixel off top and bottom.
    QRect inner = rect.adjusted(Px(4, scale), 1, -Px(4, scale), -1);
    const int sideWidth = Px(30, scale);
    // At scale 1 in a 200-pixel row the inner area runs from x 4 to 195, the side column from 166
    // to 195 and the name from 4 to 161; in right-to-left both are mirrored inside the inner area,
    // putting the side at 4 to 33.
    const QRect side = QStyle::visualRect(
        direction, inner, QRect(inner.right() - sideWidth + 1, inner.top(), sideWidth, inner.height()));
    QRect name = QStyle::visualRect(
        direction, inner, QRect(inner.left(), inner.top(), inner.width() - sideWidth - Px(4, scale), inner.height()));

    QFont f = TemplateFont(t, p.font());
    // Worked example for the edit part: Size 20 is capped at 16 points, 16 * 96 / 72 rounds to 21
    // pixels, and a 24-pixel field then limits it to 20.
    if (editPart) {
        // The name has to fit the edit part's height.
        f.setPixelSize(std::max(6, std::min(Px(std::min<double>(t.Size, kMaxRowPoints) * 96.0 / 72.0, scale),
                                            rect.height() - 4)));
    } else {
        // Only list rows get a frame: grey and 1 pixel, or the highlight colour and 2 pixels when
        // focused.
        DrawFrame(p, rect, focused ? palette.color(QPalette::Highlight) : kFrameGrey, focused ? 2 : 1);
        // Rows use a point size so the painter's device converts it; the cap keeps sizes above 16
        // drawn at 16.
        f.setPointSizeF(std::min<double>(t.Size, kMaxRowPoints));
    }
    p.setFont(f);
    // Color carries no alpha, so it is forced opaque before drawing.
    p.setPen(QColor::fromRgb(t.Color | 0xFF000000u));
    // Metrics are taken for the painter's device so the elision matches what is drawn, and long
    // names end in an ellipsis instead of running into the side column.
    const QString shown = QFontMetrics(f, p.device()).elidedText(t.Name, Qt::ElideRight, name.width());
    p.drawText(name, lead | Qt::AlignVCenter | Qt::TextSingleLine, shown);

    p.setFont(SizeFont(scale));
    p.setPen(ink);
    if (editPart) {
        p.drawText(side, trail | Qt::AlignVCenter, size);
    } else {
        // In a row the size sits in the top half and the alignment picture in the bottom half;
        // with an odd height such as 33 the top gets 16 pixels and the bottom 17.
        const QRect top(side.left(), side.top(), side.width(), side.height() / 2);
        const QRect bottom(side.left(), top.bottom() + 1, side.width(), side.height() - top.height());
        p.drawText(top, trail | Qt::AlignVCenter, size);
        // The picture gets a 16-pixel cell at the far end of the side column, mirrored with it.
        const int picture = Px(16, scale);
        const QRect cell = QStyle::visualRect(
            direction, side, QRect(side.right() - picture + 1, bottom.top(), picture, bottom.height()));
        DrawTemplateAlignment(p, cell, t.Alignment, ink);
    }
    p.restore();
}

TFormatTemplateDelegate::TFormatTemplateDelegate(TFormatTemplateBox *box) : QStyledItemDelegate(box), box_(box) {}

void TFormatTemplateDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // Rows outside templates_ are left unpainted.
    if (index.row() < 0 || index.row() >= box_->TemplateCount())
        return;
    // A selected row and a row that only has focus both get the highlight frame.
    const bool focused = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    DrawFormatTemplateItem(*p, option.rect, box_->Template(index.row()), false, focused, option.direction,
                           box_->palette(), box_->Scale());
}

// Every row has the same size, whatever the index.
QSize TFormatTemplateDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    return {box_->ListWidth(), box_->RowHeight()};
}

TFormatTemplateBox::TFormatTemplateBox(QWidget *parent) : TZuCustomComboBox(parent) {
    setItemDelegate(new TFormatTemplateDelegate(this));
    // The drop-down list is kept at least as wide as the rows the delegate reports.
    view()->setMinimumWidth(ListWidth());
    // activated fires only for user choices, so the setCurrentIndex calls in SelectMatching never
    // apply a template.
    connect(this, &QComboBox::activated, this, &TFormatTemplateBox::Chosen);
}

// 1.0 at 96 dpi; 120 dpi gives 1.25.
double TFormatTemplateBox::Scale() const { return logicalDpiY() / 96.0; }
int TFormatTemplateBox::RowHeight() const { return Px(36, Scale()); }
int TFormatTemplateBox::ListWidth() const { return Px(200, Scale()); }

void TFormatTemplateBox::LoadTemplates() { SetEntries(ReadFormatTemplateEntries()); }

void TFormatTemplateBox::SetEntries(const QStringList &entries) {
    // The box's signals are held while it is cleared and refilled.
    const QSignalBlocker block(this);
    clear();
    entries_ = entries;
    // templates_, entries_ and the combo items stay in the same order, so box row i is
    // templates_[i] and entries_[i].
    templates_.clear();
    for (const QString &entry : entries) {
        templates_.push_back(ParseFormatTemplate(entry));
        addItem(templates_.back().Name);
    }
    // Starts with no selection; SelectMatching then chooses a row only when an editor is bound and
    // its format matches an entry.
    setCurrentIndex(-1);
    SelectMatching();
}

void TFormatTemplateBox::BindEditor(QTextEdit *editor) {
    // Cuts the previous editor's connections to this box so that it stops driving the selection.
    if (editor_)
        disconnect(editor_, nullptr, this, nullptr);
    editor_ = editor;
    if (!editor)
        return;
    connect(editor, &QTextEdit::currentCharFormatChanged, this, &TFormatTemplateBox::SelectMatching);
    // The alignment is the paragraph's: moving into another one may change it.
    connect(editor, &QTextEdit::cursorPositionChanged, this, &TFormatTemplateBox::SelectMatching);
    SelectMatching();
}

void TFormatTemplateBox::SelectMatching() {
    if (!editor_)
        return;
    // Matches against the raw entries, prefix included, by their trailing format fields; -1 clears
    // the selection.
    setCurrentIndex(MatchingFormatTemplate(entries_, CurrentFormatText(editor_)));
}

void TFormatTemplateBox::Chosen(int index) {
    if (index < 0 || index >= TemplateCount())
        return;
    if (editor_) {
        // After applying, the editor gets the focus back for typing, and the row is selected again
        // from the editor's resulting format, which may be an earlier entry with the same fields.
        ApplyFormatTemplate(editor_, templates_[static_cast<size_t>(index)]);
        editor_->setFocus();
        SelectMatching();
    }
    // Emitted even without a bound editor, when nothing was applied.
    emit TemplateChosen(index);
}

void TFormatTemplateBox::PaintEditPart(QPainter &p, const QRect &field, const QStyleOptionComboBox &) {
    const int index = currentIndex();
    // No current template leaves the edit part as a blank base-coloured field.
    if (index < 0 || index >= TemplateCount()) {
        p.fillRect(field, palette().color(QPalette::Base));
        return;
    }
    DrawFormatTemplateItem(p, field, templates_[static_cast<size_t>(index)], true, hasFocus(), layoutDirection(),
                           palette(), Scale());
}
