// The main window fixture itself: a run of the suite reads a language file of
// its own, so that runs of one build side by side cannot rewrite or delete
// each other's texts.

#include "workspace/tests/main_window_fixture.h"

#include <QCoreApplication>

namespace {

using wtest::MainWindowTest;

TEST_F(MainWindowTest, ReadsALanguageFileOfItsOwn) {
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    const QString besideExe = exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".lng");
    EXPECT_FALSE(QFileInfo::exists(besideExe)) << "the fixture wrote beside the shared executable";
    EXPECT_EQ(DefaultLanguageFileName(), Path(QStringLiteral("bin/volumbra.lng")));
    EXPECT_EQ(MainLanguageFile(), DefaultLanguageFileName());
    // The window's texts come from that copy.
    QMenu *file = Menu("mnuFile");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->title().isEmpty());
    EXPECT_FALSE(IsMissingText(file->title())) << file->title().toStdString();
}

} // namespace
