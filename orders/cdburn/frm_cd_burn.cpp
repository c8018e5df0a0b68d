/*
 * Writes a chosen order archive (.zuo) to a disc drive, or to an image file whose address is
 * "stdio:" plus a path, and then compares the written copy. The drive list comes from a burner
 * scan plus image-file entries in the "drives" setting of "cdburn". While the dialog is open, a
 * 500 ms timer asks the chosen drive in a background task whether a blank disc is loaded, and
 * takes the answer on a later tick so the window never blocks. The burn button is enabled only
 * when the latest answer is for the chosen drive, says ready, and the file is a valid archive.
 * Burn waits for any pending check, because that task also uses burner_ and heldAddress_, and then
 * writes and compares inside a progress window; btBurnClick turns its result code into a message.
 */
#include "orders/cdburn/frm_cd_burn.h"

#include "controls/buttons/zu_buttons.h"
#include "controls/dialogs/zu_dialogs.h"
#include "controls/imagelist/zu_image_list.h"
#include "controls/misc/zu_paint_panel.h"
#include "controls/progress/progress_window.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/help.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/url_placeholders.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/util/codepage.h"
#include "core/util/drawing.h"
#include "core/util/files_ext.h"
#include "core/util/shell.h"
#include "orders/archive/zuo_class.h"
#include "platform/files/start_beside.h"

#include "ui_frm_cd_burn.h"

#include <QStyle>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTimer>

#include <chrono>

namespace {

// Marks an address as an image-file drive; everything after this prefix is the file path.
const QString kStdio = QStringLiteral("stdio:");

// The image file an address names; empty for a real drive.
QString ImageFileAddressed(const QString &Address) {
    // For example "stdio:/tmp/a.iso" gives "/tmp/a.iso", while "/dev/sr0" gives an empty string.
    return Address.startsWith(kStdio) ? Address.mid(kStdio.size()) : QString();
}

// An image-file drive whose file is no longer one to write (a device, a
// folder or a link put in its place since it was listed), and Why.
bool ImageRefused(const QString &Address, QString *Why = nullptr) {
    const QString file = ImageFileAddressed(Address);
    QString why;
    // A real drive, or an image file that ImageFileOf still accepts, is not refused; only an image
    // address whose file check comes back empty is, and then its reason is copied out.
    if (file.isEmpty() || !TCdBurner::ImageFileOf(file, &why).isEmpty())
        return false;
    if (Why)
        *Why = why;
    return true;
}

// The existence and extension tests run first, so IsValidZuo is asked only about regular files
// named ".zuo" in any letter case.
bool IsZuoFile(const QString &fileName) {
    return QFileInfo(fileName).isFile() && fileName.endsWith(QLatin1String(".zuo"), Qt::CaseInsensitive) &&
           IsValidZuo(fileName);
}

} // namespace

// A name that comes back unchanged from a round trip through the ANSI code page is kept; any other
// name is written to the disc as "order.zuo".
QString DiscNameOf(const QString &FileName) {
    const QString name = QFileInfo(FileName).fileName();
    return AnsiToWide(WideToAnsi(name)) == name ? name : QStringLiteral("order.zuo");
}

// Returns empty for no address, an image-file address, an unreadable /proc/mounts or a device with
// no matching line.
QString DiscMountPoint(const QString &DeviceAddress) {
    if (DeviceAddress.isEmpty() || DeviceAddress.startsWith(kStdio))
        return {};
    QFile mounts(QStringLiteral("/proc/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return {};
    // Both sides are compared as canonical paths, so a link to the device matches the real node; a
    // device that does not exist yields an empty path and never matches.
    const QString device = QFileInfo(DeviceAddress).canonicalFilePath();
    // Lines are "device mountpoint type options ..."; blanks in paths are \040.
    for (const QByteArray &line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 2)
            continue;
        // For example "/media/My\040Disc" in the second field is returned as "/media/My Disc".
        const QString source = QString::fromLocal8Bit(fields[0]).replace(QLatin1String("\\040"), QLatin1String(" "));
        if (!device.isEmpty() && QFileInfo(source).canonicalFilePath() == device)
            return QString::fromLocal8Bit(fields[1]).replace(QLatin1String("\\040"), QLatin1String(" "));
    }
    return {};
}

// For example "stdio:{_orders}/disc.iso; /dev/sr1" gives one drive for the expanded image path,
// while "/dev/sr1" is skipped.
QList<TCdDevice> ConfiguredDiscDrives(const QString &Description) {
    QList<TCdDevice> drives;
    const QString names = ReadProductSetting(QStringLiteral("drives"), QStringLiteral("cdburn"));
    for (const QString &name : names.split(u';', Qt::SkipEmptyParts)) {
        const QString entry = name.trimmed();
        // Only image files: a real device is found by the scan, and an
        // address of another kind is no drive of ours.
        if (!entry.startsWith(kStdio))
            continue;
        const QString path = ExpandPath(entry.mid(kStdio.size()));
        QString why = QStringLiteral("a placeholder is not known");
        // A '{' left after ExpandPath means an unknown placeholder, so the entry is refused with
        // that reason and ImageFileOf is never asked.
        const QString file = path.contains(u'{') ? QString() : TCdBurner::ImageFileOf(path, &why);
        if (file.isEmpty()) {
            DebugLog(QStringLiteral("Disc writing: drive refused: %1 (%2)").arg(entry, why));
            continue;
        }
        TCdDevice device;
        // The address is rebuilt from the file ImageFileOf resolved, not from the entry as it was
        // written.
        device.Address = kStdio + file;
        // The description serves as a template that takes the file name as its argument; an empty
        // one gives just the file name.
        device.Description =
            Description.isEmpty() ? QFileInfo(file).fileName() : FillTextArgs(Description, {QFileInfo(file).fileName()});
        drives << device;
    }
    return drives;
}

// Makes sure the orders folder exists; the timer is only created here and first started by Init.
TfrmCDBurn::TfrmCDBurn(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::TfrmCDBurn>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    // FormCreate
    ForceFolder(ExpandPath(QStringLiteral("{_orders}")));
    const QPixmap picture(GetLocalizedDataFile(QStringLiteral("cdburn.jpg")));
    if (!picture.isNull())
        ui_->Image->setPixmap(picture);
    lngSource_ = new TLanguageSource(this);
    lngSource_->setObjectName(QStringLiteral("LNGSource"));
    lngSource_->SetReadLanguageFromIni(true);
    lngSource_->Loaded();
    AdjustChineseFonts(CurrentLanguage(), {ui_->labTitle}, cfNoStyle);
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer"));
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, &TfrmCDBurn::TimerTimer);
    // The chooser's button shows what it does: it opens a file.
    ui_->feditFileName->SetGlyph(style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16, 16).toImage());
    ui_->feditFileName->OnButtonClick = [this](TZuCustomComboEdit *) { feditFileNameChange(); };
    connect(ui_->cbDrives, &QComboBox::currentIndexChanged, this, &TfrmCDBurn::cbDrivesChange);
    connect(ui_->btBurn, &QPushButton::clicked, this, &TfrmCDBurn::btBurnClick);
    connect(ui_->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->btHelp, &QPushButton::clicked, this, &TfrmCDBurn::btHelpClick);
    // Stays disabled until a readiness check and a valid file allow it.
    ui_->btBurn->setEnabled(false);
}

// The background check captures this and uses burner_, so it must finish before the members go.
TfrmCDBurn::~TfrmCDBurn() {
    timer_->stop();
    TakeCheck(true);
}

QComboBox *TfrmCDBurn::cbDrives() const { return ui_->cbDrives; }
TZuCustomComboEdit *TfrmCDBurn::feditFileName() const { return ui_->feditFileName; }
QPushButton *TfrmCDBurn::btBurn() const { return ui_->btBurn; }
QLabel *TfrmCDBurn::labText3() const { return ui_->labText3; }

QString TfrmCDBurn::Text(const QString &key) const { return lngSource_->GetTextW(key); }

// On false the user has already been shown an error. Given Devices are used as they are,
// unscanned.
bool TfrmCDBurn::Init(const QString &FileName, const QList<TCdDevice> *Devices) {
    if (!burner_.Initialize()) {
        DebugLog(QStringLiteral("Disc writing: ") + burner_.LastError());
        LngMessageDlg(Text(QStringLiteral("MsgAspiError")), mtError, MsgButtons({mbOK}), 0);
        return false;
    }
    if (Devices) {
        devices_ = *Devices;
    } else {
        devices_ = burner_.ScanWriters();
        devices_ << ConfiguredDiscDrives(Text(QStringLiteral("TxtImageDrive")));
    }
    {
        // Signals are blocked while filling, so cbDrivesChange runs once below rather than once
        // for each item added.
        const QSignalBlocker block(ui_->cbDrives);
        ui_->cbDrives->clear();
        for (const TCdDevice &device : devices_)
            ui_->cbDrives->addItem(device.Description);
        // With no drives the index is -1, so ChosenAddress stays empty and the button stays off.
        ui_->cbDrives->setCurrentIndex(devices_.isEmpty() ? -1 : 0);
    }
    cbDrivesChange();
    // A given file is fixed: the chooser and its label are hidden.
    if (!FileName.isEmpty()) {
        file_ = FileName;
        ui_->feditFileName->SetText(QFileInfo(FileName).fileName());
        ui_->feditFileName->setToolTip(FileName);
        ui_->feditFileName->hide();
        ui_->labText3->hide();
    }
    // The first check starts now instead of after 500 ms.
    TimerTimer();
    timer_->start();
    return true;
}

// Combo indexes map one to one onto devices_ in the order they were added.
QString TfrmCDBurn::ChosenAddress() const {
    const int index = ui_->cbDrives->currentIndex();
    return index >= 0 && index < devices_.size() ? devices_.at(index).Address : QString();
}

void TfrmCDBurn::cbDrivesChange() {
    // The drive is taken and asked by the next readiness check.
    ready_ = false;
    // The pending check may be using the burner, so it is waited for before the burner is closed.
    if (ChosenAddress().isEmpty()) {
        TakeCheck(true);
        burner_.Close();
        heldAddress_.clear();
    }
    TimerTimer();
}

// Runs in the background task. The drive is reopened only when the address changed or the burner
// was closed; a failed open leaves heldAddress_ empty, so the next check tries again.
bool TfrmCDBurn::DriveReady(const QString &Address) {
    if (heldAddress_ != Address || !burner_.IsOpen()) {
        heldAddress_.clear();
        if (!burner_.Open(Address)) {
            DebugLog(QStringLiteral("Disc writing: drive not taken: ") + burner_.LastError());
            return false;
        }
        heldAddress_ = Address;
    }
    return burner_.IsBlankDiscLoaded();
}

qint64 TfrmCDBurn::DiscSpace() { return burner_.AvailableSpace(); }

// With Wait false it returns at once while the task is still running; with Wait true it blocks.
// get() leaves the future invalid, so the next tick may start a new check.
void TfrmCDBurn::TakeCheck(bool Wait) {
    if (!check_.valid())
        return;
    if (!Wait && check_.wait_for(std::chrono::seconds(0)) == std::future_status::timeout)
        return;
    const TCheck answer = check_.get();
    // The answer carries its own address, because the chosen drive may have changed while the
    // drive was being asked.
    checkedAddress_ = answer.Address;
    ready_ = answer.Ready;
    refused_ = answer.Refused;
    // A drive usable again is told of again when it is refused again.
    if (!refused_ && toldRefused_ == answer.Address)
        toldRefused_.clear();
}

// Like DriveReady but without asking for a blank disc; it runs on the window thread after any
// check has been taken.
bool TfrmCDBurn::HoldChosenDrive() {
    const QString address = ChosenAddress();
    if (address.isEmpty())
        return false;
    if (heldAddress_ == address && burner_.IsOpen())
        return true;
    heldAddress_.clear();
    if (!burner_.Open(address))
        return false;
    heldAddress_ = address;
    return true;
}

void TfrmCDBurn::TimerTimer() {
    // The drive is asked beside the window: the window never waits for it.
    TakeCheck(false);
    const QString address = ChosenAddress();
    // toldRefused_ keeps the message to once per drive until TakeCheck sees that drive usable
    // again.
    if (refused_ && checkedAddress_ == address && toldRefused_ != address)
        TellImageRefused(address);
    // Only one check runs at a time; the address is copied into the task, so a later change of
    // choice does not affect it.
    if (!address.isEmpty() && !check_.valid())
        check_ = StartBeside([this, address] {
            // An image file that is none is not even opened.
            if (ImageRefused(address))
                return TCheck{address, false, true};
            return TCheck{address, DriveReady(address), false};
        });
    // A ready answer for a different drive than the one now chosen does not count.
    ui_->btBurn->setEnabled(!address.isEmpty() && ready_ && checkedAddress_ == address && !file_.isEmpty() &&
                            IsZuoFile(file_));
}

// Runs from the chooser's button and opens the file dialog in the orders folder.
void TfrmCDBurn::feditFileNameChange() {
    TZuOpenDialog dialog(this);
    dialog.SetFilter(FormatWithTitle(Text(QStringLiteral("TxtFilter"))));
    dialog.SetInitialDir(ExpandPath(QStringLiteral("{_orders}")));
    if (dialog.Execute(this))
        AcceptChosenFile(dialog.FileName());
    TimerTimer();
}

bool TfrmCDBurn::AcceptChosenFile(const QString &FileName) {
    // Only the header is asked: an archive of the first version goes too.
    if (!IsZuoFile(FileName))
        return false;
    file_ = FileName;
    ui_->feditFileName->SetText(QFileInfo(FileName).fileName());
    ui_->feditFileName->setToolTip(FileName);
    TimerTimer();
    return true;
}

// Returns 1 when written and compared, 2 when cancelled, 3 on a failure (drive not taken, write
// not started or failed, copies differ), 4 when the disc is too small and 5 when the image file is
// refused. Every path restarts the timer.
int TfrmCDBurn::Burn() {
    timer_->stop();
    TakeCheck(true);
    // The next check asks the drive afresh: what was blank is written now.
    ready_ = false;
    const QString discName = DiscNameOf(file_);
    if (ImageRefused(ChosenAddress())) {
        timer_->start();
        return 5;
    }
    if (!HoldChosenDrive()) {
        DebugLog(QStringLiteral("Disc writing: drive not taken: ") + burner_.LastError());
        timer_->start();
        return 3;
    }
    // An archive the disc cannot hold is refused before anything is
    // written: a started write would use the blank disc up.
    needed_ = burner_.ImageSize(file_, discName, GetApplicationName());
    space_ = DiscSpace();
    // A size of zero or less, or a negative free space, skips the test; for example 700 MB needed
    // with 650 MB free returns 4.
    if (needed_ > 0 && space_ >= 0 && needed_ > space_) {
        DebugLog(QStringLiteral("Disc writing: %1 bytes for %2 free").arg(needed_).arg(space_));
        timer_->start();
        return 4;
    }
    enum { kWriting, kComparing, kEnded } phase = kWriting;
    bool failed = false;
    bool busy = false;
    const QImage animation = LoadBitmapResource(QStringLiteral("PB_CDWRITING"));
    const int result = ProgressExecute(
        Text(QStringLiteral("TxtTitle1")), Text(QStringLiteral("TxtTitle2")), animation.isNull() ? nullptr : &animation,
        true, [this](TProgressWindow *) { burner_.CancelWrite(); },
        [&](TProgressWindow *Sender) {
            // A write that does not start ends the window with result 2 and counts as a failure.
            if (!burner_.StartWrite(file_, discName, GetApplicationName())) {
                DebugLog(QStringLiteral("Disc writing did not start: ") + burner_.LastError());
                failed = true;
                phase = kEnded;
                Sender->SetModalResult(2);
            }
        },
        [&](TProgressWindow *Sender, int &Position) {
            // The comparison lets messages through: the timer must not come back in.
            if (busy || phase == kEnded)
                return;
            busy = true;
            int percent = Position;
            switch (burner_.PollWrite(percent)) {
            case TCdBurner::TWriteState::Writing:
                Position = percent;
                break;
            case TCdBurner::TWriteState::Failed:
                DebugLog(QStringLiteral("Disc writing failed: ") + burner_.LastError());
                // A failure after the user cancelled counts as a cancel (2), not an error.
                failed = !Sender->Cancelled;
                phase = kEnded;
                Sender->SetModalResult(2);
                break;
            case TCdBurner::TWriteState::Done:
                phase = kComparing;
                Sender->SetStatus(Text(QStringLiteral("TxtTitle3")));
                Sender->ResetPosition();
                // The compare's progress callback returns false to stop as soon as the user
                // cancels.
                const bool same = burner_.VerifyFile(file_, discName, [Sender](int Percent) {
                    Sender->SetPosition(Percent, 0);
                    return !Sender->Cancelled;
                });
                // Differing copies count as a failure only when not cancelled.
                failed = !same && !Sender->Cancelled;
                phase = kEnded;
                Position = 100;
                Sender->SetModalResult(same ? 1 : 2);
                break;
            }
            busy = false;
        });
    timer_->start();
    // A window result of 1 without failure is success; otherwise a failure gives 3 and anything
    // else 2.
    if (result == 1 && !failed)
        return 1;
    return failed ? 3 : 2;
}

void TfrmCDBurn::btBurnClick() {
    // Only success closes the dialog; every other code shows its message and leaves the dialog
    // open for another try.
    switch (Burn()) {
    case 1: {
        // An image file is told where it is, as a mounted disc is offered.
        const QString image = ImageFileAddressed(ChosenAddress());
        if (!image.isEmpty()) {
            // The canonical path is empty when the file cannot be resolved, and then the path as
            // configured is shown.
            const QString written = QFileInfo(image).canonicalFilePath();
            const QString where = written.isEmpty() ? image : written;
            if (LngMessageDlg(FillTextArgs(Text(QStringLiteral("MsgImageSuccess")), {PathShown(where)}), mtInformation,
                              MsgButtons({mbOK, mbCancel}), 0) == mrOk)
                OpenUrlOrFile(QFileInfo(where).absolutePath(), false);
        } else {
            // A real disc is offered for opening only when it is mounted; either way the dialog is
            // accepted.
            const QString mount = DiscMountPoint(ChosenAddress());
            if (!mount.isEmpty() &&
                LngMessageDlg(Text(QStringLiteral("MsgSuccess")), mtInformation, MsgButtons({mbOK, mbCancel}), 0) == mrOk)
                OpenUrlOrFile(mount, false);
        }
        accept();
        break;
    }
    case 2:
        LngMessageDlg(Text(QStringLiteral("MsgCanceled")), mtError, MsgButtons({mbOK}), 0);
        break;
    case 5:
        TellImageRefused(ChosenAddress());
        break;
    case 4: {
        // Needed space is rounded up and free space down; for example 734003201 bytes needed and
        // 681574400 free show as 701 and 650.
        constexpr qint64 kMB = 1 << 20;
        LngMessageDlg(FillTextArgs(Text(QStringLiteral("MsgDiscFull")),
                                   {QString::number((needed_ + kMB - 1) / kMB), QString::number(space_ / kMB)}),
                      mtError, MsgButtons({mbOK}), 0);
        break;
    }
    default:
        LngMessageDlg(Text(QStringLiteral("MsgWriteError")), mtError, MsgButtons({mbOK}), 0);
        break;
    }
}

void TfrmCDBurn::TellImageRefused(const QString &Address) {
    // Recorded before the message so that timer ticks during the modal box do not tell it again.
    toldRefused_ = Address;
    // Logged once each time it is told, not at every check of the drive.
    QString why;
    // The refusal is checked again only to log its reason.
    if (ImageRefused(Address, &why))
        DebugLog(QStringLiteral("Disc writing: drive refused: %1 (%2)").arg(Address, why));
    LngMessageDlg(FillTextArgs(Text(QStringLiteral("MsgImageRefused")), {PathShown(ImageFileAddressed(Address))}),
                  mtError, MsgButtons({mbOK}), 0);
}

QString TfrmCDBurn::PathShown(const QString &Path) const {
    // A path keeps its order inside a right-to-left message.
    return LeftToRightValue(QDir::toNativeSeparators(Path), lngSource_->IsRightToLeft());
}

void TfrmCDBurn::btHelpClick() { ShowHelp(QStringLiteral("cdburn")); }

void TfrmCDBurn::keyPressEvent(QKeyEvent *event) {
    // F1 opens the same help as the button.
    if (event->key() == Qt::Key_F1) {
        btHelpClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// True only when the archive was written, compared and the dialog accepted; false at once when
// Init fails.
bool BurnOrderToCd(const QString &FileName) {
    TfrmCDBurn form(QApplication::activeWindow());
    if (!form.Init(FileName))
        return false;
    return form.exec() == QDialog::Accepted;
}

bool HasCdWriter() {
    // A drive the product names stands in for a writer: no scan needed.
    if (!ConfiguredDiscDrives({}).isEmpty())
        return true;
    try {
        // An exception from the burner counts as no writer.
        TCdBurner burner;
        return burner.Initialize() && !burner.ScanWriters().isEmpty();
    } catch (const std::exception &) {
        return false;
    }
}
