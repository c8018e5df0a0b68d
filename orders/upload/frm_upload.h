#pragma once
// The order upload dialog: confirms a given order archive or lets the user
// choose one, uploads it and says how it went.

#include <QDialog>
#include <QString>

#include <memory>

class QLabel;
class QPushButton;
class TLanguageSource;
class TZuCustomComboEdit;

namespace Ui {
class TfrmUpload;
}

class TfrmUpload : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUpload(QWidget *parent = nullptr);
    ~TfrmUpload() override;

    // A given name is confirmed as it is; an empty one offers the chooser.
    void SetFile(const QString &FileName);
    // The upload's status (1 cancelled, 2 error, 3 done); 1 on an exception.
    int UploadFile(const QString &FileName);

    void feditFileNameChange();
    // What the chooser does with a chosen file: accepted only when it exists,
    // is a ".zuo" with a readable header of version 2 or later.
    void AcceptChosenFile(const QString &FileName);
    void btOKClick();
    void btHelpClick();

    QLabel *labText() const;
    QLabel *labText2() const;
    QLabel *labText3() const;
    TZuCustomComboEdit *feditFileName() const;
    QPushButton *btOK() const;
    QPushButton *btCancel() const;
    // The archive that OK uploads.
    QString ChosenFile() const { return file_.isEmpty() ? chosen_ : file_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString Text(const QString &key) const;

    std::unique_ptr<Ui::TfrmUpload> ui_;
    TLanguageSource *lngSource_;
    QString file_;
    QString chosen_;
};

// Shows the dialog for FileName (empty: the user chooses); true when it
// closed with OK after a successful upload.
bool UploadOrder(const QString &FileName);
