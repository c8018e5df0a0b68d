/*
 * Tests TZuLibReader and the library helpers on files built byte by byte by the fixtures. A
 * library is a 10-byte header (LIB tag, a zero Int32 and a 2-byte version), plus 12 more bytes in
 * version 2, followed by entries. Each entry has a 26-byte header of kind, chunk length, a word
 * and a 16-byte name, then its chunks. The tests cover listing, prefix and exact look-up,
 * thumbnails, extraction of FILE runs, and how damaged lengths, odd embedded names and oversized
 * contents are met.
 */
#include "core/formats/library_io.h"

#include "core/formats/tests/format_fixtures.h"
#include "core/util/errors.h"
#include "platform/graphics32/bitmap32.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>

namespace {

using namespace fixture;

class LibraryTest : public vtest::TempDirTest {
protected:
    // rose: no thumbnail, one file; roses: thumbnail and two files; tulip: thumbnail.
    QByteArray Entries() {
        return Entry("CLP ", "rose", FileChunk("rose.svg", "<svg rose/>")) +
               Entry("CLP ", "roses",
                     Chunk("DATA", "xyz") + Chunk("THUM", RawImage(3, 2, 0x80112233, 200)) +
                         FileChunk("a.txt", "AAA") + FileChunk("b.txt", QByteArray(5000, 'b'))) +
               Entry("TMPL", "tulip", Chunk("THUM", RawImage(1, 1, 0xFF00FF00)));
    }
    QString Write(const QString &name, const QByteArray &bytes) {
        vtest::WriteFileBytes(Path(name), bytes);
        return Path(name);
    }
};

TEST_F(LibraryTest, VersionsOneAndTwoListTheSameEntries) {
    for (int version : {1, 2}) {
        TZuLibReader lib(Write(QString("v%1.lib").arg(version), Library(version, Entries())));
        ASSERT_TRUE(lib.ReadLibHeader());
        // The header is 10 bytes in version 1, and 22 with the 12 extra bytes of version 2.
        EXPECT_EQ(lib.EntriesStart(), version == 1 ? 10 : 22);
        QStringList list;
        EXPECT_TRUE(lib.ListEntries(list, "pre"));
        // Every kind is listed, TMPL included, each as the prefix, a bar and the name.
        EXPECT_EQ(list, QStringList({"pre|rose", "pre|roses", "pre|tulip"}));
    }
    // The cases are version 3, a cut-off tag, a wrong tag, and a version 2 header that ends before
    // its 12 extra bytes.
    const QByteArray notLibs[] = {Library(3, Entries()), "LIB", QByteArray("LIBX") + Int32(0) + Word(1),
                                  QByteArray("LIB ") + Int32(0) + Word(2)};
    for (const QByteArray &bytes : notLibs) {
        TZuLibReader lib(Write("bad.lib", bytes));
        QStringList list;
        // A bad header makes each call return false; only a missing file throws, and it throws
        // from the constructor.
        EXPECT_FALSE(lib.ListEntries(list, "pre"));
        EXPECT_FALSE(lib.FindEntry("rose", "CLP ", {}));
        EXPECT_FALSE(lib.ExtractEntryFiles("rose", "CLP ", nullptr, Path("out")));
    }
    EXPECT_THROW(TZuLibReader(Path("missing.lib")), EFOpenError);
}

TEST_F(LibraryTest, FindEntryMatchesByPrefixAndPositions) {
    const QByteArray bytes = Library(1, Entries());
    TZuLibReader lib(Write("a.lib", bytes));
    ASSERT_TRUE(lib.FindEntry("ROSE", "CLP ", {}));
    // 36 is the 10 library header bytes plus the 26 entry header bytes. An empty chunk tag stops
    // before the first chunk, and ROSE matches the lower-case stored name.
    EXPECT_EQ(lib.pos(), 10 + 26); // the first chunk header of the first entry
    // 'rose' has no thumbnail: the prefix match goes on to 'roses'.
    ASSERT_TRUE(lib.FindEntry("rose", "CLP", "THUM"));
    // The reader is left just past the 8-byte header of the asked chunk.
    EXPECT_EQ(lib.pos(), bytes.indexOf("THUM") + 8);
    EXPECT_TRUE(lib.FindEntry("", "TMPL", "THUM"));
    EXPECT_FALSE(lib.FindEntry("tulip", "CLP ", {}));
    // Stored names hold at most 16 bytes, so no entry can match a 17-character name.
    EXPECT_FALSE(lib.FindEntry("rosesrosesrosesro", "CLP ", {})); // 17 characters
    EXPECT_FALSE(lib.FindEntry("lily", "", {}));

    // The exact look-up stops only at the whole name.
    EXPECT_FALSE(lib.FindExactEntry("rose", "CLP", "THUM"));
    ASSERT_TRUE(lib.FindExactEntry("ROSES", "CLP ", "THUM"));
    EXPECT_EQ(lib.pos(), bytes.indexOf("THUM") + 8);
    EXPECT_TRUE(lib.FindExactEntry("rose", "CLP ", "FILE"));
    EXPECT_FALSE(lib.FindExactEntry("ros", "CLP ", {}));

    // This is a prefix look-up, so it returns the 3 by 2 thumbnail of roses, keeping the master
    // alpha of the raw record.
    std::unique_ptr<Bitmap32> thumb = lib.ReadThumbnail("rose", "CLP ");
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->Width(), 3);
    EXPECT_EQ(thumb->Height(), 2);
    EXPECT_EQ(thumb->Pixel(2, 1), 0x80112233u);
    EXPECT_EQ(thumb->MasterAlpha, 200);
    EXPECT_EQ(thumb->DrawMode, TDrawMode::dmBlend);
    EXPECT_FALSE(lib.ReadThumbnail("lily", "CLP "));
}

TEST_F(LibraryTest, ExtractEntryFilesOfEveryMatchingEntry) {
    TZuLibReader lib(Write("a.lib", Library(2, Entries())));
    QStringList list;
    // rose matches both rose and roses, so the files of both entries land in out. The list order
    // is not fixed, hence the sort.
    ASSERT_TRUE(lib.ExtractEntryFiles("rose", "CLP ", &list, Path("out")));
    list.sort();
    EXPECT_EQ(list, QStringList({Path("out/a.txt"), Path("out/b.txt"), Path("out/rose.svg")}));
    EXPECT_EQ(vtest::ReadFileBytes(Path("out/b.txt")), QByteArray(5000, 'b'));
    EXPECT_EQ(vtest::ReadFileBytes(Path("out/rose.svg")), QByteArray("<svg rose/>"));
    // tulip has no FILE chunk, and a match with nothing to extract still returns true.
    EXPECT_TRUE(lib.ExtractEntryFiles("tulip", "TMPL", nullptr, Path("out2")));
    EXPECT_FALSE(lib.ExtractEntryFiles("lily", "CLP ", nullptr, Path("out3")));
}

TEST_F(LibraryTest, ForEachEntryCopyAndClipartThumbnail) {
    const QString file = Write("a.lib", Library(2, Entries()));
    {
        TZuLibReader lib(file);
        QStringList seen;
        // The prefix is joined to the name without a bar. Setting stop after the second entry ends
        // the walk before tulip.
        lib.ForEachEntry("p", [&](TZuLibReader &reader, const QString &prefix, bool &stop) {
            TZuLibEntryHeader header;
            ASSERT_TRUE(reader.ReadEntryHeader(header));
            seen << prefix + TZuLibReader::EntryName(header);
            reader.seek(reader.size()); // whatever the callback does, the walk goes on
            stop = seen.size() == 2;
        });
        EXPECT_EQ(seen, QStringList({"prose", "proses"}));
    }
    ASSERT_TRUE(CopyLibraryEntry(file, Path("single.clp"), "CLP ", "roses"));
    const QByteArray single = vtest::ReadFileBytes(Path("single.clp"));
    EXPECT_TRUE(single.startsWith(QByteArray("CLP ")));
    // The copy keeps the 26-byte entry header, so the file size is 26 plus the chunk length stored
    // at offset 4.
    EXPECT_EQ(single.size(), 26 + qFromLittleEndian<qint32>(single.constData() + 4));
    EXPECT_EQ(single.mid(10, 16), Padded("roses", 16));
    EXPECT_FALSE(CopyLibraryEntry(file, Path("none.clp"), "CLP ", "lily"));
    EXPECT_FALSE(QFileInfo::exists(Path("none.clp")));

    std::unique_ptr<Bitmap32> plain = ReadClipartThumbnail(file, "roses", false);
    std::unique_ptr<Bitmap32> mirrored = ReadClipartThumbnail(file, "roses", true);
    ASSERT_TRUE(plain && mirrored);
    EXPECT_EQ(mirrored->Width(), 3);
    // The mirrored thumbnail is flipped horizontally, so its column 0 equals column 2 of the plain
    // 3-wide thumbnail.
    EXPECT_EQ(mirrored->Pixel(0, 0), plain->Pixel(2, 0));
}

TEST_F(LibraryTest, DamagedLengthsEndTheWalkCleanly) {
    const QByteArray good = Entry("CLP ", "rose", FileChunk("rose.svg", "x"));
    auto withLength = [](QByteArray entry, qint32 length) {
        entry.replace(4, 4, Int32(length));
        return entry;
    };
    // The cases are entry lengths of -1, too large and the maximum, a chunk size of -20, and a
    // THUM size past the entry. The last two give FILE name lengths of -5 and 1000 inside a
    // seven-byte chunk.
    const QByteArray badEntries[] = {
        withLength(good, -1),
        withLength(good, good.size()),          // past the end of the file
        withLength(good, 0x7FFFFFFF),
        Entry("CLP ", "rose", Chunk("FILE", "") .replace(4, 4, Int32(-20))),
        Entry("CLP ", "rose", Chunk("THUM", "").replace(4, 4, Int32(1000))),
        Entry("CLP ", "rose", Chunk("FILE", Int32(-5) + "abc")),
        Entry("CLP ", "rose", Chunk("FILE", Int32(1000) + "abc")),
    };
    int i = 0;
    for (const QByteArray &bad : badEntries) {
        // Each damaged entry sits between two good ones, so the first good entry must still be
        // listed.
        TZuLibReader lib(Write(QString("bad%1.lib").arg(i++), Library(1, good + bad + good)));
        QStringList list;
        lib.ListEntries(list, "p");
        EXPECT_GE(list.size(), 1);
        // An EZuError is allowed here; any other exception fails the test.
        try {
            lib.ReadThumbnail("rose", "CLP ");
            lib.ExtractEntryFiles("rose", "CLP ", nullptr, Path("out"));
        } catch (const EZuError &) {
            // A damaged name or record is reported, not guessed at.
        }
    }
}

TEST_F(LibraryTest, EmbeddedNamesNeverLeaveTheFolder) {
    // Each stored name is cut to its last path part. The names .., empty and one holding a NUL
    // byte must raise EFormatError and list nothing.
    const struct {
        QByteArray stored;
        QString landed; // empty: refused
    } cases[] = {
        {"../../escape.txt", "escape.txt"},
        {"C:\\Windows\\evil.dll", "evil.dll"},
        {"/etc/passwd", "passwd"},
        {"..", ""},
        {"", ""},
        {QByteArray("a\0b", 3), ""},
    };
    for (const auto &c : cases) {
        const QString out = Path("out");
        // The folder is emptied for each case, so the checks see only this case's output.
        QDir(out).removeRecursively();
        TZuLibReader lib(Write("names.lib", Library(1, Entry("CLP ", "x", FileChunk(c.stored, "data")))));
        QStringList list;
        if (c.landed.isEmpty()) {
            EXPECT_THROW(lib.ExtractEntryFiles("x", "CLP ", &list, out), EFormatError);
            EXPECT_TRUE(list.isEmpty());
        } else {
            EXPECT_TRUE(lib.ExtractEntryFiles("x", "CLP ", &list, out));
            EXPECT_EQ(list, QStringList({QDir(out).filePath(c.landed)})) << c.stored.constData();
        }
        EXPECT_FALSE(QFileInfo::exists(Path("escape.txt")));
        EXPECT_FALSE(QFileInfo::exists(QDir(Path("")).filePath("../escape.txt")));
    }
}

TEST_F(LibraryTest, WrongPasswordOrDamagedRunRaises) {
    QByteArray entry = Entry("CLP ", "x", FileChunk("f.txt", QByteArray(300, 'f')));
    // This flips one bit 15 bytes from the end, inside the enciphered run of the only FILE chunk.
    entry[entry.size() - 15] = char(entry[entry.size() - 15] ^ 1);
    TZuLibReader lib(Write("damaged.lib", Library(1, entry)));
    EXPECT_THROW(lib.ExtractEntryFiles("x", "CLP ", nullptr, Path("out")), EFormatError);
    EXPECT_FALSE(QFileInfo::exists(Path("out/f.txt")));
}

// Calendar styles: entries whose DATA chunk holds a text under the library
// data key, written by the content tools and read back by the reader; a
// damaged text is refused, never half read.
TEST_F(LibraryTest, DataTextEntriesReadBackAndDamagedOnesAreRefused) {
    const QByteArray harbour = ".band{fill:#1d3557;} .title{font-family:'DejaVu Sans';}";
    const QByteArray hebrew = QString::fromUtf8(".title{fill:#e63946;} /* \u05D7\u05D5\u05E3 */").toUtf8();
    // MakeDataTextEntry builds STY entries with an enciphered DATA chunk. clip holds plain DATA
    // under another kind.
    const QByteArray entries = MakeDataTextEntry("STY ", "Harbour", harbour) +
                               MakeDataTextEntry("STY ", "harbour-sunset", hebrew) +
                               Entry("CLP ", "clip", Chunk("DATA", "plain"));
    // The text is enciphered, not stored as it is.
    EXPECT_EQ(entries.indexOf("#1d3557"), -1);
    const QString file = Write("calendar.sty", Library(2, entries));
    TZuLibReader lib(file);
    QStringList names;
    ASSERT_TRUE(lib.ListEntries(names, "s"));
    // The entry stored as Harbour is listed in lower case.
    EXPECT_EQ(names, QStringList({"s|harbour", "s|harbour-sunset", "s|clip"}));
    for (const auto &[name, text] : {std::pair{"harbour", harbour}, std::pair{"HARBOUR-SUNSET", hebrew}}) {
        // Exact look-up ignores case and leaves the reader just past the DATA header, which is
        // where ReadEntryDataText reads.
        ASSERT_TRUE(lib.FindExactEntry(name, "STY ", "DATA")) << name;
        EXPECT_EQ(ReadEntryDataText(lib), text) << name;
    }
    EXPECT_FALSE(lib.FindExactEntry("clip", "STY ", "DATA"));
    // A 17-character name does not fit the 16-byte name field and is refused while building.
    EXPECT_THROW(MakeDataTextEntry("STY ", "a-name-of-17-char", "x"), EFormatError);

    const QByteArray good = MakeDataTextEntry("STY ", "x", harbour);
    const auto damaged = [&](int at) {
        QByteArray e = good;
        e[at] = char(e[at] ^ 0x40);
        return e;
    };
    const struct {
        const char *what;
        QByteArray entry;
    } cases[] = {
        {"ciphertext", damaged(good.size() - 20)},
        {"authentication code", damaged(good.size() - 1)},
        {"password verifier", damaged(26 + 8 + 8)},
        {"too short for an envelope", Entry("STY ", "x", Chunk("DATA", "0123456789"))},
    };
    for (const auto &c : cases) {
        TZuLibReader bad(Write("bad.sty", Library(2, c.entry)));
        // The look-up itself succeeds; only reading the text must fail.
        ASSERT_TRUE(bad.FindExactEntry("x", "STY ", "DATA")) << c.what;
        EXPECT_THROW(ReadEntryDataText(bad), EFormatError) << c.what;
    }
}

TEST_F(LibraryTest, EntryExtractionStopsAtTheBudgetAndTakesBackItsFiles) {
    const QByteArray entry = Entry("CLP ", "bomb",
                                   FileChunk("ok.txt", "fine") + FileChunk("zeros.bin", QByteArray(8 << 20, '\0')));
    TZuLibReader lib(Write("bomb.lib", Library(1, entry)));
    QStringList list;
    EXPECT_THROW(lib.ExtractEntryFiles("bomb", "CLP ", &list, Path("out")), EFormatError);
    EXPECT_TRUE(list.isEmpty());
    // Files already extracted are removed again, and no hidden file is left.
    EXPECT_EQ(QDir(Path("out")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

} // namespace
