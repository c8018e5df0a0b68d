#pragma once
// The program's file dialogs: Qt's own file dialog (never the desktop's, so
// that it can be embedded) with a panel of ours below it.
//   TZuOpenDialog       previews a project archive: its page thumbnails,
//                       stepped with "<" and ">", and the project
//                       information from the archive comment;
//   TZuSaveDialog       a comment field and a "save as archive" check box;
//   TZuImageOpenDialog  a picture's size, file size and a scaled preview.
// The panels are zudlg_open.ui, zudlg_save.ui and zudlg_imageopen.ui; their
// texts come from the language file's [ZUDIALOG] section. The option
// ofOldStyleDialog shows the plain file dialog without a panel.

#include "core/i18n/language_source.h"

#include <QDialog>
#include <QFileDialog>
#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class TZuPreviewArea;

namespace Ui {
class ZUDLG_OPEN;
class ZUDLG_SAVE;
class ZUDLG_IMAGEOPEN;
} // namespace Ui

enum TOpenOption : quint32 {
    ofReadOnly = 1u << 0,
    ofOverwritePrompt = 1u << 1,   // the save dialog asks before replacing a file
    ofHideReadOnly = 1u << 2,
    ofNoChangeDir = 1u << 3,
    ofAllowMultiSelect = 1u << 4,  // several files may be chosen (Files)
    ofPathMustExist = 1u << 5,
    ofFileMustExist = 1u << 6,     // only existing files (open dialogs do so anyway)
    ofNoDereferenceLinks = 1u << 7,
    ofOldStyleDialog = 1u << 8,    // the plain file dialog, no panel
    ofEnableSizing = 1u << 9,
    ofForceShowHidden = 1u << 10,
};
Q_DECLARE_FLAGS(TOpenOptions, TOpenOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TOpenOptions)

// "text|mask|text|mask" (masks separated by ";") as Qt's name filters.
QStringList NameFiltersOf(const QString &filter);

class TZuFileDialog : public QObject {
    Q_OBJECT
public:
    enum class TKind { Open, Save };

    explicit TZuFileDialog(TKind kind, QObject *parent = nullptr);
    ~TZuFileDialog() override;

    QString Filter() const { return filter_; }
    void SetFilter(const QString &value) { filter_ = value; }
    // 1-based, as the filter's pairs are counted.
    int FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int value) { filterIndex_ = value; }
    // Without the dot; a dot given is dropped.
    QString DefaultExt() const { return defaultExt_; }
    void SetDefaultExt(const QString &value);
    QString FileName() const { return fileName_; }
    void SetFileName(const QString &value) { fileName_ = value; }
    QStringList Files() const { return files_; }
    QString InitialDir() const { return initialDir_; }
    void SetInitialDir(const QString &value) { initialDir_ = value; }
    QString Title() const { return title_; }
    void SetTitle(const QString &value) { title_ = value; }
    TOpenOptions Options() const { return options_; }
    void SetOptions(TOpenOptions value) { options_ = value; }

    // Shows the dialog modally; true when a file was chosen (FileName, Files
    // and FilterIndex are then set).
    virtual bool Execute(QWidget *parent = nullptr);

    // While Execute runs: the window, the embedded file dialog, the panel.
    QDialog *Form() const { return form_; }
    QFileDialog *FileDialog() const { return fileDialog_; }
    QWidget *Panel() const { return panel_; }
    TLanguageSource *LanguageSource() const { return lngSource_; }

    // The panel's handling of a new selection (also what the file dialog's
    // selection changes call), before OnSelectionChange.
    void SelectionChanged(const QString &path);

signals:
    void OnShow();
    void OnClose();
    void OnSelectionChange(const QString &path);
    void OnFolderChange(const QString &folder);
    void OnTypeChange(int filterIndex);

protected:
    // Builds the panel into Parent (null: no panel).
    virtual QWidget *CreatePanel(QWidget *parent) = 0;
    virtual void PanelShown() {}
    virtual void PanelClosed(bool accepted) { Q_UNUSED(accepted); }
    virtual void PanelSelectionChanged(const QString &path) { Q_UNUSED(path); }
    virtual void BeforeExecute() {}
    virtual void AfterExecute() {}
    void Configure(QFileDialog *dialog) const;
    void TakeResult(QFileDialog *dialog);

private:
    bool ExecutePlain(QWidget *parent);

    TKind kind_;
    QString filter_;
    int filterIndex_ = 1;
    QString defaultExt_;
    QString fileName_;
    QStringList files_;
    QString initialDir_;
    QString title_;
    TOpenOptions options_;
    QPointer<QDialog> form_;
    QPointer<QFileDialog> fileDialog_;
    QPointer<QWidget> panel_;
    QPointer<TLanguageSource> lngSource_;
    QString lastSelection_;
};

class TZuOpenDialog : public TZuFileDialog {
    Q_OBJECT
public:
    explicit TZuOpenDialog(QObject *parent = nullptr);
    ~TZuOpenDialog() override;

    // The text of Name in the custom strings of the edition ("{customlng}",
    // section "customstrings") in the dialog's language; the dialog
    // section's text when that is missing.
    QString GetCustomString(const QString &name) const;

    // This run's temporary folder (empty outside Execute).
    QString TempFolder() const { return tempFolder_; }
    int CurrentPage() const { return page_; }
    // Shows the thumbnail of page N (the bitmap "N.bmp" of the temporary
    // folder) and enables "<" and ">" by the neighbours that exist.
    void ShowPage(int n);
    // Takes the thumbnails out of the selected archive (the 100 ms timer's
    // work) and shows page 0.
    void LoadThumbnails();

    Ui::ZUDLG_OPEN *Ui() const { return ui_.get(); }

protected:
    QWidget *CreatePanel(QWidget *parent) override;
    void PanelShown() override;
    void PanelSelectionChanged(const QString &path) override;
    void BeforeExecute() override;
    void AfterExecute() override;

private:
    bool ReadProjectInfo(const QString &file, QString &info);
    void ClearPreview();

    std::unique_ptr<Ui::ZUDLG_OPEN> ui_;
    QString tempFolder_;
    QString archive_;
    int page_ = 0;
    QTimer timer_;
};

class TZuSaveDialog : public TZuFileDialog {
    Q_OBJECT
public:
    explicit TZuSaveDialog(QObject *parent = nullptr);
    ~TZuSaveDialog() override;

    bool AsArchive() const { return asArchive_; }
    void SetAsArchive(bool value) { asArchive_ = value; }
    bool HideArchive() const { return hideArchive_; }
    void SetHideArchive(bool value) { hideArchive_ = value; }
    QString Comment() const { return comment_; }
    void SetComment(const QString &value) { comment_ = value; }

    Ui::ZUDLG_SAVE *Ui() const { return ui_.get(); }

protected:
    QWidget *CreatePanel(QWidget *parent) override;
    void PanelShown() override;
    void PanelClosed(bool accepted) override;

private:
    std::unique_ptr<Ui::ZUDLG_SAVE> ui_;
    bool asArchive_ = false;
    bool hideArchive_ = false;
    QString comment_;
};

class TZuImageOpenDialog : public TZuFileDialog {
    Q_OBJECT
public:
    explicit TZuImageOpenDialog(QObject *parent = nullptr);
    ~TZuImageOpenDialog() override;

    // Draws the preview of the selected picture (or clears the area).
    void DrawPreview();
    QString Selected() const { return selected_; }

    Ui::ZUDLG_IMAGEOPEN *Ui() const { return ui_.get(); }

protected:
    QWidget *CreatePanel(QWidget *parent) override;
    void PanelShown() override;
    void PanelSelectionChanged(const QString &path) override;

private:
    std::unique_ptr<Ui::ZUDLG_IMAGEOPEN> ui_;
    QString selected_; // the qualifying file, empty when none
};
