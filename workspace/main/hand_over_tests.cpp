// Only existing project files, by their extension in any case, are handed
// over to the running program.

#include "core/startup/program_main.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

namespace {

class HandOverTest : public vtest::TempDirTest {};

TEST_F(HandOverTest, HandOverAcceptsOnlyProjectFiles) {
    vtest::WriteFileBytes(Path("a.vbk"), "x");
    vtest::WriteFileBytes(Path("b.VBK"), "x");
    vtest::WriteFileBytes(Path("c.txt"), "x");
    QDir().mkpath(Path("d.vbk"));
    QFile::link(Path("a.vbk"), Path("link.vbk"));
    EXPECT_TRUE(IsHandOverProjectFile(Path("a.vbk")));
    EXPECT_TRUE(IsHandOverProjectFile(Path("b.VBK")));
    EXPECT_TRUE(IsHandOverProjectFile(Path("link.vbk")));
    EXPECT_FALSE(IsHandOverProjectFile(Path("c.txt")));
    EXPECT_FALSE(IsHandOverProjectFile(Path("d.vbk")));
    EXPECT_FALSE(IsHandOverProjectFile(Path("none.vbk")));
    EXPECT_FALSE(IsHandOverProjectFile(""));
}

} // namespace
