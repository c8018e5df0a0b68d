#pragma once
// The library panel under the tools panel: covers, backgrounds, layouts,
// effects and contents in one template box each. Which tabs show follows
// the current spread and the project's settings; the tool bar inserts,
// saves, deletes, manages and downloads templates.

#include <QString>
#include <QWidget>

#include <array>
#include <memory>

class QComboBox;
class QToolBar;
class QAction;
class TFBEdit;
class TLanguageSource;
class TTemplateBox;
class TTemplateThumb;
class TZuImageList;
class TZuPopupMenu;
struct TZuTemplate;
namespace Ui {
class TfmLibrary;
}

// The tabs, in their order.
enum : int { ltCover = 0, ltBackground = 1, ltLayout = 2, ltEffect = 3, ltContent = 4, ltCount = 5 };

// What decides which tabs show.
struct TLibraryTabState {
    bool ProjectOpen = false;
    bool CoverSpread = false;
    // The project's [cover], [background], [layout] hidelib.
    bool HideCover = false;
    bool HideBackground = false;
    bool HideLayout = false;
    // The tabs the product allows at all.
    bool EffectEnabled = true;
    bool ContentEnabled = true;
    // Bit i: tab i has no template to show (an empty list is no tab).
    int EmptyTabs = 0;
};
// Bit i: tab i shows.
int LibraryVisibleTabs(const TLibraryTabState &State);
// The no-library panel covers the tabs when no template tab shows.
bool LibraryShowsNoLibraryPanel(int VisibleTabs);
// The box offers at least one template in its category list.
bool LibraryBoxHasTemplates(const TTemplateBox &Box);

struct TLibraryButtonState {
    int Tab = ltCover;
    // A box, an open project and the tool bar shown.
    bool Ready = false;
    bool Selected = false;
    bool SelectedBuiltIn = false;
    // The current spread does not allow saving templates.
    bool NoTemplateSaving = false;
};
struct TLibraryButtons {
    bool Insert = false, Save = false, Delete = false, Manage = false, Download = false;
    // Save, delete and manage only on the cover, background and layout tabs.
    bool GroupButtonsVisible = false;
};
TLibraryButtons LibraryButtons(const TLibraryButtonState &State);

// The effect entry's kind ([common] type of its descriptor) from an effect
// library; empty when the entry cannot be extracted. The entry is unpacked
// into a fresh private folder that is removed again.
QString ProbeEffectKind(const QString &LibraryFile, const QString &EntryName);

// A template folder whose placeholder is not registered stays as it was
// written ("{_tcontent}"): such a folder is skipped, never read relative to
// the working folder.
bool TemplateFolderRegistered(const QString &Folder);

class TfmLibrary : public QWidget {
    Q_OBJECT
public:
    explicit TfmLibrary(QWidget *parent = nullptr);
    ~TfmLibrary() override;

    void SetEditor(TFBEdit *Edit) { edit_ = Edit; }
    void ApplySwitches();
    void ProjectChanged();
    void LanguageChanged();
    void UpdateTabs();
    void Reload(bool KeepCategory);
    void UpdateButtons();

    TTemplateBox *Box(int Tab) const;
    QComboBox *Combo(int Tab) const;
    int ActiveTab() const;
    void SelectTab(int Tab);
    bool TabShown(int Tab) const;
    QWidget *NoLibraryPanel() const;
    QToolBar *ToolBar() const { return toolBar_; }
    QAction *Button(const char *Name) const;
    TZuPopupMenu *Menu() const { return menu_; }

public slots:
    void tbInsertClick();
    void tbDeleteClick();
    void tbSaveClick();
    void tbManageClick();
    void tbDownloadClick();

private:
    struct TTabData {
        bool Enabled = true;
        QString Name, LibraryFolder, UserFolder, DownloadFolder;
        QWidget *Sheet = nullptr;
        QComboBox *Combo = nullptr;
        TTemplateBox *Box = nullptr;
        bool HasMenu = false;
    };
    QString Text(const QString &Key) const;
    TTemplateThumb *SelectedCell(TTemplateBox *Box) const;
    bool ProjectOpen() const;
    QString ProjectSetting(const char *Section, const char *Key) const;
    void ComboChange(int Tab);
    void BoxSelect(int Tab);
    void BuildMenu();
    void MenuClick(int Tag);
    void SetTabShown(int Tab, bool Shown);

    std::unique_ptr<Ui::TfmLibrary> ui_;
    TLanguageSource *lng_ = nullptr;
    TFBEdit *edit_ = nullptr;
    std::array<TTabData, ltCount> tabs_;
    QToolBar *toolBar_ = nullptr;
    TZuPopupMenu *menu_ = nullptr;
    TZuImageList *images_ = nullptr;
    TZuImageList *disabledImages_ = nullptr;
    bool updating_ = false;
};
