/*
 * Covers start-up and settings behaviour: renewing user settings, typed values, language and code
 * page choice, pruning price lists, the installation checksum, configured folder names, private
 * and locked working folders, session commits, placeholders, the debug log with its crash
 * attachments, item data lookup and the demo font list. EnvironmentTest writes settings with tag 2
 * and systemconfig set, maps {data} and {_data} into the test folder and puts there a licence
 * naming german and english, with price list version 7.
 */
#include "core/diagnostics/crash_handler.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/folders.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/tests/settings_files_test.h"
#include "core/environment/url_placeholders.h"
#include "core/i18n/language_file.h"
#include "core/startup/environment.h"
#include "core/startup/program_main.h"
#include "core/util/codepage.h"
#include "core/util/ini_engine.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardItemModel>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class EnvironmentTest : public vtest::SettingsFilesTest {
protected:
    void SetUp() override {
        UseSettingsFiles("[common]\r\ntag=2\r\nlanguage=\r\n[messages]\r\nsystemconfig=1\r\n");
        QDir().mkpath(Path("data"));
        RegisterVirtualPath("data", Path("data"), 0);
        RegisterVirtualPath("_data", Path("udata"), vpCreate);
        vtest::WriteFileBytes(Path("data/license.dat"),
                              "[settings]\r\ntitle=Volumbra\r\nlanguages=german;english\r\n"
                              "licenseid=L1\r\npricelistversion=7\r\n");
    }
};

TEST_F(EnvironmentTest, Utf16SettingsAreRenewedKeepingProjectAndAddress) {
    QDir().mkpath(Path("user"));
    const QString text = "[common]\r\ntag=2\r\nlastproject=/p/\u05D0.vbk\r\n[order]\r\ncity=K\u00F6ln\r\n";
    // Builds the file as UTF-16 little-endian with a byte-order mark, low byte then high byte for
    // each character, so the non-Latin path and the umlaut come back only if opening decodes
    // UTF-16.
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text)
        bytes.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
    vtest::WriteFileBytes(Path("user/volumbra.ini"), bytes);
    ASSERT_TRUE(OpenUserSettings());
    EXPECT_FALSE(vtest::ReadFileBytes(Path("user/volumbra.ini")).startsWith("\xFF\xFE"));
    EXPECT_EQ(UserIniReadWideString("common", "lastproject"), QStringLiteral("/p/\u05D0.vbk"));
    EXPECT_EQ(UserIniReadWideString("order", "city"), QStringLiteral("K\u00F6ln"));
    EXPECT_TRUE(UserIniReadBool("messages", "systemconfig"));
}

TEST_F(EnvironmentTest, ChangedTagKeepsOnlyLastProject) {
    QDir().mkpath(Path("user"));
    vtest::WriteFileBytes(Path("user/volumbra.ini"),
                          "[common]\r\ntag=1\r\nlastproject=a.vbk\r\n[order]\r\ncity=X\r\n");
    // The file's tag 1 differs from the tag 2 set in SetUp, so opening renews the file:
    // lastproject survives, the [order] address is dropped and tag becomes 2.
    ASSERT_TRUE(OpenUserSettings());
    EXPECT_EQ(UserIniReadString("common", "lastproject"), "a.vbk");
    EXPECT_EQ(UserIniReadString("order", "city"), "");
    EXPECT_EQ(UserIniReadString("common", "tag"), "2");
    ReleaseSettings();
    // Same tag now: nothing renewed (a missing {ini} does not count as a change).
    TZuMemIniFile(Path("user/volumbra.ini")).ReadString("common", "tag");
    // The tag now matches, so this second opening changes nothing and lastproject is still there.
    ASSERT_TRUE(OpenUserSettings());
    EXPECT_EQ(UserIniReadString("common", "lastproject"), "a.vbk");
}

TEST_F(EnvironmentTest, TypedUserValuesAndLanguageChoice) {
    ASSERT_TRUE(OpenUserSettings());
    // The test expects a written -1 to leave no text under the key.
    UserIniWriteValue("s", "neg", -1, false);
    UserIniWriteValue("s", "b", true, false);
    UserIniWriteValue("s", "f", 1.5, false);
    // Float text as the program writes it everywhere: 15 significant digits.
    UserIniWriteValue("s", "sum", 0.1 + 0.2, false);
    UserIniWriteValue("s", "big", 1e20, false);
    // The float widens to the double 0.100000001490116..., and 15 digits keep the extra digits
    // visible.
    UserIniWriteValue("s", "single", 0.1f, false);
    UserIniWriteValue("s", "hex", QStringLiteral("0x10"), false);
    UserIniWriteValue("s", "two", 2, true);
    UserIniWriteValue("s", "part", QStringLiteral("2.5mm"), true);
    EXPECT_EQ(UserIniReadString("s", "neg"), "");
    EXPECT_EQ(UserIniReadString("s", "b"), "1");
    EXPECT_EQ(UserIniReadString("s", "f"), "1.5");
    EXPECT_EQ(UserIniReadString("s", "sum"), "0.3");
    EXPECT_EQ(UserIniReadString("s", "big"), "1E20");
    EXPECT_EQ(UserIniReadString("s", "single"), "0.100000001490116");
    EXPECT_EQ(UserIniReadInteger("s", "hex"), 16);
    EXPECT_FALSE(UserIniReadBool("s", "two"));
    // Reading a float takes the leading number of "2.5mm", giving 2.5.
    EXPECT_DOUBLE_EQ(UserIniReadFloat("s", "part"), 2.5);
    UserIniWriteList("list", {"a", "b"});
    QStringList back;
    UserIniReadList("list", back);
    EXPECT_EQ(back, QStringList({"a", "b"}));

    struct Case {
        const char *user, *expected;
    } cases[] = {{"english", "english"}, {"", "german"}, {"engl", "german"}, {"french", "german"}};
    for (const Case &c : cases) {
        UserIniWriteValue("common", "language", QString(c.user), true);
        ASSERT_TRUE(SelectLanguage());
        EXPECT_EQ(CurrentLanguage(), c.expected) << c.user;
        EXPECT_EQ(UserIniReadString("common", "language"), c.expected);
    }
}

// ANSI text follows the chosen language's code page from then on.
TEST_F(EnvironmentTest, ChosenLanguageSetsTheAnsiCodePage) {
    vtest::WriteFileBytes(Path("data/license.dat"), "[settings]\r\nlanguages=hebrew;english\r\n");
    ReleaseSettings();
    ASSERT_TRUE(OpenUserSettings());
    for (const char *language : {"hebrew", "english"}) {
        SCOPED_TRACE(language);
        UserIniWriteValue("common", "language", QString::fromLatin1(language), true);
        ASSERT_TRUE(SelectLanguage());
        EXPECT_EQ(AnsiCodePage(), GetLanguageInfo(QLatin1String(language)).CodePage);
    }
    // Pins hebrew to code page 1255, so the byte conversion below is checked against that page.
    ASSERT_EQ(GetLanguageInfo("hebrew").CodePage, 1255);
    UserIniWriteValue("common", "language", QStringLiteral("hebrew"), true);
    ASSERT_TRUE(SelectLanguage());
    EXPECT_EQ(AnsiToWide("\xF9\xEC\xE5\xED"), QStringLiteral("\u05E9\u05DC\u05D5\u05DD"));
    // Puts the code page back to 1252, so later tests do not convert text with the hebrew page.
    SetAnsiCodePage(1252);
}

TEST_F(EnvironmentTest, StalePriceListsAreDeleted) {
    vtest::WriteFileBytes(Path("udata/prices.dat"), "[common]\r\nversion=7\r\n");
    vtest::WriteFileBytes(Path("udata/old.dat"), "[common]\r\nversion=6\r\n");
    // prices.dat carries the licence's price list version 7 and stays; old.dat, with version 6, is
    // deleted. The entry that climbs out of {_data} to the licence file leaves that file in place.
    ProductConfig()->WriteString("settings", "pricelist", "prices.dat;old.dat;../data/license.dat");
    EXPECT_TRUE(RefreshPriceLists());
    EXPECT_TRUE(QFile::exists(Path("udata/prices.dat")));
    EXPECT_FALSE(QFile::exists(Path("udata/old.dat")));
    EXPECT_TRUE(QFile::exists(Path("data/license.dat")));
}

TEST_F(EnvironmentTest, IntegrityChecksum) {
    vtest::WriteFileBytes(Path("data/a.jpg"), QByteArray(100, 'x'));
    vtest::WriteFileBytes(Path("data/b.jpg"), QByteArray(20, 'x'));
    TZuMemIniFile *ini = ProductConfig();
    ini->WriteString("integrity", "count", "2");
    ini->WriteString("integrity", "0", "a.jpg");
    ini->WriteString("integrity", "1", "missing.bin");
    EXPECT_TRUE(CheckInstallationIntegrity()); // no checksum: nothing to compare
    ini->WriteString("integrity", "checksum", IntegrityChecksum(99));
    EXPECT_TRUE(CheckInstallationIntegrity()); // 100 + (-1)
    ini->WriteString("integrity", "1", "JPG");
    // Changing entry 1 from the missing file to JPG changes the total, so the checksum stored for
    // 99 no longer matches.
    EXPECT_FALSE(CheckInstallationIntegrity());
    ini->WriteString("integrity", "checksum", IntegrityChecksum(220));
    EXPECT_TRUE(CheckInstallationIntegrity());
    EXPECT_EQ(IntegrityChecksum(0), "cfcd208495d565ef66e7dff9f98764da");
}

TEST(FolderNames, UnsafeFieldsFallBackToDefaults) {
    // Field by field: Mine is kept; /etc is absolute; the third is empty; ..\x has a .. part once
    // backslashes become slashes; a/../.. climbs out; the sixth is empty. Each unsafe or empty
    // field takes its slot's default, and the third slot's default is itself empty.
    const QStringList f = EnvironmentFolderNames("Mine;/etc;;..\\x;a/../..;", "Volumbra");
    EXPECT_EQ(f[0], "Mine");
    EXPECT_EQ(f[1], "Program Data");
    EXPECT_EQ(f[3], "Orders");
    EXPECT_EQ(f[4], "Projects");
    EXPECT_EQ(f[5], "Downloads");
    // A title containing a slash cannot be the first folder name, so the built-in default takes
    // its place.
    EXPECT_EQ(EnvironmentFolderNames("", "../t")[0], "Volumbra");
}

TEST_F(EnvironmentTest, PrivateWorkingFolder) {
    const QString made = EnsurePrivateFolder(Path("w/volumbra"));
    ASSERT_EQ(made, Path("w/volumbra"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A link in its place is not followed.
    QDir().mkpath(Path("elsewhere"));
    QFile::link(Path("elsewhere"), Path("w/linked"));
    const QString other = EnsurePrivateFolder(Path("w/linked"));
    // The link is read with lstat and not followed, so a new folder named "linked-" plus a random
    // suffix is made beside it.
    EXPECT_NE(other, Path("w/linked"));
    EXPECT_TRUE(other.startsWith(Path("w/linked-")));
}

// A working folder that a dead run left behind is emptied before it is used
// again; one that a running process holds is left alone.
TEST_F(EnvironmentTest, WorkingFolderOfADeadRunIsCleanedAndALiveOneKept) {
    const QString path = Path("t/volumbra");
    ASSERT_TRUE(QDir().mkpath(path + "/debug"));
    vtest::WriteFileBytes(path + "/debug/debug.log", "the last run's log");
    vtest::WriteFileBytes(path + "/volumbra.html", "page");
    // The lock file names a pid, but no process holds a lock on the file, so the folder counts as
    // abandoned.
    vtest::WriteFileBytes(path + "/.lock", "4194303\n"); // a process long gone
    ASSERT_EQ(ClaimWorkingFolder(path), path);
    // Claiming removes everything but .lock, the debug subfolder included, and rewrites .lock with
    // this process's pid.
    EXPECT_EQ(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{".lock"});
    EXPECT_EQ(vtest::ReadFileBytes(path + "/.lock"), QByteArray::number(::getpid()) + '\n');
    // Claimed again by the same process: the same folder, nothing removed.
    vtest::WriteFileBytes(path + "/mine.txt", "x");
    // The folder is this process's current claim, so the call returns at once without emptying it.
    EXPECT_EQ(ClaimWorkingFolder(path), path);
    EXPECT_TRUE(QFileInfo::exists(path + "/mine.txt"));

    // Another running process holds it (a lock through a second descriptor
    // stands in for it): its files stay, this run gets a folder beside it.
    ReleaseWorkingFolder();
    const int other = ::open(QFile::encodeName(path + "/.lock").constData(), O_RDWR);
    ASSERT_GE(other, 0);
    // flock locks taken through separate open descriptions conflict even within one process, so
    // this descriptor blocks the claim below.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    const QString beside = ClaimWorkingFolder(path);
    EXPECT_TRUE(beside.startsWith(path + "-")) << beside.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path + "/mine.txt"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(beside).constData(), &st), 0);
    // The folder made beside it is owner-only as well.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ReleaseWorkingFolder();
    ::close(other);
}

// The session manager's save request writes what the run changed, before
// the session ends the process.
TEST_F(EnvironmentTest, SessionCommitWritesTheRunsSettings) {
    ASSERT_TRUE(OpenUserSettings());
    UserIniWriteValue("common", "lastproject", "/p/book.vbk", false);
    // The write stays in memory, so the file on disk has no lastproject yet.
    EXPECT_TRUE(TZuMemIniFile(Path("user/volumbra.ini")).ReadString("common", "lastproject").isEmpty());
    CommitSessionData();
    EXPECT_EQ(TZuMemIniFile(Path("user/volumbra.ini")).ReadString("common", "lastproject"), "/p/book.vbk");
}

TEST(TextArgs, PlaceholdersAreOursNotPrintf) {
    // By default only %s takes arguments and %% gives a single %; %d and %n stay as text.
    EXPECT_EQ(FillTextArgs("%s needs %s, 100%% %d %n", {"A", "B"}), "A needs B, 100% %d %n");
    // A %s with no argument left becomes empty.
    EXPECT_EQ(FillTextArgs("%s %s", {"only"}), "only ");
    // Numbers named "%d" take their text; a format in the text does nothing.
    EXPECT_EQ(FillTextArgs("%d x %d px, %s %n %x%%", {"3000", "3150", "big"}, u"ds"), "3000 x 3150 px, big %n %x%");
    // The second %d has no argument left and becomes empty, giving "1".
    EXPECT_EQ(FillTextArgs("%d%d", {"1"}, u"d"), "1");
}

TEST_F(EnvironmentTest, UrlPlaceholdersFirstOnlyAndEncoded) {
    SetCurrentLanguage("english");
    // Names match regardless of case, but only the first occurrence is replaced, so {language}
    // after {LANGUAGE} stays. {productid} has no value here and becomes empty. The caller's
    // "who;value" pair is filled in percent-encoded.
    EXPECT_EQ(ExpandUrlPlaceholders("http://x/?l={LANGUAGE}&l2={language}&p={productid}&k={who}",
                                    {"who;a b&c"}),
              "http://x/?l=english&l2={language}&p=&k=a%20b%26c");
    // A caller's pair does not override a built-in name, so language stays english.
    EXPECT_EQ(ExpandUrlPlaceholders("http://x/?l={language}", {"language;zz"}), "http://x/?l=english");
    EXPECT_EQ(ExpandTextPlaceholders("{who}, {LANGUAGE}", {"who;a b&c"}), "a b&c, english");
    EXPECT_TRUE(IsOpenableWebAddress("https://lab.example/help"));
    EXPECT_TRUE(IsOpenableWebAddress("mailto:lab@example.org"));
    // Only the https and mailto addresses are accepted; a file URL and a plain path are refused,
    // and OpenExpandedUrl refuses a file URL too.
    EXPECT_FALSE(IsOpenableWebAddress("file:///bin/sh"));
    EXPECT_FALSE(IsOpenableWebAddress("/usr/bin/xterm"));
    EXPECT_FALSE(OpenExpandedUrl("file:///etc/passwd"));
}

TEST_F(EnvironmentTest, LogRotationAndAttachments) {
    RegisterVirtualPath("wtmp", Path("wtmp"), vpCreate);
    InitDebugLog();
    TLogFile *log = DebugLogFile();
    // With a 1 KiB limit, the 1100-character line plus CR LF already passes it. The test expects
    // exactly one dated file from rotation, with debug.log holding only "after".
    log->SetLogFileSize(1);
    log->WriteLine(QString(1100, 'x'));
    log->WriteLine("after");
    QStringList rotated = QDir(DebugFolder()).entryList({"debug.*-*.log"});
    EXPECT_EQ(rotated.size(), 1);
    EXPECT_EQ(vtest::ReadFileBytes(DebugFolder() + "debug.log"), QByteArray("after\r\n"));
    log->SetActive(false);
    log->WriteLine("ignored");
    log->Clear();
    EXPECT_EQ(vtest::ReadFileBytes(DebugFolder() + "debug.log"), QByteArray("after\r\n"));
    log->SetActive(true);

    // A null sender is written as "unknown".
    DebugLogSender("click", nullptr);
    DebugLogUndoStep(47, 3);
    // Type 48 has no name, so nothing appears before " / ".
    DebugLogUndoStep(48, 1);
    EXPECT_TRUE(vtest::ReadFileBytes(DebugFolder() + "debug.log")
                    .endsWith("click = unknown\r\nUndoRedo\t+Save(UNDOTYPE_CLIPART_EDIT / 3)\r\n"
                              "UndoRedo\t+Save( / 1)\r\n"));
    vtest::WriteFileBytes(Path("pic.jpg"), "j");
    CopyToDebugFolderNumbered(Path("pic.jpg"), "p_");
    // Each copy of the same file takes the next number suffix, .0 then .1, so the first copy is
    // not overwritten.
    CopyToDebugFolderNumbered(Path("pic.jpg"), "p_");
    EXPECT_TRUE(QFile::exists(DebugFolder() + "p_pic.jpg.0"));
    EXPECT_TRUE(QFile::exists(DebugFolder() + "p_pic.jpg.1"));

    ASSERT_TRUE(OpenUserSettings());
    UserIniWriteValue("settings", "ftp_proxy_password", QStringLiteral("s3cret"), false);
    UserIniWriteValue("order", "lastname", QStringLiteral("Customer"), true);
    // The test expects ini.log to leave out the proxy password and the customer's last name while
    // keeping ordinary settings such as systemconfig.
    const QStringList files = CollectCrashAttachments("report text");
    QStringList names;
    for (const QString &f : files)
        names << QFileInfo(f).fileName();
    names.removeAll("screenshot.png"); // only where the platform can grab the screen
    EXPECT_EQ(names, QStringList({"filelist.log", "debug.log", "eurekalog.elf", "ini.log"}));
    const QByteArray ini = vtest::ReadFileBytes(DebugFolder() + "ini.log");
    EXPECT_FALSE(ini.contains("s3cret"));
    EXPECT_FALSE(ini.contains("Customer"));
    EXPECT_TRUE(ini.contains("systemconfig=1"));
    // QRect(QPoint(1,2), QPoint(9,19)) is 9 wide and 18 high; the text shows left, top, left +
    // width and top + height, which is 1, 2, 10, 20.
    EXPECT_EQ(RectToStr(QRect(QPoint(1, 2), QPoint(9, 19))), "(1, 2, 10, 20)");
}

} // namespace

namespace {

TEST(ItemObjects, StoredDataOrNothingOutsideTheList) {
    QStandardItemModel model;
    for (const char *name : {"A4 portrait", "Square"}) {
        auto *item = new QStandardItem(QLatin1String(name));
        model.appendRow(item);
    }
    model.item(1)->setData(QVariant::fromValue<qlonglong>(0x30), Qt::UserRole);
    EXPECT_EQ(GetItemObjectSafe(&model, 1), QVariant::fromValue<qlonglong>(0x30));
    const std::optional<QVariant> none = GetItemObjectSafe(&model, 0);
    ASSERT_TRUE(none.has_value()); // an item without data
    EXPECT_FALSE(none->isValid());
    // An index below zero or past the last row, or a null model, gives no value at all rather than
    // an invalid variant.
    for (int index : {-1, 2, 1000})
        EXPECT_FALSE(GetItemObjectSafe(&model, index).has_value()) << index;
    EXPECT_FALSE(GetItemObjectSafe(nullptr, 0).has_value());
}

} // namespace

namespace {

// The demo edition names only fonts that Debian ships (and fontconfig finds).
TEST(DemoEdition, FontListNamesInstalledFonts) {
    VTEST_REQUIRE_TOOL("fc-match");
    TZuMemIniFile product(vtest::SourcePath(QStringLiteral("edition/data/license.dat")));
    const int count = product.ReadInteger(QStringLiteral("fonts"), QStringLiteral("count"), 0);
    ASSERT_GE(count, 8);
    for (int i = 0; i < count; ++i) {
        const QString family = product.ReadString(QStringLiteral("fonts"), QString::number(i));
        // fc-match prints the matched family names, comma-separated, through the %{family} format.
        const vtest::ToolResult r = vtest::RunTool(QStringLiteral("fc-match"), {QStringLiteral("-f"),
                                                   QStringLiteral("%{family}"), family});
        ASSERT_EQ(r.exitCode, 0);
        // fc-match falls back to another family when the font is missing.
        EXPECT_TRUE(QString::fromUtf8(r.out).split(u',').contains(family)) << family.toStdString() << " -> "
                                                                           << r.out.toStdString();
    }
}

} // namespace
