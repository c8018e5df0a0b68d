#pragma once
// The template manager: the user organises the cover, background and layout
// templates of the project's style. Categories are renamed, reordered,
// made, deleted, shown or hidden; templates are hidden, shown, moved between
// categories by dragging and (the user's own) deleted. Nothing of the
// installation changes: the choices go into one custom-template descriptor
// per group and style, which every template box applies after loading.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QAction;
class QTreeWidgetItem;
class TFBEdit;
class TLanguageSource;
class TTaskBand;
class TTemplateBox;
class TTemplateCategoryItem;
class TZuImageList;
class TZuPopupMenu;
class TZuToolbarButton;
namespace Ui {
class TfrmTemplateManager;
}

// The first letter "A" to "Z" that is no category's whole key; empty when
// every letter is taken.
QString FreeCategoryKey(const QStringList &Keys);

class TfrmTemplateManager : public QDialog {
    Q_OBJECT
public:
    TfrmTemplateManager(TFBEdit &Edit, QWidget *parent = nullptr);
    ~TfrmTemplateManager() override;

    // GroupIndex: 0 cover, 1 background, 2 layout; -1 opens none.
    void LoadGroups(int GroupIndex);
    void OpenGroup(QTreeWidgetItem *Group);
    void NewCategory();
    void DeleteCategory();
    void MoveSelectedTemplates(const QString &Key);
    void ToggleHidden();
    void DeleteOwnTemplate();
    void ResetOwnTemplates();
    void OpenDownloadPage();
    void UpdateButtons();
    void WriteCustomTemplatesFile();

    // The custom-template descriptor of a group of the project's style.
    QString DescriptorFile(int Group) const;
    TTaskBand *TaskBand() const;
    TTemplateBox *TemplateBox() const;
    TZuPopupMenu *PopupMenu() const { return popup_; }
    TLanguageSource *LanguageSource() const { return lng_; }
    // The category a category item stands for; null for none.
    TTemplateCategoryItem *CategoryOf(const QTreeWidgetItem *Item) const;
    // Esc closes, F1 asks for help; true when the key was taken.
    bool FormKeyDown(int Key);
    // While the form goes, opening groups does nothing.
    void SetDestroying() { destroying_ = true; }

public slots:
    void ButtonClick(QObject *Sender);
    void TaskBandGroupCollapsing(QTreeWidgetItem *Item);
    void TaskBandGroupExpand(QTreeWidgetItem *Item);
    void TaskBandItemEdited(QTreeWidgetItem *Item, int Column);
    void TaskBandItemSelectionChanged(QTreeWidgetItem *Current, QTreeWidgetItem *Previous);
    void TemplateBoxSelectTemplate();

private:
    void FormCreate();
    void LoadGroup(int Index, const QString &Caption, const QString &Group);
    QTreeWidgetItem *Focused() const;
    // The group item of the focused item (or the focused group); null: none.
    QTreeWidgetItem *FocusedGroup() const;
    void ShowItemCategory(QTreeWidgetItem *Item);
    void MoveFocusedItem(int Delta);
    QString Text(const char *Key) const;

    std::unique_ptr<Ui::TfrmTemplateManager> ui_;
    TLanguageSource *lng_ = nullptr;
    TFBEdit &edit_;
    TZuImageList *groupImages_ = nullptr;
    TZuImageList *images_ = nullptr;
    TZuImageList *disabledImages_ = nullptr;
    TZuPopupMenu *popup_ = nullptr;
    TZuToolbarButton *tbCatNew_ = nullptr, *tbCatDelete_ = nullptr, *tbCatRename_ = nullptr,
                     *tbCatUp_ = nullptr, *tbCatDown_ = nullptr, *tbItemHideShow_ = nullptr,
                     *tbItemDelete_ = nullptr, *tbItemDownload_ = nullptr, *tbSep3_ = nullptr;
    bool destroying_ = false;
    bool collapsing_ = false; // groups closed by the form, not by the user
    bool filling_ = false;    // items changed by the form
};

// The manager for the open project's style; true.
bool ShowTemplateManager(TFBEdit &Edit, int GroupIndex);
