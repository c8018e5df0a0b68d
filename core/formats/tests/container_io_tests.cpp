/*
 * GoogleTest cases for the container writer and reader. A container is a header of
 * kContainerHeaderSize bytes followed by chunks, each a 4-byte tag, a little-endian 32-bit size
 * and that many bytes; the Chunks helper walks them. The tests check layout and read-back, JPEG
 * image chunks, what failed adds and a failed finish leave behind, damaged sizes, the extraction
 * budget, and that the writer's temporary file is never written through a link.
 */
#include "core/formats/container_io.h"

#include "core/formats/tests/format_fixtures.h"
#include "core/util/errors.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/graphics32/bitmap32.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using namespace fixture;

class ContainerTest : public vtest::TempDirTest {
protected:
    static Bitmap32 Picture(int w, int h, TColor32 color) {
        Bitmap32 b(w, h);
        b.Clear(color);
        return b;
    }
    // Tags and data offsets of the chunks after the header.
    static QList<QPair<QByteArray, qint64>> Chunks(const QByteArray &bytes) {
        QList<QPair<QByteArray, qint64>> list;
        qint64 p = kContainerHeaderSize;
        // Stops when fewer than 8 bytes remain; the check below then requires the last chunk to
        // end exactly at the file's end.
        while (p + 8 <= bytes.size()) {
            const qint32 size = qFromLittleEndian<qint32>(bytes.constData() + p + 4);
            // The recorded offset is that of the chunk's data, 8 bytes past its tag.
            list << qMakePair(bytes.mid(p, 4), p + 8);
            p += 8 + size;
        }
        EXPECT_EQ(p, bytes.size());
        return list;
    }
};

TEST_F(ContainerTest, WrittenContainerHasItsLayoutAndReadsBack) {
    vtest::WriteFileBytes(Path("src/one.txt"), "1");
    vtest::WriteFileBytes(Path("src/two.bin"), QByteArray(70000, '\x02'));
    vtest::WriteFileBytes(Path("src/three.rtf"), "{\\rtf1 3}");
    const QString file = Path("content.cnt");
    {
        TZuContainerWriter writer(file, "ignored-long-name");
        writer.AddImage(Picture(8, 6, Color32(255, 0, 0)), "THUM");
        writer.AddImage(Picture(4, 4, Color32(0, 0, 255)), "THUM");
        writer.AddFolder(Path("src"));
        // Until the writer finishes, nothing exists under the target name.
        EXPECT_FALSE(QFileInfo::exists(file)); // complete only when finished
    }
    const QByteArray bytes = vtest::ReadFileBytes(file);
    ASSERT_GE(bytes.size(), kContainerHeaderSize);
    EXPECT_EQ(bytes.left(4), QByteArray("CNT", 4));
    // The size field at offset 4 counts every byte after the first 18, and the version word at
    // offset 8 is 1.
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 4), bytes.size() - 18);
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 8), 1);
    // Only the first 8 bytes of the name are stored.
    EXPECT_EQ(bytes.mid(10, 8), QByteArray("ignored-"));
    QByteArrayList tags;
    for (const auto &c : Chunks(bytes))
        tags << c.first;
    EXPECT_EQ(tags, QByteArrayList({"THUM", "THUM", "FILE", "FILE", "FILE"}));

    TZuContainerReader reader(file);
    // An empty name and a prefix of the stored name both match; a different name does not.
    EXPECT_TRUE(reader.CheckName(""));
    EXPECT_TRUE(reader.CheckName("ignored"));
    EXPECT_FALSE(reader.CheckName("other"));
    // CheckName leaves the reader at position 0.
    EXPECT_EQ(reader.pos(), 0);
    QStringList list;
    ASSERT_TRUE(reader.ExtractFiles(Path("out"), &list));
    EXPECT_EQ(list.size(), 3);
    for (const char *name : {"one.txt", "two.bin", "three.rtf"})
        EXPECT_EQ(vtest::ReadFileBytes(Path("out/") + name), vtest::ReadFileBytes(Path("src/") + name));
    Bitmap32 image;
    ASSERT_TRUE(reader.ReadImage("THUM", image));
    // With two chunks of the same tag, the first one is read.
    EXPECT_EQ(image.Width(), 8); // the first of that tag
    EXPECT_EQ(image.Height(), 6);
    const TColor32 red = image.Pixel(4, 3);
    // JPEG is lossy, so the red pixel may drift; the summed channel error must stay within 12.
    EXPECT_LE(std::abs(RedComponent(red) - 255) + GreenComponent(red) + BlueComponent(red), 12) << Qt::hex << red;
    EXPECT_FALSE(reader.ReadImage("NONE", image));
}

TEST_F(ContainerTest, ImageChunksAreJpegOfQualityNinetyThatDjpegReads) {
    VTEST_REQUIRE_TOOL("djpeg");
    {
        TZuContainerWriter writer(Path("p.cnt"), "");
        writer.AddImage(Picture(16, 16, Color32(10, 200, 30)), "PREV");
    }
    const QByteArray bytes = vtest::ReadFileBytes(Path("p.cnt"));
    const auto chunks = Chunks(bytes);
    ASSERT_EQ(chunks.size(), 1);
    // The chunk's size is the 4 bytes just before its data.
    const qint32 size = qFromLittleEndian<qint32>(bytes.constData() + chunks[0].second - 4);
    const QByteArray jpeg = bytes.mid(chunks[0].second + 2, size - 2); // after the master-alpha word
    ASSERT_TRUE(jpeg.startsWith("\xff\xd8"));
    QByteArray quality90;
    ASSERT_TRUE(EncodeJpeg(Picture(16, 16, Color32(10, 200, 30)).Image(), 90, false, quality90));
    // Re-encoding the same picture at quality 90 gives exactly the same bytes.
    EXPECT_EQ(jpeg, quality90);
    vtest::WriteFileBytes(Path("p.jpg"), jpeg);
    const vtest::ToolResult r = vtest::RunTool("djpeg", {"-outfile", Path("p.ppm"), Path("p.jpg")});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(vtest::ReadFileBytes(Path("p.ppm")).startsWith("P6\n16 16\n"));
}

TEST_F(ContainerTest, FailedAddFileLeavesAFinishedContainer) {
    vtest::WriteFileBytes(Path("ok.txt"), "fine");
    vtest::WriteFileBytes(Path("broken.png"), "\x89PNG\r\n\x1a\n and no more");
    {
        TZuContainerWriter writer(Path("c.cnt"), "");
        // A missing file returns false, while the broken picture and the missing resource throw;
        // none of these stop the writer.
        EXPECT_FALSE(writer.AddFile(Path("missing.txt")));
        EXPECT_TRUE(writer.AddFile(Path("ok.txt")));
        EXPECT_THROW(writer.AddResourceImage(Path("broken.png"), "PREV"), EFOpenError);
        EXPECT_THROW(writer.AddResourceImage(":/no/such/picture", "PREV"), EFOpenError);
        writer.AddImage(Picture(2, 2, 0xFFFFFFFF), "THUM"); // the last chunk is an image
    }
    const QByteArray bytes = vtest::ReadFileBytes(Path("c.cnt"));
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 4), bytes.size() - 18);
    // Only the text file and the final image went in.
    EXPECT_EQ(Chunks(bytes).size(), 2);
    TZuContainerReader reader(Path("c.cnt"));
    QStringList list;
    EXPECT_TRUE(reader.ExtractFiles(Path("out"), &list));
    EXPECT_EQ(list, QStringList({Path("out/ok.txt")}));
}

TEST_F(ContainerTest, AFailedFinishLeavesNoFileBehind) {
    // A folder at the target name makes Finish fail.
    QDir().mkpath(Path("taken.cnt")); // a folder where the container should go
    {
        TZuContainerWriter writer(Path("taken.cnt"), "");
        writer.AddImage(Picture(2, 2, 0xFF000000), "THUM");
        EXPECT_THROW(writer.Finish(), EFCreateError);
    }
    EXPECT_TRUE(QFileInfo(Path("taken.cnt")).isDir());
    // No finished file and no temporary file are left in the folder.
    EXPECT_EQ(QDir(Path("")).entryList(QDir::Files), QStringList());
}

TEST_F(ContainerTest, HandMadeContainersAndDamagedSizes) {
    const QByteArray file = FileChunk("f.txt", "content");
    const QByteArray image = Chunk("THUM", RawImage(2, 1, 0xFF123456));
    vtest::WriteFileBytes(Path("hand.cnt"), Container(image + file, "name"));
    EXPECT_TRUE(ExtractNamedContainer(Path("hand.cnt"), Path("out"), "na"));
    EXPECT_EQ(vtest::ReadFileBytes(Path("out/f.txt")), QByteArray("content"));
    EXPECT_FALSE(ExtractNamedContainer(Path("hand.cnt"), Path("out"), "other"));
    EXPECT_FALSE(ExtractNamedContainer(Path("missing.cnt"), Path("out"), ""));

    // A chunk with a negative size, an image chunk claiming 1 << 30 bytes, FILE chunks whose
    // leading 32-bit field is negative or larger than the chunk, and a file shorter than a header.
    const QByteArray damaged[] = {
        Container(Chunk("FILE", "").replace(4, 4, Int32(-8)) + file),
        Container(image.left(4) + Int32(1 << 30) + image.mid(8)),
        Container(Chunk("FILE", Int32(-1) + "x")),
        Container(Chunk("FILE", Int32(99) + "x")),
        QByteArray("CNT"),
    };
    int i = 0;
    for (const QByteArray &bytes : damaged) {
        const QString name = Path(QString("bad%1.cnt").arg(i++));
        vtest::WriteFileBytes(name, bytes);
        TZuContainerReader reader(name);
        Bitmap32 img;
        try {
            // Either a false result or EFormatError counts as a refusal.
            EXPECT_FALSE(reader.ExtractFiles(Path("bad")));
        } catch (const EFormatError &) {
        }
        // A read may fail, but it must never succeed with an empty image.
        EXPECT_FALSE(reader.ReadImage("THUM", img) && img.Empty());
    }
}

using vtest::BytesIn;

TEST_F(ContainerTest, ExtractionHasOneBudgetAndTakesBackWhatItWroteOnABreach) {
    QByteArray noise(300000, Qt::Uninitialized);
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919) ^ (i >> 3) ^ (i >> 11));
    // 3 × 300,000 = 900,000 bytes of data to extract.
    const QByteArray three = FileChunk("a.bin", noise) + FileChunk("b.bin", noise) + FileChunk("c.bin", noise);
    struct Case {
        const char *what;
        QByteArray chunks;
        qint64 maxFiles, maxTotal;
    };
    // The "ratio" case has loose file and byte limits, so only the ratio check can stop it;
    // "total" allows 800,000 bytes against 900,000; "files" allows 2 of the 3 files.
    const Case cases[] = {
        // A few megabytes of zeros inflate past 1000 times their run.
        {"ratio", FileChunk("first.txt", "fine") + FileChunk("zeros.bin", QByteArray(8 << 20, '\0')), 10000,
         qint64(2) << 30},
        {"total", three, 10000, 800000},
        {"files", three, 2, qint64(2) << 30},
    };
    for (const Case &c : cases) {
        const QString file = Path("budget.cnt");
        vtest::WriteFileBytes(file, Container(c.chunks));
        const QString out = Path(QString("out-") + c.what);
        // True when the extraction stops and leaves nothing behind.
        const auto refused = [&] {
            TZuContainerReader reader(file);
            ExtractLimits limits = reader.GetExtractLimits();
            limits.maxFiles = c.maxFiles;
            limits.maxTotalBytes = c.maxTotal;
            reader.SetExtractLimits(limits);
            QStringList list;
            try {
                reader.ExtractFiles(out, &list);
            } catch (const EFormatError &) {
                // A refusal counts only if the list, the bytes and the file entries under out,
                // hidden ones included, are all empty.
                return list.isEmpty() && BytesIn(out) == 0 &&
                       QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty();
            }
            return false;
        };
        // Runs the extraction under a memory probe; an extraction that gets through throws out of
        // the probe.
        const qint64 growth = vtest::PeakMemoryGrowth([&] {
            if (!refused())
                throw std::runtime_error("extracted");
        });
        EXPECT_GE(growth, 0) << c.what << ": extracted past the budget";
        // Peak growth must stay under 64 MiB: the refusal has to come without holding the data in
        // memory.
        EXPECT_LT(growth, qint64(64) << 20) << c.what;
        // Runs once more outside the probe to check the refusal itself.
        EXPECT_TRUE(refused()) << c.what;
    }
    // Within the budget all three come out.
    vtest::WriteFileBytes(Path("three.cnt"), Container(three));
    TZuContainerReader reader(Path("three.cnt"));
    QStringList list;
    EXPECT_TRUE(reader.ExtractFiles(Path("all"), &list));
    EXPECT_EQ(list.size(), 3);
    // 900,000 bytes, the three files in full, fit the default limits.
    EXPECT_EQ(BytesIn(Path("all")), 3 * 300000);
}

TEST_F(ContainerTest, TheWriterNeverWritesThroughALinkBesideTheTarget) {
    // An export once went through a link planted under the writer's fixed
    // temporary name and overwrote the file it pointed at.
    vtest::WriteFileBytes(Path("victim.txt"), "keep me");
    // A link placed at the name the writer uses for its unfinished file.
    ASSERT_TRUE(QFile::link(Path("victim.txt"), Path("export.cnt.writing")));
    {
        TZuContainerWriter writer(Path("export.cnt"), "");
        writer.AddImage(Picture(2, 2, 0xFF000000), "THUM");
    }
    // The linked file keeps its content, so the writer did not write through the link.
    EXPECT_EQ(vtest::ReadFileBytes(Path("victim.txt")), QByteArray("keep me"));
    EXPECT_TRUE(vtest::ReadFileBytes(Path("export.cnt")).startsWith(QByteArray("CNT", 4)));
    QStringList left = QDir(Path("")).entryList(QDir::Files | QDir::Hidden | QDir::System);
    left.sort();
    // The link is still in place beside the finished container, which the writer produced without
    // using it.
    EXPECT_EQ(left, QStringList({"export.cnt", "export.cnt.writing", "victim.txt"}));
}

} // namespace
