// A customer orders the book, in English and in Hebrew: the program on its
// own X server with a fresh home, the demo lab on loopback named in the
// edition's license file. Order > Check, then Order > Order through the real
// checkout (typed by xdotool); the lab cuts the first upload and OK resumes
// it. The lab's copy is judged by sha256sum and unzip, its log by the one
// notification. The same book is then shared (the package reaches the lab)
// and written to an image-file disc that xorriso reads back.

#include "core/formats/archive_inspection.h"
#include "orders/tests/demo_lab.h"
#include "app/tests/journeys/journey_fixture.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

namespace {

QString Sha256(const QString &file) {
    return QString::fromLatin1(vtest::RunTool(QStringLiteral("sha256sum"), {file}).out.left(64));
}

class OrderJourney : public vjourney::JourneyOnScreen {
protected:
    void SetUp() override {
        JourneyOnScreen::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char *tool : {"unzip", "sha256sum"})
            VTEST_REQUIRE_TOOL(tool);
    }

    // The files the lab holds at its root.
    static QStringList LabFiles(const otest::DemoLab &lab) {
        return QDir(lab.Root()).entryList(QDir::Files, QDir::Name);
    }
    // The installation speaks to Lab: its ports, user and password in
    // place of the demo edition's; its disc is the image file Disc.
    void PointAtLab(const otest::DemoLab &lab, const QString &disc) {
        const QString file = inst_.Folder() + QStringLiteral("/inst/data/license.dat");
        QString text = QString::fromUtf8(vtest::ReadFileBytes(file));
        const qsizetype drives = text.indexOf(QStringLiteral("drives=stdio:"));
        ASSERT_GE(drives, 0) << "the demo edition names no disc image";
        text.replace(drives, text.indexOf(u'\n', drives) - drives, QStringLiteral("drives=stdio:") + disc);
        text.replace(QStringLiteral("127.0.0.1:8721"), QStringLiteral("127.0.0.1:%1").arg(lab.FtpPort()));
        text.replace(QStringLiteral("127.0.0.1:8731"), QStringLiteral("127.0.0.1:%1").arg(lab.HttpPort()));
        text.replace(QStringLiteral("user=lumen"), QStringLiteral("user=lab"));
        text.replace(QStringLiteral("password=lumen-demo"), QStringLiteral("password=") + lab.Password());
        vtest::WriteFileBytes(file, text.toUtf8());
    }
};

TEST_P(OrderJourney, CheckOrderShareAndDisc) {
    // The first transfer is cut a little way in.
    otest::DemoLab lab;
    OTEST_START_LAB(lab, {QStringLiteral("--drop-after"), QStringLiteral("40000")});
    const QString disc = inst_.Folder() + QStringLiteral("/disc.iso");
    PointAtLab(lab, disc);
    ASSERT_FALSE(HasFatalFailure());
    const QString demo = vtest::DataPath(QStringLiteral("projects/Demo book.vbk"));
    ASSERT_TRUE(QFileInfo(demo).isFile()) << "the demo projects are not built";
    const QString book = inst_.Folder() + QStringLiteral("/Summer.vbk");
    ASSERT_TRUE(QFile::copy(demo, book));

    Start({book}, false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(app_->WaitLine(QStringLiteral("pageview"), 240000).size(), 5) << Transcript().toStdString();
    ASSERT_TRUE(Ready());
    // The demo book has nothing to warn of: a small picture pasted on its
    // cover prints at too low a resolution, and the book is saved.
    AddPicture(QColor(40, 120, 200));
    ASSERT_FALSE(HasFatalFailure());
    vtest::Key(main_, QStringLiteral("ctrl+s"));
    ASSERT_TRUE(Ready());
    ASSERT_EQ(State().value(2), QStringLiteral("0")) << "still modified\n" << Transcript().toStdString();
    Shot(main_, QStringLiteral("order-1-book"));
    const int spreads = State().value(3).toInt();

    // Order > Check: nothing that stops an order.
    FromMenu(QStringLiteral("mnuOrder"), QStringLiteral("mnuOrderCheck"));
    {
        const QStringList shown = WaitModal(QStringList{QStringLiteral("frmCheck"), QStringLiteral("MessageForm")});
        ASSERT_EQ(shown.size(), 2) << Transcript().toStdString();
        const QString name = shown[0];
        const QString w = shown[1];
        Shot(w, QStringLiteral("order-2-check"));
        if (name == u"frmCheck") {
            const QStringList check = Ask({QStringLiteral("check")}, QStringLiteral("check"));
            EXPECT_EQ(check.value(1), QStringLiteral("0")) << "a critical problem: " << check.join(u' ').toStdString();
        }
        vtest::Key(w, name == u"frmCheck" ? QStringLiteral("Escape") : QStringLiteral("Return"));
        ASSERT_TRUE(Ready());
    }

    // Order > Order: the elements' warnings, the check before an order
    // (OK goes on), the confirmation ticked; then the checkout, in the
    // program's language.
    FromMenu(QStringLiteral("mnuOrder"), QStringLiteral("mnuOrderOrder"));
    AnswerMessage(QStringLiteral("order-3-warnings"));
    {
        const QString w = WaitModal(QStringLiteral("frmCheck"));
        ASSERT_FALSE(w.isEmpty()) << Transcript().toStdString();
        Shot(w, QStringLiteral("order-4-check-before-order"));
        EXPECT_EQ(Ask({QStringLiteral("check")}, QStringLiteral("check")).value(1), QStringLiteral("0"));
        Press(w, QStringLiteral("btOK"));
    }
    {
        const QString w = WaitModal(QStringLiteral("MessageForm"));
        ASSERT_FALSE(w.isEmpty()) << Transcript().toStdString();
        Tick(w, QStringLiteral("Checkbox1"));
        Shot(w, QStringLiteral("order-5-confirm"));
        Press(w, QStringLiteral("OK"));
    }
    const QString checkout = vtest::FindWindowByTitle(
        Hebrew() ? QStringLiteral("^\u05ea\u05e9\u05dc\u05d5\u05dd") : QStringLiteral("^Checkout"),
        vtest::ScaledWaitMs(60000));
    if (checkout.isEmpty())
        Shot(QStringLiteral("root"), QStringLiteral("order-6-no-checkout"));
    ASSERT_FALSE(checkout.isEmpty()) << "no checkout in the program's language\n" << Transcript().toStdString();
    // xdotool types Latin letters on the test display.
    for (const QString &field : {QStringLiteral("Cohen"), QStringLiteral("Anna"), QStringLiteral("Harbour Road 5"),
                                 QStringLiteral("31000"), QStringLiteral("Haifa"), QStringLiteral("Israel"),
                                 QStringLiteral("anna@example.org")}) {
        vtest::TypeText(checkout, field);
        vtest::Key(checkout, QStringLiteral("Tab"));
    }
    Shot(checkout, QStringLiteral("order-6-checkout"));
    vtest::Key(checkout, QStringLiteral("Return"));

    // The archive is built (the program says so); the upload dialog offers it.
    AnswerMessage(QStringLiteral("order-7-archive"));
    const QString upload = WaitModal(QStringLiteral("frmUpload"), 120000);
    ASSERT_FALSE(upload.isEmpty()) << Transcript().toStdString();
    Shot(upload, QStringLiteral("order-7-upload"));
    QStringList archives;
    for (QDirIterator it(inst_.Folder() + QStringLiteral("/home"), {QStringLiteral("*.zuo")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        archives << it.next();
    ASSERT_EQ(archives.size(), 1) << archives.join(u' ').toStdString();
    const QString archive = archives.first();
    const QString comment = ReadArchiveComment(archive);
    EXPECT_TRUE(comment.contains(QStringLiteral("\r\nlastname=Cohen\r\n"))) << comment.toStdString();
    EXPECT_TRUE(comment.contains(QStringLiteral("\r\noriginal_filename=Summer.vbk\r\n")));
    EXPECT_TRUE(comment.contains(QStringLiteral("\r\nstatus=ok\r\n")));

    // OK: the lab cuts the transfer, the program says so; OK again resumes.
    Press(upload, QStringLiteral("btOK"));
    AnswerMessage(QStringLiteral("order-8-cut"));
    ASSERT_FALSE(WaitModal(QStringLiteral("frmUpload")).isEmpty()) << Transcript().toStdString();
    ASSERT_EQ(LabFiles(lab).size(), 1);
    EXPECT_LT(QFileInfo(lab.RootFile(LabFiles(lab).first())).size(), QFileInfo(archive).size());
    Press(upload, QStringLiteral("btOK"));
    AnswerMessage(QStringLiteral("order-9-uploaded"));
    ASSERT_TRUE(Ready());
    Shot(main_, QStringLiteral("order-10-ordered"));

    const QStringList stored = LabFiles(lab);
    ASSERT_EQ(stored.size(), 1) << stored.join(u' ').toStdString();
    const QString copy = lab.RootFile(stored.first());
    EXPECT_EQ(Sha256(copy), Sha256(archive));
    const vtest::ToolResult test =
        vtest::RunToolWithBytes({"unzip", "-t", "-P", ProjectArchivePassword(), QFile::encodeName(copy)});
    EXPECT_EQ(test.exitCode, 0) << test.out.toStdString();
    const QStringList log = lab.Log();
    EXPECT_EQ(log.filter(QStringLiteral("DROP")).size(), 1) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("APPE ")).size(), 1) << "not resumed\n" << log.join(u'\n').toStdString();
    // One notification of the archive (the probes before each try name none).
    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^NOTIFY \\S+ \\d+ "))), QStringList{QStringLiteral("NOTIFY %1 %2 ok")
                                                                      .arg(stored.first())
                                                                      .arg(QFileInfo(archive).size())})
        << log.join(u'\n').toStdString();

    // Edit > Share: the flip book of the same book reaches the lab.
    FromMenu(QStringLiteral("mnuEdit"), QStringLiteral("mnuEditShare"));
    const QString share = WaitModal(QStringLiteral("frmShareAssistant"));
    ASSERT_FALSE(share.isEmpty()) << Transcript().toStdString();
    Shot(share, QStringLiteral("order-11-share"));
    Press(share, QStringLiteral("btOK"));
    Press(share, QStringLiteral("editName"));
    vtest::TypeText(share, QStringLiteral("anna cohen"));
    Press(share, QStringLiteral("editEmail"));
    vtest::TypeText(share, QStringLiteral("anna@example.org"));
    // Leaving the address asks for it once more (not in right-to-left windows).
    Press(share, QStringLiteral("editTitle"));
    if (!Hebrew()) {
        const QString again = WaitModal(QStringLiteral("MessageForm"));
        if (again.isEmpty())
            Shot(QStringLiteral("root"), QStringLiteral("order-12-share-no-question"));
        ASSERT_FALSE(again.isEmpty()) << Transcript().toStdString();
        vtest::TypeText(again, QStringLiteral("anna@example.org"));
        Shot(again, QStringLiteral("order-12-share-address"));
        Press(again, QStringLiteral("OK"));
    }
    ASSERT_FALSE(WaitModal(QStringLiteral("frmShareAssistant")).isEmpty());
    Press(share, QStringLiteral("editTitle"));
    vtest::TypeText(share, QStringLiteral("Summer"));
    Shot(share, QStringLiteral("order-13-share-fields"));
    Press(share, QStringLiteral("btOK"));
    Tick(share, QStringLiteral("chkbConfirm"));
    Shot(share, QStringLiteral("order-14-share-terms"));
    Press(share, QStringLiteral("btOK"));
    AnswerMessage(QStringLiteral("order-15-shared"));
    ASSERT_TRUE(Ready());
    QStringList shared = LabFiles(lab);
    shared.removeAll(stored.first());
    ASSERT_EQ(shared.size(), 1) << shared.join(u' ').toStdString();
    const vtest::ToolResult listing =
        vtest::RunTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), lab.RootFile(shared.first())});
    ASSERT_EQ(listing.exitCode, 0) << listing.err.toStdString();
    const QStringList entries = QString::fromUtf8(listing.out).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(entries.contains(QStringLiteral("share.data"))) << entries.join(u' ').toStdString();
    EXPECT_EQ(entries.filter(QRegularExpression(QStringLiteral("\\.jpg$"))).size(), spreads)
        << entries.join(u' ').toStdString();
    EXPECT_EQ(vtest::RunTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), lab.RootFile(shared.first())}).exitCode, 0);

    // Order > Write to disc: the order archive on the image-file disc the
    // product names, on a machine without a writer.
    if (!vtest::HaveTool(QStringLiteral("xorriso")))
        GTEST_SKIP() << "the disc step needs xorriso to read the image back";
    FromMenu(QStringLiteral("mnuOrder"), QStringLiteral("mnuOrderCDBurn"));
    const QString burn = WaitModal(QStringLiteral("frmCDBurn"));
    ASSERT_FALSE(burn.isEmpty()) << Transcript().toStdString();
    Shot(burn, QStringLiteral("order-16-disc"));
    Press(burn, QStringLiteral("feditFileName"), true);
    const QString open = WaitModal(QStringLiteral("ZuOpenDialog"));
    ASSERT_FALSE(open.isEmpty()) << Transcript().toStdString();
    // The archive's path pasted into the name field: xdotool's typing of
    // letters outside the keymap can drop one.
    ASSERT_TRUE(vtest::SetClipboard({QStringLiteral("-i")}, archive.toUtf8(), "UTF8_STRING"));
    vtest::Key(open, QStringLiteral("ctrl+a"));
    vtest::Key(open, QStringLiteral("ctrl+v"));
    Shot(open, QStringLiteral("order-16b-disc-file"));
    vtest::Key(open, QStringLiteral("Return"));
    ASSERT_FALSE(WaitModal(QStringLiteral("frmCDBurn")).isEmpty()) << Transcript().toStdString();
    // Burn goes once the drive's blank disc is seen (a half-second timer).
    QThread::msleep(vtest::ScaledWaitMs(1500));
    Shot(burn, QStringLiteral("order-17-disc-chosen"));
    Press(burn, QStringLiteral("btBurn"));
    // Written and checked: the image file is named; Cancel opens no folder.
    const QString written = WaitModal(QStringLiteral("MessageForm"), 240000);
    ASSERT_FALSE(written.isEmpty()) << Transcript().toStdString();
    Shot(written, QStringLiteral("order-18-disc-written"));
    vtest::Key(written, QStringLiteral("Escape"));
    ASSERT_TRUE(Ready(240000)) << Transcript().toStdString();
    const vtest::ToolResult ls = vtest::RunTool(
        QStringLiteral("xorriso"), {QStringLiteral("-indev"), disc, QStringLiteral("-ls"), QStringLiteral("/")});
    // One archive on the disc, under its own name where the code page has it.
    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral("'([^'/]+\\.zuo)'")).match(QString::fromUtf8(ls.out));
    ASSERT_TRUE(named.hasMatch()) << ls.out.toStdString() << ls.err.toStdString();
    if (!Hebrew()) {
        EXPECT_EQ(named.captured(1), QFileInfo(archive).fileName());
    }
    const QString back = Path(QStringLiteral("back.zuo"));
    vtest::RunTool(QStringLiteral("xorriso"), {QStringLiteral("-osirrox"), QStringLiteral("on"), QStringLiteral("-indev"),
                                               disc, QStringLiteral("-extract"), u'/' + named.captured(1), back});
    EXPECT_EQ(Sha256(back), Sha256(archive));
}

INSTANTIATE_TEST_SUITE_P(Languages, OrderJourney, ::testing::Values("en", "he"), vjourney::LanguageName);

} // namespace
