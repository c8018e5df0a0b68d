// The disc-writing dialog on an image-file drive ("stdio:"): which archives
// and drives let Burn go, the name on the disc, and a written order archive
// that xorriso reads back byte for byte.

#include "orders/cdburn/frm_cd_burn.h"

#include "controls/buttons/zu_buttons.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/formats/pc1.h"
#include "core/i18n/message_dlg.h"
#include "core/util/codepage.h"
#include "core/util/secrets.h"
#include "orders/tests/recording_host.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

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
    otest::RecordingHost host;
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
    EXPECT_TRUE(form.btBurn()->isEnabled());
    EXPECT_TRUE(host.shown.empty());
}

TEST_F(CdBurnDialog, AnArchiveNamedOutsideTheCodePageIsWrittenAsOrderZuo) {
    VTEST_REQUIRE_TOOL("xorriso");
    const QString order =
        Archive(QStringLiteral("\u05d8\u05d9\u05d5\u05dc.zuo"), QStringLiteral("[order]\r\nversion=3\r\n"));
    const QList<TCdDevice> drive = ImageDrive(QStringLiteral("disc.iso"));
    TfrmCDBurn form;
    ASSERT_TRUE(form.Init(order, &drive));
    EXPECT_TRUE(form.feditFileName()->isHidden());
    EXPECT_TRUE(form.labText3()->isHidden());
    ASSERT_TRUE(form.btBurn()->isEnabled());
    form.btBurnClick();
    EXPECT_TRUE(host.shown.empty()) << "an image file is mounted nowhere: no question";
    EXPECT_EQ(form.result(), QDialog::Accepted);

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
    ASSERT_TRUE(form.btBurn()->isEnabled());
    // The archive goes away between the check and the write.
    QFile::remove(order);
    form.btBurnClick();
    EXPECT_EQ(host.shown, std::vector<int>{mtError});
    EXPECT_NE(form.result(), QDialog::Accepted);
}

} // namespace
