// The support transfer: which files it offers, what it sends for each kind
// of archive, the access phrases, and a transfer to the demo lab.

#include "orders/support/frm_emergency.h"

#include "controls/combos/zu_combo_box.h"
#include "controls/edits/filter_edit.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/formats/archive_inspection.h"
#include "core/formats/pc1.h"
#include "core/i18n/message_dlg.h"
#include "core/util/errors.h"
#include "core/util/ini_engine.h"
#include "core/util/secrets.h"
#include "orders/tests/demo_lab.h"
#include "orders/tests/recording_host.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using otest::RecordingHost;

class SupportTransfer : public vtest::TempDirTest {
protected:
    void SetUp() override {
        ReleaseSettings();
        QDir().mkpath(Path(QStringLiteral("projects")));
        QDir().mkpath(Path(QStringLiteral("orders")));
        RegisterVirtualPath(QStringLiteral("data"), Path(QStringLiteral("data")), vpCreate);
        RegisterVirtualPath(QStringLiteral("_projects"), Path(QStringLiteral("projects")), 0);
        RegisterVirtualPath(QStringLiteral("_orders"), Path(QStringLiteral("orders")), 0);
    }
    void TearDown() override { ReleaseSettings(); }

    // An archive whose scrambled comment makes it the kind that Comment says.
    QString Archive(const QString &name, const QString &comment) {
        const QString file = Path(name);
        ZipArchive zip(file, ZipArchive::OpenMode::Create);
        zip.AddData("[common]", QStringLiteral("project.dat"), ProjectArchivePassword());
        zip.SetComment(Pc1EncryptWide(comment, SecretBytes(TSecret::Pc1ArchiveKey)));
        zip.Commit();
        return file;
    }
    // The product's support server is Lab.
    void UseLab(const otest::DemoLab &lab) {
        TZuMemIniFile *ini = ProductConfig();
        ASSERT_NE(ini, nullptr);
        const auto set = [ini](const char *key, const QString &value) {
            ini->WriteString(QStringLiteral("emergency"), QLatin1String(key), value);
        };
        set("server", lab.Host());
        set("user", QStringLiteral("lab"));
        set("password", lab.Password());
        set("transferlink",
            QStringLiteral("http://127.0.0.1:%1/transfer?zuo={zuo}&zuosize={zuosize}").arg(lab.HttpPort()));
    }
    RecordingHost host;
};

void TypeText(QWidget *w, const QString &text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

TEST_F(SupportTransfer, ListsProjectsThenOrdersWithoutSeparatorAtTheEnds) {
    const QString projects = Path(QStringLiteral("projects"));
    const QString orders = Path(QStringLiteral("orders"));
    EXPECT_TRUE(ListSupportFiles(projects, orders).isEmpty());
    // No project (it was moved away): the order archives all the same.
    vtest::WriteFileBytes(orders + QStringLiteral("/a.zuo"), "x");
    vtest::WriteFileBytes(orders + QStringLiteral("/B.ZUO"), "x");
    EXPECT_EQ(ListSupportFiles(projects, orders),
              (QStringList{orders + QStringLiteral("/a.zuo"), orders + QStringLiteral("/B.ZUO")}));
    QFile::remove(orders + QStringLiteral("/B.ZUO"));

    vtest::WriteFileBytes(projects + QStringLiteral("/Trip.VBK"), "x");
    vtest::WriteFileBytes(projects + QStringLiteral("/b.vbk"), "x");
    vtest::WriteFileBytes(projects + QStringLiteral("/notes.txt"), "x");
    vtest::WriteFileBytes(projects + QStringLiteral("/.vbk"), "x");
    QDir().mkpath(projects + QStringLiteral("/folder.vbk"));
    QDir().mkpath(projects + QStringLiteral("/deep"));
    vtest::WriteFileBytes(projects + QStringLiteral("/deep/c.vbk"), "x");
    EXPECT_EQ(ListSupportFiles(projects, orders),
              (QStringList{projects + QStringLiteral("/b.vbk"), projects + QStringLiteral("/Trip.VBK"),
                           QStringLiteral("-"), orders + QStringLiteral("/a.zuo")}));

    // Projects but no order archive: no separator left at the end.
    QFile::remove(orders + QStringLiteral("/a.zuo"));
    EXPECT_EQ(ListSupportFiles(projects, orders),
              (QStringList{projects + QStringLiteral("/b.vbk"), projects + QStringLiteral("/Trip.VBK")}));
}

TEST_F(SupportTransfer, SendsArchivesAsTheyAreAndSplitProjectsWithTheirFolder) {
    const QString target = Path(QStringLiteral("out.zip"));
    struct Case {
        const char *name;
        const char *comment;
    } whole[] = {{"v3.vbk", "[common]\r\nversion=3"},
                 {"v5.vbk", "[common]\r\nversion=5"},
                 {"order.zuo", "[order]\r\nversion=3"}};
    for (const Case &c : whole) {
        const QString file = Archive(QString::fromLatin1(c.name), QString::fromLatin1(c.comment));
        QFile::remove(target);
        PrepareSupportFile(file, target);
        EXPECT_EQ(vtest::ReadFileBytes(target), vtest::ReadFileBytes(file)) << c.name;
    }

    // A split project goes with the files of the folder beside it.
    const QString split = Archive(QStringLiteral("Trip.vbk"), QStringLiteral("[common]\r\nversion=4"));
    QDir().mkpath(Path(QStringLiteral("Trip Files/sub")));
    vtest::WriteFileBytes(Path(QStringLiteral("Trip Files/e1.image")), QByteArray(5000, 'i'));
    vtest::WriteFileBytes(Path(QStringLiteral("Trip Files/sub/x")), "not part of it");
    QFile::remove(target);
    PrepareSupportFile(split, target);
    VTEST_REQUIRE_TOOL("unzip");
    const vtest::ToolResult listed = vtest::RunTool("unzip", {"-Z1", target});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.constData();
    EXPECT_EQ(QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("Trip.vbk"), QStringLiteral("Trip Files/e1.image")}));
    EXPECT_EQ(vtest::RunTool("unzip", {"-tq", target}).exitCode, 0);

    // Anything else is not sent; a damaged ZIP raises.
    QFile::remove(target);
    vtest::WriteFileBytes(Path(QStringLiteral("plain.vbk")), "no archive");
    PrepareSupportFile(Path(QStringLiteral("plain.vbk")), target);
    EXPECT_FALSE(QFile::exists(target));
    vtest::WriteFileBytes(Path(QStringLiteral("broken.vbk")), "PK\x03\x04 broken");
    EXPECT_THROW(PrepareSupportFile(Path(QStringLiteral("broken.vbk")), target), EZuError);
}

TEST_F(SupportTransfer, OkNeedsAFileAndAnAccessPhraseTypedInAnyCase) {
    Archive(QStringLiteral("projects/Trip.vbk"), QStringLiteral("[common]\r\nversion=5"));
    TfrmEmergency form;
    form.show();
    ASSERT_EQ(form.cbFiles()->count(), 1);
    EXPECT_FALSE(form.btOK()->isEnabled());
    TypeText(form.feditTransferCode(), QStringLiteral("zorbim-flat ken"));
    EXPECT_EQ(form.feditTransferCode()->text(), QStringLiteral("ZORBIMFLATKEN"));
    EXPECT_FALSE(form.btOK()->isEnabled()) << "no file chosen yet";
    form.cbFiles()->setCurrentIndex(0);
    EXPECT_TRUE(form.btOK()->isEnabled());
    form.feditTransferCode()->setText(QStringLiteral("ZORBIMFLATKE"));
    EXPECT_FALSE(form.btOK()->isEnabled());
    form.feditTransferCode()->setText(QStringLiteral("QWOLTANIRUMPEXD"));
    EXPECT_TRUE(form.btOK()->isEnabled());

    // A lab's edition sets phrases of its own.
    qputenv("VOLUMBRA_SECRET_SUPPORT_PHRASE", "LABCODE7");
    EXPECT_TRUE(IsSupportAccessPhrase(QStringLiteral("LABCODE7")));
    EXPECT_FALSE(IsSupportAccessPhrase(QStringLiteral("QWOLTANIRUMPEXD")));
    qunsetenv("VOLUMBRA_SECRET_SUPPORT_PHRASE");
    EXPECT_FALSE(IsSupportAccessPhrase(QString()));
}

TEST_F(SupportTransfer, AFailedPreparationSaysWhyAndSendsNothing) {
    vtest::WriteFileBytes(Path(QStringLiteral("projects/broken.vbk")), "PK\x03\x04 broken");
    TfrmEmergency form;
    form.cbFiles()->setCurrentIndex(0);
    EXPECT_TRUE(form.PrepareFile().isEmpty());
    ASSERT_EQ(host.shown, std::vector<int>{mtError});
}

// End to end: the chosen project arrives at the lab's support server.
TEST_F(SupportTransfer, TheChosenProjectArrivesAtTheLab) {
    otest::DemoLab lab;
    OTEST_START_LAB(lab, {});
    UseLab(lab);
    ASSERT_FALSE(HasFatalFailure());
    const QString project = Archive(QStringLiteral("projects/Trip.vbk"), QStringLiteral("[common]\r\nversion=5"));
    TfrmEmergency form;
    form.cbFiles()->setCurrentIndex(0);
    form.feditTransferCode()->setText(QStringLiteral("QWOLTANIRUMPEXD"));
    ASSERT_TRUE(form.btOK()->isEnabled());
    form.btOKClick();
    EXPECT_EQ(host.shown, std::vector<int>{mtInformation});
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const QStringList received = QDir(lab.Root()).entryList(QDir::Files);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(vtest::ReadFileBytes(lab.RootFile(received.first())), vtest::ReadFileBytes(project));
    EXPECT_EQ(lab.Log().filter(QRegularExpression(QStringLiteral("^NOTIFY \\S+ \\d+ ok$"))).size(), 1);
}

// A transfer cut by the lab and tried again: the prepared file is kept, so
// its remote name stays and the lab's partial copy is continued rather than
// a second one begun.
TEST_F(SupportTransfer, ARetryContinuesTheLabsPartialCopy) {
    otest::DemoLab lab;
    OTEST_START_LAB(lab, {QStringLiteral("--drop-after"), QStringLiteral("100000")});
    UseLab(lab);
    ASSERT_FALSE(HasFatalFailure());
    // A split project: what is sent is zipped afresh at every preparation.
    Archive(QStringLiteral("projects/Trip.vbk"), QStringLiteral("[common]\r\nversion=4"));
    QDir().mkpath(Path(QStringLiteral("projects/Trip Files")));
    QByteArray picture(300000, Qt::Uninitialized);
    QRandomGenerator random(78);
    for (char &c : picture)
        c = char(random.generate());
    vtest::WriteFileBytes(Path(QStringLiteral("projects/Trip Files/e1.image")), picture);
    TfrmEmergency form;
    form.cbFiles()->setCurrentIndex(0);
    form.feditTransferCode()->setText(QStringLiteral("QWOLTANIRUMPEXD"));
    form.btOKClick();
    EXPECT_EQ(host.shown, std::vector<int>{mtError}) << "the lab cut the first transfer";
    form.btOKClick();
    EXPECT_EQ(host.shown, (std::vector<int>{mtError, mtInformation}));
    const QStringList received = QDir(lab.Root()).entryList(QDir::Files);
    ASSERT_EQ(received.size(), 1) << received.join(u' ').toStdString();
    VTEST_REQUIRE_TOOL("unzip");
    EXPECT_EQ(vtest::RunTool("unzip", {"-tq", lab.RootFile(received.first())}).exitCode, 0);
}

} // namespace
