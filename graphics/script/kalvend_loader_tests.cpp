/*
 * Checks TKalvendLibrary against the built library, a stub library with one export, and paths that
 * cannot be loaded. Each test checks both the bound flags and the texts the routines give, so an
 * unbound routine is seen to return an empty string rather than fail. The built library's expected
 * texts are compared exactly, after the conversion from code page 1255.
 */
#include "graphics/script/kalvend_loader.h"

#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QFileInfo>

TEST(KalvendLibrary, GivesHebrewTextsFromTheBuiltLibrary) {
    const TKalvendLibrary kalvend(vtest::DataPath(QStringLiteral("libKalvend.so")));
    ASSERT_TRUE(kalvend.IsLoaded()) << kalvend.ErrorString().toStdString();
    EXPECT_TRUE(kalvend.HasHebrewDate());
    EXPECT_TRUE(kalvend.HasMonthTitle());
    EXPECT_TRUE(kalvend.ErrorString().isEmpty());

    EXPECT_EQ(kalvend.GetHebrewDate(20, 4, 2010), QStringLiteral("ו' אייר"));
    EXPECT_EQ(kalvend.GetHebrewHoliday(20, 4, 2010), QStringLiteral("יום העצמאות"));
    // A day with no holiday gives an empty text: the zeroed name buffer yields "" when the library
    // writes nothing into it or starts it with a NUL.
    EXPECT_EQ(kalvend.GetHebrewHoliday(21, 4, 2010), QString());
    EXPECT_EQ(kalvend.GetHebrewMonth(9, 2008), QStringLiteral("אלול ה'תשס\"ח - תשרי ה'תשס\"ט"));
    EXPECT_EQ(kalvend.GetHebrewMonth(3, 2014), QStringLiteral("אדר א' - אדר ב' ה'תשע\"ד"));
    // Year 100000 is expected to give an empty date text.
    EXPECT_EQ(kalvend.GetHebrewDate(1, 1, 100000), QString());
}

TEST(KalvendLibrary, ReportsNotLoadedCleanly) {
    const struct {
        QString path;
        const char *why;
    } cases[] = {
        {vtest::SandboxDir() + QStringLiteral("/missing/libKalvend.so"), "missing file"},
        {QStringLiteral("libKalvend.so"), "relative path"},
        {QString(), "empty path"},
        {vtest::SourcePath(QStringLiteral("CMakeLists.txt")), "not a library"},
    };
    for (const auto &c : cases) {
        // A relative or empty path is turned away before dlopen; a missing file or a file that is
        // not a library fails in dlopen. Both give the same "Kalvend not loaded" prefix, and no
        // export is bound.
        const TKalvendLibrary kalvend(c.path);
        EXPECT_FALSE(kalvend.IsLoaded()) << c.why;
        EXPECT_FALSE(kalvend.HasHebrewDate() || kalvend.HasMonthTitle()) << c.why;
        EXPECT_TRUE(kalvend.ErrorString().startsWith(QStringLiteral("Kalvend not loaded"))) << c.why;
        EXPECT_EQ(kalvend.GetHebrewDate(1, 1, 2000), QString()) << c.why;
        EXPECT_EQ(kalvend.GetHebrewHoliday(1, 1, 2000), QString()) << c.why;
        EXPECT_EQ(kalvend.GetHebrewMonth(1, 2000), QString()) << c.why;
    }
}

// A library lacking one export binds the other, and a text the library left
// unterminated is read up to the buffer's end only.
TEST(KalvendLibrary, BindsWhatIsThere) {
    const TKalvendLibrary kalvend(QStringLiteral(KALVEND_STUB_PATH));
    ASSERT_TRUE(kalvend.IsLoaded()) << kalvend.ErrorString().toStdString();
    EXPECT_TRUE(kalvend.HasHebrewDate());
    EXPECT_FALSE(kalvend.HasMonthTitle());
    // The constructor adds one line per export it could not bind, so the message names the missing
    // export.
    EXPECT_TRUE(kalvend.ErrorString().contains(QStringLiteral("GetMonthTitle")));
    EXPECT_EQ(kalvend.GetHebrewMonth(1, 2000), QString());
    EXPECT_EQ(kalvend.GetHebrewDate(1, 1, 2000), QString(KALVEND_BUFFER_SIZE, u'A'));
    // The holiday name is read from its own buffer, so it is whole even though the date buffer was
    // filled to the end.
    EXPECT_EQ(kalvend.GetHebrewHoliday(1, 1, 2000), QStringLiteral("פורים"));
}

// The build puts the library where the program looks for it.
TEST(KalvendLibrary, DefaultPathIsTheDataFolderBesideTheProgram) {
    EXPECT_EQ(TKalvendLibrary::DefaultPath(),
              QCoreApplication::applicationDirPath() + QStringLiteral("/data/libKalvend.so"));
    // Canonical paths are compared so that links to the same file count as equal.
    EXPECT_EQ(QFileInfo(TKalvendLibrary::DefaultPath()).canonicalFilePath(),
              QFileInfo(vtest::DataPath(QStringLiteral("libKalvend.so"))).canonicalFilePath());
    const TKalvendLibrary kalvend(TKalvendLibrary::DefaultPath());
    EXPECT_TRUE(kalvend.IsLoaded() && kalvend.HasHebrewDate() && kalvend.HasMonthTitle())
        << kalvend.ErrorString().toStdString();
}
