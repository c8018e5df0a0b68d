// The share assistant: the name's capitals, the description file, the
// package of a demo book as unzip and configparser read it, the pages'
// checks, and a package that reaches the demo lab.

#include "orders/share/frm_share_assistant.h"

#include "controls/misc/zu_email_edit.h"
#include "controls/progress/progress_window.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/i18n/message_dlg.h"
#include "core/util/ini_engine.h"
#include "document/editor/tests/demo_book.h"
#include "orders/tests/demo_lab.h"
#include "orders/tests/edition_texts.h"
#include "orders/tests/recording_host.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace {

TEST(ShareName, CapitalsAtTheStartAndAfterBlankHyphenAndStop) {
    const struct {
        const char *typed, *shown;
    } cases[] = {{"anna-maria o'neil", "Anna-Maria O'neil"},
                 {"JOHN SMITH", "John Smith"},
                 {"dr.who", "Dr.Who"},
                 {"", ""},
                 {"\xC3\xA9lodie", "\xC3\x89lodie"}};
    for (const auto &c : cases)
        EXPECT_EQ(CapitalizeName(QString::fromUtf8(c.typed)), QString::fromUtf8(c.shown)) << c.typed;
}

class ShareAssistant : public etest::DemoBookTest {
protected:
    void SetUp() override {
        DemoBookTest::SetUp();
        if (HasFatalFailure())
            return;
        InstallProgressWindowHost();
        Build(2);
    }
    void TearDown() override {
        DemoBookTest::TearDown();
        ReleaseSettings(); // the lab's address written below
    }
    TShareFields Fields() const {
        return {QStringLiteral("Anna-Maria O'neil"), QStringLiteral("anna@example.org"),
                QString::fromUtf8("Summer \xD7\xA9\xD7\x9E\xD7\xA9"), QStringLiteral("First line\nsecond line\r\nthird")};
    }
    otest::RecordingHost host;
};

TEST_F(ShareAssistant, ThePackageHoldsTheSpreadsAndTheDescription) {
    VTEST_REQUIRE_TOOL("unzip");
    VTEST_REQUIRE_TOOL("python3");
    const QString folder = Path(QStringLiteral("share"));
    QDir().mkpath(folder);
    const QString zip = BuildSharePackage(E(), folder, Fields());
    ASSERT_FALSE(zip.isEmpty());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{15}\\.zip$")).match(QFileInfo(zip).fileName()).hasMatch());
    const vtest::ToolResult listed = vtest::RunTool("unzip", {"-Z1", zip});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.constData();
    QStringList names = QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts);
    names.sort();
    QStringList expected{QStringLiteral("share.data")};
    for (size_t i = 0; i < E().Spreads.size(); ++i)
        expected << QStringLiteral("snapshot%1.jpg").arg(i);
    expected.sort();
    EXPECT_EQ(names, expected);
    EXPECT_EQ(vtest::RunTool("unzip", {"-tq", zip}).exitCode, 0);

    // The description as the lab reads it: CR LF lines, one per key, UTF-8 values.
    const QByteArray data = vtest::ReadFileBytes(folder + QStringLiteral("/share.data"));
    EXPECT_TRUE(data.startsWith("[share]\r\nlicenseid="));
    EXPECT_EQ(data.count("\r\n"), 10);
    EXPECT_EQ(data.count('\n'), 10);
    const QString script = QStringLiteral(
        "import configparser, sys\n"
        "c = configparser.ConfigParser(interpolation=None, strict=True)\n"
        "c.read_string(open(sys.argv[1], 'rb').read().decode('utf-8'))\n"
        "s = c['share']\n"
        "print('|'.join([s['productid'], s['format'], s['projectlayout'], s['pages'], s['email'], s['name'],"
        " s['title'], s['comment']]))\n");
    const vtest::ToolResult read =
        vtest::RunTool("python3", {"-c", script, folder + QStringLiteral("/share.data")});
    ASSERT_EQ(read.exitCode, 0) << read.err.constData();
    EXPECT_EQ(QString::fromUtf8(read.out).trimmed(),
              QStringLiteral("00|210|0|%1|anna@example.org|Anna-Maria O'neil|Summer \u05e9\u05de\u05e9|"
                             "First line second line  third")
                  .arg(E().GetPageCount()));
}

// The product's [share] snapshot_withbleed: the flip book's pages whole with
// their bleed, or trimmed to the book's size, at the asked width.
TEST_F(ShareAssistant, SnapshotsWithAndWithoutTheBleed) {
    VTEST_REQUIRE_TOOL("identify");
    ReleaseSettings();
    RegisterVirtualPath(QStringLiteral("data"), Path(QStringLiteral("data")), vpCreate);
    TZuMemIniFile *ini = ProductConfig();
    ASSERT_NE(ini, nullptr);
    ini->WriteString(QStringLiteral("share"), QStringLiteral("snapshot_width"), QStringLiteral("500"));
    const auto &cover = static_cast<const TFBDoublePage &>(*E().Spreads.front());
    const TFBBookPart &part = E().BookFormat.Parts[spCover];
    ASSERT_GT(part.BleedX, 0) << "the demo book has a bleed";
    for (const bool withBleed : {false, true}) {
        SCOPED_TRACE(withBleed);
        ini->WriteString(QStringLiteral("share"), QStringLiteral("snapshot_withbleed"),
                         withBleed ? QStringLiteral("1") : QStringLiteral("0"));
        const QString folder = Path(QStringLiteral("share%1").arg(withBleed));
        QDir().mkpath(folder);
        ASSERT_FALSE(BuildSharePackage(E(), folder, Fields()).isEmpty());
        const QStringList size =
            QString::fromUtf8(vtest::RunTool(QStringLiteral("identify"),
                                             {QStringLiteral("-format"), QStringLiteral("%w %h"),
                                              folder + QStringLiteral("/snapshot0.jpg")})
                                  .out)
                .split(u' ');
        ASSERT_EQ(size.size(), 2);
        const double bx = withBleed ? 0 : part.BleedX + part.DynamicBleed, by = withBleed ? 0 : part.BleedY;
        EXPECT_EQ(size[0].toInt(), 500);
        EXPECT_NEAR(size[1].toInt(), 500 * (cover.Height - 2 * by) / (cover.Width - 2 * bx), 1.0);
    }
}

TEST_F(ShareAssistant, PagesAskForNameAddressAndTheTerms) {
    struct Sends : TfrmShareAssistant {
        using TfrmShareAssistant::TfrmShareAssistant;
        bool CreateAndSend() override {
            ++sent;
            return true;
        }
        int sent = 0;
    } form(E());
    form.show();
    EXPECT_FALSE(form.btBack()->isVisible());
    form.btOKClick();
    ASSERT_EQ(form.Notebook()->currentIndex(), 1);

    form.editEmail()->setText(QStringLiteral("anna@example.org"));
    form.btOKClick();
    EXPECT_EQ(host.shown, std::vector<int>{mtError}) << "no name";
    EXPECT_EQ(form.Notebook()->currentIndex(), 1);
    EXPECT_TRUE(form.editName()->hasFocus() || !QApplication::focusWidget());

    form.editName()->setText(QStringLiteral("anna-maria o'neil"));
    form.editNameExit();
    EXPECT_EQ(form.editName()->text(), QStringLiteral("Anna-Maria O'neil"));
    form.editEmail()->setText(QStringLiteral("anna@example"));
    form.btOKClick();
    EXPECT_EQ(host.shown.size(), 2u) << "an address without a domain";
    form.editEmail()->setText(QStringLiteral("anna@example.org"));
    form.btOKClick();
    ASSERT_EQ(form.Notebook()->currentIndex(), 2);
    EXPECT_TRUE(form.btBack()->isVisible());

    // The terms unconfirmed: a message, nothing made.
    form.btOKClick();
    EXPECT_EQ(host.shown.size(), 3u);
    EXPECT_EQ(form.sent, 0);
    form.chkbConfirm()->setChecked(true);
    form.btOKClick();
    EXPECT_EQ(form.sent, 1);
    EXPECT_EQ(host.shown.back(), mtInformation);
    EXPECT_EQ(form.result(), QDialog::Accepted);

    // The comment keeps to 300 characters.
    form.memComment()->setPlainText(QString(400, u'x'));
    EXPECT_EQ(form.memComment()->toPlainText().size(), 300);
}

// Leaving the address field asks for the address once more with the
// edition's text; a wrong address or a second entry that differs says why
// before the field is emptied.
TEST_F(ShareAssistant, LeavingTheAddressAsksAgainAndSaysWhatIsWrong) {
    const otest::EditionTexts texts(Path(QString()));
    ASSERT_TRUE(texts.Available()) << "the demo edition is not built";
    const QString compare = QStringLiteral("Please type your e-mail address once more to confirm it:");
    const QString error = QStringLiteral(
        "This is not a valid e-mail address, or the two entries differ. Please enter your e-mail address again.");
    const struct {
        const char *typed, *again;
        QStringList shown;
        bool kept;
    } cases[] = {{"anna@example.org", "ANNA@example.org", {compare}, true},
                 {"anna@example.org", "anna@example.com", {compare, error}, false},
                 {"anna@example", "", {error}, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        TfrmShareAssistant form(E());
        host.texts.clear();
        host.editText = QString::fromLatin1(c.again);
        form.editEmail()->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(form.editEmail()->CheckOnExit(), c.kept);
        EXPECT_EQ(host.texts.join(u'|').toStdString(), c.shown.join(u'|').toStdString());
        EXPECT_EQ(form.editEmail()->text(), c.kept ? QString::fromLatin1(c.typed) : QString());
    }
}

// End to end: the package reaches the lab's share server; the staging folder is emptied.
TEST_F(ShareAssistant, ThePackageArrivesAtTheLab) {
    otest::DemoLab lab;
    OTEST_START_LAB(lab, {});
    ReleaseSettings();
    RegisterVirtualPath(QStringLiteral("data"), Path(QStringLiteral("data")), vpCreate);
    TZuMemIniFile *ini = ProductConfig();
    ASSERT_NE(ini, nullptr);
    ini->WriteString(QStringLiteral("share"), QStringLiteral("server"), lab.Host());
    ini->WriteString(QStringLiteral("share"), QStringLiteral("user"), QStringLiteral("lab"));
    ini->WriteString(QStringLiteral("share"), QStringLiteral("password"), lab.Password());
    ini->WriteString(QStringLiteral("share"), QStringLiteral("transferlink"),
                     QStringLiteral("http://127.0.0.1:%1/transfer?zuo={zuo}&zuosize={zuosize}").arg(lab.HttpPort()));
    TfrmShareAssistant form(E());
    form.editName()->setText(QStringLiteral("Anna"));
    form.editEmail()->setText(QStringLiteral("anna@example.org"));
    ASSERT_TRUE(form.CreateAndSend());
    const QStringList received = QDir(lab.Root()).entryList(QDir::Files);
    ASSERT_EQ(received.size(), 1);
    VTEST_REQUIRE_TOOL("unzip");
    const vtest::ToolResult listed = vtest::RunTool("unzip", {"-Z1", lab.RootFile(received.first())});
    EXPECT_TRUE(QString::fromUtf8(listed.out).contains(QStringLiteral("share.data")));
    EXPECT_TRUE(QDir(ExpandPath(QStringLiteral("{wtmp}/share"))).isEmpty());
}

} // namespace
