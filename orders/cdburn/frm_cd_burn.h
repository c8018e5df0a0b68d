#pragma once
// Writing an order archive to a disc that the customer brings to the lab:
// the writers, the archive, the written disc compared with it byte for byte.

#include "platform/cdburn/cd_burner.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <future>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class TLanguageSource;
class TZuCustomComboEdit;

namespace Ui {
class TfrmCDBurn;
}

// The name the archive gets on the disc: its own, or "order.zuo" when the
// ANSI code page cannot hold it.
QString DiscNameOf(const QString &FileName);
// The folder a disc device is mounted on; empty when it is not mounted.
QString DiscMountPoint(const QString &DeviceAddress);
// The drives the product configuration names ([cdburn] drives: libburn
// "stdio:" addresses separated by ";", their placeholders expanded): image
// files that stand in for a writer and its blank disc, each a regular file
// or a new name in an existing folder (TCdBurner::ImageFileOf, links
// resolved); others are refused in the debug log. Description is the
// list's text, "%s" the image file's name.
QList<TCdDevice> ConfiguredDiscDrives(const QString &Description);

class TfrmCDBurn : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCDBurn(QWidget *parent = nullptr);
    ~TfrmCDBurn() override;

    // Lists the writers (Devices when given, else those the system has and
    // those the product configuration names) and takes FileName as the
    // archive (empty: the user chooses). False, after MsgAspiError, when no
    // device can be reached at all.
    bool Init(const QString &FileName, const QList<TCdDevice> *Devices = nullptr);

    void cbDrivesChange();
    void TimerTimer();
    void feditFileNameChange();
    // What the chooser does with a chosen file: an existing, valid ".zuo".
    bool AcceptChosenFile(const QString &FileName);
    // 1 written and compared, 2 cancelled, 3 failed, 4 refused: the archive
    // does not fit on the disc, 5 refused: the image file is no longer one
    // to write (nothing was written in either case).
    int Burn();
    void btBurnClick();
    void btHelpClick();

    QComboBox *cbDrives() const;
    TZuCustomComboEdit *feditFileName() const;
    QPushButton *btBurn() const;
    QLabel *labText3() const;
    QString FileName() const { return file_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Whether the drive at Address holds a blank disc; asked on a thread
    // beside the window, since a drive may take seconds to answer.
    virtual bool DriveReady(const QString &Address);
    // The free space of the disc in the chosen drive; -1 when unknown.
    virtual qint64 DiscSpace();

private:
    struct TCheck {
        QString Address;
        bool Ready = false;
        bool Refused = false; // an image file that is none
    };
    QString Text(const QString &key) const;
    QString ChosenAddress() const;
    // Takes the answer of the readiness check under way when it is there
    // (Wait: waits for it); afterwards the burner is the window's again.
    void TakeCheck(bool Wait);
    // The burner holds the chosen drive (after TakeCheck(true)).
    bool HoldChosenDrive();
    void TellImageRefused(const QString &Address);
    QString PathShown(const QString &Path) const;

    std::unique_ptr<Ui::TfrmCDBurn> ui_;
    TLanguageSource *lngSource_;
    QTimer *timer_;
    TCdBurner burner_;
    QString heldAddress_; // the drive the burner holds
    QList<TCdDevice> devices_;
    QString file_;
    QString checkedAddress_;
    bool ready_ = false;
    bool refused_ = false;
    QString toldRefused_; // the refused drive the user was told of
    // What the last refused archive needed and the disc had, in bytes.
    qint64 needed_ = 0;
    qint64 space_ = 0;
    // The readiness check under way; it uses the burner until answered.
    std::future<TCheck> check_;
};

// Shows the dialog for FileName (empty: the user chooses); true when the
// archive was written and compared.
bool BurnOrderToCd(const QString &FileName);
// True when the system has a drive that writes discs, or the product
// configuration names one.
bool HasCdWriter();
