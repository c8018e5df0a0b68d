// The help command (web help, quick start, local pages) and local HTML pages.

#include "core/environment/help.h"

#include "core/environment/folders.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/util/tests/qt_print.h"
#include "tests/support/test_support.h"
#include "tests/support/url_catcher.h"

#include <QDir>
#include <QUrl>

namespace {

// Each test gets its own data and help folders registered as {data} and {help}, and the language
// is fixed to english so {language} and the _english page names resolve predictably.
class Help : public vtest::TempDirTest {
protected:
    void SetUp() override {
        // Drops any settings opened by an earlier test so the product configuration is read afresh
        // from this test's folder.
        ReleaseSettings();
        QDir().mkpath(Path("data"));
        QDir().mkpath(Path("help"));
        RegisterVirtualPath("data", Path("data"), 0);
        RegisterVirtualPath("help", Path("help"), 0);
        SetCurrentLanguage("english");
    }
    void TearDown() override {
        ReleaseSettings();
        // Clears the chosen language so later tests do not inherit english.
        SetCurrentLanguage({});
    }
    void Configure(const QByteArray &help) {
        // The product configuration is opened on first use and kept, so it must be released before
        // rewriting license.dat or a second Configure in one test would not be seen.
        ReleaseSettings();
        vtest::WriteFileBytes(Path("data/license.dat"), "[settings]\r\ntitle=Volumbra\r\n[help]\r\n" + help);
    }
    QStringList Shown(const QString &topic) {
        vtest::TUrlCatcher catcher;
        // ShowHelp's targets are read back from the catcher as text.
        ShowHelp(topic);
        return catcher.Texts();
    }
};

TEST_F(Help, WebHelpAndQuickStartFromTheConfiguration) {
    Configure("index=https://lab.example/help?lang={language}\r\nquickstart=https://lab.example/start\r\n");
    // {language} is filled from the current language, english here.
    EXPECT_EQ(Shown(""), QStringList{"https://lab.example/help?lang=english"});
    // The topic travels encoded: it cannot add parameters of its own.
    EXPECT_EQ(Shown("print & order"), QStringList{"https://lab.example/help?lang=english&topic=print%20%26%20order"});
    EXPECT_EQ(Shown("quickstart"), QStringList{"https://lab.example/start"});

    // With only a quickstart address configured, every topic, even an empty one, goes to the quick
    // start page.
    Configure("quickstart=https://lab.example/start\r\n");
    for (const char *topic : {"", "print", "quickstart"})
        EXPECT_EQ(Shown(QString::fromLatin1(topic)), QStringList{"https://lab.example/start"}) << topic;
}

TEST_F(Help, LocalPagesPreferTheUsersLanguage) {
    Configure("");
    vtest::WriteFileBytes(Path("help/index.html"), "<html></html>");
    vtest::WriteFileBytes(Path("help/quickstart.html"), "<html></html>");
    // Without language-specific pages the plain ones are shown; once index_english.html and
    // quickstart_english.html exist, they are preferred.
    EXPECT_EQ(Shown(""), QStringList{Path("help/index.html")});
    EXPECT_EQ(Shown("quickstart"), QStringList{Path("help/quickstart.html")});
    vtest::WriteFileBytes(Path("help/index_english.html"), "<html></html>");
    vtest::WriteFileBytes(Path("help/quickstart_english.html"), "<html></html>");
    EXPECT_EQ(Shown(""), QStringList{Path("help/index_english.html")});
    EXPECT_EQ(Shown("quickstart"), QStringList{Path("help/quickstart_english.html")});
}

// A topic reaches the local start page as the query of a forwarding page.
TEST_F(Help, RedirectPageForwardsTheTopicToTheStartPage) {
    const QString page = HelpRedirectPageText(QStringLiteral("index_english.html"), QStringLiteral("frm main&x"));
    EXPECT_EQ(page, QStringLiteral("<html><head><meta http-equiv=\"refresh\" content=\"0; URL=") +
                        QUrl::fromLocalFile(Path("help/index_english.html")).toString(QUrl::FullyEncoded) +
                        QStringLiteral("?frm%20main%26x\"></head></html>"));
}

// Without a working folder for the forwarding page, a topic still gets help.
TEST_F(Help, TopicWithoutRedirectPageOpensTheLocalIndex) {
    // A non-empty HelpRedirectPage means a working folder is registered, so a forwarding page
    // would be used and this case cannot be shown.
    if (!HelpRedirectPage().isEmpty())
        GTEST_SKIP() << "the folders are registered in this process";
    Configure("");
    vtest::WriteFileBytes(Path("help/index.html"), "<html></html>");
    EXPECT_EQ(Shown("frmSettings"), QStringList{Path("help/index.html")});
}

TEST_F(Help, HtmlPagesPointAtTheLanguageFolder) {
    // {ROOT} in a page becomes the data folder's lang subfolder, and the single byte 0xE9 is read
    // as the character é.
    vtest::WriteFileBytes(Path("tip.html"), "<img src=\"{ROOT}/en/tip.png\"> caf\xE9");
    EXPECT_EQ(HtmlPageText(Path("tip.html")),
              QStringLiteral("<img src=\"") + Path("data") + QStringLiteral("/lang/en/tip.png\"> caf\u00E9"));
    // A missing page yields a short text naming the path, not an empty string.
    EXPECT_EQ(HtmlPageText(Path("missing.html")), Path("missing.html") + QStringLiteral(" not found"));
}

} // namespace

