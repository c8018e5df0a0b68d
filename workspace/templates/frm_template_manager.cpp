/*
 * Manages the template library in a dialog: a task band lists three groups, each with the
 * categories of a template box. Opening a group loads its built-in and own templates into the box,
 * and choosing a category shows it. Category edits and template hide, move and delete change the
 * box's category objects in memory. WriteCustomTemplatesFile saves the focused group into a
 * per-style descriptor file before another group opens and after the dialog ends. The flags
 * filling_, collapsing_ and destroying_ keep the band's signals from re-entering while it is
 * rebuilt, groups are forced shut, or the form goes away.
 */
#include "workspace/templates/frm_template_manager.h"

#include "controls/dialogs/key_preview.h"
#include "controls/imagelist/zu_image_list.h"
#include "controls/menus/zu_menu.h"
#include "controls/menus/zu_popup_helpers.h"
#include "controls/templatebox/template_box.h"
#include "controls/templatebox/template_files_io.h"
#include "controls/toolbar/zu_toolbar.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/help.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/url_placeholders.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/util/errors.h"
#include "document/editor/fb_edit.h"
#include "orders/browser/frm_browser.h"
#include "workspace/templates/task_band.h"
#include "ui_frm_template_manager.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSet>

namespace {

// The array position is the group index used throughout: 0 cover, 1 background, 2 layout. It sets
// folder names, descriptor files and the band's top-level order.
const char *const kGroups[] = {"cover", "background", "layout"};
// kKeyRole holds a category's key on child items. kTagRole holds the group index on group items
// and the category index on child items.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kTagRole = Qt::UserRole + 1;
constexpr int kCalendarProduct = 3;

// Indexes outside 0..2 clamp to the nearest group, e.g. -1 gives "cover" and 5 gives "layout",
// instead of reading past the array.
QString GroupName(int Index) { return QLatin1String(kGroups[std::clamp(Index, 0, 2)]); }

// Bold marks the open group and the shown category. IsBold is also read by the drag-over and
// collapse checks, so boldness acts as state and not only as styling.
void SetBold(QTreeWidgetItem *Item, bool Bold) {
    if (!Item)
        return;
    QFont font = Item->font(0);
    font.setBold(Bold);
    Item->setFont(0, font);
}

bool IsBold(const QTreeWidgetItem *Item) { return Item && Item->font(0).bold(); }

// A caption the descriptor can hold: not empty and no field separator.
bool IsValidCaption(const QString &Caption) {
    // WriteCustomTemplatesFile joins fields with ';', so such a character in a caption would split
    // its line. Whitespace-only captions are refused too.
    return !Caption.trimmed().isEmpty() && !Caption.contains(u';');
}

} // namespace

// Returns the first single letter from A to Z that no key uses. For example, {"A", "B",
// "01flowers"} gives "C", because longer keys never block a letter. With all 26 letters taken it
// returns an empty string, which NewCategory reports as too many categories.
QString FreeCategoryKey(const QStringList &Keys) {
    for (char c = 'A'; c <= 'Z'; ++c)
        if (!Keys.contains(QString(QLatin1Char(c))))
            return QString(QLatin1Char(c));
    return {};
}

// FormCreate creates the popup before lng_ exists. The menu is filled only after lng_->Loaded(),
// because its captions come from Text("TxtPopup").
TfrmTemplateManager::TfrmTemplateManager(TFBEdit &Edit, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TfrmTemplateManager>()), edit_(Edit) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(702, 466);
    FormCreate();
    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();
    // Key preview; a caption being typed keeps its own keys.
    InstallKeyPreview(*this, [this](int Key) { return FormKeyDown(Key); },
                      [](QObject *Target) { return qobject_cast<QLineEdit *>(Target) != nullptr; });
    // The menu's captions are known once the texts are.
    BuildPopupMenu(popup_,
                   {{256, 0, 0, 0}, {256, 0, 1, 0}, {256, 0, 4, 0}, {256, kPopupSeparator, -1, 0}, {256, 0, 2, 0},
                    {256, 0, 3, 0}, {512, 0, -1, 0}, {512, 0, -1, 0}, {512, kPopupSeparator, -1, 0},
                    {512, 0, 10, 0}, {512, kPopupSeparator, -1, 0}, {512, 0, 7, 0}},
                   Text("TxtPopup"), [this](QAction *Sender) { ButtonClick(Sender); });
    popup_->UpdateImages();
}

// Setting destroying_ makes OpenGroup and the collapse handler return at once while the child
// widgets are torn down.
TfrmTemplateManager::~TfrmTemplateManager() {
    // FormDestroy: the menu and the lists go with the form.
    destroying_ = true;
}

TTaskBand *TfrmTemplateManager::TaskBand() const { return ui_->TaskBand; }
TTemplateBox *TfrmTemplateManager::TemplateBox() const { return ui_->TemplateBox; }

QString TfrmTemplateManager::Text(const char *Key) const {
    const QString text = lng_->GetTextW(QLatin1String(Key));
    return IsMissingText(text) ? QString() : text;
}

// For example, group 1 with StyleName "classic" gives "{_background}/classic.data".
// LoadCustomisation takes this placeholder form, while WriteCustomTemplatesFile expands it first.
QString TfrmTemplateManager::DescriptorFile(int Group) const {
    return QStringLiteral("{_%1}/%2.data").arg(GroupName(Group), edit_.StyleName);
}

void TfrmTemplateManager::FormCreate() {
    groupImages_ = new TZuImageList(24, 24, this);
    LoadImageListPair(groupImages_, nullptr, QStringLiteral("ZU_IL_TEMPLATEMANAGERGROUPS"));
    images_ = new TZuImageList(16, 16, this);
    disabledImages_ = new TZuImageList(16, 16, this);
    LoadImageListPair(images_, disabledImages_, QStringLiteral("ZU_IL_TEMPLATEMANAGER"));
    LoadImageListPair(images_, disabledImages_, QStringLiteral("ZU_IL_LIBRARY"));

    // A negative image index makes a separator with no click handler. Any other button passes
    // itself to ButtonClick as Sender.
    const auto addButton = [this](TZuToolBar *bar, const char *name, int image) {
        auto *button = new TZuToolbarButton(bar);
        button->setObjectName(QLatin1String(name));
        if (image < 0) {
            button->SetStyle(patbsSeparator);
        } else {
            button->SetImageIndex(image);
            connect(button, &TZuToolbarButton::clicked, this, [this, button] { ButtonClick(button); });
        }
        return button;
    };
    for (TZuToolBar *bar : {ui_->ToolBar1, ui_->ToolBar2}) {
        bar->SetImages(images_);
        bar->SetDisabledImages(disabledImages_);
    }
    tbCatNew_ = addButton(ui_->ToolBar1, "tbCatNew", 0);
    tbCatDelete_ = addButton(ui_->ToolBar1, "tbCatDelete", 1);
    tbCatRename_ = addButton(ui_->ToolBar1, "tbCatRename", 4);
    addButton(ui_->ToolBar1, "tbSep1", -1);
    tbCatUp_ = addButton(ui_->ToolBar1, "tbCatUp", 2);
    tbCatDown_ = addButton(ui_->ToolBar1, "tbCatDown", 3);
    tbItemHideShow_ = addButton(ui_->ToolBar2, "tbItemHideShow", 10);
    addButton(ui_->ToolBar2, "tbSep2", -1);
    tbItemDelete_ = addButton(ui_->ToolBar2, "tbItemDelete", 7);
    tbSep3_ = addButton(ui_->ToolBar2, "tbSep3", -1);
    tbItemDownload_ = addButton(ui_->ToolBar2, "tbItemDownload", 8);
    // The download button and its separator show only when the product setting "download" in
    // section "library" is exactly "1".
    const bool download = ReadProductSetting(QStringLiteral("download"), QStringLiteral("library")) == u"1";
    tbItemDownload_->setVisible(download);
    tbSep3_->setVisible(download);
    ui_->ToolBar1->ArrangeButtons();
    ui_->ToolBar2->ArrangeButtons();

    for (QPushButton *b : {ui_->btReset, ui_->btClose, ui_->btHelp})
        connect(b, &QPushButton::clicked, this, [this, b] { ButtonClick(b); });

    TTemplateBox *box = ui_->TemplateBox;
    // Multi-select is needed because hide/show and the drag move act on the whole selection.
    box->SetMultiSelect(true);
    box->SetCaptionVisible(false);
    box->SetThumbSize(64, 64);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->SetCanDrag(true);
    // A double-click passes the box itself as Sender, which ButtonClick treats as hide/show.
    box->OnSelectTemplate = [this](TTemplateBox *) { TemplateBoxSelectTemplate(); };
    box->OnDblClick = [this](TTemplateBox *) { ButtonClick(ui_->TemplateBox); };

    TTaskBand *band = ui_->TaskBand;
    band->setColumnCount(1);
    band->setIconSize(QSize(24, 24));
    band->setItemsExpandable(true);
    connect(band, &QTreeWidget::itemCollapsed, this, &TfrmTemplateManager::TaskBandGroupCollapsing);
    connect(band, &QTreeWidget::itemExpanded, this, &TfrmTemplateManager::TaskBandGroupExpand);
    connect(band, &QTreeWidget::itemChanged, this, &TfrmTemplateManager::TaskBandItemEdited);
    connect(band, &QTreeWidget::currentItemChanged, this, &TfrmTemplateManager::TaskBandItemSelectionChanged);
    // TaskBandDragOver: template cells of this box, onto a category that is not the one shown.
    band->OnDragOver = [this](QTreeWidgetItem *Item, const QMimeData *Data, QObject *Source) {
        return Source == ui_->TemplateBox && Data && Data->hasFormat(QLatin1String(kTemplateMimeType)) &&
               !IsBold(Item);
    };
    // TaskBandDragDrop: the move runs once the drag has ended.
    band->OnDragDrop = [this](QTreeWidgetItem *Item) {
        const QString key = Item->data(0, kKeyRole).toString();
        QMetaObject::invokeMethod(this, [this, key] { MoveSelectedTemplates(key); }, Qt::QueuedConnection);
    };

    popup_ = new TZuPopupMenu(this);
    popup_->SetImages(images_);
    box->SetPopupMenu(popup_);
    band->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(band, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenuFor(popup_, ui_->TaskBand, ui_->TaskBand->viewport()->mapToGlobal(pos)); });
    // The shared popup learns from its "PopupComponent" property whether it opened over the band
    // or the box. It shows the matching set and refreshes the enabled states first.
    connect(popup_, &QMenu::aboutToShow, this, [this] {
        const bool overBand = popup_->property("PopupComponent").value<QObject *>() == ui_->TaskBand;
        ShowPopupGroup(popup_, overBand ? 256 : 512);
        UpdateButtons();
    });
}

// Returns the current item only when it is a category. A group header or no current item gives
// null, which disables the category commands.
QTreeWidgetItem *TfrmTemplateManager::Focused() const {
    QTreeWidgetItem *item = ui_->TaskBand->currentItem();
    return item && item->parent() ? item : nullptr;
}

// Returns the group of the current category. It is null when a group header or nothing is current,
// so saving and the download page then do nothing.
QTreeWidgetItem *TfrmTemplateManager::FocusedGroup() const {
    QTreeWidgetItem *item = ui_->TaskBand->currentItem();
    return item && item->parent() ? item->parent() : nullptr;
}

// Finds the box's category with the item's whole key by a linear search. It returns null for group
// items and for keys the box no longer holds.
TTemplateCategoryItem *TfrmTemplateManager::CategoryOf(const QTreeWidgetItem *Item) const {
    if (!Item || !Item->parent())
        return nullptr;
    const QString key = Item->data(0, kKeyRole).toString();
    TTemplateCategories &categories = ui_->TemplateBox->Categories();
    for (int i = 0; i < categories.Count(); ++i)
        if (categories.Items(i)->Key == key)
            return categories.Items(i);
    return nullptr;
}

// Rebuilds all three groups from scratch. filling_ keeps the changed and expanded handlers quiet
// during the rebuild, and clear() runs with signals blocked so no selection handler touches items
// being deleted.
void TfrmTemplateManager::LoadGroups(int GroupIndex) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TTaskBand *band = ui_->TaskBand;
    filling_ = true;
    band->setUpdatesEnabled(false);
    QStringList captions = Text("TxtGroups").split(u';');
    const QStringList first = captions.value(0).split(u'|');
    // The first group caption may hold two forms split by '|'. For example, "Covers|Calendar
    // covers;Backgrounds;Layouts" gives the calendar product "Calendar covers" and all others
    // "Covers".
    captions[0] = edit_.ProductNumber == kCalendarProduct && first.size() > 1 ? first[1] : first[0];
    {
        const QSignalBlocker quiet(band);
        band->clear();
    }
    for (int i = 0; i < 3; ++i)
        LoadGroup(i, captions.value(i), GroupName(i));
    band->setUpdatesEnabled(true);
    filling_ = false;
    // An index of -1, or one past the last group, opens nothing. An already expanded group would
    // fire no expanded signal, so it is opened directly. Otherwise setExpanded reaches OpenGroup
    // through TaskBandGroupExpand, now that filling_ is false.
    if (QTreeWidgetItem *group = GroupIndex >= 0 ? band->topLevelItem(GroupIndex) : nullptr) {
        SetBold(group, true);
        if (group->isExpanded())
            OpenGroup(group);
        else
            group->setExpanded(true); // opens it
    }
    UpdateButtons();
    QApplication::restoreOverrideCursor();
}

void TfrmTemplateManager::LoadGroup(int Index, const QString &Caption, const QString &Group) {
    TTemplateBox *box = ui_->TemplateBox;
    box->SetLanguageIndex(GetLanguageIndex());
    // Loads the group's built-in list, then its own folder, then the saved customisation, in that
    // order.
    box->LoadFromList(u'{' + Group + u'}', ExpandPath(QStringLiteral("{style}")), QString(), Group, Group);
    box->LoadFolder(QStringLiteral("{_") + Group + u'}', Group, QString(), true);
    box->LoadCustomisation(DescriptorFile(Index));

    const QSignalBlocker quiet(ui_->TaskBand);
    auto *group = new QTreeWidgetItem(ui_->TaskBand, {Caption});
    group->setIcon(0, QIcon(QPixmap::fromImage(groupImages_->GetBitmap(Index))));
    group->setData(0, kTagRole, Index);
    group->setFlags(Qt::ItemIsEnabled);
    group->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    TTemplateCategories &categories = box->Categories();
    // A group with no categories stays in the band but hidden, so top-level positions still equal
    // group indexes.
    group->setHidden(categories.Count() == 0);
    for (int i = 0; i < categories.Count(); ++i) {
        const TTemplateCategoryItem *c = categories.Items(i);
        auto *item = new QTreeWidgetItem(group, {c->Caption});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        item->setCheckState(0, c->Visible ? Qt::Checked : Qt::Unchecked);
        // The whole key: a first letter alone would not find "01flowers" again.
        item->setData(0, kKeyRole, c->Key);
        item->setData(0, kTagRole, i);
    }
}

// Saving first writes the state of the group still focused, because the current item has not yet
// moved into this group. Other groups are shut with collapsing_ set, since they may still be bold
// and TaskBandGroupCollapsing would reopen them.
void TfrmTemplateManager::OpenGroup(QTreeWidgetItem *Group) {
    if (destroying_ || !Group || Group->parent())
        return;
    WriteCustomTemplatesFile();
    TTaskBand *band = ui_->TaskBand;
    collapsing_ = true;
    for (int i = 0; i < band->topLevelItemCount(); ++i) {
        QTreeWidgetItem *other = band->topLevelItem(i);
        if (other == Group)
            continue;
        other->setExpanded(false);
        SetBold(other, false);
    }
    collapsing_ = false;
    SetBold(Group, true);

    const QString name = GroupName(Group->data(0, kTagRole).toInt());
    TTemplateBox *box = ui_->TemplateBox;
    box->LoadTemplateFolder(ExpandPath(QStringLiteral("{lib}")) + u'/' + name, name, QString());
    box->LoadFolder(ExpandPath(QStringLiteral("{_lib}")) + u'/' + name, name, QString(), true);
    box->LoadCustomisation(DescriptorFile(Group->data(0, kTagRole).toInt()));
    // If the first category is already current, no currentItemChanged follows, so it is shown
    // directly.
    if (Group->childCount() > 0) {
        if (band->currentItem() == Group->child(0))
            ShowItemCategory(Group->child(0));
        else
            band->setCurrentItem(Group->child(0));
    }
    UpdateButtons();
}

void TfrmTemplateManager::ShowItemCategory(QTreeWidgetItem *Item) {
    SetBold(Item, true);
    ui_->TemplateBox->ShowCategoryByKey(Item->data(0, kKeyRole).toString(), true, QString());
}

// A user's collapse of the open, bold group is undone on the next turn of the event loop. The loop
// first checks that Item is still a group of the band, since the band may have been cleared in
// between.
void TfrmTemplateManager::TaskBandGroupCollapsing(QTreeWidgetItem *Item) {
    // Groups close only by opening another.
    if (collapsing_ || destroying_ || !Item || Item->parent() || !IsBold(Item))
        return;
    QMetaObject::invokeMethod(this, [this, Item] {
        for (int i = 0; i < ui_->TaskBand->topLevelItemCount(); ++i)
            if (ui_->TaskBand->topLevelItem(i) == Item) {
                collapsing_ = true;
                Item->setExpanded(true);
                collapsing_ = false;
            }
    }, Qt::QueuedConnection);
}

void TfrmTemplateManager::TaskBandGroupExpand(QTreeWidgetItem *Item) {
    if (filling_ || collapsing_ || !Item || Item->parent())
        return;
    OpenGroup(Item);
}

// itemChanged fires for both text and check-state edits. An invalid caption is put back with
// signals blocked so the handler does not run again, while Visible always follows the check box.
void TfrmTemplateManager::TaskBandItemEdited(QTreeWidgetItem *Item, int) {
    if (filling_)
        return;
    TTemplateCategoryItem *category = CategoryOf(Item);
    if (!category)
        return;
    const QString caption = Item->text(0);
    if (caption != category->Caption) {
        if (IsValidCaption(caption)) {
            category->Caption = caption;
        } else {
            const QSignalBlocker quiet(ui_->TaskBand);
            Item->setText(0, category->Caption);
        }
    }
    category->Visible = Item->checkState(0) == Qt::Checked;
}

void TfrmTemplateManager::TaskBandItemSelectionChanged(QTreeWidgetItem *Current, QTreeWidgetItem *Previous) {
    if (Previous && Previous->parent())
        SetBold(Previous, false);
    if (Current && Current->parent())
        ShowItemCategory(Current);
    UpdateButtons();
}

void TfrmTemplateManager::TemplateBoxSelectTemplate() { UpdateButtons(); }

// Only menu actions carry a tag; every other sender gets -1, so each command can be reached either
// by its button or by its tag. Close returns before UpdateButtons.
void TfrmTemplateManager::ButtonClick(QObject *Sender) {
    const int tag = qobject_cast<QAction *>(Sender) ? MenuTag(Sender) : -1;
    TTemplateBox *box = ui_->TemplateBox;
    if (Sender == tbCatNew_ || tag == 256) {
        NewCategory();
    } else if (Sender == tbCatDelete_ || tag == 257) {
        DeleteCategory();
    } else if (Sender == tbCatRename_ || tag == 258) {
        if (QTreeWidgetItem *item = Focused())
            ui_->TaskBand->editItem(item, 0);
    } else if (Sender == tbCatUp_ || tag == 259) {
        MoveFocusedItem(-1);
    } else if (Sender == tbCatDown_ || tag == 260) {
        MoveFocusedItem(1);
    } else if (Sender == tbItemDelete_ || tag == 515) {
        DeleteOwnTemplate();
    } else if (Sender == tbItemHideShow_ || tag == 514 || Sender == box) {
        ToggleHidden();
    } else if (Sender == tbItemDownload_) {
        OpenDownloadPage();
    } else if (tag == 512) {
        box->Selection().SelectAll();
    } else if (tag == 513) {
        box->Selection().SelectNone();
    } else if (Sender == ui_->btReset) {
        ResetOwnTemplates();
    } else if (Sender == ui_->btHelp) {
        ShowHelp(QStringLiteral("templatemanager"));
    } else if (Sender == ui_->btClose) {
        accept();
        return;
    }
    UpdateButtons();
}

// Only the band's order changes here; WriteCustomTemplatesFile writes categories in band order,
// which is how the new order is kept. Signals are blocked so taking the item out fires no
// selection change, and its bold state is read before and set again after.
void TfrmTemplateManager::MoveFocusedItem(int Delta) {
    QTreeWidgetItem *item = Focused();
    if (!item)
        return;
    QTreeWidgetItem *group = item->parent();
    const int from = group->indexOfChild(item), to = from + Delta;
    if (to < 0 || to >= group->childCount())
        return;
    const QSignalBlocker quiet(ui_->TaskBand);
    const bool bold = IsBold(item);
    group->takeChild(from);
    group->insertChild(to, item);
    SetBold(item, bold);
    ui_->TaskBand->setCurrentItem(item);
}

void TfrmTemplateManager::NewCategory() {
    QTreeWidgetItem *focused = Focused();
    if (!focused)
        return;
    QTreeWidgetItem *group = focused->parent();
    TTemplateCategories &categories = ui_->TemplateBox->Categories();
    QStringList keys;
    for (int i = 0; i < categories.Count(); ++i)
        keys << categories.Items(i)->Key;
    const QString key = FreeCategoryKey(keys);
    // More than 25 categories in the group, i.e. a 27th, or no free letter is refused.
    if (group->childCount() > 25 || key.isEmpty()) {
        LngMessageDlg(Text("MsgTooManyGroups"), mtError, MsgButtons({mbOK}), 0);
        return;
    }
    const QString caption = Text("TxtNewCategory");
    TTemplateCategoryItem *category = categories.Add(key, caption);
    category->Fixed = false;
    auto *item = new QTreeWidgetItem({caption});
    {
        const QSignalBlocker quiet(ui_->TaskBand);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        item->setCheckState(0, Qt::Checked);
        item->setData(0, kKeyRole, key);
        // The category index stored here is the box's position of the new category, which
        // LoadGroup also uses as the tag.
        item->setData(0, kTagRole, categories.IndexOf(category));
        group->addChild(item);
    }
    ui_->TaskBand->setCurrentItem(item);
    ui_->TaskBand->editItem(item, 0);
}

// Fixed categories cannot be deleted. After confirmation, the band item and the box category go
// with signals blocked, and the current item is cleared.
void TfrmTemplateManager::DeleteCategory() {
    QTreeWidgetItem *focused = Focused();
    TTemplateCategoryItem *category = CategoryOf(focused);
    if (!category)
        return;
    if (category->Fixed) {
        LngMessageDlg(Text("MsgCategoryDeleteNo"), mtError, MsgButtons({mbOK}), 0);
        return;
    }
    if (LngMessageDlg(Text("MsgCategoryDelete"), mtWarning, MsgButtons({mbOK, mbCancel}), 0) != mrOk)
        return;
    QTreeWidgetItem *group = focused->parent();
    const int position = group->indexOfChild(focused);
    {
        const QSignalBlocker quiet(ui_->TaskBand);
        ui_->TaskBand->setUpdatesEnabled(false);
        delete group->takeChild(position);
        ui_->TemplateBox->DeleteCategory(category);
        ui_->TaskBand->setCurrentItem(nullptr);
        ui_->TaskBand->setUpdatesEnabled(true);
    }
    // The item at the same position is selected, or the last one, e.g. deleting the 3rd of 3
    // selects the new 2nd.
    if (group->childCount() > 0)
        ui_->TaskBand->setCurrentItem(group->child(std::min(position, group->childCount() - 1)));
}

// The first selected cell is taken each round and its record moved to the category Key. If a
// removal does not shrink the selection, the loop stops rather than spin forever.
void TfrmTemplateManager::MoveSelectedTemplates(const QString &Key) {
    TTemplateBox *box = ui_->TemplateBox;
    box->BeginUpdate();
    while (box->Selection().Count() > 0) {
        const int before = box->Selection().Count();
        TTemplateThumb *cell = box->Selection().Items(0);
        TZuTemplate *record = cell->Template();
        box->RemoveThumb(cell, false, false);
        if (record)
            box->MoveTemplate(record->Category, Key, record);
        if (box->Selection().Count() >= before)
            break;
    }
    box->EndUpdate(true);
    UpdateButtons();
}

// Votes: each enabled cell counts -1 and each hidden cell +1, and every cell then takes the
// result. For example, 2 enabled and 1 hidden sum to -1, so all three are hidden.
void TfrmTemplateManager::ToggleHidden() {
    TTemplateBox *box = ui_->TemplateBox;
    TSelectionManager &selection = box->Selection();
    int sum = 0;
    for (int i = 0; i < selection.Count(); ++i)
        sum += selection.Items(i)->IsEnabled() ? -1 : 1;
    // Ties hide.
    const bool show = sum > 0;
    box->BeginUpdate();
    for (int i = 0; i < selection.Count(); ++i)
        selection.Items(i)->SetEnabled(show);
    box->EndUpdate(false);
    box->viewport()->update();
}

// Only the focused cell is deleted, and only when it is not built in.
void TfrmTemplateManager::DeleteOwnTemplate() {
    TTemplateThumb *cell = ui_->TemplateBox->Selection().Focused();
    if (!cell || cell->IsBuiltIn())
        return;
    if (LngMessageDlg(Text("MsgItemDelete"), mtWarning, MsgButtons({mbYes, mbNo}), 0) == mrYes)
        ui_->TemplateBox->DeleteTemplate(cell);
}

void TfrmTemplateManager::ResetOwnTemplates() {
    if (LngMessageDlg(Text("MsgReset"), mtWarning, MsgButtons({mbOK, mbCancel}), 0) != mrOk)
        return;
    QCoreApplication::processEvents();
    const QTreeWidgetItem *group = FocusedGroup();
    const int open = group ? group->data(0, kTagRole).toInt() : -1;
    // Deletes regular files in each group's own-templates folder, but not in subfolders. A file
    // that cannot be removed is logged and the reset goes on.
    for (int g = 0; g < 3; ++g) {
        const QString folder = ExpandPath(QStringLiteral("{_lib}")) + u'/' + GroupName(g);
        // Regular files of the folder itself only, never through a link.
        if (!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink())
            continue;
        const QFileInfoList files =
            QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
        for (const QFileInfo &f : files)
            if (f.isFile() && !f.isSymLink() && !QFile::remove(f.filePath()))
                DebugLog(QStringLiteral("Template reset: cannot delete ") + f.filePath());
    }
    // Nothing of the old state may be written back over the reset.
    {
        const QSignalBlocker quiet(ui_->TaskBand);
        // With no current item, FocusedGroup is null, so the WriteCustomTemplatesFile in the
        // coming OpenGroup writes nothing.
        ui_->TaskBand->setCurrentItem(nullptr);
    }
    // Reopens the group that was open before the reset, or none when no category was focused.
    LoadGroups(open);
}

void TfrmTemplateManager::OpenDownloadPage() {
    QTreeWidgetItem *group = FocusedGroup();
    if (!group)
        return;
    const QString section = QStringLiteral("libdownload");
    // The browser size defaults to 700 by 500, and zero or negative settings fall back to the same
    // values.
    const int width = ReadProductSetting(QStringLiteral("width"), section, QStringLiteral("700")).toInt();
    const int height = ReadProductSetting(QStringLiteral("height"), section, QStringLiteral("500")).toInt();
    const bool navigation = ReadProductSetting(QStringLiteral("navigation"), section) == u"1";
    const QString url = ExpandUrlPlaceholders(ReadProductSetting(QStringLiteral("url"), section),
                                              {QStringLiteral("library;") + GroupName(group->data(0, kTagRole).toInt())});
    // When ShowBrowser returns true, the group is loaded again so its folders are read anew.
    if (ShowBrowser(Text("TxtDownload"), QStringLiteral("libdownload"), url, navigation, {},
                    height > 0 ? height : 500, width > 0 ? width : 700))
        OpenGroup(group);
}

// The category buttons follow the focused category and its position, e.g. Up is off for the first
// entry. The template buttons follow the box's selection, and each popup tag copies its button's
// state.
void TfrmTemplateManager::UpdateButtons() {
    QTreeWidgetItem *item = Focused();
    const int position = item ? item->parent()->indexOfChild(item) : -1;
    TTemplateBox *box = ui_->TemplateBox;
    const TTemplateThumb *cell = box->Selection().Focused();
    tbCatDelete_->setEnabled(item);
    tbCatRename_->setEnabled(item);
    tbCatUp_->setEnabled(item && position > 0);
    tbCatDown_->setEnabled(item && position < item->parent()->childCount() - 1);
    tbItemDelete_->setEnabled(cell && !cell->IsBuiltIn());
    tbItemHideShow_->setEnabled(box->Selection().Count() > 0);
    const std::pair<int, TZuToolbarButton *> mirrored[] = {{257, tbCatDelete_}, {258, tbCatRename_},
                                                           {259, tbCatUp_},     {260, tbCatDown_},
                                                           {514, tbItemHideShow_}, {515, tbItemDelete_}};
    for (const auto &[tag, button] : mirrored)
        EnablePopupItem(popup_, tag, button->isEnabled());
    // Tag 513 needs a selection; tag 512 is never disabled here.
    EnablePopupItem(popup_, 513, box->Selection().Count() > 0);
}

void TfrmTemplateManager::WriteCustomTemplatesFile() {
    const QTreeWidgetItem *group = FocusedGroup();
    if (!group)
        return;
    TTemplateCategories &categories = ui_->TemplateBox->Categories();
    TCustomisation custom;
    for (int i = 0; i < group->childCount(); ++i) {
        const QTreeWidgetItem *item = group->child(i);
        const TTemplateCategoryItem *category = CategoryOf(item);
        // Each line is "key;visible;fixed;caption", e.g. "C;1;0;Holidays", written in band order.
        custom.CategoryLines << item->data(0, kKeyRole).toString() +
                                    (item->checkState(0) == Qt::Checked ? QStringLiteral(";1") : QStringLiteral(";0")) +
                                    (category && category->Fixed ? QStringLiteral(";1;") : QStringLiteral(";0;")) + item->text(0);
    }
    // loaded collects every named template, while Templates keeps only the modified ones as
    // "category;enabled". Both go to WriteCustomisation.
    QSet<QString> loaded;
    for (int c = 0; c < categories.Count(); ++c) {
        const TTemplateCategoryItem *category = categories.Items(c);
        for (int t = 0; t < category->Count(); ++t) {
            const TZuTemplate *record = category->Items(t);
            if (record->Name.isEmpty())
                continue;
            loaded.insert(record->Name);
            if (record->Modified)
                custom.Templates.emplace_back(record->Name,
                                              record->Category + (record->Enabled ? QStringLiteral(";1") : QStringLiteral(";0")));
        }
    }
    const QString file = ExpandPath(DescriptorFile(group->data(0, kTagRole).toInt()));
    QDir().mkpath(QFileInfo(file).absolutePath());
    // A write error is only logged, so closing the dialog or opening another group still goes
    // ahead.
    try {
        WriteCustomisation(file, custom, loaded);
    } catch (const EZuError &e) {
        DebugLog(QStringLiteral("Template manager: ") + e.Message());
    }
}

// Escape closes with accept, as the Close button does, and F1 goes through the Help button.
// Returning true marks the key as handled.
bool TfrmTemplateManager::FormKeyDown(int Key) {
    if (Key == Qt::Key_Escape) {
        accept();
        return true;
    }
    if (Key == Qt::Key_F1) {
        ui_->btHelp->click();
        return true;
    }
    return false;
}

// Opens on GroupIndex and saves the focused group's state after the dialog ends. SetDestroying
// makes the handlers return while the form is deleted, and pending events are then run. The
// function always returns true.
bool ShowTemplateManager(TFBEdit &Edit, int GroupIndex) {
    auto form = std::make_unique<TfrmTemplateManager>(Edit, QApplication::activeWindow());
    form->LoadGroups(GroupIndex);
    form->exec();
    form->WriteCustomTemplatesFile();
    form->SetDestroying();
    form.reset();
    QCoreApplication::processEvents();
    return true;
}
