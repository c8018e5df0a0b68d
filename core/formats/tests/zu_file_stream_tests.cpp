/*
 * Tests TZuFileStream runs. Content is written by AddStream or AddFile after a short prefix. It is
 * read back with ExtractToStream, ExtractToFile or ReadText under each pairing of compress and
 * encipher flags. Other tests cover how ZlibInflate bounds its output and reports damage.
 */
#include "core/formats/zu_file_stream.h"

#include "core/util/errors.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QFileInfo>

namespace {

class ZuFileStreamTest : public vtest::TempDirTest {};

TEST_F(ZuFileStreamTest, RunsRoundTripForEveryFlagSet) {
    const QByteArray content = QByteArray("embedded ") + QByteArray(100000, 'x') + "end";
    const struct {
        TZuStreamFlags add, extract;
    } cases[] = {{0, 0}, {sfCompress, sfDecompress}, {sfEncrypt, sfDecrypt}, {kEmbedFlags, kExtractFlags}};
    for (const auto &c : cases) {
        const QString file = Path("s.bin");
        qint64 runLength = 0;
        {
            TZuFileStream s(file, TZuFileStream::TMode::Create);
            s.write("HEAD");
            QByteArray copy = content;
            QBuffer source(&copy);
            source.open(QIODevice::ReadOnly);
            s.AddStream(&source, content.size(), "pw", c.add);
            // The run is everything after the 4-byte HEAD prefix. Compressing must pack the 100012
            // bytes, almost all x, below a tenth.
            runLength = s.size() - 4;
            if (c.add & sfCompress) {
                EXPECT_LT(runLength, content.size() / 10);
            }
        }
        // Leaving the writer's scope has closed the file before it is reopened for reading.
        TZuFileStream s(file, TZuFileStream::TMode::Read);
        s.seek(4);
        QByteArray out;
        QBuffer dest(&out);
        dest.open(QIODevice::WriteOnly);
        s.ExtractToStream(&dest, runLength, "pw", c.extract);
        EXPECT_EQ(out, content) << int(c.add);
        if (c.add & sfEncrypt) {
            s.seek(4);
            // A wrong password must raise and must leave no output file.
            EXPECT_THROW(s.ExtractToFile(Path("x.out"), runLength, "other", c.extract), EFormatError);
            EXPECT_FALSE(QFileInfo::exists(Path("x.out")));
        }
        s.seek(4);
        // One byte more than the run reaches past the end of the file, and it is refused before
        // reading.
        EXPECT_THROW(s.ExtractToStream(&dest, runLength + 1, "pw", c.extract), EFormatError);
    }
}

TEST_F(ZuFileStreamTest, CompressedRunsInflateWithPythonZlib) {
    VTEST_REQUIRE_TOOL("python3");
    vtest::WriteFileBytes(Path("in.txt"), QByteArray(20000, 'q') + "tail");
    {
        TZuFileStream s(Path("run.z"), TZuFileStream::TMode::Create);
        s.AddFile(Path("in.txt"), sfCompress, {});
    }
    // AddFile writes a bare zlib stream, and 0x78 0xDA is the zlib header for the best compression
    // level.
    const vtest::ToolResult r = vtest::RunTool(
        "python3", {"-c",
                    "import sys, zlib\n"
                    "d = open(sys.argv[1], 'rb').read()\n"
                    "assert d[0] == 0x78 and d[1] == 0xDA, 'not level 9'\n"
                    "sys.stdout.buffer.write(zlib.decompress(d))\n",
                    Path("run.z")});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out, vtest::ReadFileBytes(Path("in.txt")));
}

TEST_F(ZuFileStreamTest, InflatingIsBoundedAndDamageIsReported) {
    // 1 MiB of zeros packs small but inflates far beyond the 1000-byte limit.
    const QByteArray bomb = ZlibCompress(QByteArray(1 << 20, '\0'));
    QByteArray out;
    QBuffer dest(&out);
    dest.open(QIODevice::WriteOnly);
    EXPECT_THROW(ZlibInflate(bomb, &dest, 1000), EFormatError);
    EXPECT_LE(out.size(), 64 * 1024 + 1000);
    out.clear();
    dest.seek(0);
    // A cut-off stream, non-zlib bytes and empty input each raise rather than give short output.
    EXPECT_THROW(ZlibInflate(bomb.left(bomb.size() / 2), &dest), EFormatError);
    EXPECT_THROW(ZlibInflate("not zlib at all", &dest), EFormatError);
    EXPECT_THROW(ZlibInflate({}, &dest), EFormatError);
}

TEST_F(ZuFileStreamTest, ReadTextAndOpenErrors) {
    {
        TZuFileStream s(Path("t.bin"), TZuFileStream::TMode::Create);
        s.write("abc");
        QByteArray text = "secret text";
        QBuffer source(&text);
        source.open(QIODevice::ReadOnly);
        s.AddStream(&source, text.size(), "pw", sfEncrypt);
    }
    TZuFileStream s(Path("t.bin"), TZuFileStream::TMode::Read);
    // Without deciphering, count is ignored and everything to the end is read, starting with abc.
    EXPECT_EQ(s.ReadText(0, false, {}).left(3), QByteArray("abc"));
    s.seek(3);
    // Deciphering reads exactly the given count, which is the run after the 3-byte prefix.
    EXPECT_EQ(s.ReadText(s.size() - 3, true, "pw"), QByteArray("secret text"));
    EXPECT_THROW(TZuFileStream(Path("missing"), TZuFileStream::TMode::Read), EFOpenError);
    EXPECT_THROW(TZuFileStream(Path("no/such/dir/x"), TZuFileStream::TMode::Create), EFCreateError);
}

} // namespace
