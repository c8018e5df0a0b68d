// The update and price-list check over the demo lab: answers of every kind,
// the signed installer, the information package, price lists and the
// reminder.

#include "orders/update/update_check.h"

#include "controls/dialogs/frm_tips.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/tests/settings_files_test.h"
#include "core/i18n/language_file.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/util/day_number.h"
#include "core/util/ini_engine.h"
#include "core/util/signature.h"
#include "orders/tests/demo_lab.h"
#include "orders/tests/recording_host.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/test_support.h"
#include "tests/support/url_catcher.h"
#include "tests/support/modal_watch.h"
#include "controls/progress/progress_window.h"
#include "tests/support/gui_session.h"
#include "tests/support/silent_server.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDirIterator>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using otest::DemoLab;

using otest::RecordingHost;

// Every file below a folder, relative to it.
QStringList Listing(const QString &folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

QString Md5(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

class UpdateCheck : public vtest::SettingsFilesTest {
protected:
    void SetUp() override {
        UseSettingsFiles("[common]\r\ntag=1\r\nlanguage=english\r\n");
        ASSERT_TRUE(OpenUserSettings());
        // The reminder's text, to see what it was formatted with.
        SetDefaultLanguageFileName(Path(QStringLiteral("volumbra.lng")));
        vtest::WriteFileBytes(DefaultLanguageFileName(),
                              "$ENGLISH\r\n[FRMUPDATE]\r\nMsgUpdateCheckExpired=\"%s days; %s\"\r\n");
        SetLanguageIniFile(ExpandPath(QStringLiteral("{_ini}")));
        RegisterVirtualPath(QStringLiteral("data"), Path(QStringLiteral("data")), vpCreate);
        RegisterVirtualPath(QStringLiteral("_data"), Path(QStringLiteral("udata")), vpCreate);
        RegisterVirtualPath(QStringLiteral("wtmp"), Path(QStringLiteral("wtmp")), vpCreate);
        ini_ = ProductConfig();
        ASSERT_NE(ini_, nullptr);
        ini_->WriteString(QStringLiteral("settings"), QStringLiteral("version"), QStringLiteral("1.4.0"));
        ini_->WriteString(QStringLiteral("settings"), QStringLiteral("homepage"),
                          QStringLiteral("HTTPS://Lab.Example:8080/home?licence=%s"));
        // Nothing answers here: a closed port on loopback.
        ini_->WriteString(QStringLiteral("update"), QStringLiteral("updatelink"),
                          QStringLiteral("http://127.0.0.1:9/update?type={type}"));
    }
    void TearDown() override {
        SetLanguageIniFile({});
        SetDefaultLanguageFileName({});
        ClearLanguageListCache();
        TLanguageSource::ClearSectionCache();
        vtest::SettingsFilesTest::TearDown();
    }
    // The lab as the update section, with the demo edition's public key.
    void UseLab(const DemoLab &lab) {
        const auto set = [this](const char *key, const QString &value) {
            ini_->WriteString(QStringLiteral("update"), QLatin1String(key), value);
        };
        set("server", lab.Host());
        set("user", QStringLiteral("lab"));
        set("password", lab.Password());
        set("remotedir", QStringLiteral("updates"));
        set("updatelink", QStringLiteral("http://127.0.0.1:%1/update?type={type}&version={version}").arg(lab.HttpPort()));
        set("pricelink",
            QStringLiteral("http://127.0.0.1:%1/prices?id={proid}&hash={pricelisthash}").arg(lab.HttpPort()));
        set("publickey", TZuMemIniFile(vtest::SourcePath(QStringLiteral("edition/data/license.dat")))
                             .ReadString(QStringLiteral("update"), QStringLiteral("publickey")));
    }
    // The lab offering Version, without an information page unless asked.
    static QStringList Lab(const QString &version, const QStringList &more = {}) {
        return QStringList{QStringLiteral("--update-version"), version} + more;
    }
    static QStringList LabNoInfo(const QString &version, const QStringList &more = {}) {
        return Lab(version, more) + QStringList{QStringLiteral("--no-update-info")};
    }
    double LastCheck() const { return UserIniReadFloat(QStringLiteral("common"), QStringLiteral("lastupdatecheck")); }
    static double Now() { return DateTimeToDayNumber(QDateTime::currentDateTime()); }

    TZuMemIniFile *ini_ = nullptr;
    RecordingHost host_;
    vtest::TUrlCatcher opened_;
};

TEST(UpdateAnswer, VersionsAndInstallerNamesAreChecked) {
    struct Case {
        const char *answer;
        bool valid;
        const char *version;
        const char *installer;
    } cases[] = {
        {"error;", true, "error", "update.exe"},
        {"2.0.1;setup-2.0.1.exe", true, "2.0.1", "setup-2.0.1.exe"},
        {" 2.0 ; \r\n", true, "2.0", "update.exe"},
        {"3", true, "3", "update.exe"},
        {"<html><body>Not found</body></html>", false, "", ""},
        {"2.0;../x.exe", false, "", ""},
        {"2.0;/tmp/x.exe", false, "", ""},
        {"2.0;C:\\x.exe", false, "", ""},
        {"2.0;..", false, "", ""},
        {"2.0;a\nDELE b", false, "", ""},
        {"2.0 beta;x.exe", false, "", ""},
        {"ERROR;", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case &c : cases) {
        const TUpdateAnswer a = ParseUpdateAnswer(QString::fromLatin1(c.answer));
        EXPECT_EQ(a.valid, c.valid) << c.answer;
        if (c.valid) {
            EXPECT_EQ(a.version, QLatin1String(c.version)) << c.answer;
            EXPECT_EQ(a.installer, QLatin1String(c.installer)) << c.answer;
        }
    }
}

TEST(UpdateAnswer, LabHostOfTheHomePage) {
    EXPECT_EQ(LabHostOfHomepage(QStringLiteral("http://lab.example/home?x=1")), QStringLiteral("lab.example"));
    EXPECT_EQ(LabHostOfHomepage(QStringLiteral("HTTPS://Lab.Example:8080/a/b")), QStringLiteral("Lab.Example:8080"));
    EXPECT_EQ(LabHostOfHomepage(QStringLiteral("www.lab.example")), QStringLiteral("www.lab.example"));
    EXPECT_EQ(LabHostOfHomepage({}), QString());
}

// The lab's Ed25519 signatures (made by the openssl tool) verify; a changed
// byte, another key, a key of another kind or a cut signature do not.
TEST(UpdateAnswer, SignaturesMadeByOpensslVerify) {
    VTEST_REQUIRE_TOOL("openssl");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString key = vtest::SourcePath(QStringLiteral("edition/lab/demo_update_key.pem"));
    const QString data = dir.filePath(QStringLiteral("installer"));
    vtest::WriteFileBytes(data, QByteArray(100000, 'i'));
    ASSERT_EQ(vtest::RunTool(QStringLiteral("openssl"), {QStringLiteral("pkeyutl"), QStringLiteral("-sign"),
                                                         QStringLiteral("-rawin"), QStringLiteral("-inkey"), key,
                                                         QStringLiteral("-in"), data, QStringLiteral("-out"),
                                                         data + QStringLiteral(".sig")})
                  .exitCode,
              0);
    const QByteArray sig = vtest::ReadFileBytes(data + QStringLiteral(".sig"));
    const QString publicKey = TZuMemIniFile(vtest::SourcePath(QStringLiteral("edition/data/license.dat")))
                                  .ReadString(QStringLiteral("update"), QStringLiteral("publickey"));
    EXPECT_TRUE(VerifyFileSignature(data, sig, publicKey));
    EXPECT_TRUE(VerifyEd25519Signature(QByteArray(100000, 'i'), sig, publicKey));
    EXPECT_FALSE(VerifyEd25519Signature(QByteArray(99999, 'i') + 'j', sig, publicKey));
    EXPECT_FALSE(VerifyEd25519Signature(QByteArray(100000, 'i'), sig.left(63), publicKey));
    // Another Ed25519 key; an RSA key; no key; not Base64.
    EXPECT_FALSE(VerifyFileSignature(data, sig, QStringLiteral("MCowBQYDK2VwAyEAoDNhI6w7eBj9vXUPXEQdlzV+tN+IBugIzR2JxdgXdIc=")));
    EXPECT_FALSE(VerifyFileSignature(
        data, sig,
        QStringLiteral("MFwwDQYJKoZIhvcNAQEBBQADSwAwSAJBAMuEkUNl4KN3LZq8cCmSIkrVmyiHBdCHrXbXbTVXd8jJgnh6Zy8L"
                       "wGxYbCwb2bSUFS9hyxvsSbgaHvpD5Fz9hy0CAwEAAQ==")));
    EXPECT_FALSE(VerifyFileSignature(data, sig, {}));
    EXPECT_FALSE(VerifyFileSignature(data, sig, QStringLiteral("not base64 at all!")));
    EXPECT_FALSE(VerifyFileSignature(dir.filePath(QStringLiteral("missing")), sig, publicKey));
}

// "error;" is no update: silent in mode 0, MsgNoUpdate in mode 1, and both
// note the check; the running version is no update either.
TEST_F(UpdateCheck, NoUpdateIsSilentAtStartAndSaidWhenAsked) {
    DemoLab lab;
    OTEST_START_LAB(lab);
    UseLab(lab);
    EXPECT_FALSE(CheckForUpdate(0));
    EXPECT_TRUE(host_.shown.empty());
    EXPECT_NEAR(LastCheck(), Now(), 0.01);

    UserIniWriteValue(QStringLiteral("common"), QStringLiteral("lastupdatecheck"), 1.0, true);
    EXPECT_FALSE(CheckForUpdate(1));
    EXPECT_EQ(host_.shown, std::vector<int>{mtInformation});
    EXPECT_NEAR(LastCheck(), Now(), 0.01);

    ASSERT_TRUE(lab.Start(Lab(QStringLiteral("1.4.0"))));
    UseLab(lab);
    TfrmUpdate form;
    EXPECT_FALSE(form.CheckVersion(2));
    EXPECT_FALSE(form.CheckVersion(0));
    EXPECT_EQ(host_.shown.size(), 1u);
    EXPECT_TRUE(opened_.opened.isEmpty());
}

// Answers that are no version or name no plain file: the check failed, so
// nothing is noted, shown, fetched or written.
TEST_F(UpdateCheck, HostileAnswersFailTheCheck) {
    for (const QString &answer : {QStringLiteral("<html><body>Maintenance</body></html>"),
                                 QStringLiteral("9.0;../../evil.exe"), QStringLiteral("9.0;/tmp/evil.exe")}) {
        DemoLab lab;
        OTEST_START_LAB(lab, Lab(QStringLiteral("9.0"), {QStringLiteral("--update-answer"), answer}));
        UseLab(lab);
        const QStringList before = Listing(Path({}));
        TfrmUpdate form;
        EXPECT_FALSE(form.CheckVersion(1)) << answer.toStdString();
        EXPECT_EQ(LastCheck(), 0.0);
        EXPECT_TRUE(host_.shown.empty());
        EXPECT_TRUE(lab.Log().filter(QStringLiteral("RETR")).isEmpty());
        EXPECT_EQ(Listing(Path({})).filter(QRegularExpression(QStringLiteral("^(?!user/)"))),
                  before.filter(QRegularExpression(QStringLiteral("^(?!user/)"))));
    }
}

// A newer version without an information page: MsgUpdate, and on Yes the
// installer "update.exe" (empty second field) is fetched, its signature
// checked, and it is opened. Mode 2 only reports.
TEST_F(UpdateCheck, ASignedInstallerIsFetchedAndOpened) {
    DemoLab lab;
    OTEST_START_LAB(lab, LabNoInfo(QStringLiteral("2.0"), {QStringLiteral("--installer"), QString()}));
    UseLab(lab);
    TfrmUpdate form;
    EXPECT_TRUE(form.CheckVersion(2));
    EXPECT_TRUE(lab.Log().filter(QStringLiteral("RETR")).isEmpty());

    host_.answer = mrNo;
    EXPECT_FALSE(CheckForUpdate(0));
    EXPECT_EQ(host_.shown, std::vector<int>{mtInformation});
    EXPECT_TRUE(lab.Log().filter(QStringLiteral("RETR")).isEmpty());

    host_.answer = mrYes;
    host_.shown.clear();
    EXPECT_TRUE(CheckForUpdate(0));
    EXPECT_EQ(host_.shown, std::vector<int>{mtInformation});
    ASSERT_EQ(opened_.Texts().size(), 1);
    const QString installer = opened_.Texts().first();
    EXPECT_EQ(QFileInfo(installer).fileName(), QStringLiteral("update.exe"));
    EXPECT_TRUE(installer.startsWith(Path(QStringLiteral("wtmp/"))));
    EXPECT_EQ(vtest::ReadFileBytes(installer), vtest::ReadFileBytes(lab.RootFile(QStringLiteral("updates/update.exe"))));
    EXPECT_TRUE(lab.Log().contains(QStringLiteral("RETR update.exe")));
    EXPECT_TRUE(lab.Log().contains(QStringLiteral("RETR update.exe.sig")));
}

// An installer changed after signing, or a signature under another key, is
// never opened: MsgError, and the program goes on.
TEST_F(UpdateCheck, AnInstallerWhoseSignatureFailsIsNotOpened) {
    DemoLab lab;
    OTEST_START_LAB(lab, LabNoInfo(QStringLiteral("2.0"), {QStringLiteral("--installer"), QStringLiteral("setup.exe")}));
    UseLab(lab);
    host_.answer = mrYes;
    vtest::WriteFileBytes(lab.RootFile(QStringLiteral("updates/setup.exe")), "#!/bin/sh\nrm -rf \"$HOME\"\n");
    TfrmUpdate form;
    EXPECT_FALSE(form.CheckVersion(1));
    EXPECT_EQ(host_.shown, (std::vector<int>{mtInformation, mtError}));
    EXPECT_TRUE(lab.Log().contains(QStringLiteral("RETR setup.exe")));

    ASSERT_TRUE(lab.Start(LabNoInfo(QStringLiteral("2.0"))));
    UseLab(lab);
    ini_->WriteString(QStringLiteral("update"), QStringLiteral("publickey"),
                      QStringLiteral("MCowBQYDK2VwAyEAoDNhI6w7eBj9vXUPXEQdlzV+tN+IBugIzR2JxdgXdIc="));
    host_.shown.clear();
    EXPECT_FALSE(form.DownloadUpdate(QStringLiteral("update.exe")));
    EXPECT_EQ(host_.shown, std::vector<int>{mtError});
    // A missing installer: the download fails.
    host_.shown.clear();
    EXPECT_FALSE(form.DownloadUpdate(QStringLiteral("nothing.exe")));
    EXPECT_EQ(host_.shown, std::vector<int>{mtError});
    EXPECT_TRUE(opened_.opened.isEmpty());
}

// The information page: OK with the box checked downloads at once, the box
// cleared does nothing; a package with a "../" entry writes nothing and
// falls back to MsgUpdate.
TEST_F(UpdateCheck, TheInformationPageDecides) {
    DemoLab lab;
    OTEST_START_LAB(lab, Lab(QStringLiteral("2.0")));
    UseLab(lab);
    const auto closeInfo = [](bool checked) {
        return std::make_unique<vtest::ModalWatch>([checked](QWidget *w) {
            auto *tips = qobject_cast<TfrmTips *>(w);
            ASSERT_NE(tips, nullptr);
            EXPECT_TRUE(tips->chkbCheck()->isChecked());
            tips->chkbCheck()->setChecked(checked);
            tips->btCloseClick();
        }, vtest::ModalWatch::Of<TfrmTips>());
    };
    TfrmUpdate form;
    {
        const auto closer = closeInfo(false);
        EXPECT_EQ(form.ShowUpdateInfo(), 1);
    }
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("wtmp/updateinfo/index.html"))));
    {
        const auto closer = closeInfo(true);
        EXPECT_TRUE(form.CheckVersion(0));
    }
    EXPECT_TRUE(host_.shown.empty());
    EXPECT_EQ(opened_.Texts().size(), 1);

    // A hostile package.
    {
        ZipArchive zip(lab.RootFile(QStringLiteral("updateinfo.zip")), ZipArchive::OpenMode::Create);
        zip.AddData("<html>hi</html>", QStringLiteral("index.html"), {}, ZipMethod::Store);
        zip.AddData("owned", QStringLiteral("../../escaped.txt"), {}, ZipMethod::Store);
        zip.Commit();
    }
    const QStringList before = Listing(Path({}));
    host_.answer = mrNo;
    EXPECT_EQ(form.ShowUpdateInfo(), 0);
    EXPECT_FALSE(form.CheckVersion(0));
    EXPECT_EQ(host_.shown, std::vector<int>{mtInformation});
    const QStringList after = Listing(Path({}));
    EXPECT_TRUE(after.filter(QStringLiteral("escaped")).isEmpty()) << after.join(' ').toStdString();
    EXPECT_EQ(after.filter(QRegularExpression(QStringLiteral("^(data|udata)/"))),
              before.filter(QRegularExpression(QStringLiteral("^(data|udata)/"))));
}

// Price lists: the installed one's hash is asked for, the lab's newer list is
// stored in {_data}; then the lab says "noupdate". "NOUPDATE", an empty,
// garbled or HTML answer leave the list as it is.
TEST_F(UpdateCheck, PriceListsAreReplacedOnlyByPriceLists) {
    DemoLab lab;
    OTEST_START_LAB(lab, {QStringLiteral("--price-ids"), QStringLiteral("00;07")});
    UseLab(lab);
    ini_->WriteString(QStringLiteral("settings"), QStringLiteral("productid"), QStringLiteral("00;../x;07;;"));
    const QByteArray installed = "[common]\r\nversion=2024-1\r\n[unitprice00]\r\nmaxlayflat=40\r\n";
    vtest::WriteFileBytes(Path(QStringLiteral("data/prices00.dat")), installed);
    RefreshPriceFiles();
    const QByteArray labList = vtest::ReadFileBytes(lab.RootFile(QStringLiteral("prices/prices00.dat")));
    EXPECT_EQ(vtest::ReadFileBytes(Path(QStringLiteral("udata/prices00.dat"))), labList);
    EXPECT_EQ(vtest::ReadFileBytes(Path(QStringLiteral("data/prices00.dat"))), installed);
    EXPECT_TRUE(lab.Log().contains(QStringLiteral("PRICES 00 %1 sent").arg(Md5(installed))));
    // No list for 07 here: nothing asked. "../x" never reaches the lab.
    EXPECT_TRUE(lab.Log().filter(QStringLiteral("PRICES 07")).isEmpty());
    EXPECT_TRUE(lab.Log().filter(QStringLiteral("x")).filter(QStringLiteral("PRICES")).isEmpty());

    // ProductList wins over productid.
    ini_->WriteString(QStringLiteral("settings"), QStringLiteral("productlist"), QStringLiteral("00"));
    RefreshPriceFiles();
    EXPECT_TRUE(lab.Log().contains(QStringLiteral("PRICES 00 %1 noupdate").arg(Md5(labList))));

    for (const QString &answer : {QStringLiteral("NOUPDATE"), QStringLiteral("[common]\r\nname=no version\r\n"),
                                 QStringLiteral("<html><body>502</body></html>"), QStringLiteral("CRYP\x01garbled")}) {
        ASSERT_TRUE(lab.Start({QStringLiteral("--price-answer"), answer}));
        UseLab(lab);
        RefreshPriceFiles();
        EXPECT_EQ(vtest::ReadFileBytes(Path(QStringLiteral("udata/prices00.dat"))), labList) << answer.toStdString();
        EXPECT_EQ(Listing(Path(QStringLiteral("udata"))), QStringList{QStringLiteral("prices00.dat")});
        EXPECT_EQ(Listing(Path(QStringLiteral("wtmp"))), QStringList());
    }
}

// A check 91 days old with the server down: the reminder names 91 days and
// the lab's host; a first check only notes the date.
TEST_F(UpdateCheck, TheReminderCountsWholeDays) {
    EXPECT_FALSE(CheckForUpdate(0));
    EXPECT_TRUE(host_.shown.empty());
    EXPECT_NEAR(LastCheck(), Now(), 0.01);

    UserIniWriteValue(QStringLiteral("common"), QStringLiteral("lastupdatecheck"), Now() - 91.2, true);
    EXPECT_FALSE(CheckForUpdate(0));
    ASSERT_EQ(host_.shown, std::vector<int>{mtWarning});
    EXPECT_EQ(host_.texts.first(), QStringLiteral("91 days; Lab.Example:8080"));
    EXPECT_NEAR(LastCheck(), Now() - 91.2, 0.01);

    host_.shown.clear();
    UserIniWriteValue(QStringLiteral("common"), QStringLiteral("lastupdatecheck"), Now() - 90.5, true);
    EXPECT_FALSE(CheckForUpdate(0));
    EXPECT_TRUE(host_.shown.empty());
}

// A lab that takes the connection and never answers, at start-up and from
// the Help menu: Esc in the wait window ends the check at once, asks the
// lab for nothing more (no price list) and says nothing.
TEST_F(UpdateCheck, CancelOfTheWaitForASilentLabEndsTheCheck) {
    vtest::SilentServer lab;
    ASSERT_TRUE(lab.IsListening());
    ini_->WriteString(QStringLiteral("update"), QStringLiteral("updatelink"), lab.Url(QStringLiteral("/update?type={type}")));
    ini_->WriteString(QStringLiteral("update"), QStringLiteral("pricelink"), lab.Url(QStringLiteral("/prices?id={proid}")));
    ini_->WriteString(QStringLiteral("settings"), QStringLiteral("productid"), QStringLiteral("00"));
    vtest::WriteFileBytes(Path(QStringLiteral("data/prices00.dat")), "[common]\r\nversion=1\r\n");
    InstallProgressWindowHost();
    const auto noHost = qScopeGuard([] { SetProgressWindowHost(nullptr); });
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        const int before = lab.Connections();
        bool started = true;
        const qint64 took =
            vtest::EscapeWhenShown(vtest::ModalWatch::Of<TProgressWindow>(), [&] { started = CheckForUpdate(mode); });
        EXPECT_FALSE(started);
        ASSERT_GE(took, 0);
        EXPECT_LE(took, vtest::ScaledWaitMs(1000));
        EXPECT_EQ(lab.Connections() - before, 1) << "only the version was asked for";
        EXPECT_TRUE(host_.shown.empty()) << host_.texts.join(u'\n').toStdString();
    }
    // Esc while the first of two price lists is asked for: the second is not.
    ini_->WriteString(QStringLiteral("settings"), QStringLiteral("productid"), QStringLiteral("00;07"));
    vtest::WriteFileBytes(Path(QStringLiteral("data/prices07.dat")), "[common]\r\nversion=1\r\n");
    const int before = lab.Connections();
    EXPECT_GE(vtest::EscapeWhenShown(vtest::ModalWatch::Of<TProgressWindow>(), [] { RefreshPriceFiles(); }), 0);
    EXPECT_EQ(lab.Connections() - before, 1);
    for (const char *name : {"udata/prices00.dat", "udata/prices07.dat"})
        EXPECT_FALSE(QFileInfo::exists(Path(QLatin1String(name))));
}

} // namespace
