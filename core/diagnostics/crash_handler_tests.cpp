/*
 * Checks that the settings attached to a crash report lose every proxy password and the order
 * section, while the other settings and the file itself stay.
 */
#include "core/diagnostics/crash_handler.h"

#include "tests/support/test_support.h"

namespace {

class CrashReportTest : public vtest::TempDirTest {};

TEST_F(CrashReportTest, SettingsLoseEveryCopyOfTheProxyPassword) {
    vtest::WriteFileBytes(Path("user.ini"),
                          "[settings]\r\n"
                          "ftp_proxy_password=first-secret\r\n"
                          "measure=1\r\n"
                          "FTP_Proxy_Password = second-secret\r\n"
                          "[upload]\r\n"
                          "ftp_proxy_password=third-secret\r\n"
                          "server=lab\r\n"
                          "[order]\r\n"
                          "lastname=Customer\r\n"
                          "[settings]\r\n"
                          "ftp_proxy_password=fourth-secret\r\n");
    const QByteArray report = SanitizedSettingsForReport(Path("user.ini"));
    // The comparison is on lower-cased text, so the mixed-case key and all four secret values must
    // be gone.
    for (const char *secret : {"secret", "ftp_proxy_password", "Customer", "[order]"})
        EXPECT_FALSE(report.toLower().contains(QByteArray(secret).toLower())) << secret << "\n" << report.constData();
    EXPECT_TRUE(report.contains("measure=1"));
    // The removed line leaves no gap: server follows its section header directly.
    EXPECT_TRUE(report.contains("[upload]\r\nserver=lab"));
    // The file itself is left as it was.
    EXPECT_TRUE(vtest::ReadFileBytes(Path("user.ini")).contains("fourth-secret"));
}

} // namespace
