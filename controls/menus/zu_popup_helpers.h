#pragma once
// Pop-up menus built at start from a constant item table and one translated
// text of ";"-separated captions, then addressed by their items' Tags (the
// group, a multiple of 256, plus the index within the group; separators the
// group plus 99): checked, enabled, shown, clicked, copied into a submenu or
// set from a list of states at once.

#include "controls/imagelist/zu_image_list.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QToolButton;

struct TZuPopupItemInfo {
    qint32 Group;
    qint32 Flags;
    qint32 ImageIndex;
    quint16 ShortCut;
};

// Flags of a table entry.
inline constexpr qint32 kPopupChecked = 1;   // check item, checked (bits 0 and 1 = 1)
inline constexpr qint32 kPopupRadio = 2;     // radio item; checked with bit 0 too
inline constexpr qint32 kPopupSeparator = 0x63;
inline constexpr qint32 kPopupSubMenu = 8;   // this and the next entries go under the last top-level item
inline constexpr qint32 kPopupBack = 16;     // this and the next entries go back one level

using TZuPopupItemArray = std::vector<QAction *>;
using TPopupClickEvent = std::function<void(QAction *Sender)>;

// The pop-up menu class that panels declare; its items take their icons
// from its image list (submenus share it).
class TZuPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TZuPopupMenu(QWidget *parent = nullptr);
    TZuImageList *Images() const { return images_; }
    void SetImages(TZuImageList *list);
    // Sets the icons of all items (at any depth) from ImageIndex.
    void UpdateImages();

private:
    QPointer<TZuImageList> images_;
};

// An item's image index (-1: none).
int PopupItemImageIndex(const QAction *item);
// Gives Item (of a menu bar or of any menu) the image ImageIndex of Images
// as its icon and keeps the index; -1, or an index the list lacks, leaves it
// without an icon.
void SetMenuItemImageIndex(QAction *Item, const TZuImageList *Images, int ImageIndex);

void BuildPopupMenu(QMenu *Menu, const std::vector<TZuPopupItemInfo> &Items, const QString &Captions,
                    TPopupClickEvent OnClick);
QAction *FindPopupItemByTag(QMenu *Menu, int Tag);
void CollectPopupItems(QMenu *Menu, int Tag, TZuPopupItemArray &Items, int Mode);
void CopyPopupGroupToItem(QMenu *Menu, int TargetTag, int Tag, int Mode);
// Clicks as the user does: a check item toggles (a radio item becomes the
// checked one of its group) before its handler runs. The click owns the
// check; handlers read the new state and do not toggle it themselves.
void ClickPopupItem(QMenu *Menu, int Tag);
void ShowPopupGroup(QMenu *Menu, int Group);
bool IsPopupItemChecked(QMenu *Menu, int Tag);
void HidePopupItems(QMenu *Menu);
void CheckPopupItems(QMenu *Menu, int Tag, bool Checked);
void EnablePopupItem(QMenu *Menu, int Tag, bool Enabled);
void ShowPopupItemsMasked(QMenu *Menu, int Value, bool Visible, int Mask);
void SetPopupItemCaption(QMenu *Menu, int Tag, const QString &Caption);
// State bits: 32 disabled, 64 hidden, 128 checked. Items whose Tag is not
// listed are hidden; separators keep their visibility.
void ApplyPopupItemStates(QMenu *Menu, const std::vector<int> &Tags, const std::vector<int> &States);

// Shows Menu modally at the global point; while it is open its
// "PopupComponent" property names the control it was opened for.
void PopupMenuFor(QMenu *Menu, QObject *Component, const QPoint &GlobalPos);
// For a tool button that drops its own menu (QToolButton::setMenu): while
// the button opens the menu, the menu's "PopupComponent" names the button.
// Pressing a split button's arrow leaves the button up, so that a menu
// shared by several buttons cannot tell its opener by isDown(). Call it
// once the button has its menu.
void NameButtonInItsMenu(QToolButton *Button);

// A hidden control that carries a pop-up menu and shows it on request.
class TZuPopupHelper : public QWidget {
    Q_OBJECT
public:
    explicit TZuPopupHelper(QWidget *parent = nullptr);
    QMenu *PopupMenu() const { return menu_; }
    void SetPopupMenu(QMenu *menu) { menu_ = menu; }
    // Pops the menu up at the control's client point (4, 4).
    void DropDown();

private:
    QPointer<QMenu> menu_;
};
