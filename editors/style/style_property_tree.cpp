/*
 * Shows a drawing's style classes as a two-column tree of names and values and edits the values in
 * place. TZuStyleEditor owns the model and the delegate TZuStylePropertyEditLink. The delegate
 * picks an editor by the row's property kind, fills it from the row's stored text, turns it back
 * into one or two value strings and passes them to the model's SetValues. A row with a Link
 * partner is edited together with that partner: an opacity goes with a colour, a vertical anchor
 * with a horizontal one. Without an open editor the delegate paints pictures, swatches and check
 * boxes much as the editors show them. It also ends edits itself on Return, Escape or focus loss,
 * through an event filter on the editor and its children.
 */
#include "editors/style/style_property_tree.h"

#include "controls/combos/zu_font_combo_box.h"
#include "controls/edits/filter_edit.h"
#include "core/environment/placeholders.h"
#include "core/i18n/language_source.h"
#include "editors/style/style_inplace_edits.h"
#include "editors/style/style_values.h"
#include "graphics/vector/svg_style_sheet.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace ZuStyleEditor {

namespace {

// Gives the scale factor against 96 dots per inch, or 1 with no widget. For example, 144 dpi gives
// 1.5.
double Scale(const QWidget *w) { return w ? w->logicalDpiY() / 96.0 : 1.0; }

// The row of an editor.
const char *const kNodeProperty = "styleNode";
// The number a number field showed when its edit began.
const char *const kShownProperty = "shownValue";

TStyleNode *NodeOfEditor(const QWidget *editor) {
    // Reads back the row pointer that createEditor stored on the editor. A widget that never got
    // one yields null.
    return static_cast<TStyleNode *>(editor->property(kNodeProperty).value<void *>());
}

// The anchor rows an anchor property shows: text-anchor the horizontal
// one (and the vertical one with its partner), a lone baseline-anchor the
// vertical one.
int AnchorMode(const TStyleNode *node) {
    // The name test ignores case.
    if (node->Name.compare(QLatin1String("baseline-anchor"), Qt::CaseInsensitive) == 0)
        return 2;
    return node->Link ? 3 : 1;
}

// Combo boxes and number fields end their edit when the focus leaves them.
bool EndsOnLeaving(const QWidget *editor) {
    return qobject_cast<const QComboBox *>(editor) || qobject_cast<const TZuSpinEdit *>(editor);
}

} // namespace

TZuStylePropertyEditLink::TZuStylePropertyEditLink(TZuStyleEditor *tree) : QStyledItemDelegate(tree), tree_(tree) {}

QWidget *TZuStylePropertyEditLink::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const {
    // Only the value column of an editable row gets an editor, and a kind with no case below gets
    // none, so its cell stays read-only. Button-like editors and the font list write every change
    // at once through commitData. The font size box and the number fields write only when the edit
    // ends.
    TStyleNode *node = tree_->Model()->NodeOf(index);
    if (index.column() != 1 || !TZuStyleTreeModel::IsEditable(node))
        return nullptr;
    // Qt declares this method const, but the connections below and the tracked editor need the
    // delegate itself.
    auto *self = const_cast<TZuStylePropertyEditLink *>(this);
    QWidget *editor = nullptr;
    switch (PropertyKindOf(node->Name)) {
    case TPropertyKind::FontFamily: {
        auto *box = new TZuFontComboBox(parent);
        box->SetFilter(tree_->FontList);
        box->SetUseFonts(tree_->UseFontPreview);
        box->SetDropDownCount(16);
        box->view()->setMinimumWidth(int(std::lround(170 * Scale(parent))));
        // Every choice applies at once.
        connect(box, &TZuFontComboBox::OnChange, self, [self, box] {
            // The marker is set only while setEditorData fills the box, so that filling is not
            // written back as a user choice.
            if (!box->property(kShownProperty).isValid())
                self->Apply(box);
        });
        editor = box;
        break;
    }
    case TPropertyKind::FontSize: {
        auto *box = new QComboBox(parent);
        box->setEditable(true);
        auto *field = new TFilterEdit(box);
        // Limits typing to digits, comma and point, five characters at most. FontSizeValue decides
        // later whether the text is a size.
        field->SetFilter(fltOptional);
        field->SetFilterString(QStringLiteral("0123456789,."));
        box->setLineEdit(field);
        field->setMaxLength(5);
        // With no insertion and no completer, typing neither adds to the list nor jumps to a
        // listed size.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setCompleter(nullptr);
        box->addItems(tree_->FontSizes);
        editor = box;
        break;
    }
    case TPropertyKind::FontStyle: {
        auto *e = new TZuFontStyleEdit(parent);
        connect(e, &TZuFontStyleEdit::Changed, self, [self, e] { self->Apply(e); });
        editor = e;
        break;
    }
    case TPropertyKind::Anchor: {
        auto *e = new TZuAlignmentEdit(parent);
        e->SetMode(AnchorMode(node));
        connect(e, &TZuAlignmentEdit::Changed, self, [self, e] { self->Apply(e); });
        editor = e;
        break;
    }
    case TPropertyKind::Color: {
        auto *e = new TZuColorEdit(parent);
        // The transparency button appears only for a colour row with a linked opacity row.
        e->SetOpacityVisible(node->Link != nullptr);
        connect(e, &TZuColorEdit::Changed, self, [self, e] { self->Apply(e); });
        editor = e;
        break;
    }
    case TPropertyKind::Length: editor = new TZuWidthEdit(parent, tree_->Measure()); break;
    case TPropertyKind::Translate: editor = new TZuTranslateEdit(parent, tree_->Measure()); break;
    case TPropertyKind::Scale: editor = new TZuScaleEdit(parent); break;
    case TPropertyKind::Display: {
        auto *box = new QCheckBox(parent);
        // Fills its own background so the painted cell does not show through the check box.
        box->setAutoFillBackground(true);
        connect(box, &QCheckBox::clicked, self, [self, box] { self->Apply(box); });
        editor = box;
        break;
    }
    default: return nullptr;
    }
    // The row travels with the editor as a property, so later calls need no model index. editor_
    // tracks the one open editor for EndEdit and the event filter. cancelled_ is reset for the new
    // edit.
    editor->setProperty(kNodeProperty, QVariant::fromValue<void *>(node));
    WatchKeys(editor);
    editor_ = editor;
    cancelled_ = false;
    return editor;
}

void TZuStylePropertyEditLink::WatchKeys(QWidget *editor) const {
    auto *self = const_cast<TZuStylePropertyEditLink *>(this);
    // Filters the editor and every child it already has, such as a combo box's line edit, so keys
    // typed into an inner widget also reach eventFilter. Children added later are not watched.
    editor->installEventFilter(self);
    for (QWidget *child : editor->findChildren<QWidget *>())
        child->installEventFilter(self);
}

void TZuStylePropertyEditLink::setEditorData(QWidget *editor, const QModelIndex &) const {
    const TStyleNode *node = NodeOfEditor(editor);
    if (!node)
        return;
    const QString value = node->Value;
    if (auto *font = qobject_cast<TZuFontComboBox *>(editor)) {
        font->setProperty(kShownProperty, true); // no change is reported while filling
        font->SetFontName(value);
        font->setProperty(kShownProperty, QVariant());
    } else if (auto *box = qobject_cast<QComboBox *>(editor)) {
        box->setEditText(value);
    } else if (auto *style = qobject_cast<TZuFontStyleEdit *>(editor)) {
        // A value that does not start with a number reads as 0, so all three buttons show up.
        style->SetValue(int(LeadingNumber(value).value_or(0)));
    } else if (auto *anchor = qobject_cast<TZuAlignmentEdit *>(editor)) {
        // An index below 0 shows as 0, the start button.
        const int first = qMax(0, AnchorIndex(value));
        // In mode 2 the row's own value is the vertical one. Otherwise the row's value is
        // horizontal and the Link row supplies the vertical one.
        if (anchor->Mode() == 2) {
            anchor->SetVertical(first);
        } else {
            anchor->SetHorizontal(first);
            if (node->Link)
                anchor->SetVertical(qMax(0, AnchorIndex(node->Link->Value)));
        }
    } else if (auto *color = qobject_cast<TZuColorEdit *>(editor)) {
        // A value that is no colour shows as black. The shown colour is recorded so EditorValues
        // can tell whether the user changed it.
        color->SetColor(ColorOfValue(value).value_or(0));
        color->setProperty(kShownProperty, uint(color->Color()));
        if (node->Link)
            color->SetOpacity(OpacityOf(node->Link->Value));
    } else if (auto *spin = qobject_cast<TZuSpinEdit *>(editor)) {
        const double stored = LeadingNumber(value).value_or(0);
        const TPropertyKind kind = PropertyKindOf(node->Name);
        // Lengths are stored in millimetres and shown in the tree's measure, while scales are
        // shown as stored. The number is recorded after SetValue, so it is the field's own rounded
        // value, which is what EditorValues compares against.
        spin->SetValue(kind == TPropertyKind::Scale ? stored : MillimetresToMeasure(stored, tree_->Measure()));
        spin->setProperty(kShownProperty, spin->Value());
    } else if (auto *check = qobject_cast<QCheckBox *>(editor)) {
        // Any value other than "none" (case ignored, spaces trimmed) checks the box.
        check->setChecked(value.trimmed().compare(QLatin1String("none"), Qt::CaseInsensitive) != 0);
    }
}

// Returns the text for the row and, where the editor also covers the Link row, a second text for
// the partner. An empty list means nothing is written.
QStringList TZuStylePropertyEditLink::EditorValues(QWidget *editor, const TStyleNode *node) const {
    if (!editor || !node)
        return {};
    if (auto *font = qobject_cast<TZuFontComboBox *>(editor)) {
        const QString name = font->FontName();
        // An empty font name writes nothing.
        return name.isEmpty() ? QStringList() : QStringList{name};
    }
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        // A size text that FontSizeValue rejects writes nothing, so the stored size stays.
        const std::optional<QString> size = FontSizeValue(box->currentText());
        return size ? QStringList{*size} : QStringList();
    }
    if (auto *style = qobject_cast<TZuFontStyleEdit *>(editor))
        return {QString::number(style->Value())};
    if (auto *anchor = qobject_cast<TZuAlignmentEdit *>(editor)) {
        if (anchor->Mode() == 2)
            return {AnchorValue(anchor->Vertical())};
        QStringList values = {AnchorValue(anchor->Horizontal())};
        if (node->Link)
            values << AnchorValue(anchor->Vertical());
        return values;
    }
    if (auto *color = qobject_cast<TZuColorEdit *>(editor)) {
        // The colour is written from its RGB part only.
        QStringList values = {ColorValue(color->Color() & 0xFFFFFFu)};
        if (node->Link) {
            const int position = int(std::lround(color->Opacity() * 100));
            // An opacity the gauge did not move keeps its stored text.
            const bool moved = position != int(std::lround(OpacityOf(node->Link->Value) * 100));
            values << (moved ? OpacityValue(position) : node->Link->Value);
        }
        // A colour the user did not change keeps its stored text ("none" too).
        if (color->property(kShownProperty).toUInt() == color->Color())
            values[0] = node->Value;
        return values;
    }
    if (auto *spin = qobject_cast<TZuSpinEdit *>(editor)) {
        // A number left as it was shown keeps its stored value to the bit.
        if (spin->property(kShownProperty).toDouble() == spin->Value())
            return {};
        if (PropertyKindOf(node->Name) == TPropertyKind::Scale)
            return {ScaleValue(spin->Value())};
        // Lengths go back to millimetres for storage.
        return {LengthValue(spin->ValueAsMM())};
    }
    if (auto *check = qobject_cast<QCheckBox *>(editor))
        return {check->isChecked() ? QStringLiteral("inline") : QStringLiteral("none")};
    return {};
}

// Runs on every commitData: after each click of a button editor and once when an edit ends
// normally.
void TZuStylePropertyEditLink::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &) const {
    TStyleNode *node = NodeOfEditor(editor);
    const QStringList values = EditorValues(editor, node);
    if (!values.isEmpty())
        tree_->Model()->SetValues(node, values);
    // What was written is what the field now stands for.
    if (auto *spin = qobject_cast<TZuSpinEdit *>(editor))
        spin->setProperty(kShownProperty, spin->Value());
}

// Makes the view write the editor's current value through setModelData while leaving the editor
// open.
void TZuStylePropertyEditLink::Apply(QWidget *editor) { emit commitData(editor); }

// A cancel only marks the edit, so the focus loss that comes with closing does not commit it. A
// normal end commits first. Then the view closes the editor, and editor_ is cleared so a second
// call does nothing.
void TZuStylePropertyEditLink::EndEdit(bool Cancel) {
    QWidget *editor = editor_;
    if (!editor)
        return;
    if (Cancel)
        cancelled_ = true;
    else
        emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    editor_.clear();
}

void TZuStylePropertyEditLink::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                    const QModelIndex &) const {
    // The button editors keep their natural width and the button height, centred in the cell. For
    // example, a 20-high cell puts them 1 pixel below its top. Every other editor takes the whole
    // cell.
    QRect r = option.rect;
    const bool rtl = option.direction == Qt::RightToLeft;
    int natural = -1;
    if (qobject_cast<TZuFontStyleEdit *>(editor))
        natural = TZuFontStyleEdit::NaturalWidth();
    else if (auto *anchor = qobject_cast<TZuAlignmentEdit *>(editor))
        natural = anchor->NaturalWidth();
    if (natural >= 0) {
        const int top = r.top() + (r.height() - kEditButtonSize) / 2;
        // The buttons stand at the cell's start: at its right edge when the
        // cell reads from the right.
        const int left = rtl ? r.right() + 1 - natural : r.left();
        editor->setGeometry(left, top, natural, kEditButtonSize);
        return;
    }
    if (rtl) {
        // In right-to-left rows the check box moves 2 pixels to the left. Other editors move 4
        // pixels and lose one pixel of height.
        if (qobject_cast<QCheckBox *>(editor))
            r.translate(-2, 0);
        else
            r = QRect(r.left() - 4, r.top(), r.width(), r.height() - 1);
        // The value column is the tree's leftmost: nothing of the editor
        // (a colour's wheel button) may leave the tree there.
        r.setLeft(std::max(r.left(), 0));
    }
    editor->setGeometry(r);
}

bool TZuStylePropertyEditLink::eventFilter(QObject *watched, QEvent *event) {
    QWidget *editor = editor_;
    auto *w = qobject_cast<QWidget *>(watched);
    // Acts only on the open editor and its descendants; events for other widgets pass on.
    if (!editor || !w || (w != editor && !editor->isAncestorOf(w)))
        return false;
    auto *combo = qobject_cast<QComboBox *>(editor);
    // While a combo's list is open, keys and focus changes belong to the list, so nothing here
    // acts on them.
    const bool listOpen = combo && combo->view()->isVisible();
    if (event->type() == QEvent::KeyPress && !listOpen) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return and Enter commit and close the edit, and Escape closes it without writing. Both
        // keys are consumed so the view does not act on them again.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EndEdit(false);
            return true;
        }
        if (key == Qt::Key_Escape) {
            EndEdit(true);
            // The form hears of it; the edit is already over, so the
            // form stays open.
            if (QWidget *window = tree_->window())
                QCoreApplication::postEvent(window, new QEvent(kStyleEditorEndEditMessage));
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && EndsOnLeaving(editor)) {
        const auto *focus = static_cast<QFocusEvent *>(event);
        QWidget *now = QApplication::focusWidget();
        const bool inside = now && (now == editor || editor->isAncestorOf(now));
        // A focus loss to a pop-up or to a widget inside the editor, or one after a cancel, does
        // not end the edit. Any other loss commits it.
        if (focus->reason() != Qt::PopupFocusReason && !inside && !listOpen && !cancelled_)
            EndEdit(false);
    }
    return false;
}

QSize TZuStylePropertyEditLink::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // Every row takes the tree's node height, whatever its content.
    return {QStyledItemDelegate::sizeHint(option, index).width(), tree_->NodeHeight()};
}

void TZuStylePropertyEditLink::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const TStyleNode *node = tree_->Model()->NodeOf(index);
    // The name column, missing rows and group rows paint as usual.
    if (index.column() != 1 || !node || node->Group) {
        QStyledItemDelegate::paint(p, option, index);
        return;
    }
    const TPropertyKind kind = PropertyKindOf(node->Name);
    // Kinds without a picture paint as text through the style. The others get the item background
    // with no text, then a picture drawn by hand.
    if (kind != TPropertyKind::FontStyle && kind != TPropertyKind::Anchor && kind != TPropertyKind::Color &&
        kind != TPropertyKind::Display && !(kind == TPropertyKind::FontFamily && tree_->UseFontPreview)) {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Numbers with their unit read left to right in a mirrored row too.
        if (option.direction == Qt::RightToLeft && !opt.text.isEmpty())
            opt.text = QChar(0x2066) + opt.text + QChar(0x2069);
        const QWidget *widget = opt.widget;
        (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, p, widget);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, p, widget);
    const QRect r = option.rect;
    const bool rtl = option.direction == Qt::RightToLeft;
    // The x of a picture of the row, counted from the cell's start.
    const auto at = [&](int offset) { return rtl ? r.right() + 1 - offset - 16 : r.left() + 1 + offset; };
    // Pictures are 16 pixels high and centred, so a 20-high cell puts them 2 pixels below its top.
    const int top = r.top() + (r.height() - 16) / 2;
    // The painter is saved because the font case changes its font and pen and the anchor case
    // fills marks. Restoring it keeps the next cell unaffected.
    p->save();
    switch (kind) {
    case TPropertyKind::FontStyle: {
        const int bits = int(LeadingNumber(node->Value).value_or(0));
        for (int i = 0; i < 3; ++i)
            p->drawImage(at(i * kEditButtonSize), top, StripCell(QLatin1String(kFormatStrip), bits & (1 << i) ? i : i + 3));
        break;
    }
    case TPropertyKind::Anchor: {
        const int mode = AnchorMode(node);
        const int first = AnchorIndex(node->Value);
        const int second = node->Link ? AnchorIndex(node->Link->Value) : -1;
        // In mode 2 the row's own value marks the vertical row and no horizontal mark shows. An
        // index of −1 marks no button.
        const int h = mode == 2 ? -1 : first, v = mode == 2 ? first : second;
        int offset = 0;
        const QColor mark = opt.palette.color(QPalette::Highlight).lighter(160);
        // Group 0 is the horizontal row (mode bit 1) and group 1 the vertical row (bit 2). Each
        // shown row moves the next one by 51 + 9 pixels, as in the editor's placement.
        for (int group = 0; group < 2; ++group) {
            if (!(mode & (1 << group)))
                continue;
            for (int i = 0; i < 3; ++i) {
                const int x = at(offset + i * kEditButtonSize);
                if (i == (group == 0 ? h : v))
                    p->fillRect(QRect(x - 1, top - 1, 18, 18), mark);
                p->drawImage(x, top, StripCell(QLatin1String(group == 0 ? kAlignmentHStrip : kAlignmentVStrip), i));
            }
            offset += 3 * kEditButtonSize + kAnchorGroupGap;
        }
        break;
    }
    case TPropertyKind::Color: {
        const double opacity = node->Link ? OpacityOf(node->Link->Value) : 1.0;
        // The swatch keeps a 2-pixel margin and leaves one button width free on the trailing side.
        DrawColorSwatch(*p, r.adjusted(2, 2, -2 - kEditButtonSize, -2).translated(rtl ? kEditButtonSize : 0, 0),
                        ColorOfValue(node->Value), opacity);
        break;
    }
    case TPropertyKind::Display: {
        QStyleOptionButton box;
        box.state = QStyle::State_Enabled;
        // The box shows unchecked only for "none", the same test setEditorData uses.
        box.state |= node->Value.trimmed().compare(QLatin1String("none"), Qt::CaseInsensitive) == 0 ? QStyle::State_Off
                                                                                                    : QStyle::State_On;
        const int side = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
        box.rect = QRect(rtl ? r.right() + 1 - side - 2 : r.left() + 2, r.top() + (r.height() - side) / 2, side, side);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, widget);
        break;
    }
    case TPropertyKind::FontFamily: {
        QFont f = opt.font;
        // The family name is drawn in that family's own font. AlignAbsolute makes right alignment
        // mean the physical right even in a mirrored row.
        f.setFamily(node->Value);
        p->setFont(f);
        p->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        p->drawText(r.adjusted(3, 0, -3, 0), Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute,
                    node->Value);
        break;
    }
    default: break;
    }
    p->restore();
}

// ---------------------------------------------------------------------------

TZuStyleEditor::TZuStyleEditor(QWidget *parent) : QTreeView(parent) {
    // The model and the delegate are children of the view, so they are deleted with it.
    model_ = new TZuStyleTreeModel(this);
    link_ = new TZuStylePropertyEditLink(this);
    setModel(model_);
    setItemDelegate(link_);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Besides clicks and the edit key, a change of the current cell also starts editing.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    header()->setStretchLastSection(true);
    connect(model_, &TZuStyleTreeModel::StylesChanged, this, &TZuStyleEditor::OnStylesChanged);

    // Texts come from the StyleEditor language section. A custom language file is merged over it
    // only when the {customlng} placeholder expands to something that no longer starts with "{".
    lng_ = std::make_unique<TLanguageSource>();
    lng_->SetSectionName(QStringLiteral("StyleEditor"));
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();
    lng_->LoadSection();
    const QString custom = ExpandPath(QStringLiteral("{customlng}"));
    if (!custom.isEmpty() && !custom.startsWith(u'{'))
        lng_->MergeLanguageFile(custom);
}

TZuStyleEditor::~TZuStyleEditor() = default;

int TZuStyleEditor::Measure() const { return model_->Measure(); }

void TZuStyleEditor::SetMeasure(int value) { model_->SetMeasure(value); }

void TZuStyleEditor::SetNodeHeight(int value) {
    // The height is at least 1. The layout is redone so the uniform rows take the new height.
    nodeHeight_ = qMax(1, value);
    doItemsLayout();
}

QString TZuStyleEditor::Translate(const QString &Key, const QString &Default) const {
    const QString text = lng_->GetTextW(Key);
    // Falls back to Default when the key is missing or its text is empty.
    return IsMissingText(text) || text.isEmpty() ? Default : text;
}

void TZuStyleEditor::LoadStyles(TSVGImage *Svg) {
    // An open edit is dropped without writing before the rows are loaded anew.
    CancelEditNode();
    model_->Load(Svg, [this](const QString &key, const QString &def) { return Translate(key, def); });
    expandAll();
    // Top-level group rows span both columns.
    SpanGroups();
}

void TZuStyleEditor::SpanGroups() {
    for (const TStyleNode *node : model_->TopRows())
        if (node->Group)
            setFirstColumnSpanned(node->Row, QModelIndex(), true);
}

// True only while the view is in its editing state and the delegate still tracks an editor.
bool TZuStyleEditor::IsEditing() const { return state() == QAbstractItemView::EditingState && link_->Editor(); }

// Returns whether an edit was open; that edit is committed before it closes.
bool TZuStyleEditor::EndEditNode() {
    if (!IsEditing())
        return false;
    link_->EndEdit(false);
    return true;
}

void TZuStyleEditor::CancelEditNode() {
    if (IsEditing())
        link_->EndEdit(true);
}

void TZuStyleEditor::resizeEvent(QResizeEvent *event) {
    QTreeView::resizeEvent(event);
    // The name column always takes half the viewport, and the stretched value column takes the
    // rest.
    setColumnWidth(0, viewport()->width() / 2);
}

} // namespace ZuStyleEditor
