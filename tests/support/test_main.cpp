// Test entry point: a headless Qt application whose home and XDG folders lie
// in a private temporary folder, so no test touches the real user's files.

#include <QDir>
#include <QTemporaryDir>

#ifdef VOLUMBRA_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

int main(int argc, char **argv) {
    QTemporaryDir sandbox(QDir::tempPath() + QStringLiteral("/volumbra-test-XXXXXX"));
    if (!sandbox.isValid())
        return 2;
    const QByteArray root = QFile::encodeName(sandbox.path());
    const auto sub = [&](const char *name) {
        const QByteArray p = root + '/' + name;
        QDir().mkpath(QFile::decodeName(p));
        ::chmod(p.constData(), 0700);
        return p;
    };
    ::setenv("VOLUMBRA_TEST_SANDBOX", root.constData(), 1);
    ::setenv("HOME", sub("home").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", sub("home/.config").constData(), 1);
    ::setenv("XDG_DATA_HOME", sub("home/.local/share").constData(), 1);
    ::setenv("XDG_CACHE_HOME", sub("home/.cache").constData(), 1);
    ::setenv("XDG_STATE_HOME", sub("home/.local/state").constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", sub("runtime").constData(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", sub("home/Documents").constData(), 1);
    ::setenv("TMPDIR", sub("tmp").constData(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    TestApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
