#include "orders/upload/frm_upload.h"

#include "controls/buttons/zu_buttons.h"
#include "controls/dialogs/zu_dialogs.h"
#include "controls/misc/zu_paint_panel.h"
#include "core/environment/help.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/url_placeholders.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/util/files_ext.h"
#include "orders/archive/zuo_class.h"
#include "orders/transfer/frm_ftp_upload.h"

#include "ui_frm_upload.h"

#include <QStyle>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>

namespace {

bool IsZuoFile(const QString &fileName) {
    return QFileInfo(fileName).isFile() && fileName.endsWith(QLatin1String(".zuo"), Qt::CaseInsensitive) &&
           IsValidZuo(fileName);
}

} // namespace

TfrmUpload::TfrmUpload(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::TfrmUpload>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    // FormCreate
    ForceFolder(ExpandPath(QStringLiteral("{_orders}")));
    const QPixmap picture(GetLocalizedDataFile(QStringLiteral("upload.jpg")));
    if (!picture.isNull())
        ui_->Image->setPixmap(picture);
    AdjustChineseFonts(CurrentLanguage(), {ui_->labText}, cfNoStyle);
    // The chooser's button shows what it does: it opens a file.
    ui_->feditFileName->SetGlyph(style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16, 16).toImage());
    ui_->feditFileName->OnButtonClick = [this](TZuCustomComboEdit *) { feditFileNameChange(); };
    connect(ui_->btOK, &QPushButton::clicked, this, &TfrmUpload::btOKClick);
    connect(ui_->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->btHelp, &QPushButton::clicked, this, &TfrmUpload::btHelpClick);
    lngSource_ = new TLanguageSource(this);
    lngSource_->setObjectName(QStringLiteral("LNGSource"));
    lngSource_->SetReadLanguageFromIni(true);
    lngSource_->Loaded();
}

TfrmUpload::~TfrmUpload() = default;

QLabel *TfrmUpload::labText() const { return ui_->labText; }
QLabel *TfrmUpload::labText2() const { return ui_->labText2; }
QLabel *TfrmUpload::labText3() const { return ui_->labText3; }
TZuCustomComboEdit *TfrmUpload::feditFileName() const { return ui_->feditFileName; }
QPushButton *TfrmUpload::btOK() const { return ui_->btOK; }
QPushButton *TfrmUpload::btCancel() const { return ui_->btCancel; }

QString TfrmUpload::Text(const QString &key) const { return lngSource_->GetTextW(key); }

void TfrmUpload::SetFile(const QString &FileName) {
    file_ = FileName;
    const bool given = !FileName.isEmpty();
    ui_->feditFileName->setVisible(!given);
    ui_->labText2->setVisible(!given);
    ui_->labText3->setVisible(given);
    ui_->btOK->setEnabled(given && IsZuoFile(FileName));
}

void TfrmUpload::feditFileNameChange() {
    TZuOpenDialog dialog(this);
    dialog.SetFilter(FormatWithTitle(Text(QStringLiteral("TxtFilter"))));
    dialog.SetInitialDir(ExpandPath(QStringLiteral("{_orders}")));
    if (dialog.Execute(this))
        AcceptChosenFile(dialog.FileName());
}

void TfrmUpload::AcceptChosenFile(const QString &FileName) {
    if (!IsZuoFile(FileName))
        return;
    if (GetZuoVersion(FileName) <= 1) {
        LngMessageDlg(Text(QStringLiteral("MsgObsoleteVersion")), mtError, MsgButtons({mbOK}), 0);
        return;
    }
    chosen_ = FileName;
    ui_->feditFileName->SetText(QFileInfo(FileName).fileName());
    ui_->feditFileName->setToolTip(FileName);
    ui_->btOK->setEnabled(true);
}

int TfrmUpload::UploadFile(const QString &FileName) {
    try {
        const QString section = UserIniReadString(QStringLiteral("common"), QStringLiteral("stagingserver")).isEmpty()
                                    ? QStringLiteral("upload")
                                    : QStringLiteral("stagingserver");
        QString remote;
        return UploadFileFtp(FileName, false, remote, {}, section);
    } catch (const std::exception &) {
        return kFtpCancelled;
    }
}

void TfrmUpload::btOKClick() {
    const int status = UploadFile(ChosenFile());
    if (status == kFtpCancelled) {
        LngMessageDlg(Text(QStringLiteral("MsgAbort")), mtInformation, MsgButtons({mbOK}), 0);
    } else if (status == kFtpDone) {
        LngMessageDlg(Text(QStringLiteral("MsgOK")), mtInformation, MsgButtons({mbOK}), 0);
        accept();
    } else {
        LngMessageDlg(Text(QStringLiteral("MsgError")), mtError, MsgButtons({mbOK}), 0);
    }
}

void TfrmUpload::btHelpClick() { ShowHelp(QStringLiteral("upload")); }

void TfrmUpload::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_F1) {
        btHelpClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool UploadOrder(const QString &FileName) {
    TfrmUpload form(QApplication::activeWindow());
    form.SetFile(FileName);
    return form.exec() == QDialog::Accepted;
}
