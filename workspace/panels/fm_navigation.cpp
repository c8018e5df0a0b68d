/*
 * Runs the navigation strip under the page view: a toolbar of spread and page buttons, a caption,
 * a page-count box and an options button, with a thumbnail navigator created once an editor is
 * bound. UpdateButtons turns the editor's state into a TNavigationState, then into a bit set
 * (enabled_) whose bit n enables the button or pop-up item with code n. One pop-up menu serves two
 * faces that PreparePopup picks: the thumbnails' context menu and the options menu, which also
 * lists what has overflowed the bar. Every button, item and box choice goes through ButtonClick,
 * which hands a code to OnEditCommand.
 */
#include "workspace/panels/fm_navigation.h"

#include "ui_fm_navigation.h"

#include "controls/imagelist/zu_image_list.h"
#include "controls/menus/zu_menu.h"
#include "controls/menus/zu_popup_helpers.h"
#include "controls/toolbar/zu_toolbar.h"
#include "controls/views/double_page_preview.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/settings.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/startup/environment.h"
#include "core/util/ini_engine.h"
#include "document/editor/fb_edit.h"
#include "document/model/double_page.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Tag is both the button's code for OnEditCommand and its bit in the enabled set; Image indexes
// the ZU_IL_NAVI image lists.
struct TButtonInfo {
    const char *Name;
    int Tag;
    int Image;
};
constexpr TButtonInfo kButtons[] = {
    {"tbFirst", 4, 0},     {"tbPrev", 5, 1},  {"tbNext", 6, 2},  {"tbLast", 7, 3},
    {"tbMoveLeft", 8, 6},  {"tbMoveRight", 9, 7}, {"tbAdd", 10, 4}, {"tbDelete", 11, 5},
};

// A style's switch counts as on only when its "controls" entry reads exactly "1" after trimming;
// without a style ini every switch is off.
bool StyleSwitch(const TFBEdit &Edit, const char *Key) {
    return Edit.StyleIni &&
           Edit.StyleIni->ReadString(QStringLiteral("controls"), QLatin1String(Key)).trimmed() == QLatin1String("1");
}

} // namespace

// Right to left swaps first with last (4↔7), previous with next (5↔6) and the two moves (8↔9). For
// example, logical 0 maps to bit 4 left to right and to bit 7 right to left. A logical outside 0
// to 5 gives -1.
int NavigationBit(int Logical, bool RightToLeft) {
    static constexpr int kBits[2][6] = {{4, 5, 6, 7, 8, 9}, {7, 6, 5, 4, 9, 8}};
    return Logical >= 0 && Logical < 6 ? kBits[RightToLeft ? 1 : 0][Logical] : -1;
}

// With no project the set stays 0, so every button is disabled. Example: the cover (Part 0, layout
// 0) left to right gives back=false and forward=true, so bits 6 and 7 are set. Move right adds bit
// 9, and add and delete add bits 10 and 11.
quint16 NavigationEnabledSet(const TNavigationState &S, bool RightToLeft) {
    quint16 set = 0;
    if (!S.Open)
        return set;
    const auto allow = [&](int logical, bool on) {
        if (on)
            set |= quint16(1u << NavigationBit(logical, RightToLeft));
    };
    // In project layout 1 the first spread (Part 1) also has nowhere to go back to, so only the
    // middle and last parts allow going back.
    const bool back = S.ProjectLayout == 1 ? (S.Part == 2 || S.Part == 3) : S.Part != 0;
    const bool forward = S.Part != 3;
    allow(0, back);
    allow(1, back);
    allow(2, forward);
    allow(3, forward);
    allow(4, S.MoveLeft);
    allow(5, S.MoveRight);
    // Add and delete have no direction, so their bits stay at 10 and 11 both ways.
    if (S.AddPages)
        set |= 1u << 10;
    if (S.DeletePages)
        set |= 1u << 11;
    return set;
}

TfmNavigation::TfmNavigation(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::TfmNavigation>()) {
    ui_->setupUi(this);
    images_ = new TZuImageList(16, 16, this);
    disabledImages_ = new TZuImageList(16, 16, this);
    LoadImageListPair(images_, disabledImages_, QStringLiteral("ZU_IL_NAVI"));
    TZuToolBar *bar = ui_->ToolBar;
    bar->SetImages(images_);
    bar->SetDisabledImages(disabledImages_);
    // Each button's tag is read back in ButtonClick, and its order of creation fixes its place in
    // the row.
    const auto add = [this, bar](const char *name, int tag, int image, TZuToolbarButtonStyle style) {
        auto *b = new TZuToolbarButton(bar);
        b->setObjectName(QLatin1String(name));
        b->SetStyle(style);
        b->SetImageIndex(image);
        SetMenuTag(b, tag);
        connect(b, &TZuToolbarButton::clicked, this, [this, b] { ButtonClick(b); });
        return b;
    };
    for (int i = 0; i < 4; ++i)
        add(kButtons[i].Name, kButtons[i].Tag, kButtons[i].Image, patbsButton);
    // tbSep1 is kept so BindToProject can hide it together with the move buttons; tbSep2 likewise
    // goes with add and delete.
    tbSep1_ = add("tbSep1", 0, -1, patbsSeparator);
    for (int i = 4; i < 6; ++i)
        add(kButtons[i].Name, kButtons[i].Tag, kButtons[i].Image, patbsButton);
    tbSep2_ = add("tbSep2", 0, -1, patbsSeparator);
    for (int i = 6; i < 8; ++i)
        add(kButtons[i].Name, kButtons[i].Tag, kButtons[i].Image, patbsButton);
    add("tbDiv", 0, -1, patbsDivider);
    // Labels and the box join the row after the buttons.
    for (QWidget *w : {static_cast<QWidget *>(ui_->labPage), static_cast<QWidget *>(ui_->labPages),
                       static_cast<QWidget *>(ui_->cbPages)})
        w->raise();
    // Created after the labels are raised, so it comes last in the row; SetAlignRight then keeps
    // it at the right edge.
    auto *options = add("tbOptions", 0, 8, patbsButton);
    options->SetAlignRight(true);
    // The options face is rebuilt just before each opening, so the overflow items match the bar's
    // current width; the menu opens under the button.
    connect(options, &TZuToolbarButton::clicked, this, [this, options] {
        PreparePopup(false);
        if (popup_)
            popup_->exec(options->mapToGlobal(QPoint(0, options->height())));
    });
    // What has no room on the bar waits in the options menu; the caption
    // gives up its spare room first.
    ui_->labPages->setBuddy(ui_->cbPages);
    bar->SetShrinkable(ui_->labPage, 0);
    bar->SetKeepRowInside(true);
    // ButtonClick recognises the box by pointer before it looks at any tag, so this tag never
    // becomes an edit command.
    SetMenuTag(ui_->cbPages, 13);
    // No project yet: no page count to choose.
    ui_->cbPages->setEnabled(false);
    // The filter paints the box's face and preselects an entry before the list opens (see
    // eventFilter).
    ui_->cbPages->installEventFilter(this);
    connect(ui_->cbPages, &QComboBox::activated, this, [this] { ButtonClick(ui_->cbPages); });
    bar->ArrangeButtons();

    lngSource_ = new TLanguageSource(this);
    lngSource_->setObjectName(QStringLiteral("LNGSource"));
    lngSource_->SetReadLanguageFromIni(true);
    lngSource_->Loaded();
}

// The main window lets the editor go before its frames.
TfmNavigation::~TfmNavigation() = default;

QString TfmNavigation::Text(const QString &Key) const { return lngSource_->GetTextW(Key); }

QComboBox *TfmNavigation::PageCountBox() const { return ui_->cbPages; }

TZuToolbarButton *TfmNavigation::Button(const char *Name) const {
    return ui_->ToolBar->findChild<TZuToolbarButton *>(QLatin1String(Name));
}

bool TfmNavigation::ThumbnailsShown() const { return navigator_ && !navigator_->isHidden(); }

// Can be called again: the navigator and its layout are created only on the first call, while the
// callbacks and the popup are rebuilt each time against the new editor.
void TfmNavigation::BindToEditor(TFBEdit *Edit, bool LoadSettings) {
    edit_ = Edit;
    if (!hintsSwapped_)
        SwapHintsForRightToLeft();
    // A product setting of "0" hides the add or delete button for good. BindToProject reads the
    // same setting again when it applies the style's switches.
    if (ReadProductSetting(QStringLiteral("button_add"), QStringLiteral("gui")).trimmed() == QLatin1String("0"))
        Button("tbAdd")->hide();
    if (ReadProductSetting(QStringLiteral("button_del"), QStringLiteral("gui")).trimmed() == QLatin1String("0"))
        Button("tbDelete")->hide();
    // The navigator also filters its viewport, because context-menu events arrive there rather
    // than on the scroll area.
    if (!navigator_) {
        auto *layout = new QVBoxLayout(ui_->Strip);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator_ = new TFBDoublePagePreview(ui_->Strip);
        navigator_->setObjectName(QStringLiteral("Navigator"));
        layout->addWidget(navigator_);
        navigator_->installEventFilter(this);
        navigator_->viewport()->installEventFilter(this);
    }
    // A click on a thumbnail shows its spread; the strip keeps its place.
    navigator_->OnSelect = [this](TFBDoublePagePreview &Strip) {
        // Navigation is refused while the editor is busy, so a click during a long operation does
        // nothing.
        if (edit_ && !edit_->NoProject && edit_->BusyState() == bsIdle)
            edit_->Navigate(Strip.SelectedIndex(), false);
    };
    navigator_->OnDblClick = [this](TFBDoublePageThumb &Cell) {
        if (edit_ && !edit_->NoProject && edit_->BusyState() == bsIdle) {
            edit_->Navigate(Cell.GetIndex(), false);
            if (OnShowPage)
                OnShowPage();
        }
    };
    navigator_->OnMoveSpread = [this](int From, int To) { MoveSpread(From, To); };
    // Only a press on a cell's warning sign arrives here; CheckSpread filters again.
    navigator_->OnWarningClick = [this](TFBDoublePageThumb &Cell) { CheckSpread(Cell.GetIndex()); };
    // Without a project there is nothing to move.
    navigator_->OnReadOnly = [this] { return !edit_ || edit_->NoProject; };
    if (edit_)
        edit_->Navigator = navigator_;
    BuildPopup();
    // Thumbnails are shown unless the saved setting reads "0", and a missing setting defaults to
    // "1". Without LoadSettings they are always shown.
    bool shown = true;
    if (LoadSettings && UserSettings())
        shown = UserSettings()->ReadString(QStringLiteral("navigation"), QStringLiteral("pages"), QStringLiteral("1"))
                    .trimmed() != QLatin1String("0");
    ShowThumbnails(shown);
    UpdateButtons();
}

// The flag is set even left to right, so BindToEditor tries only once. UpdateLanguage calls it
// again after the reload has brought back the hints.
void TfmNavigation::SwapHintsForRightToLeft() {
    hintsSwapped_ = true;
    if (!RightToLeftLayout())
        return;
    // Right to left the first button shows the last spread, and so on.
    const auto swap = [this](const char *a, const char *b) {
        TZuToolbarButton *x = Button(a), *y = Button(b);
        const QString hint = x->toolTip();
        x->SetHint(y->toolTip());
        y->SetHint(hint);
    };
    swap("tbFirst", "tbLast");
    swap("tbPrev", "tbNext");
}

// The old menu is deleted whole, which takes its caption item and pages submenu with it, so both
// pointers are replaced below.
void TfmNavigation::BuildPopup() {
    delete popup_;
    popup_ = new TZuPopupMenu(this);
    popup_->setObjectName(QStringLiteral("pmnuNavigation"));
    popup_->SetImages(images_);
    const qint32 sep = kPopupSeparator;
    // The first field is the group that PreparePopup reads from the tag's high bits: 256 for edit
    // commands, 512 for the thumbnails toggle. The image indexes 0, 1, 2, 3, 6, 7, 4, 5 follow
    // kButtons' Image column in order.
    const std::vector<TZuPopupItemInfo> items = {
        {256, 0, -1, 0}, {256, 0, -1, 0}, {256, 0, -1, 0}, {256, 0, -1, 0}, {256, sep, -1, 0},
        {256, 0, 0, 0},  {256, 0, 1, 0},  {256, 0, 2, 0},  {256, 0, 3, 0},  {256, sep, -1, 0},
        {256, 0, 6, 0},  {256, 0, 7, 0},  {256, sep, -1, 0}, {256, 0, 4, 0}, {256, 0, 5, 0},
        {256, sep, -1, 0}, {256, 0, -1, 0}, {512, kPopupChecked, -1, 0},
    };
    // Captions come as one ';'-separated list in item order, separators included.
    QStringList captions = Text(QStringLiteral("TxtPopup")).split(u';');
    if (RightToLeftLayout() && captions.size() > 8) {
        // As on the buttons: right to left "first" goes to the last spread.
        captions.swapItemsAt(5, 8);
        captions.swapItemsAt(6, 7);
    }
    BuildPopupMenu(popup_, items, captions.join(u';'), [this](QAction *Sender) { ButtonClick(Sender); });
    QAction *thumbs = FindPopupItemByTag(popup_, 512);
    if (thumbs)
        thumbs->setChecked(ThumbnailsShown() || !navigator_);
    // For the options face: the caption on top, the page counts before the thumbnails' item.
    QAction *first = popup_->actions().value(0);
    captionItem_ = new QAction(popup_);
    captionItem_->setObjectName(QStringLiteral("miCaption"));
    popup_->insertAction(first, captionItem_);
    popup_->insertSeparator(first);
    pagesMenu_ = new QMenu(popup_);
    pagesMenu_->setObjectName(QStringLiteral("pmnuPages"));
    popup_->insertMenu(thumbs, pagesMenu_);
    popup_->insertSeparator(thumbs);
}

// UpdateButtons runs first, so the items read a fresh enabled_ and the current caption.
void TfmNavigation::PreparePopup(bool OnThumbnails) {
    onThumbnails_ = OnThumbnails;
    if (!popup_)
        return;
    UpdateButtons();
    const bool open = edit_ && !edit_->NoProject;
    const auto visibleButton = [this](const char *name) {
        TZuToolbarButton *b = Button(name);
        return b && !b->isHidden();
    };
    bool warning = false;
    if (open)
        if (const auto *spread = dynamic_cast<const TFBDoublePage *>(edit_->GetCurrentDoublePage()))
            warning = ThumbShowsWarning(*spread);
    for (QAction *item : popup_->actions()) {
        const int tag = MenuTag(item);
        // A tag splits into a group (high bits) and a code (low byte). For example 262 gives group
        // 256 and code 6 (next).
        const int group = tag & ~0xFF;
        const int code = tag & 0xFF;
        if (item->isSeparator()) {
            // Separators stay visible only on the thumbnails face here; OfferOverflow shows them
            // again on the options face.
            item->setVisible(OnThumbnails && group == 256);
            continue;
        }
        // The options face starts with only the 512 item (the thumbnails toggle); OfferOverflow
        // adds what has overflowed.
        bool visible = OnThumbnails ? group == 256 : group == 512;
        bool enabled = true;
        if (group == 256) {
            if (code <= 3) {
                // Codes 0 to 3 are shown only when the editor can run that page command, and they
                // are never greyed out.
                visible = visible && open && edit_->CanExecutePageCommand(code);
            } else if (code <= 11) {
                // Codes 4 to 11 share the buttons' enabled bits. Items whose button is hidden by a
                // setting or style stay hidden too.
                enabled = (enabled_ >> code) & 1;
                if (code == 8 || code == 9)
                    visible = visible && visibleButton(code == 8 ? "tbMoveLeft" : "tbMoveRight");
                else if (code == 10)
                    visible = visible && visibleButton("tbAdd");
                else if (code == 11)
                    visible = visible && visibleButton("tbDelete");
            } else {
                // Code 12 (the project check) appears only when the current spread shows a warning
                // sign.
                visible = visible && warning;
            }
        }
        item->setVisible(visible);
        item->setEnabled(enabled);
    }
    OfferOverflow();
}

// Works only on the options face; on the thumbnails face the button items and separators keep what
// PreparePopup set.
void TfmNavigation::OfferOverflow() {
    const TZuToolBar *bar = ui_->ToolBar;
    const bool options = !onThumbnails_;
    for (const TButtonInfo &b : kButtons)
        if (QAction *item = FindPopupItemByTag(popup_, 256 + b.Tag); item && options)
            item->setVisible(bar->IsOverflowed(Button(b.Name)));
    // Separators between the groups are collapsed by the menu where nothing is left between them.
    for (QAction *item : popup_->actions())
        if (item->isSeparator() && options)
            item->setVisible(true);
    // The caption item only repeats the label as a heading; disabled, it cannot be chosen.
    captionItem_->setText(ui_->labPage->text());
    captionItem_->setEnabled(false);
    captionItem_->setVisible(options && bar->IsOverflowed(ui_->labPage) && !ui_->labPage->text().isEmpty());
    QComboBox *box = ui_->cbPages;
    const bool pages = options && bar->IsOverflowed(box);
    pagesMenu_->menuAction()->setVisible(pages);
    if (!pages)
        return;
    pagesMenu_->setTitle(box->toolTip());
    pagesMenu_->setEnabled(box->isEnabled());
    // The submenu is refilled on every opening from the box's current list. Its entries go through
    // SetPageCountByIndex, so they ask before changing the book just as the box does.
    pagesMenu_->clear();
    // Without a project the count is -1, which matches no entry, so none is checked.
    const int count = edit_ && !edit_->NoProject ? edit_->GetPageCount() : -1;
    for (int i = 0; i < box->count(); ++i) {
        QAction *item = pagesMenu_->addAction(box->itemText(i));
        item->setCheckable(true);
        item->setChecked(box->itemText(i).trimmed().toInt() == count);
        connect(item, &QAction::triggered, this, [this, i] { SetPageCountByIndex(i); });
    }
}

// Popup items arrive as QAction senders, and buttons and the box as widgets.
void TfmNavigation::ButtonClick(QObject *Sender) {
    if (!Sender)
        return;
    // The options button has its own connection that opens the menu, so here it is ignored.
    if (Sender->objectName() == QLatin1String("tbOptions"))
        return;
    const int tag = MenuTag(Sender);
    auto *item = qobject_cast<QAction *>(Sender);
    if (item && (tag & ~0xFF) == 512) {
        // The check has already toggled.
        ShowThumbnails(item->isChecked());
        return;
    }
    // The box's activated signal ends here; the repaint shows the project's count again if the
    // change was refused.
    if (Sender == ui_->cbPages) {
        SetPageCountByIndex(ui_->cbPages->currentIndex());
        ui_->cbPages->update();
        return;
    }
    int code = kNoNavigationButton;
    if (qobject_cast<TZuToolbarButton *>(Sender)) {
        // Only the eight navigation and page buttons carry tags 4 to 11. Separators and the
        // divider have tag 0 and do nothing.
        if (tag < 4 || tag > 11)
            return;
        code = tag;
    } else if (item && (tag & ~0xFF) == 256) {
        // Code 12 is the project check, which goes to OnCheckSpread rather than to the Edit
        // handler.
        if ((tag & 0xFF) == 12) {
            if (OnCheckSpread)
                OnCheckSpread();
            return;
        }
        code = tag & 0xFF;
    } else {
        return;
    }
    // The code can be read through PressedButton while the handler runs. The guard resets it on
    // every way out, exceptions included.
    pressed_ = code;
    const auto reset = qScopeGuard([this] { pressed_ = kNoNavigationButton; });
    if (OnEditCommand)
        OnEditCommand(code);
}

// Signals are blocked while the list is refilled, so clearing and adding items do not look like a
// user's choice.
void TfmNavigation::BindToProject() {
    QComboBox *box = ui_->cbPages;
    const bool open = edit_ && !edit_->NoProject;
    {
        const QSignalBlocker block(box);
        box->clear();
        if (open)
            box->addItems(edit_->AllowedPageCounts);
        box->setEnabled(open);
    }
    if (!edit_)
        return;
    // Style switches apply only with an open project. Closing a project therefore shows everything
    // that settings allow.
    const bool hideMove = open && StyleSwitch(*edit_, "hidemove");
    for (const char *name : {"tbMoveLeft", "tbMoveRight"})
        Button(name)->setVisible(!hideMove);
    tbSep1_->setVisible(!hideMove);
    const bool guiAdd =
        ReadProductSetting(QStringLiteral("button_add"), QStringLiteral("gui")).trimmed() != QLatin1String("0");
    const bool guiDel =
        ReadProductSetting(QStringLiteral("button_del"), QStringLiteral("gui")).trimmed() != QLatin1String("0");
    Button("tbAdd")->setVisible(guiAdd && !(open && StyleSwitch(*edit_, "hideadd")));
    Button("tbDelete")->setVisible(guiDel && !(open && StyleSwitch(*edit_, "hidedel")));
    // The second separator stays only while add or delete is still visible.
    tbSep2_->setVisible(!Button("tbAdd")->isHidden() || !Button("tbDelete")->isHidden());
    const bool hidePages = open && StyleSwitch(*edit_, "hidepages");
    ui_->labPages->setVisible(!hidePages);
    box->setVisible(!hidePages);
    // Dragging spreads is a move, so it is switched off along with the move buttons.
    if (navigator_)
        navigator_->AllowDrag = !hideMove;
    setVisible(!(open && StyleSwitch(*edit_, "hidenavigation")));
    ui_->ToolBar->ArrangeButtons();
    UpdateButtons();
    ShowCurrentSpread();
}

void TfmNavigation::ShowCurrentSpread() {
    // The editor's index may point past the strip's cells, for example before the strip has
    // rebuilt them, and then nothing is done.
    if (!navigator_ || !edit_ || edit_->NoProject || !navigator_->Cell(edit_->CurrentSpread))
        return;
    navigator_->ShowCell(edit_->CurrentSpread);
    navigator_->Select(edit_->CurrentSpread);
}

void TfmNavigation::UpdateButtons() {
    QComboBox *box = ui_->cbPages;
    const bool open = edit_ && !edit_->NoProject;
    {
        const QSignalBlocker block(box);
        // A count missing from the list gives index -1, and the box then selects its first entry.
        // PaintPageCount draws the real count anyway.
        const int at = open ? edit_->IndexOfPageCount(edit_->GetPageCount()) : -1;
        box->setCurrentIndex(box->count() > 0 ? std::max(at, 0) : -1);
    }
    TNavigationState s;
    s.Open = open;
    if (open) {
        const TFBSpread *spread = edit_->GetCurrentDoublePage();
        // Without a current spread, Part 0 (the cover) is assumed.
        s.Part = spread ? spread->Place().Part : 0;
        s.ProjectLayout = edit_->BookFormat.ProjectLayout;
        // Page commands 4, 5, 7 and 6 are move left, move right, add and delete; add uses 7 and
        // delete uses 6.
        s.MoveLeft = edit_->CanExecutePageCommand(4);
        s.MoveRight = edit_->CanExecutePageCommand(5);
        s.AddPages = edit_->CanExecutePageCommand(7);
        s.DeletePages = edit_->CanExecutePageCommand(6);
        QString caption;
        if (const auto *page = dynamic_cast<const TFBDoublePage *>(spread))
            page->GetCaption(caption);
        ui_->labPage->setText(caption);
    } else {
        ui_->labPage->clear();
    }
    // The caption shrinks to its text, never into it.
    const QString shown = ui_->labPage->text();
    // The label may shrink down to its text plus 8 pixels and no further. An empty caption may
    // shrink to nothing.
    ui_->ToolBar->SetShrinkable(ui_->labPage,
                                shown.isEmpty() ? 0 : ui_->labPage->fontMetrics().horizontalAdvance(shown) + 8);
    enabled_ = NavigationEnabledSet(s, RightToLeftLayout());
    for (const TButtonInfo &b : kButtons)
        Button(b.Name)->setEnabled((enabled_ >> b.Tag) & 1);
    box->update();
}

void TfmNavigation::SetPageCountByIndex(int Index) {
    QComboBox *box = ui_->cbPages;
    // The box is repainted on every way out, so a refused or cancelled change shows the old count
    // again.
    const auto repaint = qScopeGuard([box] { box->update(); });
    if (!edit_ || edit_->NoProject || Index < 0 || Index >= box->count())
        return;
    bool ok = false;
    // A non-numeric entry leaves ok false and is ignored, and so does a choice equal to the
    // current count.
    const int pages = box->itemText(Index).trimmed().toInt(&ok);
    // Only a positive whole number is a page count.
    if (!ok || pages <= 0 || pages == edit_->GetPageCount())
        return;
    const bool fewer = pages < edit_->GetPageCount();
    // Fewer pages gives a warning, because the last pages are deleted with their contents; more
    // pages gives a confirmation. For example, 32 to 24 warns, and Cancel keeps 32.
    const int answer = LngMessageDlg(Text(fewer ? QStringLiteral("MsgDeletePages") : QStringLiteral("MsgAddPages")),
                                     fewer ? mtWarning : mtConfirmation, MsgButtons({mbOK, mbCancel}), 0);
    if (answer == mrOk)
        edit_->SetPageCount(pages);
    // Runs after either answer, so the box goes back to the project's actual count.
    UpdateButtons();
}

void TfmNavigation::CheckSpread(int Index) {
    if (!edit_ || edit_->NoProject || edit_->BusyState() != bsIdle || !OnCheckSpread)
        return;
    const auto count = static_cast<int>(edit_->Spreads.size());
    const auto *spread =
        Index >= 0 && Index < count
            ? dynamic_cast<const TFBDoublePage *>(edit_->Spreads[size_t(Index)].get())
            : nullptr;
    // Empty boxes alone are no problems to look at.
    if (!spread || !ThumbShowsWarning(*spread))
        return;
    // The spread is shown first, so the check opens on the spread whose sign was pressed.
    if (edit_->CurrentSpread != Index)
        edit_->Navigate(Index, false);
    OnCheckSpread();
}

void TfmNavigation::MoveSpread(int From, int To) {
    if (!edit_ || edit_->NoProject)
        return;
    edit_->MoveSpread(From, To);
}

void TfmNavigation::ShowThumbnails(bool Visible) {
    if (navigator_)
        navigator_->setVisible(Visible);
    ui_->Strip->setVisible(Visible);
    // Before the toolbar is laid out (height 0) a bar height of 26 is assumed.
    const int bar = ui_->ToolBar->height() > 0 ? ui_->ToolBar->maximumHeight() : 26;
    // The strip's room is the cells' 97 pixels plus a horizontal scroll bar. For example, with a
    // 16-pixel scroll-bar extent the strip takes 113 pixels and the whole frame 113 plus the bar.
    const int strip = Visible ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 97 : 0;
    setFixedHeight(strip + bar);
    // The toggle item is kept in step when the change comes from outside the menu.
    if (popup_)
        if (QAction *thumbs = FindPopupItemByTag(popup_, 512))
            thumbs->setChecked(Visible);
}

// The hints are swapped again and the menu is rebuilt, because the reload brings back every
// caption in its stored order.
void TfmNavigation::UpdateLanguage() {
    lngSource_->ReloadLanguage(true);
    SwapHintsForRightToLeft();
    BuildPopup();
    if (navigator_)
        navigator_->UpdateHints();
    UpdateButtons();
}

void TfmNavigation::SaveState() {
    UserIniWriteValue(QStringLiteral("navigation"), QStringLiteral("pages"), ThumbnailsShown(), true);
}

// Before the list opens, the first entry at or above the project's count is selected. For example,
// with 30 pages and entries 24, 32, 40, the entry 32 is selected. Signals are blocked so this is
// not taken as a choice.
void TfmNavigation::cbPagesDropDown() {
    QComboBox *box = ui_->cbPages;
    if (!edit_ || edit_->NoProject)
        return;
    const int count = edit_->GetPageCount();
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).trimmed().toInt() >= count) {
            const QSignalBlocker block(box);
            box->setCurrentIndex(i);
            return;
        }
}

// Called from the event filter in place of the box's own painting, so the edit part never shows
// the selected entry.
void TfmNavigation::PaintPageCount() {
    // The edit part shows the project's page count, listed or not.
    QComboBox *box = ui_->cbPages;
    QStylePainter p(box);
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = false;
    // Without a project the face stays empty.
    opt.currentText = edit_ && !edit_->NoProject ? QString::number(edit_->GetPageCount()) : QString();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

bool TfmNavigation::eventFilter(QObject *Watched, QEvent *Event) {
    if (Watched == ui_->cbPages) {
        // The paint event is consumed here, so the combo box's own drawing never runs.
        if (Event->type() == QEvent::Paint) {
            PaintPageCount();
            return true;
        }
        // Not consumed: the preselection runs first and the box then opens its list as usual.
        if (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::KeyPress)
            cbPagesDropDown();
    } else if (Watched == navigator_ && (Event->type() == QEvent::Resize || Event->type() == QEvent::Show)) {
        // After the strip has fitted its scroll range to the new size.
        if (!showCurrentQueued_) {
            // Several resize and show events before the event loop turns cause a single queued
            // call.
            showCurrentQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                showCurrentQueued_ = false;
                ShowCurrentSpread();
            });
        }
    } else if (navigator_ && (Watched == navigator_ || Watched == navigator_->viewport()) &&
               Event->type() == QEvent::ContextMenu && popup_) {
        // The context menu opens on the thumbnails face at the cursor and is consumed, so the
        // scroll area shows no menu of its own.
        PreparePopup(true);
        popup_->exec(QCursor::pos());
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}
