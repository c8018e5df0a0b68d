// The order upload dialog: which archives it takes, and an order that goes
// through UploadOrder to the demo lab, cut off once.

#include "orders/upload/frm_upload.h"

#include "controls/buttons/zu_buttons.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/formats/pc1.h"
#include "core/i18n/message_dlg.h"
#include "core/util/ini_engine.h"
#include "core/util/secrets.h"
#include "orders/tests/demo_lab.h"
#include "orders/tests/recording_host.h"
#include "orders/transfer/ftp_thread.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/test_support.h"
#include "tests/support/modal_watch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using otest::RecordingHost;

class UploadDialog : public vtest::TempDirTest {
protected:
    void SetUp() override {
        ReleaseSettings();
        RegisterVirtualPath(QStringLiteral("data"), Path(QStringLiteral("data")), vpCreate);
        RegisterVirtualPath(QStringLiteral("_orders"), Path(QStringLiteral("orders")), 0);
    }
    void TearDown() override { ReleaseSettings(); }
    QString Archive(const QString &name, const QString &description) {
        const QString file = Path(name);
        ZipArchive zip(file, ZipArchive::OpenMode::Create);
        zip.AddData(QByteArray(200000, 'p'), QStringLiteral("0001.jpg"), {}, ZipMethod::Store);
        zip.SetComment(Pc1EncryptWide(description, SecretBytes(TSecret::Pc1ArchiveKey)));
        zip.Commit();
        return file;
    }
    RecordingHost host;
};

TEST_F(UploadDialog, ChosenArchivesNeedAReadableHeaderOfVersionTwo) {
    const QString v1 = Archive(QStringLiteral("old.zuo"), QStringLiteral("[order]\r\nname=a\r\n"));
    const QString v3 = Archive(QStringLiteral("new.zuo"), QStringLiteral("[order]\r\nversion=3\r\n"));
    const QString zip = Archive(QStringLiteral("new.zip"), QStringLiteral("[order]\r\nversion=3\r\n"));
    TfrmUpload form;
    form.SetFile({});
    EXPECT_FALSE(form.feditFileName()->isHidden());
    EXPECT_FALSE(form.feditFileName()->Button()->icon().isNull()) << "the chooser's button shows no picture";
    EXPECT_TRUE(form.labText3()->isHidden());
    EXPECT_FALSE(form.btOK()->isEnabled());
    // A version-1 header: the message, OK stays off.
    form.AcceptChosenFile(v1);
    EXPECT_EQ(host.shown, std::vector<int>{mtError});
    EXPECT_FALSE(form.btOK()->isEnabled());
    // Not ".zuo", or missing: refused without a word.
    form.AcceptChosenFile(zip);
    form.AcceptChosenFile(Path(QStringLiteral("missing.zuo")));
    EXPECT_EQ(host.shown.size(), 1u);
    EXPECT_FALSE(form.btOK()->isEnabled());
    form.AcceptChosenFile(v3);
    EXPECT_TRUE(form.btOK()->isEnabled());
    EXPECT_EQ(form.feditFileName()->Text(), QStringLiteral("new.zuo"));
    EXPECT_EQ(form.ChosenFile(), v3);

    // A given archive is only confirmed; its header must be readable.
    TfrmUpload given;
    given.SetFile(v1);
    EXPECT_TRUE(given.feditFileName()->isHidden());
    EXPECT_TRUE(given.labText2()->isHidden());
    EXPECT_FALSE(given.labText3()->isHidden());
    EXPECT_TRUE(given.btOK()->isEnabled());
    given.SetFile(zip);
    EXPECT_FALSE(given.btOK()->isEnabled());
}

TEST_F(UploadDialog, EscReturnsFalse) {
    const QString v3 = Archive(QStringLiteral("new.zuo"), QStringLiteral("[order]\r\nversion=3\r\n"));
    const vtest::ModalWatch esc([](QWidget *w) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &key);
    }, vtest::ModalWatch::Of<TfrmUpload>());
    EXPECT_FALSE(UploadOrder(v3));
    EXPECT_TRUE(host.shown.empty());
}

// End to end: the order is cut off once (MsgError), the second OK completes
// it byte for byte with one notification (MsgOK) and UploadOrder is true.
TEST_F(UploadDialog, AnOrderCutOffOnceArrivesOnTheSecondTry) {
    otest::DemoLab lab;
    OTEST_START_LAB(lab, {QStringLiteral("--drop-after"), QStringLiteral("65536")});
    TZuMemIniFile *ini = ProductConfig();
    ASSERT_NE(ini, nullptr);
    ini->WriteString(QStringLiteral("upload"), QStringLiteral("server"), lab.Host());
    ini->WriteString(QStringLiteral("upload"), QStringLiteral("user"), QStringLiteral("lab"));
    ini->WriteString(QStringLiteral("upload"), QStringLiteral("password"), lab.Password());
    ini->WriteString(QStringLiteral("upload"), QStringLiteral("transferlink"),
                     QStringLiteral("http://127.0.0.1:%1/transfer?zuo={zuo}&zuosize={zuosize}").arg(lab.HttpPort()));
    const QString order = Archive(QStringLiteral("order.zuo"), QStringLiteral("[order]\r\nversion=3\r\n"));
    const vtest::ModalWatch ok([](QWidget *w) {
        auto *form = qobject_cast<TfrmUpload *>(w);
        ASSERT_NE(form, nullptr);
        form->btOK()->click();
        if (form->isVisible())
            form->btOK()->click();
    }, vtest::ModalWatch::Of<TfrmUpload>());
    EXPECT_TRUE(UploadOrder(order));
    EXPECT_EQ(host.shown, (std::vector<int>{mtError, mtInformation}));
    const QStringList reports = lab.Log().filter(QRegularExpression(QStringLiteral("^NOTIFY \\S+ \\d+ ok$")));
    ASSERT_EQ(reports.size(), 1);
    const QString remote = reports.first().section(QLatin1Char(' '), 1, 1);
    EXPECT_EQ(vtest::ReadFileBytes(lab.RootFile(remote)), vtest::ReadFileBytes(order));
}

} // namespace
