// The disc-writing dialog on an image-file drive ("stdio:"): which archives
// and drives let Burn go, the name on the disc, and a written order archive
// that xorriso reads back byte for byte.

#include "orders/cdburn/frm_cd_burn.h"

#include "controls/buttons/zu_buttons.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/util/ini_engine.h"
#include "core/formats/pc1.h"
#include "core/i18n/message_dlg.h"
#include "core/util/codepage.h"
#include "core/util/secrets.h"
#include "orders/tests/edition_texts.h"
#include "orders/tests/recording_host.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/test_support.h"
#include "tests/support/url_catcher.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class CdBurnDialog : public vtest::TempDirTest {
protected:
    void SetUp() override {
        RegisterVirtualPath(QStringLiteral("_orders"), Path(QStringLiteral("orders")), 0);
        codePage_ = AnsiCodePage();
        SetAnsiCodePage(1252);
    }
    void TearDown() override { SetAnsiCodePage(codePage_); }
    QString Archive(const QString &name, const QString &description) {
        const QString file = Path(name);
        ZipArchive zip(file, ZipArchive::OpenMode::Create);
        zip.AddData(QByteArray(300000, 'p'), QStringLiteral("0001.jpg"), {}, ZipMethod::Store);
        zip.SetComment(Pc1EncryptWide(description, SecretBytes(TSecret::Pc1ArchiveKey)));
        zip.Commit();
        return file;
    }
    QList<TCdDevice> ImageDrive(const QString &name) {
        return {TCdDevice{QStringLiteral("stdio:") + Path(name), QStringLiteral("Image file")}};
    }
    // The drive is asked beside the window: its answer arrives with the
    // window's timer. True once Burn's state is Enabled.
    static bool WaitForBurn(TfrmCDBurn &form, bool enabled = true) {
        QElapsedTimer clock;
        clock.start();
        while (form.btBurn()->isEnabled() != enabled && clock.elapsed() < 15000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return form.btBurn()->isEnabled() == enabled;
    }
    otest::RecordingHost host;
    vtest::TUrlCatcher urls; // no file manager starts
    int codePage_ = 1252;
};

TEST_F(CdBurnDialog, NamesOnTheDiscKeepToTheAnsiCodePage) {
    EXPECT_EQ(DiscNameOf(QStringLiteral("/x/Trip 2026.zuo")), QStringLiteral("Trip 2026.zuo"));
    EXPECT_EQ(DiscNameOf(QStringLiteral("/x/caf\u00e9.zuo")), QStringLiteral("caf\u00e9.zuo"));
    EXPECT_EQ(DiscNameOf(QStringLiteral("/x/\u05d8\u05d9\u05d5\u05dc.zuo")), QStringLiteral("order.zuo"));
    EXPECT_TRUE(DiscMountPoint(QStringLiteral("stdio:/tmp/disc.iso")).isEmpty());
}

TEST_F(CdBurnDialog, BurnNeedsAWriterAndAValidArchive) {
    const QString v1 = Archive(QStringLiteral("old.zuo"), QStringLiteral("[order]\r\nname=a\r\n"));
    const QString zip = Archive(QStringLiteral("new.zip"), QStringLiteral("[order]\r\nversion=3\r\n"));
    {
        // No writer: an empty list, Burn stays off.
        const QList<TCdDevice> none;
        TfrmCDBurn form;
        ASSERT_TRUE(form.Init(v1, &none));
        EXPECT_EQ(form.cbDrives()->count(), 0);
        EXPECT_FALSE(form.btBurn()->isEnabled());
    }
    const QList<TCdDevice> drive = ImageDrive(QStringLiteral("disc.iso"));
    TfrmCDBurn form;
    ASSERT_TRUE(form.Init({}, &drive));
    EXPECT_FALSE(form.feditFileName()->isHidden());
    EXPECT_FALSE(form.feditFileName()->Button()->icon().isNull()) << "the chooser's button shows no picture";
    EXPECT_FALSE(form.btBurn()->isEnabled());
    EXPECT_FALSE(form.AcceptChosenFile(zip));
    EXPECT_FALSE(form.AcceptChosenFile(Path(QStringLiteral("missing.zuo"))));
    EXPECT_FALSE(form.btBurn()->isEnabled());
    // Only the header is asked: the first version goes to a disc.
    EXPECT_TRUE(form.AcceptChosenFile(v1));
    EXPECT_TRUE(WaitForBurn(form));
    EXPECT_TRUE(host.shown.empty());
}

TEST_F(CdBurnDialog, AnArchiveNamedOutsideTheCodePageIsWrittenAsOrderZuo) {
    VTEST_REQUIRE_TOOL("xorriso");
    const otest::EditionTexts texts(Path(QString()));
    ASSERT_TRUE(texts.Available()) << "the demo edition is not built";
    const QString order =
        Archive(QStringLiteral("\u05d8\u05d9\u05d5\u05dc.zuo"), QStringLiteral("[order]\r\nversion=3\r\n"));
    const QList<TCdDevice> drive = ImageDrive(QStringLiteral("disc.iso"));
    TfrmCDBurn form;
    ASSERT_TRUE(form.Init(order, &drive));
    EXPECT_TRUE(form.feditFileName()->isHidden());
    EXPECT_TRUE(form.labText3()->isHidden());
    ASSERT_TRUE(WaitForBurn(form));
    form.btBurnClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The written image is told where it is, and OK opens its folder.
    ASSERT_EQ(host.shown, std::vector<int>{mtInformation});
    EXPECT_EQ(host.texts.value(0).toStdString(),
              "The disc image has been written and checked. It is the file\r\n" +
                  QFileInfo(Path(QStringLiteral("disc.iso"))).canonicalFilePath().toStdString() +
                  "\r\n\r\nDo you want to open its folder now?");
    EXPECT_EQ(urls.Texts(), QStringList{QFileInfo(Path(QString())).canonicalFilePath()});

    const QString out = Path(QStringLiteral("back.zuo"));
    const vtest::ToolResult extracted = vtest::RunTool(
        "xorriso", {"-osirrox", "on", "-indev", Path(QStringLiteral("disc.iso")), "-extract", "/order.zuo", out});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err.constData();
    EXPECT_EQ(vtest::ReadFileBytes(out), vtest::ReadFileBytes(order));
}

TEST_F(CdBurnDialog, AWriteThatCannotStartIsAnError) {
    const QString order = Archive(QStringLiteral("a.zuo"), QStringLiteral("[order]\r\nversion=3\r\n"));
    const QList<TCdDevice> drive = ImageDrive(QStringLiteral("disc.iso"));
    TfrmCDBurn form;
    ASSERT_TRUE(form.Init(order, &drive));
    ASSERT_TRUE(WaitForBurn(form));
    // The archive goes away between the check and the write.
    QFile::remove(order);
    form.btBurnClick();
    EXPECT_EQ(host.shown, std::vector<int>{mtError});
    EXPECT_NE(form.result(), QDialog::Accepted);
}

// An image file that is none (a link to a device in its place) is never
// opened: the window names it once and Write stays off. One that turns into
// a folder between the check and the write is refused the same way.
TEST_F(CdBurnDialog, AnImageFileThatIsNoneIsRefusedByName) {
    const otest::EditionTexts texts(Path(QString()));
    ASSERT_TRUE(texts.Available()) << "the demo edition is not built";
    const QString order = Archive(QStringLiteral("a.zuo"), QStringLiteral("[order]\r\nversion=3\r\n"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), Path(QStringLiteral("null.iso"))));
    const QString refused = QStringLiteral("The disc image cannot be written to\r\n%1\r\n\r\nThat is no ordinary file "
                                           "(a device, a folder or a link to one stands there). Nothing has been written.");
    {
        const QList<TCdDevice> drive = ImageDrive(QStringLiteral("null.iso"));
        TfrmCDBurn form;
        ASSERT_TRUE(form.Init(order, &drive));
        QElapsedTimer clock;
        clock.start();
        // A few answers of the drive: told once.
        while (clock.elapsed() < 2500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(host.shown, std::vector<int>{mtError});
        EXPECT_EQ(host.texts.value(0), refused.arg(Path(QStringLiteral("null.iso"))));
        EXPECT_FALSE(form.btBurn()->isEnabled());
    }
    host.shown.clear();
    host.texts.clear();
    const QList<TCdDevice> drive = ImageDrive(QStringLiteral("disc.iso"));
    TfrmCDBurn form;
    ASSERT_TRUE(form.Init(order, &drive));
    ASSERT_TRUE(WaitForBurn(form));
    QFile::remove(Path(QStringLiteral("disc.iso")));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("disc.iso"))));
    form.btBurnClick();
    ASSERT_EQ(host.shown, std::vector<int>{mtError});
    EXPECT_EQ(host.texts.value(0), refused.arg(Path(QStringLiteral("disc.iso"))));
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_TRUE(QDir(Path(QStringLiteral("disc.iso"))).isEmpty());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(host.shown.size(), 1u) << "told twice";
}

// The drives of the product configuration: image files in existing
// folders; other addresses are left to the scan, or refused in the debug log
// (the file check itself is TCdBurner's, with its own table).
TEST_F(CdBurnDialog, TheProductNamesImageFileDrives) {
    ReleaseSettings();
    RegisterVirtualPath(QStringLiteral("data"), Path(QStringLiteral("data")), vpCreate);
    RegisterVirtualPath(QStringLiteral("_data"), Path(QStringLiteral("user data")), vpCreate);
    RegisterVirtualPath(QStringLiteral("wtmp"), Path(QStringLiteral("wtmp")), vpCreate);
    InitDebugLog();
    const auto release = qScopeGuard([] {
        ReleaseSettings();
        ReleaseDebugLog();
    });
    TZuMemIniFile *ini = ProductConfig();
    ASSERT_NE(ini, nullptr);
    const QString data = QFileInfo(ExpandPath(QStringLiteral("{_data}"))).canonicalFilePath();
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), data + QStringLiteral("/null.iso")));
    const struct {
        const char *drives;
        QStringList addresses;
        QStringList refused;
    } cases[] = {
        {"", {}, {}},
        {"stdio:{_data}/order-disc.iso", {QStringLiteral("stdio:") + data + QStringLiteral("/order-disc.iso")}, {}},
        {" stdio:{_data}/a.iso ; /dev/sr0;stdio:relative.iso;stdio:{nowhere}/b.iso;stdio:/tmp/x/../c.iso",
         {QStringLiteral("stdio:") + data + QStringLiteral("/a.iso"),
          QStringLiteral("stdio:") + QFileInfo(QStringLiteral("/tmp")).canonicalFilePath() + QStringLiteral("/c.iso")},
         {QStringLiteral("stdio:relative.iso"), QStringLiteral("stdio:{nowhere}/b.iso")}},
        // No folder is made for a drive, and no device taken for one.
        {"stdio:{_data}/Disc/order-disc.iso;stdio:/dev/null;stdio:{_data}/null.iso;stdio:{_data}",
         {},
         {QStringLiteral("stdio:{_data}/Disc/order-disc.iso"), QStringLiteral("stdio:/dev/null"),
          QStringLiteral("stdio:{_data}/null.iso"), QStringLiteral("stdio:{_data} ")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.drives);
        ClearDebugLog();
        ini->WriteString(QStringLiteral("cdburn"), QStringLiteral("drives"), QString::fromUtf8(c.drives));
        QStringList addresses;
        for (const TCdDevice &d : ConfiguredDiscDrives(QStringLiteral("Image %s")))
            addresses << d.Address;
        EXPECT_EQ(addresses, c.addresses);
        if (!c.addresses.isEmpty()) {
            EXPECT_TRUE(HasCdWriter()) << "the command is offered";
        }
        const QString log = QString::fromUtf8(vtest::ReadFileBytes(DebugLogFile()->LogFile()));
        for (const QString &refused : c.refused)
            EXPECT_TRUE(log.contains(QStringLiteral("drive refused: ") + refused)) << log.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/Disc")));
    ini->WriteString(QStringLiteral("cdburn"), QStringLiteral("drives"), QStringLiteral("stdio:{_data}/a.iso"));
    EXPECT_EQ(ConfiguredDiscDrives(QStringLiteral("Image %s")).value(0).Description, QStringLiteral("Image a.iso"));

    // The dialog lists the product's drive after the machine's writers,
    // writes the order there and says where it is.
    VTEST_REQUIRE_TOOL("xorriso");
    ini->WriteString(QStringLiteral("cdburn"), QStringLiteral("drives"), QStringLiteral("stdio:{_data}/order-disc.iso"));
    const otest::EditionTexts texts(Path(QString()));
    ASSERT_TRUE(texts.Available()) << "the demo edition is not built";
    const QString order = Archive(QStringLiteral("Trip.zuo"), QStringLiteral("[order]\r\nversion=3\r\n"));
    TfrmCDBurn form;
    ASSERT_TRUE(form.Init(order));
    ASSERT_GE(form.cbDrives()->count(), 1);
    form.cbDrives()->setCurrentIndex(form.cbDrives()->count() - 1);
    ASSERT_TRUE(WaitForBurn(form));
    host.answer = mrCancel;
    form.btBurnClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(host.shown, std::vector<int>{mtInformation});
    EXPECT_TRUE(host.texts.value(0).contains(data + QStringLiteral("/order-disc.iso"))) << host.texts.value(0).toStdString();
    const vtest::ToolResult listed =
        vtest::RunTool("xorriso", {"-indev", data + QStringLiteral("/order-disc.iso"), "-ls", "/"});
    EXPECT_TRUE(listed.out.contains("'Trip.zuo'")) << listed.out.constData() << listed.err.constData();
}

// A drive that takes its time to answer: the window goes on meanwhile and
// Burn comes on with the answer.
TEST_F(CdBurnDialog, TheDriveIsAskedBesideTheWindow) {
    struct SlowDrive : TfrmCDBurn {
        bool DriveReady(const QString &Address) override {
            QThread::msleep(1500);
            return TfrmCDBurn::DriveReady(Address);
        }
    };
    const QString order = Archive(QStringLiteral("a.zuo"), QStringLiteral("[order]\r\nversion=3\r\n"));
    const QList<TCdDevice> drive = ImageDrive(QStringLiteral("disc.iso"));
    SlowDrive form;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(form.Init(order, &drive));
    form.TimerTimer();
    EXPECT_LT(clock.elapsed(), 1000) << "the window waited for the drive";
    EXPECT_FALSE(form.btBurn()->isEnabled());
    EXPECT_TRUE(WaitForBurn(form));
}

// An archive larger than the disc's free space is refused before anything
// is written, with what it needs and what the disc has.
TEST_F(CdBurnDialog, AnArchiveLargerThanTheDiscIsRefusedBeforeWriting) {
    const otest::EditionTexts texts(Path(QString()));
    ASSERT_TRUE(texts.Available()) << "the demo edition is not built";
    struct SmallDisc : TfrmCDBurn {
        qint64 DiscSpace() override { return 200 * 1024; }
    };
    // An archive of 3 MB: its image needs 4 MB when rounded up.
    const QString order = Path(QStringLiteral("big.zuo"));
    {
        ZipArchive zip(order, ZipArchive::OpenMode::Create);
        zip.AddData(QByteArray(3 * 1024 * 1024, 'p'), QStringLiteral("0001.jpg"), {}, ZipMethod::Store);
        zip.SetComment(Pc1EncryptWide(QStringLiteral("[order]\r\nversion=3\r\n"), SecretBytes(TSecret::Pc1ArchiveKey)));
        zip.Commit();
    }
    const QList<TCdDevice> drive = ImageDrive(QStringLiteral("disc.iso"));
    SmallDisc form;
    ASSERT_TRUE(form.Init(order, &drive));
    ASSERT_TRUE(WaitForBurn(form));
    form.btBurnClick();
    ASSERT_EQ(host.shown, std::vector<int>{mtError});
    EXPECT_EQ(host.texts.value(0).toStdString(),
              "Your order archive needs 4 MB on the disc, but the disc has only 0 MB free. Nothing has been written. "
              "Please insert a blank disc with enough space.");
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_FALSE(QFileInfo(Path(QStringLiteral("disc.iso"))).size() > 0) << "the blank disc was used";
    // The same archive on the disc as it is goes.
    TfrmCDBurn roomy;
    ASSERT_TRUE(roomy.Init(order, &drive));
    ASSERT_TRUE(WaitForBurn(roomy));
    roomy.btBurnClick();
    EXPECT_EQ(roomy.result(), QDialog::Accepted);
}

} // namespace
