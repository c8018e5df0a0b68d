#include "orders/support/frm_emergency.h"

#include "controls/combos/zu_combo_box.h"
#include "controls/edits/filter_edit.h"
#include "controls/misc/zu_paint_panel.h"
#include "controls/progress/progress_window.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/help.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/formats/archive_inspection.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/startup/environment.h"
#include "core/util/errors.h"
#include "core/util/files_ext.h"
#include "core/util/progress_window.h"
#include "core/util/secrets.h"
#include "core/util/system_check.h"
#include "document/files/project_archive.h"
#include "orders/transfer/frm_ftp_upload.h"
#include "orders/transfer/ftp_thread.h"
#include "platform/zip/zip_archive.h"

#include "ui_frm_emergency.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>

namespace {

QStringList FilesWithSuffix(const QString &folder, const QString &suffix) {
    QStringList result;
    if (folder.isEmpty())
        return result;
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &info : entries)
        if (info.fileName().endsWith(suffix, Qt::CaseInsensitive) && info.fileName().size() > suffix.size())
            result << info.absoluteFilePath();
    return result;
}

} // namespace

QStringList ListSupportFiles(const QString &ProjectsFolder, const QString &OrdersFolder) {
    QString extension = ProjectExtension();
    if (!extension.startsWith(u'.'))
        extension.prepend(u'.');
    // Order archives are offered without any project too: the customer may
    // ask about an order whose project is gone.
    QStringList list = FilesWithSuffix(ProjectsFolder, extension);
    list << QStringLiteral("-");
    list << FilesWithSuffix(OrdersFolder, QStringLiteral(".zuo"));
    while (!list.isEmpty() && list.first() == QLatin1String("-"))
        list.removeFirst();
    while (!list.isEmpty() && list.last() == QLatin1String("-"))
        list.removeLast();
    return list;
}

void PrepareSupportFile(const QString &FileName, const QString &Target) {
    const int version = GetArchiveVersion(FileName);
    switch (version) {
    case 1:
    case 3:
    case 5:
        if (!CopyFileSet(FileName, Target, 0))
            throw EFCreateError(QStringLiteral("Cannot copy Project File"));
        return;
    case 100:
    case 101:
    case 102:
        if (!CopyFileSet(FileName, Target, 0))
            throw EFCreateError(QStringLiteral("Cannot copy ZUO File"));
        return;
    case 2:
    case 4:
        try {
            const QFileInfo project(FileName);
            const QString side = SideFolderOf(FileName);
            ZipArchive zip(Target, ZipArchive::OpenMode::Create);
            zip.AddFile(FileName, project.fileName(), {}, ZipMethod::Store);
            // The side folder's own files, as the project lists them; its
            // sub-folders are not part of a project.
            const QString prefix = QFileInfo(side).fileName() + u'/';
            for (const QFileInfo &info : QDir(side).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
                if (!info.isSymLink())
                    zip.AddFile(info.absoluteFilePath(), prefix + info.fileName(), {});
            zip.Commit();
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("Support transfer: ") + QString::fromUtf8(e.what()));
            QFile::remove(Target);
            throw EFCreateError(QStringLiteral("Cannot create ZUO File"));
        }
        return;
    default:
        return;
    }
}

bool IsSupportAccessPhrase(const QString &Code) {
    if (Code.isEmpty())
        return false;
    const QByteArray code = Code.toLatin1();
    return code == SecretBytes(TSecret::SupportPhrase) || code == SecretBytes(TSecret::SupportPhrase2);
}

TfrmEmergency::TfrmEmergency(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::TfrmEmergency>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    ui_->feditTransferCode->SetFilter(fltAlphaNumeric);
    // The phrases are upper case; the field makes every letter so.
    connect(ui_->feditTransferCode, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int cursor = ui_->feditTransferCode->cursorPosition();
            ui_->feditTransferCode->setText(upper);
            ui_->feditTransferCode->setCursorPosition(cursor);
        }
    });
    connect(ui_->feditTransferCode, &QLineEdit::textChanged, this, &TfrmEmergency::DialogChange);
    connect(ui_->cbFiles, &QComboBox::currentIndexChanged, this, &TfrmEmergency::DialogChange);
    connect(ui_->btOK, &QPushButton::clicked, this, &TfrmEmergency::btOKClick);
    connect(ui_->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->btHelp, &QPushButton::clicked, this, &TfrmEmergency::btHelpClick);
    lngSource_ = new TLanguageSource(this);
    lngSource_->setObjectName(QStringLiteral("LNGSource"));
    lngSource_->SetReadLanguageFromIni(true);
    lngSource_->Loaded();
    AdjustChineseFonts(CurrentLanguage(), {ui_->labText}, cfNoStyle);

    // FormCreate
    files_ = ListSupportFiles(ExpandPath(QStringLiteral("{_projects}")), ExpandPath(QStringLiteral("{_orders}")));
    for (const QString &file : files_)
        ui_->cbFiles->addItem(file == QLatin1String("-") ? file : QFileInfo(file).fileName());
    ui_->cbFiles->setCurrentIndex(-1);
    ui_->btOK->setEnabled(false);
}

TfrmEmergency::~TfrmEmergency() {
    // FormDestroy
    if (!tempFolder_.isEmpty())
        QDir(tempFolder_).removeRecursively();
}

TZuComboBox *TfrmEmergency::cbFiles() const { return ui_->cbFiles; }
TFilterEdit *TfrmEmergency::feditTransferCode() const { return ui_->feditTransferCode; }
QPushButton *TfrmEmergency::btOK() const { return ui_->btOK; }

QString TfrmEmergency::Text(const QString &key) const { return lngSource_->GetTextW(key); }

QString TfrmEmergency::ChosenFile() const {
    const int index = ui_->cbFiles->currentIndex();
    if (index < 0 || index >= files_.size() || files_.at(index) == QLatin1String("-"))
        return {};
    return files_.at(index);
}

void TfrmEmergency::DialogChange() {
    ui_->btOK->setEnabled(!ChosenFile().isEmpty() && IsSupportAccessPhrase(ui_->feditTransferCode->text()));
}

QString TfrmEmergency::PrepareFile() {
    const QString chosen = ChosenFile();
    if (chosen.isEmpty())
        return {};
    // A new copy would have a new time and so a new remote name: the lab
    // would start again beside the partial copy it has.
    const QFileInfo source(chosen);
    if (!prepared_.isEmpty() && chosen == preparedFrom_ && source.size() == preparedSize_ &&
        source.lastModified() == preparedTime_ && QFileInfo::exists(prepared_))
        return prepared_;
    if (!tempFolder_.isEmpty())
        QDir(tempFolder_).removeRecursively();
    tempFolder_.clear();
    prepared_.clear();
    try {
        // A folder of our own holds the one file, so its name keeps ".zip".
        if (!CreateUniqueTempFolder(QStringLiteral("Tessarine"), tempFolder_))
            throw EFCreateError(QStringLiteral("Cannot create ZUO File"));
        const QString target = QDir(tempFolder_).filePath(QFileInfo(tempFolder_).fileName() + QStringLiteral(".zip"));
        ShowWaitWindow(Text(QStringLiteral("TxtTransferFile")), Text(QStringLiteral("TxtTransferFile2")));
        struct CloseWait {
            ~CloseWait() { FreeProgressWindow(); }
        } closeWait;
        DelayProcessingMessages(1000);
        PrepareSupportFile(chosen, target);
        prepared_ = target;
        preparedFrom_ = chosen;
        preparedSize_ = source.size();
        preparedTime_ = source.lastModified();
        return target;
    } catch (const std::exception &e) {
        const QString reason = dynamic_cast<const EZuError *>(&e) ? static_cast<const EZuError &>(e).Message()
                                                                    : QString::fromUtf8(e.what());
        LngMessageDlg(Text(QStringLiteral("MsgPrepareError")) + u'\n' + reason, mtError, MsgButtons({mbOK}), 0);
        return {};
    }
}

int TfrmEmergency::UploadFile(const QString &FileName) {
    try {
        QString remote;
        return UploadFileFtp(FileName, true, remote, {}, QStringLiteral("emergency"));
    } catch (const std::exception &) {
        return kFtpCancelled;
    }
}

void TfrmEmergency::btOKClick() {
    const QString file = PrepareFile();
    if (file.isEmpty())
        return;
    const int status = UploadFile(file);
    if (status == kFtpCancelled) {
        LngMessageDlg(Text(QStringLiteral("MsgAbort")), mtInformation, MsgButtons({mbOK}), 0);
    } else if (status == kFtpDone) {
        LngMessageDlg(Text(QStringLiteral("MsgOK")), mtInformation, MsgButtons({mbOK}), 0);
        accept();
    } else {
        LngMessageDlg(Text(QStringLiteral("MsgError")), mtError, MsgButtons({mbOK}), 0);
    }
}

void TfrmEmergency::btHelpClick() { ShowHelp(QStringLiteral("emergency")); }

void TfrmEmergency::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_F1) {
        btHelpClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool ShowEmergencyTransfer() {
    TfrmEmergency form(QApplication::activeWindow());
    return form.exec() == QDialog::Accepted;
}
