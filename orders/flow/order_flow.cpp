#include "orders/flow/order_flow.h"

#include "controls/dialogs/frm_tips.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/formats/pc1.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/util/http.h"
#include "core/util/ini_engine.h"
#include "core/util/secrets.h"
#include "core/util/shell.h"
#include "core/util/text_values.h"
#include "document/editor/fb_edit.h"
#include "orders/create/order_create.h"
#include "orders/upload/frm_upload.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QWidget>

#include <exception>

namespace {

// A ZIP comment holds at most this many bytes.
constexpr qsizetype kMaxArchiveComment = 65535;
// What the checkout may leave of a description (it refuses larger ones).
constexpr qint64 kMaxDescriptionSize = 64 * 1024;

} // namespace

QByteArray OrderDescription(const TFBEdit &Editor) {
    QByteArray out;
    const auto line = [&out](const char *key, const QString &value = {}) {
        // One line per value: a value can never end its line and add a key.
        out += key;
        out += '=';
        out += SingleLineValue(value).toUtf8();
        out += "\r\n";
    };
    out += "[order]\r\n";
    line("version", QStringLiteral("3"));
    line("orderid");
    line("licenseid", GetLicenseId());
    line("productid", Editor.GetProductCode());
    line("filename");
    line("filesize");
    line("original_filename", QFileInfo(Editor.FileName).fileName());
    line("transferip");
    line("transfertime");
    line("created", QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    line("createdwith", GetApplicationName() + u' ' + GetVersion());
    line("sysinfo_version", QSysInfo::prettyProductName().remove(u' '));
    for (const char *key : {"title", "company", "companyid", "lastname", "firstname", "address", "zipcode", "city",
                            "country", "email", "phone", "mobile", "del_options", "del_title", "del_company",
                            "del_lastname", "del_firstname", "del_address", "del_zipcode", "del_city", "del_country",
                            "message", "payment", "cc_type", "cc_owner", "cc_validation", "cc_number",
                            "cc_expireyear", "cc_expiremonth"})
        line(key);
    out += "paymentoptions=installments=|newcc=|deliveryservice=|newsletter=|giftpackage=|giftpackagecount=\r\n";
    line("format", QString::number(Editor.FormatNumber));
    line("formatstr", Editor.FormatTitle);
    // The template id joins a line of sub-keys: no "|" of its own either.
    out += "formatoptions=templateid=" + SingleLineValue(Editor.TemplateId).remove(u'|').toUtf8() +
           "|varnishing=|imageenhance=|englishbinding=\r\n";
    line("pages", QString::number(Editor.GetPageCount()));
    for (const char *key : {"cover", "quantity", "coupon", "coupon2", "price", "shipping", "bonus", "discount",
                            "ordervalue"})
        line(key);
    line("currency", QStringLiteral("ILS"));
    return out;
}

QByteArray OrderArchiveComment(const QByteArray &Description) {
    return Pc1EncryptText(Description.toBase64(), SecretBytes(TSecret::Pc1ArchiveKey));
}

TfrmOrder::TfrmOrder(TFBEdit &Editor, QWidget *MainWindow) : editor_(Editor), mainWindow_(MainWindow) {
    setObjectName(QStringLiteral("frmOrder"));
    lngSource_ = new TLanguageSource(this);
    lngSource_->setObjectName(QStringLiteral("LNGSource"));
    // Made in code: finished loading first (loading forgets a file that is
    // not the default one), then switched to the edition's custom strings.
    lngSource_->Loaded();
    lngSource_->SetDefaultLanguageFile(false);
    lngSource_->SetLanguageFile(ExpandPath(QStringLiteral("{customlng}")));
    lngSource_->SetReadLanguageFromIni(true);
    lngSource_->ReloadLanguage();
    CreateArchive = [](TFBEdit &Edit, const QString &FileName, const QByteArray &Comment) {
        return CreateOrderArchive(Edit, FileName, Comment);
    };
    Upload = [](const QString &FileName) { return UploadOrder(FileName); };
}

TfrmOrder::~TfrmOrder() = default;

QString TfrmOrder::Text(const QString &Key) const { return lngSource_->GetTextW(Key); }

QString TfrmOrder::ConnectivityUrl() {
    QString host = ReadProductSetting(QStringLiteral("apihost"), QStringLiteral("upload")).trimmed();
    while (host.endsWith(u'/'))
        host.chop(1);
    if (host.isEmpty())
        return {};
    if (!host.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !host.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        host.prepend(QLatin1String("http://"));
    return host + QStringLiteral("/Tessarine_api.aspx?");
}

bool TfrmOrder::CheckConnection() {
    bool ok = false;
    bool cancelled = false;
    try {
        const QString url = ConnectivityUrl();
        QString answer;
        ok = !url.isEmpty() && HttpGetText(url, answer, true, &cancelled) && !answer.isEmpty();
    } catch (const std::exception &) {
        ok = false;
    }
    // The user gave up waiting for the lab: the flow ends without a word.
    if (!ok && !cancelled)
        LngMessageDlg(Text(QStringLiteral("MsgNoInternetConnection")), mtError, MsgButtons({mbOK}), 0);
    return ok;
}

bool TfrmOrder::PrepareOrder(QByteArray &Comment) {
    Comment.clear();
    // The description holds the customer's address: the owner's alone (a
    // new name in the run's working folder), never logged, never left behind.
    QTemporaryFile temp(QDir(ExpandPath(QStringLiteral("{wtmp}"))).filePath(QStringLiteral("TessarineXXXXXX")));
    if (!temp.open()) {
        DebugLog(QStringLiteral("Order: no temporary file for the order description"));
        return false;
    }
    const QString file = QFileInfo(temp.fileName()).absoluteFilePath();
    const auto removeFile = qScopeGuard([&file] { QFile::remove(file); });
    {
        const QByteArray description = OrderDescription(editor_);
        const bool written = temp.write(description) == description.size() && temp.flush();
        temp.close();
        if (!written) {
            DebugLog(QStringLiteral("Order: the order description could not be written"));
            return false;
        }
    }
    if (!QFileInfo::exists(file))
        return false;

    QString status;
    {
        // The main window stays painted but takes no input meanwhile.
        if (mainWindow_)
            mainWindow_->setEnabled(false);
        const auto enable = qScopeGuard([this] {
            if (mainWindow_)
                mainWindow_->setEnabled(true);
        });
        const QString program = ExpandPath(QStringLiteral("{data}/checkout"));
        // The checkout speaks the program's language.
        if (!RunProgramAndWait(program, {file}, nullptr,
                               {QStringLiteral("VOLUMBRA_LANGUAGE=") + CurrentLanguage()})) {
            DebugLog(QStringLiteral("Order: the checkout program could not be started"));
            return false;
        }
        const QFileInfo info(file);
        QFile in(file);
        if (!info.isFile() || info.size() > kMaxDescriptionSize || !in.open(QIODevice::ReadOnly)) {
            DebugLog(QStringLiteral("Order: the checkout left no readable order description"));
            return false;
        }
        const QByteArray bytes = in.read(kMaxDescriptionSize + 1);
        if (bytes.size() > kMaxDescriptionSize)
            return false;
        Comment = OrderArchiveComment(bytes);
        status = TZuMemIniFile::FromText(IniBytesToText(bytes))->ReadString(QStringLiteral("order"),
                                                                             QStringLiteral("status"));
    }
    return status == QLatin1String("ok");
}

QString TfrmOrder::OrderArchiveName() const {
    return QDir::cleanPath(ExpandPath(QStringLiteral("{_orders}"))) + u'/' + Text(QStringLiteral("TxtOrderFilePrefix")) +
           QStringLiteral(" - ") + QFileInfo(editor_.FileName).completeBaseName() + QStringLiteral(".zuo");
}

bool TfrmOrder::BuildOrderArchive(const QByteArray &Comment, QString &FileName) {
    FileName = OrderArchiveName();
    // A longer comment does not fit the archive; cut, it would lose the order.
    const bool ok = !Comment.isEmpty() && Comment.size() <= kMaxArchiveComment && CreateArchive &&
                    CreateArchive(editor_, FileName, Comment);
    if (!ok)
        LngMessageDlg(Text(QStringLiteral("MsgErrorCreatingZUO")), mtError, MsgButtons({mbOK}), 0);
    return ok;
}

bool TfrmOrder::UploadArchive(const QString &FileName) {
    bool ok = false;
    try {
        ok = Upload && Upload(FileName);
    } catch (const std::exception &) {
        ok = false;
    }
    if (!ok)
        ShowTip(6, QStringLiteral("tip_notransfer"), QStringLiteral("messages"), QStringLiteral("notransfer"));
    return ok;
}

bool TfrmOrder::Execute() {
    try {
        QByteArray comment;
        QString fileName;
        return CheckConnection() && PrepareOrder(comment) && BuildOrderArchive(comment, fileName) &&
               UploadArchive(fileName);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Order: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool RunOrderFlow(TFBEdit &Editor, QWidget *MainWindow) {
    bool ok = false;
    {
        TfrmOrder form(Editor, MainWindow);
        ok = form.Execute();
    }
    QCoreApplication::processEvents();
    return ok;
}
