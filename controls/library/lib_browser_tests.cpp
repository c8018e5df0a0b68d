// The library browser drop-down on libraries made by the core tests'
// builder, plain files and ".data" files with their ".thumb" pictures.

#include "controls/library/zu_lib_browser.h"
#include "controls/misc/zu_paint_panel.h"
#include "controls/tests/widget_events.h"
#include "core/environment/placeholders.h"
#include "core/formats/library_io.h"
#include "core/formats/tests/format_fixtures.h"
#include "platform/codecs/jpeg_codec.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace ctest;
using namespace fixture;

namespace {

// Fixture helpers build libraries and picture files in the test folder; `owner` is the parent
// widget of every browser under test.
class LibBrowserTest : public vtest::TempDirTest {
protected:
    QString Lib(const QString &name, const QByteArray &entries) {
        vtest::WriteFileBytes(Path(name), Library(2, entries));
        return Path(name);
    }
    // One "CLP " entry whose first chunk is a THUM picture of w×h in a single pixel colour,
    // followed by a DATA chunk holding the entry's name.
    static QByteArray Thumbed(const QByteArray &name, int w, int h, quint32 pixel = 0xFF336699) {
        return Entry("CLP ", name, Chunk("THUM", RawImage(w, h, pixel)) + Chunk("DATA", name));
    }
    // Thumbnails of 30×20 give cells of 34×24, because each cell adds 4 pixels in each direction.
    QString TenItems() {
        QByteArray entries;
        for (int i = 0; i < 10; ++i)
            entries += Thumbed("item" + QByteArray::number(i), 30, 20);
        return Lib("ten.lib", entries);
    }
    // Writes a w×h JPEG through the codec, for use as the ".thumb" picture beside ".data" files.
    void Jpeg(const QString &name, int w, int h) {
        QImage picture(w, h, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QByteArray bytes;
        ASSERT_TRUE(EncodeJpeg(picture, 90, false, bytes));
        vtest::WriteFileBytes(Path(name), bytes);
    }
    QWidget owner;
};

TEST_F(LibBrowserTest, EntrySourcesAddOnlyThatEntry) {
    const QString lib = Lib("a.lib", Thumbed("roses", 10, 8) + Thumbed("rose", 12, 9) + Thumbed("tulip", 5, 5));
    const struct {
        const char *entry;
        QStringList names;
    } cases[] = {{"ROSE", {"rose"}}, {"roses", {"roses"}}, {"ros", {}}, {"lily", {}}};
    for (const auto &c : cases) {
        TZuLibBrowser b(&owner);
        b.Sources = {lib + "|" + c.entry};
        b.FillList(3, 2);
        QStringList names;
        for (int i = 0; i < b.ItemCount(); ++i)
            names << b.Item(i)->Name;
        EXPECT_EQ(names, c.names) << c.entry;
    }
    TZuLibBrowser b(&owner);
    b.Sources = {lib + "|rose"};
    b.FillList(3, 2);
    ASSERT_EQ(b.ItemCount(), 1);
    EXPECT_EQ(b.Item(0)->Reference, lib + "|rose");
    EXPECT_EQ(b.Item(0)->Thumbnail.size(), QSize(12, 9));
    // A single item forces one column, even though 3 were asked for.
    EXPECT_EQ(b.Columns(), 1); // a single item makes one column
    // The 12×9 thumbnail plus 4 in each direction gives a 16×13 cell.
    EXPECT_EQ(b.CellSize(), QSize(16, 13));
}

TEST_F(LibBrowserTest, TenItemsInThreeColumnsShowTwoRowsAndAScrollBar) {
    TZuLibBrowser b(&owner);
    b.LibraryMode = true;
    b.Sources = {TenItems()};
    // 3 × 2 = 6 cells are fewer than 10 items, so the scroll bar is on and the view shows 2 rows.
    b.FillList(3, 2);
    ASSERT_EQ(b.ItemCount(), 10);
    EXPECT_EQ(b.CellSize(), QSize(34, 24));
    EXPECT_TRUE(b.ScrollBarOn());
    const int bar = b.ELV->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, b.ELV);
    // Width = scroll-bar extent + 3 × 34 + 1; height = 2 × 24.
    EXPECT_EQ(b.ELV->size(), QSize(bar + 3 * 34 + 1, 2 * 24));
    EXPECT_EQ(b.ELV->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Enough rows for all: no scroll bar, only the rows needed.
    b.FillList(3, 5);
    EXPECT_FALSE(b.ScrollBarOn());
    EXPECT_EQ(b.ELV->size(), QSize(3 * 34 + 1, 4 * 24));
    // Columns and rows below 1 count as 1.
    b.FillList(0, -3);
    // Both counts are clamped to 1, so the view is one 24-pixel row tall.
    EXPECT_EQ(b.Columns(), 1);
    EXPECT_EQ(b.ELV->height(), 24);
}

TEST_F(LibBrowserTest, CellsWithoutThumbnailNoSelectionCellAndMirroring) {
    const QString lib = Lib("m.lib", Entry("CLP ", "bare", Chunk("DATA", "x")) +
                                         Entry("CLP ", "pair", Chunk("DATA", "x") + Chunk("THUM", RawImage(2, 1, 0xFFFF0000))));
    TZuLibBrowser b(&owner);
    b.LibraryMode = true;
    b.Sources = {lib};
    b.FillList(2, 2);
    ASSERT_EQ(b.ItemCount(), 2);
    // Cell size follows only the first item, which has no picture here, so the cell is 64×64.
    EXPECT_EQ(b.CellSize(), QSize(64, 64)); // the first item has no picture
    EXPECT_FALSE(b.Item(1)->Thumbnail.isNull()); // found in the second chunk

    b.LibraryMode = false;
    // Limiting the search to one chunk makes the browser miss the second-chunk THUM of "pair".
    b.ThumbnailChunks = 1;
    b.Options = lboNoSelectionCell | lboMirror;
    b.Sources = {lib + "|pair"};
    b.FillList(2, 2);
    ASSERT_EQ(b.ItemCount(), 2);
    EXPECT_TRUE(b.Item(0)->NoSelection);
    EXPECT_TRUE(b.Item(1)->Thumbnail.isNull()); // the THUM chunk is past the first
    // The no-selection cell takes 64×64 because the first real item has no picture.
    EXPECT_EQ(b.Item(0)->Thumbnail.size(), QSize(64, 64));

    b.ThumbnailChunks = 2;
    // A hand-built 40×30 THUM chunk whose first column holds one pixel value and all other columns
    // another.
    vtest::WriteFileBytes(Path("wide.lib"), Library(1, Entry("CLP ", "w", Chunk("THUM", [] {
        QByteArray raw = Word(255) + Int32(40) + Int32(30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                raw += x == 0 ? QByteArray("\x00\x00\xff\xff", 4) : QByteArray("\xff\xff\xff\xff", 4);
        return raw;
    }()))));
    b.Sources = {Path("wide.lib") + "|w"};
    b.FillList(2, 2);
    ASSERT_EQ(b.ItemCount(), 2);
    // The no-selection cell takes the size of the first item's 40×30 thumbnail.
    const QImage cross = b.Item(0)->Thumbnail;
    ASSERT_EQ(cross.size(), QSize(40, 30));
    // Pixel checks on the crossed-box picture of the no-selection cell: a corner pixel, a point on
    // the lines, and the white ground.
    EXPECT_EQ(cross.pixel(0, 0), qRgb(0x21, 0x5A, 0xAD));
    EXPECT_EQ(cross.pixel(3, 3), qRgb(0, 0, 0));
    EXPECT_EQ(cross.pixel(20, 3), qRgb(255, 255, 255));
    EXPECT_EQ(b.Item(1)->Thumbnail.pixel(39, 0), qRgb(255, 0, 0)); // mirrored: the red column is right
    b.Options = lboNoSelectionCell;
    b.Sources.clear();
    // With no sources only the no-selection cell remains, and its 64×64 picture gives a 68×68
    // cell.
    b.FillList(2, 2);
    ASSERT_EQ(b.ItemCount(), 1);
    EXPECT_EQ(b.CellSize(), QSize(68, 68));
}

TEST_F(LibBrowserTest, FilesPatternsAndDataFilesWithThumbs) {
    QDir().mkpath(Path("tpl"));
    vtest::WriteFileBytes(Path("tpl/a.data"), "a");
    // A ".data" file needs a ".thumb" file beside it to become an item.
    vtest::WriteFileBytes(Path("tpl/b.data"), "b"); // no thumb: left out
    vtest::WriteFileBytes(Path("tpl/.c.data"), "c");
    Jpeg("tpl/a.thumb", 24, 18);
    Jpeg("tpl/.c.thumb", 24, 18);
    vtest::WriteFileBytes(Path("plain.bin"), "xyz");
    // An interrupted download of a library beside them.
    QDir().mkpath(Path("dl"));
    vtest::WriteFileBytes(Path("dl/fx.lib"), "lib");
    vtest::WriteFileBytes(Path("dl/more.lib.part"), "li");
    vtest::WriteFileBytes(Path("dl/more.lib.part.size"), "3");
    TZuLibBrowser b(&owner);
    // Outside library mode, fx.lib matched by a pattern is added as a plain file. The ".part"
    // leftovers are filtered out by the pattern branch.
    b.Sources = {Path("dl/*")};
    b.FillList(4, 4);
    ASSERT_EQ(b.ItemCount(), 1);
    EXPECT_EQ(b.Item(0)->Reference, Path("dl/fx.lib"));
    std::vector<std::pair<QString, QByteArray>> hooked;
    // The hook records each item's reference and the bytes of the stream it receives, or "-" when
    // it receives no stream.
    b.OnAddItem = [&](TZuLibBrowser *, TZuLibBrowserItem &item, QIODevice *stream) {
        hooked.push_back({item.Reference, stream ? stream->readAll() : QByteArray("-")});
    };
    // Hidden .c.data, thumb-less b.data, the missing file and the broken entry line all add no
    // item.
    b.Sources = {Path("tpl/*.data"), Path("plain.bin"), Path("missing.bin"), Path("notalib.lib") + "|x"};
    b.FillList(4, 4);
    ASSERT_EQ(b.ItemCount(), 2);
    EXPECT_EQ(b.Item(0)->Reference, Path("tpl/a.data"));
    EXPECT_EQ(b.Item(0)->Thumbnail.size(), QSize(24, 18));
    EXPECT_EQ(b.Item(1)->Reference, Path("plain.bin"));
    EXPECT_TRUE(b.Item(1)->Thumbnail.isNull());
    ASSERT_EQ(hooked.size(), 2u);
    // A ".data" item reaches the hook without a stream; a plain file's hook gets its contents.
    EXPECT_EQ(hooked[0].second, QByteArray("-"));
    EXPECT_EQ(hooked[1].second, QByteArray("xyz"));

    // With the hook set the browser reads no library thumbnails itself.
    b.LibraryMode = true;
    b.Sources = {TenItems()};
    hooked.clear();
    b.FillList(3, 2);
    // The hook runs once per entry and takes the place of the browser's own THUM search, so
    // thumbnails stay null.
    EXPECT_EQ(hooked.size(), 10u);
    EXPECT_TRUE(b.Item(0)->Thumbnail.isNull());
}

// Callers send an item on as its list line, placeholders and all; the
// reference is the expanded path the browser opened.
TEST_F(LibBrowserTest, ItemsKeepTheirListLineUnexpanded) {
    // The "{browsertest}" placeholder expands to the test folder for every line below.
    RegisterVirtualPath(QStringLiteral("browsertest"), tmp_.path(), 0);
    Lib("fx.lib", Thumbed("shadow", 10, 8) + Thumbed("glow", 10, 8));
    QDir().mkpath(Path("tpl"));
    vtest::WriteFileBytes(Path("tpl/a.data"), "a");
    Jpeg("tpl/a.thumb", 24, 18);
    vtest::WriteFileBytes(Path("plain.bin"), "xyz");
    // Source keeps the line as typed, including the placeholder and the entry's case (GLOW).
    // Reference uses the expanded path and the entry name as stored (glow). In library mode each
    // entry gets its own source line, and a pattern keeps its folder part.
    const struct {
        QStringList lines;
        bool libraryMode;
        QStringList sources, references;
    } cases[] = {
        {{"{browsertest}/fx.lib|GLOW"}, false, {"{browsertest}/fx.lib|GLOW"}, {Path("fx.lib") + "|glow"}},
        {{"{browsertest}/fx.lib"},
         true,
         {"{browsertest}/fx.lib|shadow", "{browsertest}/fx.lib|glow"},
         {Path("fx.lib") + "|shadow", Path("fx.lib") + "|glow"}},
        {{"{browsertest}/tpl/*.data"}, false, {"{browsertest}/tpl/a.data"}, {Path("tpl/a.data")}},
        {{"{browsertest}/plain.bin"}, false, {"{browsertest}/plain.bin"}, {Path("plain.bin")}},
    };
    for (const auto &c : cases) {
        TZuLibBrowser b(&owner);
        b.LibraryMode = c.libraryMode;
        b.Sources = c.lines;
        b.FillList(3, 2);
        QStringList sources, references;
        for (int i = 0; i < b.ItemCount(); ++i) {
            sources << b.Item(i)->Source;
            // Separators are normalised so the expected paths compare equal on any platform.
            references << QDir::fromNativeSeparators(b.Item(i)->Reference);
        }
        EXPECT_EQ(sources, c.sources) << c.lines.join(u',').toStdString();
        EXPECT_EQ(references, c.references) << c.lines.join(u',').toStdString();
    }
    // The no-selection cell stands for no line.
    TZuLibBrowser b(&owner);
    b.Options = lboNoSelectionCell;
    b.Sources = {QStringLiteral("{browsertest}/fx.lib|glow")};
    b.FillList(3, 2);
    ASSERT_EQ(b.ItemCount(), 2);
    // The no-selection cell inserted at index 0 has an empty Source.
    EXPECT_TRUE(b.Item(0)->Source.isEmpty());
    EXPECT_EQ(b.Item(1)->Source, QStringLiteral("{browsertest}/fx.lib|glow"));
    RegisterVirtualPath(QStringLiteral("browsertest"), QString(), 0);
}

TEST_F(LibBrowserTest, OpenPickedEntryFindsExactlyThatEntry) {
    const QString lib = Lib("o.lib", Entry("CLP ", "roses", Chunk("DATA", "many")) +
                                         Entry("CLP ", "rose", Chunk("DATA", "one")));
    TZuLibBrowser b(&owner);
    // A reference without a bar, or with nothing after the bar, opens nothing and leaves no
    // reader.
    EXPECT_FALSE(b.OpenPickedEntry(Path("plain.bin"), "CLP ", {}));
    EXPECT_EQ(b.Reader(), nullptr);
    EXPECT_FALSE(b.OpenPickedEntry(lib + "|", "CLP ", {}));
    ASSERT_TRUE(b.OpenPickedEntry(lib + "|rose", "CLP ", "DATA"));
    ASSERT_NE(b.Reader(), nullptr);
    // The reader stands at the DATA of "rose" ("one"), not at the earlier "roses" ("many"), whose
    // name only begins with it.
    EXPECT_EQ(b.Reader()->read(3), QByteArray("one"));
    EXPECT_FALSE(b.OpenPickedEntry(lib + "|ros", "CLP ", {}));
    // A missing library fails, and the reader is dropped again.
    EXPECT_FALSE(b.OpenPickedEntry(Path("missing.lib") + "|rose", "CLP ", {}));
    EXPECT_EQ(b.Reader(), nullptr);
}

TEST_F(LibBrowserTest, PicksByClickAndEnterAndShowsTheEmptyNotice) {
    owner.setGeometry(50, 50, 300, 200);
    owner.show();
    TZuLibBrowser b(&owner);
    b.LibraryMode = true;
    b.Sources = {TenItems()};
    // Popup does not return until the list has closed, so the actions on the open list are handed
    // to Later.
    Later({[&] {
        const QRect r = b.ELV->visualRect(b.ELV->model()->index(4, 0));
        Click(b.ELV->viewport(), r.center());
    }});
    // Clicking cell 4 picks item4 and closes the list, so Popup returns true.
    EXPECT_TRUE(b.Popup(&owner, QPoint(10, 10), 3, 2));
    ASSERT_TRUE(b.PickedItem());
    EXPECT_EQ(b.PickedItem()->Name, QStringLiteral("item4"));

    Later({[&] {
        b.ELV->setCurrentIndex(b.ELV->model()->index(7, 0));
        // Return on the current row 7 picks through the browser's event filter.
        Key(b.ELV, Qt::Key_Return, QStringLiteral("\r"));
    }});
    EXPECT_TRUE(b.Popup(&owner, QPoint(10, 10), 3, 2));
    EXPECT_EQ(b.PickedItem()->Name, QStringLiteral("item7"));

    // The pick goes with the items it pointed into when the list is refilled.
    Later({[&] { Key(b.ELV, Qt::Key_Escape, QStringLiteral("\x1b")); }});
    // Escape closes without a pick. Popup cleared the earlier pick when it began, so the pointer
    // into the refilled items is gone.
    EXPECT_FALSE(b.Popup(&owner, QPoint(10, 10), 3, 2));
    EXPECT_EQ(b.PickedItem(), nullptr);
    EXPECT_FALSE(b.Picked());

    b.Sources.clear();
    // With no items and this option, the text panel replaces the list view.
    b.Options = lboShowEmptyText;
    b.EmptyText = QStringLiteral("No clip art has been installed yet.");
    bool panelOnly = false;
    Later({[&] {
        panelOnly = b.Panel->isVisible() && !b.ELV->isVisible();
        b.Close();
    }});
    b.Popup(&owner, QPoint(10, 10), 3, 2);
    EXPECT_TRUE(panelOnly);
    // The width stays within the 300-pixel text box plus 16 pixels of padding and a small
    // allowance.
    EXPECT_LE(b.width(), 300 + 16 + 2);
}

} // namespace
