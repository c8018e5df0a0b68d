#include "orders/share/frm_share_assistant.h"

#include "controls/dialogs/html_info_viewer.h"
#include "controls/misc/zu_email_edit.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/url_placeholders.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/startup/environment.h"
#include "core/util/file_utils.h"
#include "core/util/files_ext.h"
#include "core/util/progress_window.h"
#include "core/util/shell.h"
#include "core/util/text_values.h"
#include "document/editor/fb_edit.h"
#include "orders/transfer/frm_ftp_upload.h"
#include "orders/transfer/ftp_thread.h"
#include "platform/zip/zip_archive.h"

#include "ui_frm_share_assistant.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QKeyEvent>

namespace {

constexpr int kMaxComment = 300;
// Light yellow marks a field that still needs an entry.
const QColor kNeedsEntry(0xFF, 0xFF, 0xE1);

QString ShareSetting(const QString &key, const QString &fallback = {}) {
    return ReadProductSetting(key, QStringLiteral("share"), fallback);
}

void MarkEmpty(QLineEdit *edit) {
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, edit->text().isEmpty() ? kNeedsEntry : QApplication::palette().color(QPalette::Base));
    edit->setPalette(p);
}

} // namespace

QString CapitalizeName(const QString &Name) {
    QString out = Name.toLower();
    bool start = true;
    for (QChar &c : out) {
        if (start)
            c = c.toUpper();
        start = c == u' ' || c == u'-' || c == u'.';
    }
    return out;
}

QByteArray ShareDescription(const TFBEdit &Editor, const TShareFields &Fields) {
    QByteArray out;
    const auto line = [&out](const char *key, const QByteArray &value) {
        out += key;
        out += '=';
        out += value;
        out += "\r\n";
    };
    const auto ansi = [](const QString &text) { return SingleLineValue(text).toLatin1(); };
    const auto utf8 = [](const QString &text) { return SingleLineValue(text).toUtf8(); };
    out += "[share]\r\n";
    line("licenseid", ansi(GetLicenseId()));
    line("productid", ansi(Editor.GetProductCode()));
    line("format", QByteArray::number(Editor.FormatNumber));
    line("projectlayout", Editor.BookFormat.ProjectLayout == 1 ? "1" : "0");
    line("pages", QByteArray::number(Editor.GetPageCount()));
    line("email", ansi(Fields.Email));
    line("name", utf8(Fields.Name));
    line("title", utf8(Fields.Title));
    line("comment", utf8(Fields.Comment));
    return out;
}

QString BuildSharePackage(TFBEdit &Editor, const QString &Folder, const TShareFields &Fields) {
    bool ok = false;
    const int width = ShareSetting(QStringLiteral("snapshot_width"), QStringLiteral("600")).toInt(&ok);
    const int quality = ShareSetting(QStringLiteral("snapshot_compression"), QStringLiteral("90")).toInt();
    // Sizes from the product file are bounded before they size a picture.
    const int shownWidth = ok && width >= 16 && width <= 10000 ? width : 600;
    const int jpegQuality = quality >= 1 && quality <= 100 ? quality : 90;
    try {
        const bool withBleed = ShareSetting(QStringLiteral("snapshot_withbleed")) == QLatin1String("1");
        const quint32 flags = withBleed ? quint32(TFBEdit::esWithBleed) : 0;
        if (!Editor.ExportSnapshots(Folder, shownWidth, flags, nullptr, jpegQuality))
            return {};
        if (!WriteFileAtomically(QDir(Folder).filePath(QStringLiteral("share.data")), ShareDescription(Editor, Fields)))
            return {};
        const QString zipName =
            QDir(Folder).filePath(QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmmsszzz")) +
                                  QStringLiteral(".zip"));
        ZipArchive zip(zipName, ZipArchive::OpenMode::Create);
        zip.AddFolder(Folder, {}, {QStringLiteral(".jpg")}, false);
        zip.Commit();
        return QFileInfo::exists(zipName) ? zipName : QString();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Share package: ") + QString::fromUtf8(e.what()));
        return {};
    }
}

TfrmShareAssistant::TfrmShareAssistant(TFBEdit &Editor, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TfrmShareAssistant>()), editor_(Editor) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    lngSource_ = new TLanguageSource(this);
    lngSource_->setObjectName(QStringLiteral("LNGSource"));
    lngSource_->SetReadLanguageFromIni(true);
    lngSource_->Loaded();

    // FormCreate
    const QPixmap picture(GetLocalizedDataFile(QStringLiteral("share.jpg")));
    if (!picture.isNull())
        ui_->Image->setPixmap(picture);
    LoadPage(ui_->htmlInfo, QStringLiteral("share_intro.html"));
    LoadPage(ui_->htmlTerms, QStringLiteral("share_terms.html"));
    // Addresses typed right to left are not checked as they are left.
    ui_->editEmail->CanCheck = !RightToLeftLayout();
    ui_->editEmail->MessageCompare = Text(QStringLiteral("MsgEmailCompare"));
    ui_->editEmail->MessageError = Text(QStringLiteral("MsgEmailError"));
    connect(ui_->htmlInfo, &QTextBrowser::anchorClicked, this, &TfrmShareAssistant::LinkClicked);
    connect(ui_->htmlTerms, &QTextBrowser::anchorClicked, this, &TfrmShareAssistant::LinkClicked);
    connect(ui_->editName, &QLineEdit::editingFinished, this, &TfrmShareAssistant::editNameExit);
    connect(ui_->editName, &QLineEdit::textChanged, this, &TfrmShareAssistant::UpdateButtons);
    connect(ui_->editEmail, &QLineEdit::textChanged, this, &TfrmShareAssistant::UpdateButtons);
    connect(ui_->memComment, &QPlainTextEdit::textChanged, this, &TfrmShareAssistant::LimitComment);
    connect(ui_->btOK, &QPushButton::clicked, this, &TfrmShareAssistant::btOKClick);
    connect(ui_->btBack, &QPushButton::clicked, this, &TfrmShareAssistant::btBackClick);
    connect(ui_->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    ui_->Notebook->setCurrentIndex(0);
    UpdateButtons();
}

TfrmShareAssistant::~TfrmShareAssistant() = default;

QStackedWidget *TfrmShareAssistant::Notebook() const { return ui_->Notebook; }
QLineEdit *TfrmShareAssistant::editName() const { return ui_->editName; }
TZuEmailEdit *TfrmShareAssistant::editEmail() const { return ui_->editEmail; }
QLineEdit *TfrmShareAssistant::editTitle() const { return ui_->editTitle; }
QPlainTextEdit *TfrmShareAssistant::memComment() const { return ui_->memComment; }
QCheckBox *TfrmShareAssistant::chkbConfirm() const { return ui_->chkbConfirm; }
QPushButton *TfrmShareAssistant::btOK() const { return ui_->btOK; }
QPushButton *TfrmShareAssistant::btBack() const { return ui_->btBack; }

QString TfrmShareAssistant::Text(const QString &key) const { return lngSource_->GetTextW(key); }

TShareFields TfrmShareAssistant::Fields() const {
    return {ui_->editName->text().trimmed(), ui_->editEmail->text().trimmed(), ui_->editTitle->text().trimmed(),
            ui_->memComment->toPlainText()};
}

void TfrmShareAssistant::LoadPage(THtmlInfoViewer *Viewer, const QString &Name) {
    const QString file = GetLocalizedDataFile(Name);
    const QString folder = QFileInfo(file).absolutePath();
    const std::optional<QString> html = ReadHtmlPage(
        file, {{QStringLiteral("{root}"), FolderAddress(ExpandPath(QStringLiteral("{data}/lang")))}});
    if (html)
        Viewer->SetPage(*html, folder);
    else
        DebugLog(QStringLiteral("Share assistant: page missing ") + file);
}

void TfrmShareAssistant::LinkClicked(const QUrl &Link) {
    const QString address = Link.toString(QUrl::FullyEncoded);
    if (IsOpenableWebAddress(address))
        OpenUrlOrFile(address, false);
    else
        DebugLog(QStringLiteral("Share assistant: link not opened ") + address);
}

void TfrmShareAssistant::LimitComment() {
    const QString text = ui_->memComment->toPlainText();
    if (text.size() <= kMaxComment)
        return;
    const QSignalBlocker block(ui_->memComment);
    ui_->memComment->setPlainText(text.left(kMaxComment));
    QTextCursor cursor = ui_->memComment->textCursor();
    cursor.movePosition(QTextCursor::End);
    ui_->memComment->setTextCursor(cursor);
}

void TfrmShareAssistant::UpdateButtons() {
    const int page = ui_->Notebook->currentIndex();
    ui_->btOK->setText(Text(QStringLiteral("TxtButton") + QString::number(page == 2 ? 1 : 0)));
    ui_->btBack->setVisible(page == 2);
    MarkEmpty(ui_->editName);
    MarkEmpty(ui_->editEmail);
}

void TfrmShareAssistant::editNameExit() {
    const QString name = CapitalizeName(ui_->editName->text());
    if (name != ui_->editName->text())
        ui_->editName->setText(name);
}

void TfrmShareAssistant::btOKClick() {
    switch (ui_->Notebook->currentIndex()) {
    case 0:
        ui_->Notebook->setCurrentIndex(1);
        ui_->editName->setFocus();
        break;
    case 1:
        if (ui_->editName->text().trimmed().isEmpty() || !TZuEmailEdit::IsValidEmail(ui_->editEmail->text().trimmed())) {
            LngMessageDlg(Text(QStringLiteral("MsgEnterData")), mtError, MsgButtons({mbOK}), 0);
            if (ui_->editName->text().trimmed().isEmpty())
                ui_->editName->setFocus();
            else
                ui_->editEmail->setFocus();
            return;
        }
        ui_->Notebook->setCurrentIndex(2);
        break;
    default:
        if (!ui_->chkbConfirm->isChecked()) {
            LngMessageDlg(Text(QStringLiteral("MsgEnterData2")), mtError, MsgButtons({mbOK}), 0);
            return;
        }
        if (CreateAndSend()) {
            LngMessageDlg(Text(QStringLiteral("MsgOK")), mtInformation, MsgButtons({mbOK}), 0);
            accept();
        } else {
            LngMessageDlg(Text(QStringLiteral("MsgError")), mtError, MsgButtons({mbOK}), 0);
        }
        return;
    }
    UpdateButtons();
}

void TfrmShareAssistant::btBackClick() {
    if (ui_->Notebook->currentIndex() > 0)
        ui_->Notebook->setCurrentIndex(ui_->Notebook->currentIndex() - 1);
    UpdateButtons();
}

bool TfrmShareAssistant::CreateAndSend() {
    const QString folder = ExpandPath(QStringLiteral("{wtmp}/share"));
    if (folder.startsWith(u'{') || !ForceFolder(folder))
        return false;
    // The folder is ours alone: whatever an earlier run left goes first.
    DeleteFolderContents(folder);
    struct Cleanup {
        QString folder;
        ~Cleanup() { DeleteFolderContents(folder); }
    } cleanup{folder};

    ShowProgressWindow(Text(QStringLiteral("TxtCreate")), Text(QStringLiteral("TxtCreatingFlipBook")), nullptr, false);
    QString package;
    {
        struct Free {
            ~Free() { FreeProgressWindow(); }
        } free;
        package = BuildSharePackage(editor_, folder, Fields());
    }
    if (package.isEmpty())
        return false;
    try {
        QString remote;
        return UploadFileFtp(package, true, remote, Text(QStringLiteral("TxtTransfer")), QStringLiteral("share")) ==
               kFtpDone;
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Share upload: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

void TfrmShareAssistant::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool ShowShareAssistant(TFBEdit &Editor) {
    TfrmShareAssistant form(Editor, QApplication::activeWindow());
    return form.exec() == QDialog::Accepted;
}
