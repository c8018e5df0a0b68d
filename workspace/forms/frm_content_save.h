#pragma once
// The content save dialog: elements of the current spread become a content
// file of the library's content tab.

#include <QDialog>
#include <QString>

#include <memory>

class TFBEdit;
class TLanguageSource;
class TTemplateBox;
class TZuImageOpenDialog;
namespace Ui {
class TfrmContentSave;
}

// The editor's side code of a source entry (-1 for none).
int ContentSourceSide(int Entry);
// Where contents are saved: the library's content folder when it can be
// written, else the user's own; empty when neither can.
QString ContentSaveFolder();
// Folder + "/cnt_" + the time stamp "yymmddhhnnsszzz" + ".cnt"; a name
// already taken gets "_1", "_2", ... before the extension.
QString ContentFileName(const QString &Folder, qint64 NowMSecsSinceEpoch);

class TfrmContentSave : public QDialog {
    Q_OBJECT
public:
    TfrmContentSave(TFBEdit &Edit, QWidget *parent = nullptr);
    ~TfrmContentSave() override;

    void InitDialog(TTemplateBox &Box);
    // The file the last OK wrote; empty when none was.
    QString SavedFile() const { return savedFile_; }

public slots:
    void btOKClick();
    void DialogChange();

private:
    void BrowseThumb();

    std::unique_ptr<Ui::TfrmContentSave> ui_;
    TLanguageSource *lng_ = nullptr;
    TFBEdit &edit_;
    TZuImageOpenDialog *openDialog_ = nullptr;
    QString savedFile_;
};

// Saves from the current spread into a category of Box; true after OK.
bool ShowContentSave(TFBEdit &Edit, TTemplateBox &Box);
