/*
 * Builds popup menus from a flat item table and then finds, shows, checks, enables and renames
 * items by their integer Tag. BuildPopupMenu derives each tag from a group number plus a running
 * index within the group, and stores the group index, radio flag and image index as action
 * properties. Later helpers read those properties. A click handler lives in a binding object owned
 * by its action, so CopyPopupGroupToItem can hand it to copies. Radio items join one exclusive
 * QActionGroup per group number and menu. A "PopupComponent" property names the widget that opened
 * a menu: PopupMenuFor sets it around exec, and a tool-button filter sets it around its press.
 */
#include "controls/menus/zu_popup_helpers.h"

#include "controls/i18n/form_language.h"
#include "controls/imagelist/zu_image_list.h"
#include "controls/menus/zu_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QPixmap>
#include <QToolButton>

namespace {

// An item's click handler, kept on the item so that copies can take it.
class TPopupClickBinding final : public QObject {
public:
    // Parented to the item, the binding dies with it; the property lets BindingOf find it from the
    // action alone.
    TPopupClickBinding(QAction *item, TPopupClickEvent onClick) : QObject(item), onClick_(std::move(onClick)) {
        item->setProperty("OnClickBinding", QVariant::fromValue<QObject *>(this));
        connect(item, &QAction::triggered, this, [this, item] {
            if (onClick_)
                onClick_(item);
        });
    }
    const TPopupClickEvent &OnClick() const { return onClick_; }

private:
    TPopupClickEvent onClick_;
};

// When the item has no "OnClickBinding" property, the variant yields a null QObject pointer, so
// the result is null.
TPopupClickBinding *BindingOf(const QAction *item) {
    return static_cast<TPopupClickBinding *>(item->property("OnClickBinding").value<QObject *>());
}

// An empty handler creates no binding, so the item's click does nothing.
void SetOnClick(QAction *item, const TPopupClickEvent &onClick) {
    if (onClick)
        new TPopupClickBinding(item, onClick);
}

int GroupIndexOf(const QAction *item) { return item->property("GroupIndex").toInt(); }
bool IsRadio(const QAction *item) { return item->property("RadioItem").toBool(); }

// Radio items of one group number exclude each other within their menu; a
// click on the checked one leaves it checked (code may still clear it).
void JoinRadioGroup(QMenu *menu, QAction *item) {
    // The group is looked up by object name among the menu's direct children only, so equal group
    // numbers in different menus do not interact.
    const QString name = QStringLiteral("RadioGroup%1").arg(GroupIndexOf(item));
    auto *group = menu->findChild<QActionGroup *>(name, Qt::FindDirectChildrenOnly);
    if (!group) {
        group = new QActionGroup(menu);
        group->setObjectName(name);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    }
    group->addAction(item);
}

// A missing submenu is created parented to the root menu and takes the root's image list when the
// root is a TZuPopupMenu. An existing submenu is returned unchanged.
QMenu *SubMenuOf(QMenu *root, QAction *item) {
    if (!item->menu()) {
        auto *sub = new TZuPopupMenu(root);
        if (auto *popup = qobject_cast<TZuPopupMenu *>(root))
            sub->SetImages(popup->Images());
        item->setMenu(sub);
    }
    return item->menu();
}

bool HasSubItems(const QAction *item) { return item->menu() && !item->menu()->actions().isEmpty(); }

// A null list or an index out of range clears the icon rather than keeping the old one.
void SetIconFromList(QAction *item, const TZuImageList *list, int index) {
    if (list && index >= 0 && index < list->Count())
        item->setIcon(QIcon(QPixmap::fromImage(list->GetBitmap(index))));
    else
        item->setIcon(QIcon());
}

// Items with a negative or missing image index keep whatever icon they have; submenus are walked
// recursively.
void SetImagesTree(QMenu *menu, TZuImageList *list) {
    for (QAction *a : menu->actions()) {
        const int index = PopupItemImageIndex(a);
        if (index >= 0)
            SetIconFromList(a, list, index);
        if (a->menu())
            SetImagesTree(a->menu(), list);
    }
}

} // namespace

TZuPopupMenu::TZuPopupMenu(QWidget *parent) : QMenu(parent) {}

void TZuPopupMenu::SetImages(TZuImageList *list) {
    images_ = list;
    UpdateImages();
}

void TZuPopupMenu::UpdateImages() { SetImagesTree(this, images_); }

// -1 means the item has no "ImageIndex" property.
int PopupItemImageIndex(const QAction *item) {
    const QVariant v = item->property("ImageIndex");
    return v.isValid() ? v.toInt() : -1;
}

void SetMenuItemImageIndex(QAction *Item, const TZuImageList *Images, int ImageIndex) {
    if (!Item)
        return;
    // The index is stored even when the list cannot supply it, so a later list can.
    Item->setProperty("ImageIndex", ImageIndex);
    SetIconFromList(Item, Images, ImageIndex);
}

void BuildPopupMenu(QMenu *Menu, const std::vector<TZuPopupItemInfo> &Items, const QString &Captions,
                    TPopupClickEvent OnClick) {
    if (!Menu)
        return;
    // Captions stay wide text: field n + 1 for entry n, empty when missing.
    const QStringList fields = Captions.split(QLatin1Char(';'));
    std::vector<QAction *> parents{nullptr}; // null: the menu itself
    int group = -1;
    int index = 0;
    for (size_t n = 0; n < Items.size(); ++n) {
        const TZuPopupItemInfo &entry = Items[n];
        // Only a higher group number resets the index. An equal or lower one keeps counting, and
        // later tags use the highest group seen so far.
        if (entry.Group > group) {
            group = entry.Group;
            index = 0;
        }
        auto *item = new QAction(Menu);
        // Example: group 0x0300 gives GroupIndex 3, and its third non-separator item gets tag
        // 0x0302.
        item->setProperty("GroupIndex", group >> 8);
        item->setText(fields.value(static_cast<int>(n)));
        if (entry.ShortCut != 0)
            item->setShortcut(VclShortCutToKeySequence(entry.ShortCut));
        if ((entry.Flags & kPopupSeparator) == kPopupSeparator) {
            // The caption list's "-" is no text: a style that draws a
            // separator's text would show it before the line.
            item->setText(QString());
            item->setSeparator(true);
            // A separator's tag is the group plus 99 and does not advance the index, so the items
            // around it keep consecutive tags.
            SetMenuTag(item, group + 99);
        } else {
            if (entry.Flags & kPopupRadio) {
                item->setProperty("RadioItem", true);
                item->setCheckable(true);
                // A radio item starts checked only when both low flag bits are set.
                item->setChecked((entry.Flags & 3) == 3);
            } else if ((entry.Flags & 3) == kPopupChecked) {
                item->setCheckable(true);
                item->setChecked(true);
            }
            SetMenuTag(item, group + index);
            SetOnClick(item, OnClick);
            item->setProperty("ImageIndex", entry.ImageIndex);
            ++index;
        }
        // The item is placed under the most recent top-level action, which has not yet been added
        // to this list. Following items go there as well until a back flag pops the level.
        if (entry.Flags & kPopupSubMenu) {
            // Under the last top-level item; with none yet it stays at the top.
            const QList<QAction *> top = Menu->actions();
            if (!top.isEmpty())
                parents.push_back(top.last());
        } else if ((entry.Flags & kPopupBack) && parents.size() > 1) {
            parents.pop_back();
        }
        // The submenu is created on first use.
        QMenu *target = parents.back() ? SubMenuOf(Menu, parents.back()) : Menu;
        target->addAction(item);
        if (IsRadio(item))
            JoinRadioGroup(target, item);
    }
    // Icons are resolved once, after every item has its image index and every submenu has
    // inherited the list.
    if (auto *popup = qobject_cast<TZuPopupMenu *>(Menu))
        popup->UpdateImages();
}

// Searches only the menu's own actions and returns the first match, not anything in submenus.
QAction *FindPopupItemByTag(QMenu *Menu, int Tag) {
    if (!Menu)
        return nullptr;
    for (QAction *a : Menu->actions())
        if (MenuTag(a) == Tag)
            return a;
    return nullptr;
}

namespace {

struct TCollector {
    int Tag;
    int Mode;
    TZuPopupItemArray &Items;

    // A tag of -1, or mode 0, matches every item. Mode 1 compares the tag's high byte (0xFF00)
    // with Tag, so Tag 0x0200 matches 0x0200–0x02FF. Mode 2 needs the tag to be equal.
    bool Matches(const QAction *a) const {
        return Tag == -1 || (Mode == 1 && (MenuTag(a) & 0xFF00) == Tag) || (Mode == 2 && MenuTag(a) == Tag) ||
               Mode == 0;
    }
    // Leaves are added when they match. An item with sub-items is added itself only in mode 0, and
    // its non-matching sub-items are skipped together with their own children.
    void Visit(QAction *a) {
        if (!HasSubItems(a)) {
            if (Matches(a))
                Items.push_back(a);
            return;
        }
        if (Mode == 0)
            Items.push_back(a);
        for (QAction *sub : a->menu()->actions())
            if (Matches(sub)) {
                Items.push_back(sub);
                if (HasSubItems(sub))
                    Visit(sub);
            }
    }
};

} // namespace

void CollectPopupItems(QMenu *Menu, int Tag, TZuPopupItemArray &Items, int Mode) {
    // The array is emptied first, so a null menu gives an empty result.
    Items.clear();
    if (!Menu)
        return;
    TCollector collector{Tag, Mode, Items};
    for (QAction *a : Menu->actions())
        collector.Visit(a);
}

void CopyPopupGroupToItem(QMenu *Menu, int TargetTag, int Tag, int Mode) {
    QAction *target = FindPopupItemByTag(Menu, TargetTag);
    if (!target)
        return;
    // Removing the target's handler leaves a click on it with no handler to run; the target now
    // leads to the copied group.
    delete BindingOf(target);
    target->setProperty("OnClickBinding", QVariant());
    TZuPopupItemArray items;
    CollectPopupItems(Menu, Tag, items, Mode);
    QMenu *sub = SubMenuOf(Menu, target);
    // Copies keep the text, separator, group, radio, tag, check state and handler, but not the
    // icon. They are appended after anything already in the submenu.
    for (QAction *source : items) {
        auto *copy = new QAction(Menu);
        copy->setText(source->text());
        copy->setSeparator(source->isSeparator());
        copy->setProperty("GroupIndex", GroupIndexOf(source));
        copy->setProperty("RadioItem", IsRadio(source));
        SetMenuTag(copy, MenuTag(source));
        copy->setCheckable(source->isCheckable());
        copy->setChecked(source->isChecked());
        if (const TPopupClickBinding *binding = BindingOf(source))
            SetOnClick(copy, binding->OnClick());
        sub->addAction(copy);
        if (IsRadio(copy))
            JoinRadioGroup(sub, copy);
    }
}

void ClickPopupItem(QMenu *Menu, int Tag) {
    if (!Menu)
        return;
    // Unlike FindPopupItemByTag, every top-level match is triggered, in order.
    for (QAction *a : Menu->actions())
        if (MenuTag(a) == Tag)
            a->trigger();
}

void ShowPopupGroup(QMenu *Menu, int Group) {
    if (!Menu)
        return;
    // Each top-level item is shown exactly when its tag's high byte equals Group, so everything
    // else is hidden.
    for (QAction *a : Menu->actions())
        a->setVisible((MenuTag(a) & 0xFF00) == Group);
}

bool IsPopupItemChecked(QMenu *Menu, int Tag) {
    const QAction *a = FindPopupItemByTag(Menu, Tag);
    return a && a->isChecked();
}

void HidePopupItems(QMenu *Menu) {
    if (!Menu)
        return;
    for (QAction *a : Menu->actions())
        a->setVisible(false);
}

void CheckPopupItems(QMenu *Menu, int Tag, bool Checked) {
    TZuPopupItemArray items;
    // Mode 2 finds exact tag matches, including those in submenus. Items become checkable only
    // when checking; unchecking leaves them checkable.
    CollectPopupItems(Menu, Tag, items, 2);
    for (QAction *a : items) {
        if (Checked)
            a->setCheckable(true);
        a->setChecked(Checked);
    }
}

void EnablePopupItem(QMenu *Menu, int Tag, bool Enabled) {
    if (!Menu)
        return;
    for (QAction *a : Menu->actions())
        if (MenuTag(a) == Tag)
            a->setEnabled(Enabled);
}

void ShowPopupItemsMasked(QMenu *Menu, int Value, bool Visible, int Mask) {
    if (!Menu)
        return;
    // Example: Mask 0xFF00 with Value 0x0300 affects the whole 0x03xx group.
    for (QAction *a : Menu->actions())
        if ((MenuTag(a) & Mask) == Value)
            a->setVisible(Visible);
}

void SetPopupItemCaption(QMenu *Menu, int Tag, const QString &Caption) {
    if (!Menu)
        return;
    for (QAction *a : Menu->actions())
        if (MenuTag(a) == Tag)
            a->setText(Caption);
}

// Every item in the tree starts hidden unless a matching entry keeps it visible; separators keep
// their visibility. State bit 0x20 disables, 0x80 checks and 0x40 hides. When a tag appears twice,
// the last entry wins. Pairs beyond the shorter vector are ignored.
void ApplyPopupItemStates(QMenu *Menu, const std::vector<int> &Tags, const std::vector<int> &States) {
    if (!Menu)
        return;
    TZuPopupItemArray items;
    CollectPopupItems(Menu, -1, items, 0);
    const size_t count = std::min(Tags.size(), States.size());
    for (QAction *a : items) {
        bool visible = false;
        for (size_t k = 0; k < count; ++k) {
            if (MenuTag(a) != Tags[k])
                continue;
            a->setEnabled((States[k] & 0x20) == 0);
            const bool checked = (States[k] & 0x80) != 0;
            if (checked)
                a->setCheckable(true);
            a->setChecked(checked);
            visible = (States[k] & 0x40) == 0;
        }
        if (!a->isSeparator())
            a->setVisible(visible);
    }
}

void PopupMenuFor(QMenu *Menu, QObject *Component, const QPoint &GlobalPos) {
    const QPointer<QMenu> alive(Menu);
    // The property is set before exec so that handlers running during the blocking exec can read
    // which component opened the menu.
    Menu->setProperty("PopupComponent", QVariant::fromValue<QObject *>(Component));
    Menu->exec(GlobalPos);
    // The menu may have gone with whatever an item did.
    if (alive)
        alive->setProperty("PopupComponent", QVariant::fromValue<QObject *>(nullptr));
}

namespace {

void SetPopupComponent(QMenu *Menu, QObject *Component) {
    Menu->setProperty("PopupComponent", QVariant::fromValue<QObject *>(Component));
}

QObject *PopupComponentOf(const QMenu *Menu) { return Menu->property("PopupComponent").value<QObject *>(); }

// A press on the button (or a key while it has the focus) may open its
// menu within the press; the release, or the menu closing, ends it.
class TMenuOpenerFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    // Events always pass on, because the filter returns false. A release clears the property only
    // if the menu is not showing and this button still owns it.
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *button = qobject_cast<QToolButton *>(watched);
        QMenu *menu = button ? button->menu() : nullptr;
        if (!menu)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
            SetPopupComponent(menu, button);
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
            if (!menu->isVisible() && PopupComponentOf(menu) == button)
                SetPopupComponent(menu, nullptr);
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

void NameButtonInItsMenu(QToolButton *Button) {
    if (!Button || !Button->menu())
        return;
    // The filter is parented to the button, so it lasts as long as the button. Only the menu set
    // at this call is watched.
    Button->installEventFilter(new TMenuOpenerFilter(Button));
    QMenu *menu = Button->menu();
    // Closing the menu clears the property only if this button still owns it; another opener is
    // left alone.
    QObject::connect(menu, &QMenu::aboutToHide, Button, [menu, Button] {
        if (PopupComponentOf(menu) == Button)
            SetPopupComponent(menu, nullptr);
    });
}

// The helper is a hidden widget that serves only as an anchor point for its menu.
TZuPopupHelper::TZuPopupHelper(QWidget *parent) : QWidget(parent) { hide(); }

// The menu opens without blocking at point (4, 4) of the helper, mapped to the screen; with no
// menu, nothing happens.
void TZuPopupHelper::DropDown() {
    if (menu_)
        menu_->popup(mapToGlobal(QPoint(4, 4)));
}
