#pragma once
// Writing an order archive to a disc that the customer brings to the lab:
// the writers, the archive, the written disc compared with it byte for byte.

#include "platform/cdburn/cd_burner.h"

#include <QDialog>
#include <QList>
#include <QString>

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

class TfrmCDBurn : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCDBurn(QWidget *parent = nullptr);
    ~TfrmCDBurn() override;

    // Lists the writers (Devices when given, else those the system has) and
    // takes FileName as the archive (empty: the user chooses). False, after
    // MsgAspiError, when no device can be reached at all.
    bool Init(const QString &FileName, const QList<TCdDevice> *Devices = nullptr);

    void cbDrivesChange();
    void TimerTimer();
    void feditFileNameChange();
    // What the chooser does with a chosen file: an existing, valid ".zuo".
    bool AcceptChosenFile(const QString &FileName);
    // 1 written and compared, 2 cancelled, 3 failed.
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

private:
    QString Text(const QString &key) const;

    std::unique_ptr<Ui::TfrmCDBurn> ui_;
    TLanguageSource *lngSource_;
    QTimer *timer_;
    TCdBurner burner_;
    QList<TCdDevice> devices_;
    QString file_;
};

// Shows the dialog for FileName (empty: the user chooses); true when the
// archive was written and compared.
bool BurnOrderToCd(const QString &FileName);
// True when the system has a drive that writes discs.
bool HasCdWriter();
