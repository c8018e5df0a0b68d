#include "platform/files/file_identity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

namespace {

void Write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// A value is worked out again until its file has settled, then kept while
// the file stays as it was; any write (even to the same size with its time
// put back) makes it be worked out again. What is not a plain file gets
// nothing and is never read.
TEST(FileMemo, KeepsAValueWhileItsSettledFileStaysAsItWas) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("thumb.bmp"));
    Write(file, "first");
    TFileMemo<int> memo;
    int computed = 0;
    const auto get = [&] { return memo.Get(file, [&] { return ++computed; }); };
    EXPECT_EQ(get(), 1);
    EXPECT_EQ(get(), 2) << "a file changed just now is not kept";

    struct stat written {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &written), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(get(), 3);
    EXPECT_EQ(get(), 3);
    Write(file, "other");
    const timespec times[2] = {written.st_atim, written.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    EXPECT_EQ(get(), 4);

    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("folder"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
    for (const char *name : {"folder", "pipe", "missing"})
        EXPECT_FALSE(memo.Get(dir.filePath(QLatin1String(name)), [&] { return ++computed; })) << name;
    EXPECT_EQ(computed, 4);
}
