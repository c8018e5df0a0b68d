/*
 * A modal dialog for choosing a SANE scanner with its mode and resolution. FillSources lists the
 * devices, showing each caption and keeping the device name in Qt::UserRole. Each change of the
 * selected row runs SourceChanged, which reads that device's options into the two combo boxes.
 * Request reads the choice back from the widgets, and SelectScanSource runs the whole sequence.
 */
#include "editors/image/frm_scan_source.h"

#include "core/diagnostics/debug_log.h"
#include "core/i18n/language_source.h"
#include "core/util/wait_cursor.h"
#include "ui_frm_scan_source.h"

#include <QListWidget>

namespace {

// The standard SANE mode names and their entries in "TxtScanModes".
const char *const kStandardModes[] = {"Lineart", "Gray", "Color"};

} // namespace

TfrmScanSource::TfrmScanSource(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::TfrmScanSource>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The language source is parented to the dialog and supplies the mode captions used by
    // ModeCaption.
    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();
    connect(ui_->btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The lambda drops the row number that currentRowChanged passes, since SourceChanged reads the
    // current item itself.
    connect(ui_->lbSources, &QListWidget::currentRowChanged, this, [this] { SourceChanged(); });
    connect(ui_->lbSources, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

TfrmScanSource::~TfrmScanSource() = default;

QListWidget *TfrmScanSource::lbSources() const { return ui_->lbSources; }
QComboBox *TfrmScanSource::cbMode() const { return ui_->cbMode; }
QComboBox *TfrmScanSource::cbResolution() const { return ui_->cbResolution; }

void TfrmScanSource::FillSources() {
    const WaitCursor wait;
    ui_->lbSources->clear();
    QString error;
    const QList<TSaneDevice> devices = SaneDevices(&error);
    // A listing error is only logged; the dialog still opens, showing labNoSource with OK
    // disabled.
    if (!error.isEmpty())
        DebugLog(QStringLiteral("ImageEditor: no scanner list (") + error + u')');
    for (const TSaneDevice &d : devices) {
        auto *item = new QListWidgetItem(d.Caption(), ui_->lbSources);
        item->setData(Qt::UserRole, d.Name);
    }
    ui_->labNoSource->setVisible(devices.isEmpty());
    ui_->btOK->setEnabled(!devices.isEmpty());
    // Selecting row 0 emits currentRowChanged and so fills the combos. With no devices,
    // SourceChanged is called directly and empties them.
    if (!devices.isEmpty())
        ui_->lbSources->setCurrentRow(0);
    else
        SourceChanged();
}

// TxtScanModes holds semicolon-separated captions in kStandardModes order, so a mode of "gray"
// matches index 1 case-insensitively and returns the second caption. The raw mode name is returned
// for a non-standard mode, a caption list that is too short, or a missing text.
QString TfrmScanSource::ModeCaption(const QString &mode) const {
    const QStringList captions = lng_->GetTextW(QStringLiteral("TxtScanModes")).split(u';');
    for (int i = 0; i < int(std::size(kStandardModes)); ++i)
        if (mode.compare(QLatin1String(kStandardModes[i]), Qt::CaseInsensitive) == 0 && i < captions.size() &&
            !IsMissingText(captions[i]))
            return captions[i];
    return mode;
}

void TfrmScanSource::SourceChanged() {
    ui_->cbMode->clear();
    ui_->cbResolution->clear();
    const QListWidgetItem *item = ui_->lbSources->currentItem();
    if (!item)
        return;
    const WaitCursor wait;
    TSaneSourceOptions options;
    QString error;
    // A read failure is only logged; whatever the options then hold is listed, possibly nothing.
    if (!ReadSaneSourceOptions(item->data(Qt::UserRole).toString(), options, &error))
        DebugLog(QStringLiteral("ImageEditor: the scanner's options cannot be read (") + error + u')');
    for (const QString &mode : options.Modes)
        ui_->cbMode->addItem(ModeCaption(mode), mode);
    // When the device's current mode is not in the list, findData gives -1 and the first entry is
    // selected instead.
    ui_->cbMode->setCurrentIndex(std::max(0, ui_->cbMode->findData(options.Mode)));
    for (const int dpi : options.Resolutions)
        ui_->cbResolution->addItem(QStringLiteral("%1 dpi").arg(dpi), dpi);
    // The entry nearest to 300 dpi is preselected, falling back to the first entry if findData
    // finds none.
    const int chosen = NearestResolution(options.Resolutions, kDefaultResolution);
    ui_->cbResolution->setCurrentIndex(std::max(0, ui_->cbResolution->findData(chosen)));
    ui_->cbMode->setEnabled(ui_->cbMode->count() > 0);
    ui_->cbResolution->setEnabled(ui_->cbResolution->count() > 0);
}

// With no selected item, Device stays empty. Empty combos give an empty Mode and a Resolution of
// 0.
TSaneScanRequest TfrmScanSource::Request() const {
    TSaneScanRequest r;
    if (const QListWidgetItem *item = ui_->lbSources->currentItem())
        r.Device = item->data(Qt::UserRole).toString();
    r.Mode = ui_->cbMode->currentData().toString();
    r.Resolution = ui_->cbResolution->currentData().toInt();
    return r;
}

// Returns false on Cancel, and also when the accepted dialog has no device. Request is only
// assigned on acceptance.
bool SelectScanSource(QWidget *Parent, TSaneScanRequest &Request) {
    TfrmScanSource form(Parent);
    form.FillSources();
    if (form.exec() != QDialog::Accepted)
        return false;
    Request = form.Request();
    return !Request.Device.isEmpty();
}
