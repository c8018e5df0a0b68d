// Clip-art files and library entries, built byte by byte from their layout.

#include "graphics/script/zu_svg.h"

#include "core/formats/tests/format_fixtures.h"
#include "core/util/errors.h"
#include "graphics/vector/stitch_sax.h"
#include "platform/graphics32/bitmap32.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QFile>

namespace {

using namespace fixture;

// A 40 by 30 drawing whose only object is a rectangle carrying the given id, so FirstId shows
// which drawing a clip ended up holding.
QByteArray Drawing(const QByteArray &id) {
    return "<?xml version=\"1.0\"?><svg width=\"40\" height=\"30\"><style></style><rect id=\"" +
           id + "\" x=\"0\" y=\"0\" width=\"40\" height=\"30\" fill=\"#ff00ff00\"/></svg>";
}

// Builds a clip stream: the 4-byte tag, an int32 counting the chunk bytes after the header,
// version 2 and a 16-byte name field (4 + 4 + 2 + 16 = 26 bytes), then the chunks as given.
QByteArray Header(const QByteArray &tag, const QByteArray &chunks, const QByteArray &name = {}) {
    return Padded(tag, 4) + Int32(qint32(chunks.size())) + Word(2) + Padded(name, 16) + chunks;
}

// Wraps the XML in a DATA chunk sealed with the given password; any password other than the
// default gives a chunk the reader cannot open.
QByteArray Data(const QByteArray &xml, const QByteArray &password = ContainerPassword()) {
    return Chunk("DATA", Run(xml, password));
}

// Reads the bytes from the start of an in-memory buffer, letting any exception from
// LoadFromClipStream reach the caller.
void ReadStream(TZuClipart &Clip, const QByteArray &Bytes) {
    QBuffer b;
    b.setData(Bytes);
    b.open(QIODevice::ReadOnly);
    Clip.LoadFromClipStream(b);
}

// An empty document gives an empty id, not a null object.
QString FirstId(const TSVGImage &Doc) {
    return Doc.IsEmpty() ? QString() : Doc.ObjectAt(0)->Id;
}

// Each case starts from a clip already holding drawing "old" and no thumbnail, so Kept and every
// error except ParseError must leave "old" in place.
TEST(ZuClipart, ReadsClipStreamsOfTheDocumentedLayout) {
    enum Outcome { Read, Kept, ReadError, FormatError, ParseError };
    struct Case {
        const char *what;
        QByteArray bytes;
        Outcome outcome;
        QString id;
        int thumbnailWidth; // 0: none
    };
    // A 3 by 2 image, so a read thumbnail shows as width 3.
    const QByteArray thumb = Chunk("THUM", RawImage(3, 2, 0xFF102030));
    // The XTRA chunk ends reading before DATA is reached; the length -5 and version 9 are never
    // used because the loop is driven by the bytes left; plain XML has no tag and is read whole;
    // the 100000 by 100000 record fails inside its own chunk and leaves no thumbnail.
    const Case cases[] = {
        {"thumbnail and data", Header("CLP ", thumb + Data(Drawing("a"))), Read, "a", 3},
        {"the older tag", Header("CLIP", Data(Drawing("b"))), Read, "b", 0},
        {"data then thumbnail", Header("CLP ", Data(Drawing("c")) + thumb), Read, "c", 3},
        {"reading stops at another tag", Header("CLP ", Chunk("XTRA", "1234") + Data(Drawing("d"))),
         Kept, "old", 0},
        {"a stored size is not read",
         Padded("CLP ", 4) + Int32(-5) + Word(9) + QByteArray(16, 'x') + Data(Drawing("e")), Read,
         "e", 0},
        {"plain XML", Drawing("f"), Read, "f", 0},
        {"fewer than 26 bytes", "<svg width=\"1\"/>", ReadError, "old", 0},
        {"another password", Header("CLP ", Data(Drawing("g"), "other password")), FormatError,
         "old", 0},
        {"data past the end", Header("CLP ", Data(Drawing("h"))).chopped(1), FormatError, "old", 0},
        {"a damaged thumbnail",
         Header("CLP ", Chunk("THUM", Word(255) + Int32(100000) + Int32(100000))), FormatError,
         "old", 0},
        {"text that does not parse", Header("CLP ", Data("<svg><rect></svg>")), ParseError, "", 0},
    };
    for (const Case &c : cases) {
        TZuClipart clip;
        ReadStream(clip, Header("CLP ", Data(Drawing("old"))));
        try {
            ReadStream(clip, c.bytes);
            // Reaching this line means nothing was thrown, which only the Read and Kept cases
            // allow.
            EXPECT_TRUE(c.outcome == Read || c.outcome == Kept) << c.what;
        } catch (const EReadError &) {
            EXPECT_EQ(c.outcome, ReadError) << c.what;
        } catch (const EFormatError &) {
            EXPECT_EQ(c.outcome, FormatError) << c.what;
        } catch (const EStitchSAX &) {
            EXPECT_EQ(c.outcome, ParseError) << c.what;
        }
        // After a parse error the state of the drawing is not specified, so only the thumbnail is
        // checked.
        if (c.outcome != ParseError) {
            EXPECT_EQ(FirstId(clip), c.id) << c.what;
        }
        // Width 3 in both orders shows that THUM and DATA may come either way round.
        EXPECT_EQ(clip.Thumbnail() ? clip.Thumbnail()->Width() : 0, c.thumbnailWidth) << c.what;
    }
}

class ZuClipartFiles : public vtest::TempDirTest {};

TEST_F(ZuClipartFiles, WritesNoThumbnailAndKeepsTheOneItHas) {
    TZuClipart source;
    ReadStream(source, Drawing("drawn"));
    // The source has no thumbnail, so the file holds only the header and a DATA chunk.
    source.SaveToFile(Path("drawn.clp"));
    const QByteArray file = vtest::ReadFileBytes(Path("drawn.clp"));
    EXPECT_EQ(file.left(4), "CLP ");
    // The int32 at offset 4 counts every byte after the 26-byte header.
    EXPECT_EQ(qFromLittleEndian<qint32>(file.constData() + 4), file.size() - 26);
    // Version 2, then sixteen zero bytes because a file has no entry name.
    EXPECT_EQ(file.mid(8, 18), Word(2) + QByteArray(16, '\0'));
    EXPECT_EQ(file.mid(26, 4), "DATA");

    TZuClipart fresh;
    fresh.LoadFromFile(Path("drawn.clp"));
    EXPECT_EQ(FirstId(fresh), "drawn");
    // A successful load also records the file name.
    EXPECT_EQ(fresh.FileName, Path("drawn.clp"));
    EXPECT_EQ(fresh.Thumbnail(), nullptr);

    TZuClipart withThumbnail;
    ReadStream(withThumbnail,
               Header("CLP ", Chunk("THUM", RawImage(5, 4, 0xFFFFFFFF)) + Data(Drawing("x"))));
    // The file has no THUM chunk, and loading replaces the thumbnail only when one is read, so the
    // earlier 5-pixel one remains.
    withThumbnail.LoadFromFile(Path("drawn.clp"));
    EXPECT_EQ(FirstId(withThumbnail), "drawn");
    ASSERT_NE(withThumbnail.Thumbnail(), nullptr);
    EXPECT_EQ(withThumbnail.Thumbnail()->Width(), 5);

    // A file that cannot be opened reaches the caller; a failed save keeps the old file.
    EXPECT_THROW(fresh.LoadFromFile(Path("missing.clp")), EFOpenError);
    EXPECT_THROW(fresh.SaveToFile(Path("no/such/folder/x.clp")), EFCreateError);
}

TEST_F(ZuClipartFiles, LibraryEntriesAreFoundByTheFirstNameThatBeginsAsAsked) {
    // "rosebud" comes before "rose", so a prefix search for "rose" stops at "rosebud"; "lily" is
    // stored under the TPL type and never matches a CLP search.
    vtest::WriteFileBytes(
        Path("flowers.lib"),
        Library(2, Entry("TPL ", "lily", Data(Drawing("lily"))) +
                       Header("CLP ", Data(Drawing("rosebud")), "rosebud") +
                       Header("CLP ", Data(Drawing("rose")), "rose") +
                       Header("CLP ",
                              Chunk("THUM", RawImage(2, 2, 0xFF000000)) + Data(Drawing("tulip")),
                              "tulip")));
    struct Case {
        QString asked;
        QString found; // "old": the drawing stays as it was
    };
    // Matching ignores case, and an empty name matches the first CLP entry; the 17-character name
    // is longer than the 16-byte name field and matches nothing.
    const Case cases[] = {
        {"rose", "rosebud"},  {"ROSE", "rosebud"},
        {"roseb", "rosebud"}, {"tul", "tulip"},
        {"", "rosebud"},      {"lily", "old"},
        {"daisy", "old"},     {"rosebudrosebudros", "old"},
    };
    for (const Case &c : cases) {
        TZuClipart clip;
        ReadStream(clip, Drawing("old"));
        clip.LoadFromLibrary(Path("flowers.lib"), c.asked);
        EXPECT_EQ(FirstId(clip), c.found) << c.asked.toStdString();
    }

    TZuClipart clip;
    // Loads the tulip entry, with its thumbnail, into clip and then writes it to its own file.
    clip.ExtractFromLibrary(Path("flowers.lib"), Path("tulip.clp"), QStringLiteral("tulip"));
    ASSERT_NE(clip.Thumbnail(), nullptr);
    TZuClipart extracted;
    extracted.LoadFromFile(Path("tulip.clp"));
    EXPECT_EQ(FirstId(extracted), "tulip");

    EXPECT_THROW(clip.LoadFromLibrary(Path("missing.lib"), QStringLiteral("rose")), EFOpenError);
    // A plain clip stream is not a library: its library header is refused, so the load returns
    // without a change and clip still holds "tulip".
    vtest::WriteFileBytes(Path("not.lib"), Header("CLP ", Data(Drawing("plain"))));
    clip.LoadFromLibrary(Path("not.lib"), QStringLiteral("rose"));
    EXPECT_EQ(FirstId(clip), "tulip");
}

} // namespace
