/*
 * Shows a dialog that re-encodes the edit's text as a QR symbol on every change and previews it.
 * OK is enabled only while a symbol exists. A link-styled label opens a second help page through
 * the event filter. ShowQRCode runs the dialog modally and, on OK, has SaveQRCodePicture write the
 * symbol to a new temporary JPEG, then returns that file's name.
 */
#include "workspace/forms/frm_qr_code.h"

#include "controls/dialogs/key_preview.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/help.h"
#include "core/i18n/language_source.h"
#include "core/util/files_ext.h"
#include "graphics/imaging/image_tools.h"
#include "platform/qrcode/qr_code.h"
#include "ui_frm_qr_code.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>

namespace {

constexpr int kPreviewSide = 180;

// The preview shown while the text yields no symbol.
QImage WhitePreview() {
    QImage white(kPreviewSide, kPreviewSide, QImage::Format_RGB32);
    white.fill(Qt::white);
    return white;
}

} // namespace

TfrmQRCode::TfrmQRCode(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::TfrmQRCode>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(width(), height());
    connect(ui_->btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->btHelp, &QPushButton::clicked, this, &TfrmQRCode::btHelpClick);
    connect(ui_->editCode, &QLineEdit::textChanged, this, &TfrmQRCode::editCodeChange);
    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();
    InstallDialogKeys(*this, *ui_->btHelp);
    // The link-style label is centred by its text's width.
    QFont link = ui_->labQRCodeInfo->font();
    link.setUnderline(true);
    ui_->labQRCodeInfo->setFont(link);
    ui_->labQRCodeInfo->setStyleSheet(QStringLiteral("color: #0000FF"));
    // Text advance plus 4 px, and the x below centres that width in the dialog.
    const int textWidth = QFontMetrics(link).horizontalAdvance(ui_->labQRCodeInfo->text()) + 4;
    ui_->labQRCodeInfo->setGeometry((width() - textWidth) / 2, ui_->labQRCodeInfo->y(), textWidth,
                                    ui_->labQRCodeInfo->height());
    ui_->labQRCodeInfo->installEventFilter(this);
    // The first call makes the preview and OK match the empty edit.
    editCodeChange();
}

TfrmQRCode::~TfrmQRCode() = default;

void TfrmQRCode::editCodeChange() {
    TQrCodeOptions options;
    // Version, level and module size are fixed, so the capacity is fixed too; a text the encoder
    // cannot fit gives a null image, which disables OK.
    options.Version = 10;
    options.Level = 2;
    options.ModuleSize = 16;
    code_ = EncodeQrCode(ui_->editCode->text(), options);
    ui_->Image->setPixmap(QPixmap::fromImage(code_.isNull() ? WhitePreview() : code_));
    ui_->btOK->setEnabled(!code_.isNull());
}

void TfrmQRCode::btHelpClick() { ShowHelp(QStringLiteral("qrcode")); }

bool TfrmQRCode::eventFilter(QObject *Watched, QEvent *Event) {
    // Only a left-button release on the label is taken; every other event goes on to the base
    // class.
    if (Watched == ui_->labQRCodeInfo && Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton) {
        ShowHelp(QStringLiteral("qrcode2"));
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

QString SaveQRCodePicture(const QImage &Code) {
    // A null symbol writes nothing.
    if (Code.isNull())
        return {};
    // The name is held by the very file written, so one file is left.
    QString name;
    // On an exception no name was made, so the function returns empty without a file.
    try {
        MakeUniqueTempName(QStringLiteral("Tessarine"), QStringLiteral(".jpg"), name);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("QR code: ") + QString::fromLocal8Bit(e.what()));
        return {};
    }
    // 90 is the JPEG quality; when writing fails, any partial file is removed.
    if (!SaveBitmapViaGdiPlus(Code, name, 90, QStringLiteral("jpg"))) {
        QFile::remove(name);
        return {};
    }
    return name;
}

bool ShowQRCode(QString &FileName) {
    // Cleared first, so a cancel leaves the caller's name empty.
    FileName.clear();
    auto dialog = std::make_unique<TfrmQRCode>(QApplication::activeWindow());
    if (dialog->exec() != QDialog::Accepted)
        return false;
    // Saved before the dialog is destroyed, since Code() returns a reference into it.
    FileName = SaveQRCodePicture(dialog->Code());
    dialog.reset();
    // True only when a name came back and that file exists.
    return !FileName.isEmpty() && QFile::exists(FileName);
}
