// Scans from SANE's test backend. SANE reads its configuration folder once
// per process, so every case runs a child process of this executable with a
// folder of its own that names the test backend alone; the child's picture
// is compared with what scanimage makes of the same configuration.

#include "platform/scanner/sane_scanner.h"
#include "platform/scanner/tests/sane_test_backend.h"
#include "tests/support/image_compare.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr char kChildFolder[] = "VOLUMBRA_SANE_CHILD";

QString ChildSetting(const char *name) { return qEnvironmentVariable(name); }

void WriteText(const QString &file, const QString &text) { vtest::WriteFileBytes(file, text.toUtf8()); }

class SaneTestBackend : public vtest::TempDirTest {
protected:
    // A configuration folder with the test backend and these test.conf lines.
    QString Configure(const QString &name, const QStringList &conf) {
        const QString folder = Path(name + QStringLiteral("/sane.d"));
        QDir().mkpath(folder);
        WriteText(folder + QStringLiteral("/dll.conf"), QStringLiteral("test\n"));
        WriteText(folder + QStringLiteral("/test.conf"),
                  (QStringList{QStringLiteral("number_of_devices 1")} + conf).join(u'\n') + u'\n');
        return folder;
    }
    QProcessEnvironment Environment(const QString &config) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No trailing colon: the system's backends (and the network) stay out.
        env.insert(QStringLiteral("SANE_CONFIG_DIR"), config);
        return env;
    }
    // The child's scan with its results in Out.
    vtest::ToolResult Child(const QString &config, const QString &out, const QStringList &settings = {}) {
        QDir().mkpath(out);
        QProcessEnvironment env = Environment(config);
        env.insert(QLatin1String(kChildFolder), out);
        for (const QString &s : settings)
            env.insert(s.section(u'=', 0, 0), s.section(u'=', 1));
        return vtest::RunToolIn(env, QCoreApplication::applicationFilePath(),
                                {QStringLiteral("--gtest_filter=SaneChild.Run")});
    }
    // scanimage's picture of the same configuration.
    // scanimage's picture of the same configuration (16 bits per sample
    // where the device sends 16).
    bool ScanImage(const QString &config, const QString &file, const QStringList &extra = {}) {
        const vtest::ToolResult r =
            vtest::RunToolIn(Environment(config), QStringLiteral("scanimage"),
                             QStringList{QStringLiteral("-d"), QStringLiteral("test:0"), QStringLiteral("--format=pnm"),
                                         QStringLiteral("-o"), file} +
                                 extra);
        return r.exitCode == 0 && QFileInfo(file).size() > 0;
    }
};

} // namespace

// The scan a parent test asked for, in this process of its own.
TEST(SaneChild, Run) {
    const QString out = ChildSetting(kChildFolder);
    if (out.isEmpty())
        GTEST_SKIP() << "runs only as a child of the SaneTestBackend tests";
    vtest::PinSaneTestBackend();
    ASSERT_TRUE(SaneAvailable());
    QStringList devices;
    for (const TSaneDevice &d : SaneDevices())
        devices << d.Name;
    WriteText(out + QStringLiteral("/devices"), devices.join(u'\n'));
    TSaneSourceOptions options;
    if (ReadSaneSourceOptions(QStringLiteral("test:0"), options)) {
        QStringList resolutions;
        for (const int r : options.Resolutions)
            resolutions << QString::number(r);
        WriteText(out + QStringLiteral("/options"), options.Modes.join(u',') + u'\n' + options.Mode + u'\n' +
                                                        resolutions.join(u',') + u'\n' +
                                                        QString::number(options.Resolution));
    }

    const QString device = ChildSetting("VOLUMBRA_SANE_DEVICE");
    TSaneScan scan({device.isEmpty() ? QStringLiteral("test:0") : device, ChildSetting("VOLUMBRA_SANE_MODE"),
                    ChildSetting("VOLUMBRA_SANE_RESOLUTION").toInt()});
    scan.Start();
    const int cancelAfter = ChildSetting("VOLUMBRA_SANE_CANCEL_MS").toInt();
    if (cancelAfter > 0) {
        QThread::msleep(cancelAfter);
        EXPECT_TRUE(scan.Running()) << "the scan ended before it could be cancelled";
        QElapsedTimer t;
        t.start();
        scan.Cancel();
        ASSERT_TRUE(scan.Wait(20000));
        WriteText(out + QStringLiteral("/cancel-ms"), QString::number(t.elapsed()));
    }
    ASSERT_TRUE(scan.Wait(120000));
    if (scan.Succeeded())
        ASSERT_TRUE(scan.Image().save(out + QStringLiteral("/scan.png")));
    else
        WriteText(out + QStringLiteral("/error"), scan.Error());
    ReleaseSane();
    // The test backend stops its reader thread by asynchronous cancellation,
    // which can leave a lock of the C library or of the allocator held for
    // ever; the exit handlers (the leak check among them) would wait on it.
    // Everything is written: the process ends here.
    std::fflush(nullptr);
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

// Each kind of frame the backend sends gives scanimage's picture.
TEST_F(SaneTestBackend, PicturesEqualScanimage) {
    VTEST_REQUIRE_TOOL("scanimage");
    VTEST_REQUIRE_TOOL("compare");
    // Samples of 16 bits become 8: each may be one 8-bit step from
    // ImageMagick's own rounding (ours is round(v / 257)).
    const QString oneStep = QStringLiteral("0.4%");
    struct Case {
        const char *name;
        QStringList conf;
        QString fuzz;
    };
    const QStringList pattern = {QStringLiteral("test-picture \"Color pattern\""), QStringLiteral("resolution 50")};
    const Case cases[] = {
        {"colour", pattern + QStringList{"mode Color", "depth 8"}, {}},
        {"grey", pattern + QStringList{"mode Gray", "depth 8"}, {}},
        {"line-art", pattern + QStringList{"mode Gray", "depth 1"}, {}},
        {"colour-16", pattern + QStringList{"mode Color", "depth 16"}, oneStep},
        {"grey-16", pattern + QStringList{"mode Gray", "depth 16"}, oneStep},
        {"three-pass", pattern + QStringList{"mode Color", "depth 8", "three-pass true", "three-pass-order GBR"}, {}},
        {"hand-scanner", pattern + QStringList{"mode Color", "depth 8", "hand-scanner true"}, {}},
        {"grid", {"test-picture \"Grid\"", "resolution 40", "mode Gray", "depth 8"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString config = Configure(c.name, c.conf);
        const QString out = Path(QString::fromLatin1(c.name) + QStringLiteral("/out"));
        const vtest::ToolResult r = Child(config, out);
        ASSERT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
        ASSERT_TRUE(QFileInfo::exists(out + QStringLiteral("/scan.png")))
            << vtest::ReadFileBytes(out + QStringLiteral("/error")).constData();
        const QString reference = out + QStringLiteral("/scanimage.pnm");
        ASSERT_TRUE(ScanImage(config, reference));
        EXPECT_EQ(vtest::MagickAe(out + QStringLiteral("/scan.png"), reference, c.fuzz), 0);
    }
}

TEST_F(SaneTestBackend, RequestSetsModeAndResolution) {
    VTEST_REQUIRE_TOOL("scanimage");
    VTEST_REQUIRE_TOOL("compare");
    const QString config = Configure(QStringLiteral("request"), {"test-picture \"Color pattern\"", "mode Gray",
                                                                  "resolution 50"});
    const QString out = Path(QStringLiteral("request/out"));
    const vtest::ToolResult r =
        Child(config, out, {QStringLiteral("VOLUMBRA_SANE_MODE=Color"), QStringLiteral("VOLUMBRA_SANE_RESOLUTION=75")});
    ASSERT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
    const QStringList options = QString::fromUtf8(vtest::ReadFileBytes(out + QStringLiteral("/options"))).split(u'\n');
    ASSERT_EQ(options.size(), 4);
    EXPECT_EQ(options[0], "Gray,Color");
    EXPECT_EQ(options[1], "Gray") << "the configured mode";
    EXPECT_TRUE(options[2].split(u',').contains("300")) << options[2].toStdString();
    EXPECT_EQ(options[3], "50");
    EXPECT_EQ(QString::fromUtf8(vtest::ReadFileBytes(out + QStringLiteral("/devices"))), "test:0");
    const QString reference = out + QStringLiteral("/scanimage.pnm");
    ASSERT_TRUE(ScanImage(config, reference, {"--mode", "Color", "--resolution", "75"}));
    const QImage scan(out + QStringLiteral("/scan.png"));
    EXPECT_FALSE(scan.allGray()) << "scanned in colour";
    EXPECT_EQ(vtest::MagickAe(out + QStringLiteral("/scan.png"), reference), 0);
}

// A device error and a cancelled scan end without a picture.
TEST_F(SaneTestBackend, ErrorsAndCancelGiveNoPicture) {
    const QStringList slow = {"enable-test-options true", "read-delay true", "read-delay-duration 200000",
                              "read-limit true", "read-limit-size 64", "resolution 100"};
    struct Case {
        const char *name;
        QStringList conf;
        QStringList settings;
    };
    const Case cases[] = {
        {"io-error", {"enable-test-options true", "read-status-code \"SANE_STATUS_IO_ERROR\""}, {}},
        {"jammed", {"enable-test-options true", "read-status-code \"SANE_STATUS_JAMMED\""}, {}},
        {"cancel", slow, {QStringLiteral("VOLUMBRA_SANE_CANCEL_MS=300")}},
        {"no-such-device", {}, {QStringLiteral("VOLUMBRA_SANE_DEVICE=test:7")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString config = Configure(c.name, c.conf);
        const QString out = Path(QString::fromLatin1(c.name) + QStringLiteral("/out"));
        const vtest::ToolResult r = Child(config, out, c.settings);
        ASSERT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/scan.png")));
        EXPECT_FALSE(vtest::ReadFileBytes(out + QStringLiteral("/error")).isEmpty());
        if (QFileInfo::exists(out + QStringLiteral("/cancel-ms"))) {
            EXPECT_LT(vtest::ReadFileBytes(out + QStringLiteral("/cancel-ms")).toInt(), 5000)
                << "Cancel stops the device at once";
        }
    }
}

TEST(SaneResolutions, NearestAndRangeChoices) {
    EXPECT_EQ(NearestResolution({75, 150, 600}, 300), 150);
    EXPECT_EQ(NearestResolution({200, 400}, 300), 200) << "a tie takes the lower";
    EXPECT_EQ(NearestResolution({}, 300), 0);
    EXPECT_EQ(ResolutionsInRange(1, 1200, 1), (QList<int>{1, 75, 100, 150, 200, 300, 400, 600, 1200}));
    EXPECT_EQ(ResolutionsInRange(100, 600, 100), (QList<int>{100, 200, 300, 400, 600}));
    EXPECT_EQ(ResolutionsInRange(50, 50, 0), (QList<int>{50}));
    EXPECT_TRUE(ResolutionsInRange(600, 100, 1).isEmpty());
}
