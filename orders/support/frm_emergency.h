#pragma once
// The support transfer: when the lab's support staff ask for a customer's
// project or order, they tell an access phrase; the customer picks the file
// and it goes to the lab's support server as one ZIP file.

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QLabel;
class QPushButton;
class TFilterEdit;
class TLanguageSource;
class TZuComboBox;

namespace Ui {
class TfrmEmergency;
}

// The files offered: the projects directly in ProjectsFolder, a "-" and the
// order archives directly in OrdersFolder; full paths, sorted by name, no
// separator at either end (none with only one kind).
QStringList ListSupportFiles(const QString &ProjectsFolder, const QString &OrdersFolder);

// Writes what the support server receives for FileName into Target: archives
// that hold their files (versions 1, 3, 5) and order archives (100–102) as
// they are; a project whose files lie in the folder beside it (2, 4) zipped
// with that folder. Any other file writes nothing. Raises EZuError when a
// copy or the ZIP file fails.
void PrepareSupportFile(const QString &FileName, const QString &Target);

// True when Code is one of the access phrases.
bool IsSupportAccessPhrase(const QString &Code);

class TfrmEmergency : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEmergency(QWidget *parent = nullptr);
    ~TfrmEmergency() override;

    void DialogChange();
    void btOKClick();
    void btHelpClick();

    // The file to send after preparing the chosen one; empty after an error.
    // The chosen file unchanged since the last preparation gives that file
    // again, so that a retry keeps its remote name and continues the lab's
    // partial copy.
    QString PrepareFile();
    // The status of the upload of FileName (1 cancelled, 2 error, 3 done).
    int UploadFile(const QString &FileName);

    TZuComboBox *cbFiles() const;
    TFilterEdit *feditTransferCode() const;
    QPushButton *btOK() const;
    QStringList Files() const { return files_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString Text(const QString &key) const;
    QString ChosenFile() const;

    std::unique_ptr<Ui::TfrmEmergency> ui_;
    TLanguageSource *lngSource_;
    QStringList files_;
    // Holds the file that is sent; removed with the dialog.
    QString tempFolder_;
    // The prepared file and what it was made from.
    QString prepared_;
    QString preparedFrom_;
    qint64 preparedSize_ = -1;
    QDateTime preparedTime_;
};

// Modal; true when the transfer succeeded.
bool ShowEmergencyTransfer();
