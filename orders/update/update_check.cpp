#include "orders/update/update_check.h"

#include "controls/dialogs/frm_tips.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/url_placeholders.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/util/day_number.h"
#include "core/util/file_utils.h"
#include "core/util/files_ext.h"
#include "core/util/http.h"
#include "core/util/ini_engine.h"
#include "core/util/shell.h"
#include "core/util/signature.h"
#include "core/util/system_check.h"
#include "core/util/wait_cursor.h"
#include "orders/transfer/frm_ftp_transfer.h"
#include "orders/transfer/ftp_thread.h"
#include "platform/files/safe_path.h"
#include "platform/zip/zip_archive.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

const QString kUpdate = QStringLiteral("update");
const QString kCommon = QStringLiteral("common");
const QString kLastCheck = QStringLiteral("lastupdatecheck");
// A price list is a small INI file; a longer answer is not one.
constexpr qsizetype kPriceListLimit = 16 * 1024 * 1024;

QString UpdateLink(const QString &type) {
    return ExpandUrlPlaceholders(ReadProductSetting(QStringLiteral("updatelink"), kUpdate),
                                 {QStringLiteral("type;") + type});
}

void WriteLastCheck(const QDateTime &when) {
    UserIniWriteValue(kCommon, kLastCheck, DateTimeToDayNumber(when), true);
}

// True when the bytes read as an INI file (plain or "CRYP") with [common] version.
bool IsPriceList(const QByteArray &bytes, const QString &scratch) {
    if (!WriteFileAtomically(scratch, bytes))
        return false;
    bool ok = false;
    try {
        ok = !TZuMemIniFile(scratch).ReadString(kCommon, QStringLiteral("version")).trimmed().isEmpty();
    } catch (const std::exception &) {
    }
    QFile::remove(scratch);
    return ok;
}

} // namespace

TUpdateAnswer ParseUpdateAnswer(const QString &answer) {
    static const QRegularExpression version(QStringLiteral("^(error|[0-9]{1,9}(\\.[0-9]{1,9}){0,3})$"));
    TUpdateAnswer result;
    const QString text = answer.trimmed();
    result.version = text.section(QLatin1Char(';'), 0, 0).trimmed();
    const QString installer = text.section(QLatin1Char(';'), 1, 1).trimmed();
    result.installer = installer.isEmpty() ? QStringLiteral("update.exe") : installer;
    result.valid = version.match(result.version).hasMatch() && SafeBaseName(result.installer) == result.installer;
    return result;
}

QString LabHostOfHomepage(const QString &homepage) {
    QString host = homepage.trimmed();
    for (const QLatin1String scheme : {QLatin1String("http://"), QLatin1String("https://")})
        if (host.startsWith(scheme, Qt::CaseInsensitive))
            host = host.mid(scheme.size());
    return host.section(QLatin1Char('/'), 0, 0);
}

TfrmUpdate::TfrmUpdate(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmUpdate"));
    lngSource_ = new TLanguageSource(this);
    lngSource_->setObjectName(QStringLiteral("LNGSource"));
    lngSource_->SetReadLanguageFromIni(true);
    lngSource_->Loaded();
}

QString TfrmUpdate::Text(const QString &key) const { return lngSource_->GetTextW(key); }

bool TfrmUpdate::CheckVersion(int Mode) {
    WaitCursor cursor(Mode == 1);
    if (Mode == 1)
        DelayProcessingMessages(2000);
    QString answer;
    cancelled_ = false;
    if (!HttpGetText(UpdateLink(QStringLiteral("application")), answer, false, &cancelled_))
        return false;
    const TUpdateAnswer parsed = ParseUpdateAnswer(answer);
    if (!parsed.valid) {
        // The answer is the lab's: what is no version or no plain name fails the check.
        DebugLog(QStringLiteral("Update check: the server's answer is not usable"));
        return false;
    }
    WriteLastCheck(QDateTime::currentDateTime());
    // No wait cursor over the questions that follow.
    cursor.Restore();
    if (parsed.version != QLatin1String("error") && parsed.version != GetVersion()) {
        if (Mode == 2)
            return true;
        switch (ShowUpdateInfo()) {
        case 0:
            if (LngMessageDlg(Text(QStringLiteral("MsgUpdate")), mtInformation, MsgButtons({mbYes, mbNo}), 0) == mrYes)
                return DownloadUpdate(parsed.installer);
            return false;
        case 2:
            return DownloadUpdate(parsed.installer);
        default:
            return false;
        }
    }
    if (Mode == 1)
        LngMessageDlg(Text(QStringLiteral("MsgNoUpdate")), mtInformation, MsgButtons({mbOK}), 0);
    return false;
}

int TfrmUpdate::ShowUpdateInfo() {
    try {
        const QString zip = ExpandPath(QStringLiteral("{wtmp}/updateinfo.zip"));
        bool cancelled = false;
        if (!HttpGetFile(UpdateLink(QStringLiteral("updateinfo")), zip, false, &cancelled))
            return cancelled ? 1 : 0;
        // Its own folder, emptied first: nothing of another page is shown.
        const QString folder = ExpandPath(QStringLiteral("{wtmp}/updateinfo"));
        DeleteFolderTree(folder);
        if (!ForceFolder(folder))
            return 0;
        ZipArchive(zip, ZipArchive::OpenMode::Read).Extract(folder, ZipExtractOptions{});
        const QString index = folder + QStringLiteral("/index.html");
        if (!QFileInfo(index).isFile())
            return 0;
        bool checked = true;
        if (!ShowHtmlInfo(8, index, checked))
            return 1;
        return checked ? 2 : 1;
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Update information: %1").arg(QString::fromUtf8(e.what())));
        return 0;
    }
}

bool TfrmUpdate::DownloadUpdate(const QString &FileName) {
    bool opened = false;
    int status = kFtpError;
    if (!FileName.isEmpty() && SafeBaseName(FileName) == FileName) {
        // Afresh: nothing of an earlier try is resumed or opened.
        const QString folder = ExpandPath(QStringLiteral("{wtmp}/update"));
        DeleteFolderTree(folder);
        if (ForceFolder(folder)) {
            const QString local = folder + QLatin1Char('/') + FileName;
            status = DownloadFileFtp(kUpdate, FileName, local);
            if (status == kFtpDone)
                status = DownloadFileFtp(kUpdate, FileName + QStringLiteral(".sig"), local + QStringLiteral(".sig"));
            if (status == kFtpDone) {
                QFile sig(local + QStringLiteral(".sig"));
                const QByteArray signature = sig.open(QIODevice::ReadOnly) ? sig.read(65) : QByteArray();
                if (VerifyFileSignature(local, signature, ReadProductSetting(QStringLiteral("publickey"), kUpdate)))
                    opened = OpenUrlOrFile(local, false);
                else
                    DebugLog(QStringLiteral("Update: the installer's signature does not hold, not opened"));
            }
        }
    }
    if (status == kFtpCancelled)
        LngMessageDlg(Text(QStringLiteral("MsgAbort")), mtInformation, MsgButtons({mbOK}), 0);
    else if (!opened)
        LngMessageDlg(Text(QStringLiteral("MsgError")), mtError, MsgButtons({mbOK}), 0);
    return opened;
}

void TfrmUpdate::CheckReminder() {
    const QDateTime now = QDateTime::currentDateTime();
    const double last = UserIniReadFloat(kCommon, kLastCheck);
    if (last == 0 || !std::isfinite(last)) {
        WriteLastCheck(now);
        return;
    }
    const double days = std::trunc(std::fabs(DateTimeToDayNumber(now) - last));
    if (days > 90)
        LngMessageDlg(FillTextArgs(Text(QStringLiteral("MsgUpdateCheckExpired")),
                                   {QString::number(qint64(std::min(days, 1e9))),
                                    LabHostOfHomepage(ReadProductSetting(QStringLiteral("homepage")))}),
                      mtWarning, MsgButtons({mbOK}), 0);
}

void RefreshPriceFiles() {
    const QString link = ReadProductSetting(QStringLiteral("pricelink"), kUpdate);
    if (link.isEmpty())
        return;
    QString ids = ReadProductSetting(QStringLiteral("productlist"));
    if (ids.isEmpty())
        ids = ReadProductSetting(QStringLiteral("productid"));
    for (const QString &field : ids.split(QLatin1Char(';'))) {
        const QString id = field.trimmed();
        const QString name = QStringLiteral("prices%1.dat").arg(id);
        if (id.isEmpty() || SafeBaseName(name) != name)
            continue;
        try {
            const QString target = ExpandPath(QStringLiteral("{_data}/") + name);
            const QString source = QFileInfo(target).isFile() ? target : ExpandPath(QStringLiteral("{data}/") + name);
            const QString hash = FileMd5Hex(source);
            if (hash.isEmpty())
                continue;
            QByteArray body;
            const QString url = ExpandUrlPlaceholders(link, {QStringLiteral("proid;") + id,
                                                             QStringLiteral("pricelisthash;") + hash});
            bool cancelled = false;
            const bool answered = HttpGetBytes(url, body, kPriceListLimit, false, &cancelled);
            // The user gave up waiting for the lab: no further list is asked for.
            if (cancelled)
                break;
            if (!answered || body.trimmed().compare("noupdate", Qt::CaseInsensitive) == 0)
                continue;
            // Only a readable price list replaces the one in place, in one step.
            if (!IsPriceList(body, ExpandPath(QStringLiteral("{wtmp}/") + name)) ||
                !ForceFolder(QFileInfo(target).absolutePath()) || !WriteFileAtomically(target, body))
                DebugLog(QStringLiteral("Price list %1: the answer was not stored").arg(id));
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("Price list %1: %2").arg(id, QString::fromUtf8(e.what())));
        }
    }
}

bool CheckForUpdate(int mode) {
    bool started = false;
    try {
        TfrmUpdate form;
        started = form.CheckVersion(mode);
        if (!started) {
            if (!form.Cancelled())
                RefreshPriceFiles();
            form.CheckReminder();
        }
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Update check: %1").arg(QString::fromUtf8(e.what())));
    }
    QCoreApplication::processEvents();
    return started;
}
