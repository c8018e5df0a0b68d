// Loading template folders, source lists, libraries and customisations into
// a template box, and showing, removing and deleting templates.

#include "controls/templatebox/template_box.h"
#include "controls/templatebox/tests/template_fixtures.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScrollBar>

namespace {

// Category keys in list order, so that tests can check sorting, moves and prefixes.
QStringList Keys(TTemplateBox &box) {
    QStringList keys;
    for (int i = 0; i < box.Categories().Count(); ++i)
        keys << box.Categories().Items(i)->Key;
    return keys;
}

QStringList Captions(TTemplateBox &box) {
    QStringList captions;
    for (int i = 0; i < box.Categories().Count(); ++i)
        captions << box.Categories().Items(i)->Caption;
    return captions;
}

// Each shown cell's record name, or its BaseName when the record has no Name.
QStringList CellNames(TTemplateBox &box) {
    QStringList names;
    for (int i = 0; i < box.CellCount(); ++i) {
        const TZuTemplate *t = box.Cells(i)->Template();
        names << (t->Name.isEmpty() ? t->BaseName : t->Name);
    }
    return names;
}

// Lets queued pictures arrive.
void WaitForPictures(TTemplateBox &box) {
    // Pumps events in 20 ms slices for up to 20 s while pictures are still pending. The final
    // ASSERT fails if any are left.
    QElapsedTimer timer;
    timer.start();
    while (box.PendingPictures() > 0 && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(box.PendingPictures(), 0);
}

// Each test gets a temporary folder. SetUp registers the placeholder folders ("{cover}", "{lib}",
// "{libroot}" and so on) beneath it. Background loading is switched off, so pictures can be read
// straight after a Show call without waiting.
class TemplateBoxModel : public vtest::TempDirTest {
protected:
    void SetUp() override {
        tbfix::RegisterFolders(tmp_.path());
        box_.resize(300, 400);
        box_.SetBackgroundLoading(false);
    }
    // Expands a placeholder to the real path registered in SetUp.
    QString Folder(const char *placeholder) { return ExpandPath(QLatin1String(placeholder)); }
    TTemplateBox box_;
};

// Captions and keys come from format.data beside the folder ({lib}), else from {libroot}, else
// from the raw key capitalised. A format.data key such as "02family" replaces the plain descriptor
// key "family" that it matches.
TEST_F(TemplateBoxModel, FolderNamesComeFromBesideItThenTheLibraryRoot) {
    tbfix::Template(Folder("{cover}"), QStringLiteral("c1"), {{"category", QStringLiteral("family")}});
    tbfix::Template(Folder("{cover}"), QStringLiteral("c2"), {{"category", QStringLiteral("sea")}});
    // With neither format.data: the key, capitalised.
    box_.LoadFolder(QStringLiteral("{cover}"), QStringLiteral("cover"), QString(), false);
    EXPECT_EQ(Keys(box_), (QStringList{"family", "sea"}));
    EXPECT_EQ(Captions(box_), (QStringList{"Family", "Sea"}));
    // {libroot}/format.data when the folder has none beside it.
    tbfix::FormatData(Folder("{libroot}"), QStringLiteral("cover"), {QStringLiteral("02family;Root family")});
    // Each load starts from an empty category list, so only the current format.data decides the
    // result.
    box_.ClearCategories();
    box_.LoadFolder(QStringLiteral("{cover}"), QStringLiteral("cover"), QString(), false);
    EXPECT_EQ(Keys(box_), (QStringList{"02family", "sea"}));
    EXPECT_EQ(Captions(box_), (QStringList{"Root family", "Sea"}));
    // The one beside it wins.
    tbfix::FormatData(Folder("{lib}"), QStringLiteral("cover"),
                      {QStringLiteral("05sea;Sea side"), QStringLiteral("01family;Family")});
    box_.ClearCategories();
    box_.LoadFolder(QStringLiteral("{cover}"), QStringLiteral("cover"), QString(), false);
    EXPECT_EQ(Keys(box_), (QStringList{"01family", "05sea"}));
    EXPECT_EQ(Captions(box_), (QStringList{"Family", "Sea side"}));
}

// Templates in the user folders {_cover} and {_tcover} take their categories from the "cover"
// group's format.data. They are not BuiltIn, and their FileName and BaseName keep the placeholder
// form.
TEST_F(TemplateBoxModel, UserFoldersTakeTheNamesOfTheirGroup) {
    tbfix::FormatData(Folder("{lib}"), QStringLiteral("cover"), {QStringLiteral("01family;Family")});
    for (const char *user : {"{_cover}", "{_tcover}"}) {
        SCOPED_TRACE(user);
        tbfix::Template(Folder(user), QStringLiteral("u"), {{"category", QStringLiteral("family")}});
        box_.ClearCategories();
        box_.LoadFolder(QLatin1String(user), QStringLiteral("cover"), QString(), true);
        ASSERT_EQ(Keys(box_), (QStringList{"01family"}));
        const TZuTemplate *t = box_.Categories().Items(0)->Items(0);
        EXPECT_FALSE(t->BuiltIn);
        EXPECT_EQ(t->FileName, QLatin1String(user) + QStringLiteral("/u.data"));
        EXPECT_EQ(t->BaseName, QLatin1String(user) + QStringLiteral("/u"));
        EXPECT_EQ(t->Name, QStringLiteral("u"));
        EXPECT_EQ(box_.SourcePath(), QLatin1String(user));
    }
}

// LoadFolder drops a descriptor that has no category, while LoadTemplateFolder files it under the
// empty key, which sorts before "$".
TEST_F(TemplateBoxModel, CategoriesAreSortedAndDollarListsFirst) {
    tbfix::Template(Folder("{cover}"), QStringLiteral("x"), {{"category", QStringLiteral("b")}});
    tbfix::Template(Folder("{cover}"), QStringLiteral("y"), {{"category", QStringLiteral("a")}});
    tbfix::Template(Folder("{cover}"), QStringLiteral("z"), {{"category", QStringLiteral("$")}});
    // A descriptor without a category is left out of a folder...
    tbfix::Template(Folder("{cover}"), QStringLiteral("none"), {{"template", QStringLiteral("cover")}});
    box_.LoadFolder(QStringLiteral("{cover}"), QStringLiteral("cover"), QString(), false);
    EXPECT_EQ(Keys(box_), (QStringList{"$", "a", "b"}));
    // ...and goes to the empty key in a template folder.
    box_.LoadTemplateFolder(QStringLiteral("{cover}"), QStringLiteral("cover"), QString());
    EXPECT_EQ(Keys(box_), (QStringList{"", "$", "a", "b"}));
    // The list puts "$" first wherever a customisation moved it.
    box_.Categories().ApplyCategoryLine(3, QStringLiteral("$;1;1;Favourites"));
    QComboBox combo;
    combo.addItem(QStringLiteral("stale"));
    // The stale entry is replaced, leaving one item per category. Each item carries its category
    // object as data.
    box_.FillCategoryList(&combo, true);
    ASSERT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Favourites"));
    EXPECT_EQ(combo.itemData(0).value<TTemplateCategoryItem *>()->Key, QStringLiteral("$"));
    // The empty key has an empty caption, and "a" is shown capitalised as "A".
    EXPECT_EQ(combo.itemText(1), QString());
    EXPECT_EQ(combo.itemText(2), QStringLiteral("A"));
    // Hidden categories are not offered.
    box_.Categories().Items(1)->Visible = false;
    box_.FillCategoryList(&combo, true);
    EXPECT_EQ(combo.count(), 3);
}

// The [background] list holds "path;flag" lines, and flag 0 makes the record hidden (Enabled
// false). "red" gains ".data". The "*" mask takes only descriptors. The .lib entry adds a library
// category, and the missing file adds nothing. "*.*" repeats no file that is already listed, so
// blue and green keep the enabled flag from the mask.
TEST_F(TemplateBoxModel, SourceListsCollectFilesMasksAndLibraries) {
    const QString bg = Folder("{background}");
    for (const char *name : {"blue", "green", "red"})
        tbfix::Template(bg, QLatin1String(name), {{"category", QStringLiteral("plain")}});
    vtest::WriteFileBytes(bg + QStringLiteral("/pattern.lib"),
                          fixture::Library(2, tbfix::ThumbEntry("dots", 4, 3, 0xFF00FF00) +
                                                  tbfix::ThumbEntry("waves", 4, 3, 0xFF0000FF)));
    vtest::WriteFileBytes(Folder("{style}"), "[background]\r\ncount=5\r\n"
                                             "0=red;0\r\n"                         // no extension, hidden
                                             "1={background}\\*;1\r\n"             // mask: .data only
                                             "2={background}\\pattern.lib;1\r\n"
                                             "3={background}\\missing.data;1\r\n"
                                             "4={background}\\*.*;0\r\n");       // all named already
    box_.LoadFromList(QStringLiteral("{background}"), QStringLiteral("{style}"), QString(),
                      QStringLiteral("background"), QStringLiteral("background"));
    ASSERT_EQ(Keys(box_), (QStringList{"pattern", "plain"}));
    const TTemplateCategoryItem *plain = box_.Categories().Items(1);
    QStringList files;
    for (int i = 0; i < plain->Count(); ++i)
        files << plain->Items(i)->FileName + (plain->Items(i)->Enabled ? "" : " hidden");
    // Listed records come first in list order. The mask then adds the rest in name order.
    EXPECT_EQ(files, (QStringList{"{background}/red.data hidden", "{background}/blue.data",
                                  "{background}/green.data"}));
    const TTemplateCategoryItem *pattern = box_.Categories().Items(0);
    ASSERT_EQ(pattern->Count(), 2);
    EXPECT_EQ(pattern->Items(0)->BaseName, QStringLiteral("dots"));
    EXPECT_EQ(pattern->Items(0)->LibrarySource, QStringLiteral("{background}/pattern.lib"));
    // LibrarySource keeps the placeholder form while FileName is the expanded path.
    EXPECT_EQ(pattern->Items(0)->FileName, bg + QStringLiteral("/pattern.lib"));
    EXPECT_EQ(pattern->Items(0)->SourceKind, kTemplateFromLibrary);
    // The position is the 22-byte version-2 header plus 26; the version-1 case below uses its own
    // 10-byte header plus the same 26.
    EXPECT_EQ(pattern->Items(0)->EntryPosition, 22 + 26);

    // Without a list: the folder's descriptors, enabled.
    vtest::WriteFileBytes(Folder("{style}"), "[layout]\r\n");
    box_.LoadFromList(QStringLiteral("{background}"), QStringLiteral("{style}"), QString(),
                      QStringLiteral("background"), QStringLiteral("background"));
    ASSERT_EQ(Keys(box_), (QStringList{"plain"}));
    EXPECT_EQ(box_.Categories().Items(0)->Count(), 3);
}

TEST_F(TemplateBoxModel, LibrariesOfBothVersionsAndBrokenOnes) {
    const QString clip = Folder("{clipart}");
    const QByteArray entries = tbfix::ThumbEntry("heart", 2, 2, 0xFFFF0000) + tbfix::ThumbEntry("star", 2, 2, 0xFFFFFF00);
    vtest::WriteFileBytes(clip + QStringLiteral("/Shapes.lib"), fixture::Library(1, entries));
    vtest::WriteFileBytes(clip + QStringLiteral("/nature.lib"), fixture::Library(2, entries.left(26 + 8 + 10 + 16)));
    vtest::WriteFileBytes(clip + QStringLiteral("/broken.lib"), "LIX " + QByteArray(40, '\0'));
    vtest::WriteFileBytes(clip + QStringLiteral("/other.clp"), fixture::Library(2, entries));
    tbfix::FormatData(Folder("{libroot}"), QStringLiteral("clipart"),
                      {QStringLiteral("$;New;חדש"), QStringLiteral("01shapes;Shapes;צורות"),
                       QStringLiteral("02nature;Nature;טבע")});
    // Language index 1 selects the second caption column of format.data lines.
    box_.SetLanguageIndex(1);
    box_.LoadClipartLibraries(QStringLiteral("{clipart}/*.lib"), QStringLiteral("{libroot}"));
    // "Shapes" matches "01shapes" despite the case. "$" has no library, so no category for it
    // appears.
    EXPECT_EQ(Keys(box_), (QStringList{"01shapes", "02nature"}));
    EXPECT_EQ(Captions(box_), (QStringList{"צורות", "טבע"}));
    const TTemplateCategoryItem *shapes = box_.Categories().Items(0);
    ASSERT_EQ(shapes->Count(), 2);
    // Version 1 has a 10-byte header.
    EXPECT_EQ(shapes->Items(0)->EntryPosition, 10 + 26);
    EXPECT_EQ(shapes->Items(1)->BaseName, QStringLiteral("star"));
    EXPECT_EQ(shapes->Items(1)->LibrarySource, QStringLiteral("{clipart}/Shapes.lib"));
    EXPECT_EQ(box_.Categories().Items(1)->Count(), 1);

    // With background loading off, the pictures are decoded from the library entries immediately:
    // 2x2 in each entry's colour.
    box_.ShowCategory(0, false, QString());
    ASSERT_EQ(box_.CellCount(), 2);
    EXPECT_EQ(box_.Cells(0)->Picture().size(), QSize(2, 2));
    EXPECT_EQ(box_.Cells(0)->Picture().pixel(0, 0), 0xFFFF0000);
    EXPECT_EQ(box_.Cells(1)->Picture().pixel(1, 1), 0xFFFFFF00);
    // AddLibrary reports false both for a bad signature and for a file that does not exist.
    EXPECT_FALSE(box_.AddLibrary(clip + QStringLiteral("/broken.lib")));
    EXPECT_FALSE(box_.AddLibrary(clip + QStringLiteral("/absent.lib")));
}

TEST_F(TemplateBoxModel, ACustomisationMovesHidesAndMakesCategories) {
    tbfix::FormatData(Folder("{lib}"), QStringLiteral("layout"),
                      {QStringLiteral("01alpha;A"), QStringLiteral("02beta;B")});
    tbfix::Template(Folder("{layout}"), QStringLiteral("one"), {{"category", QStringLiteral("alpha")}});
    tbfix::Template(Folder("{layout}"), QStringLiteral("two"), {{"category", QStringLiteral("alpha")}});
    tbfix::Template(Folder("{layout}"), QStringLiteral("three"), {{"category", QStringLiteral("beta")}});
    box_.LoadTemplateFolder(QStringLiteral("{layout}"), QStringLiteral("layout"), QString());
    // The [categories] lines reorder the list: 02beta first, then the new category C, and any
    // category not named (01alpha) after them. A third field of 0 leaves C not Fixed. Under
    // [templates], "name=category;enabled" moves or disables records, and an unknown name is
    // skipped. The caption is written as raw UTF-8 bytes.
    vtest::WriteFileBytes(Path("custom.data"), "[categories]\r\ncount=2\r\n0=02beta;1;1;Bee\r\n1=C;1;0;"
                                               "\xD7\x97\xD7\x93\xD7\xA9\r\n"
                                               "[templates]\r\ntwo=C;1\r\nthree=beta;0\r\nmissing=C;1\r\n");
    box_.LoadCustomisation(Path("custom.data"));
    EXPECT_EQ(Keys(box_), (QStringList{"02beta", "C", "01alpha"}));
    EXPECT_EQ(Captions(box_), (QStringList{"Bee", "חדש", "A"}));
    EXPECT_FALSE(box_.Categories().Items(1)->Fixed);
    const TZuTemplate *two = box_.Categories().FindTemplate(QStringLiteral("two"));
    EXPECT_EQ(box_.Categories().CategoryOf(two), box_.Categories().Items(1));
    EXPECT_TRUE(two->Modified);
    EXPECT_EQ(two->Category, QStringLiteral("C"));
    // A moved record is Modified and keeps the key it came from in OriginalCategory.
    EXPECT_EQ(two->OriginalCategory, QStringLiteral("01alpha"));
    const TZuTemplate *three = box_.Categories().FindTemplate(QStringLiteral("three"));
    EXPECT_FALSE(three->Enabled);
    EXPECT_TRUE(three->Modified);
    EXPECT_FALSE(box_.Categories().FindTemplate(QStringLiteral("one"))->Modified);

    box_.ShowCategoryByKey(QStringLiteral("C"), false, QString());
    EXPECT_EQ(CellNames(box_), (QStringList{"two"}));
    EXPECT_EQ(box_.CurrentCategoryCaption(), QStringLiteral("חדש"));
    // A missing file changes nothing.
    box_.LoadCustomisation(Path("absent.data"));
    EXPECT_EQ(Keys(box_), (QStringList{"02beta", "C", "01alpha"}));
}

// The third argument of LoadTemplateFolder names the descriptor field that the filter of
// ShowCategory matches, here "kind".
TEST_F(TemplateBoxModel, ShowingFiltersHiddenTemplatesAndRebuildsOnlyWhenAsked) {
    tbfix::Template(Folder("{cover}"), QStringLiteral("a"), {{"category", QStringLiteral("x")}, {"kind", QStringLiteral("round")}});
    tbfix::Template(Folder("{cover}"), QStringLiteral("b"), {{"category", QStringLiteral("x")}, {"kind", QStringLiteral("square")}});
    tbfix::Template(Folder("{cover}"), QStringLiteral("c"), {{"category", QStringLiteral("y")}});
    box_.LoadTemplateFolder(QStringLiteral("{cover}"), QStringLiteral("cover"), QStringLiteral("kind"));
    box_.Categories().FindTemplate(QStringLiteral("b"))->Enabled = false;

    // Without the second flag, disabled records such as "b" are left out.
    box_.ShowCategory(0, false, QString());
    EXPECT_EQ(CellNames(box_), (QStringList{"a"}));
    const TTemplateThumb *first = box_.Cells(0);
    box_.ShowCategory(0, false, QString());
    // Showing the same category with the same arguments keeps the existing cell objects.
    EXPECT_EQ(box_.Cells(0), first) << "the same category again rebuilt its cells";
    box_.ShowCategory(0, true, QString());
    EXPECT_EQ(CellNames(box_), (QStringList{"a", "b"}));
    box_.ShowCategory(0, true, QStringLiteral("square"));
    EXPECT_EQ(CellNames(box_), (QStringList{"b"}));
    // -1 shows every category at once.
    box_.ShowCategory(-1, true, QString());
    EXPECT_EQ(CellNames(box_), (QStringList{"a", "b", "c"}));
    // Out of range: what is shown stays.
    box_.ShowCategory(2, true, QString());
    box_.ShowCategory(-3, true, QString());
    EXPECT_EQ(box_.CellCount(), 3);
    EXPECT_EQ(box_.ShownCategory(), -1);
    // The record takes the shown category's key.
    box_.ShowCategoryByKey(QStringLiteral("y"), false, QString());
    EXPECT_EQ(box_.Cells(0)->Template()->Category, QStringLiteral("y"));
    // An unknown key also leaves the current cells in place.
    box_.ShowCategoryByKey(QStringLiteral("nope"), false, QString());
    EXPECT_EQ(CellNames(box_), (QStringList{"c"}));
}

// "photo" takes its picture from its .thumb file, "cnt" from the THUM chunk of cnt.cnt, and
// "solid" from a drawn swatch. "nothumb" has no picture and "badthumb" an undecodable one, so both
// are dropped. Cells follow name order.
TEST_F(TemplateBoxModel, PicturesOfPreviewsContentAndSwatches) {
    const QString content = Folder("{content}");
    tbfix::Template(content, QStringLiteral("photo"), {{"category", QStringLiteral("k")}, {"single", "1"}},
                    tbfix::Picture(50, 20, 0xFF204080));
    tbfix::Template(content, QStringLiteral("cnt"), {{"category", QStringLiteral("k")}, {"template", QStringLiteral("content")}},
                    QImage());
    vtest::WriteFileBytes(content + QStringLiteral("/cnt.cnt"),
                          fixture::Container(fixture::Chunk("THUM", fixture::RawImage(7, 5, 0xFF00FF00))));
    tbfix::Template(content, QStringLiteral("solid"),
                    {{"category", QStringLiteral("k")}, {"template", QStringLiteral("background")},
                     {"type", QStringLiteral("solid")}, {"color", QStringLiteral("FF0000")},
                     {"transparency", QStringLiteral("128")}},
                    QImage());
    tbfix::Template(content, QStringLiteral("nothumb"), {{"category", QStringLiteral("k")}}, QImage());
    tbfix::Template(content, QStringLiteral("badthumb"), {{"category", QStringLiteral("k")}}, QImage());
    vtest::WriteFileBytes(content + QStringLiteral("/badthumb.thumb"), "\xFF\xD8 not really");
    box_.SetTemplateWidthMM(210);
    box_.SetTemplateHeightMM(297);
    box_.LoadTemplateFolder(QStringLiteral("{content}"), QStringLiteral("content"), QString());
    box_.ShowCategory(0, false, QString());
    // Pictures that cannot be read leave their cells out.
    ASSERT_EQ(CellNames(box_), (QStringList{"cnt", "photo", "solid"}));
    EXPECT_EQ(box_.Cells(0)->Picture().size(), QSize(7, 5));
    EXPECT_EQ(box_.Cells(1)->Picture().size(), QSize(50, 20));
    const TZuTemplate *photo = box_.Cells(1)->Template();
    EXPECT_TRUE(photo->Single);
    EXPECT_EQ(photo->Caption, QStringLiteral("photo"));
    // With no colour given the record holds opaque black. "FF0000" with transparency 128 becomes
    // "#80FF0000", 128 being the alpha.
    EXPECT_EQ(photo->Color, QStringLiteral("#FF000000"));
    const QImage swatch = box_.Cells(2)->Picture();
    // The 210x297 mm page gives a swatch whose longer side is 64: 64 × 210 / 297 ≈ 45.25,
    // truncated to 45.
    EXPECT_EQ(swatch.size(), QSize(45, 64));
    EXPECT_EQ(box_.Cells(2)->Template()->Color, QStringLiteral("#80FF0000"));
    // Half-transparent red over white, opaque; grey outline.
    const QColor inside(swatch.pixel(20, 30));
    EXPECT_EQ(inside.red(), 255);
    EXPECT_NEAR(inside.green(), 127, 1);
    EXPECT_NEAR(inside.blue(), 127, 1);
    EXPECT_EQ(inside.alpha(), 255);
    EXPECT_EQ(swatch.pixel(0, 0), 0xFF808080);
}

// The longer page side maps to 64 pixels: 300x100 gives 64 by 21.33, stored as 21. A zero or
// negative side falls back to a 64x64 square.
TEST(TemplateSwatch, SizesFollowThePage) {
    const struct {
        float w, h;
        QSize size;
    } cases[] = {
        {210, 297, QSize(45, 64)},
        {300, 100, QSize(64, 21)},
        {0, 0, QSize(64, 64)},     // no project: a square
        {-5, 100, QSize(64, 64)},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(std::to_string(t.w) + "x" + std::to_string(t.h));
        EXPECT_EQ(MakeColorSwatch(QStringLiteral("#FF00FF00"), t.w, t.h).size(), t.size);
    }
    // An empty colour is white.
    EXPECT_EQ(MakeColorSwatch(QString(), 10, 10).pixel(5, 5), 0xFFFFFFFF);
}

// Needs ImageMagick's convert. With stretching on, the 160x120 picture fills exactly 50x40,
// ignoring its aspect ratio, as "50x40!" forces in convert. The two results must agree to better
// than 30 dB PSNR.
TEST_F(TemplateBoxModel, StretchedPicturesMatchImageMagicksLanczos) {
    VTEST_REQUIRE_TOOL("convert");
    const QImage source = tbfix::Picture(160, 120, 0xFF3070B0);
    tbfix::Template(Folder("{cover}"), QStringLiteral("big"), {{"category", QStringLiteral("k")}}, source);
    box_.SetThumbStretch(true);
    box_.SetThumbSize(50, 40);
    box_.LoadTemplateFolder(QStringLiteral("{cover}"), QStringLiteral("cover"), QString());
    box_.ShowCategory(0, false, QString());
    ASSERT_EQ(box_.CellCount(), 1);
    const QImage ours = box_.Cells(0)->Picture();
    ASSERT_EQ(ours.size(), QSize(50, 40));
    ASSERT_TRUE(ours.convertToFormat(QImage::Format_RGB32).save(Path("ours.png")));
    const vtest::ToolResult r =
        vtest::RunTool(QStringLiteral("convert"), {Folder("{cover}") + QStringLiteral("/big.thumb"), "-filter",
                                                   "Lanczos", "-resize", "50x40!", Path("magick.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_GT(vtest::MagickPsnr(Path("ours.png"), Path("magick.png")), 30.0);
}

TEST_F(TemplateBoxModel, RemovingASelectedCellSelectsItsNeighbour) {
    for (const char *name : {"a", "b", "c"})
        tbfix::Template(Folder("{cover}"), QLatin1String(name), {{"category", QStringLiteral("k")}});
    const struct {
        int removed;
        const char *selected; // null: nothing
    } cases[] = {{2, "b"}, {0, nullptr}, {1, "c"}};
    for (const auto &t : cases) {
        SCOPED_TRACE(t.removed);
        box_.LoadTemplateFolder(QStringLiteral("{cover}"), QStringLiteral("cover"), QString());
        box_.ShowCategory(0, false, QString());
        int events = 0;
        box_.OnSelectTemplate = [&](TTemplateBox *) { ++events; };
        box_.Cells(t.removed)->Select(Qt::NoModifier);
        box_.RemoveThumb(box_.Cells(t.removed), true, true);
        box_.OnSelectTemplate = nullptr;
        EXPECT_EQ(box_.CellCount(), 2);
        // The record also leaves its category, not just the cell.
        EXPECT_EQ(box_.Categories().Items(0)->Count(), 2);
        if (t.selected) {
            ASSERT_EQ(box_.Selection().Count(), 1);
            EXPECT_EQ(box_.Selection().Items(0)->Template()->Name, QLatin1String(t.selected));
            EXPECT_EQ(box_.Selection().Focused(), box_.Selection().Items(0));
            // Two events: one from Select, and one when the selection moves to the neighbour.
            EXPECT_EQ(events, 2);
        } else {
            EXPECT_EQ(box_.Selection().Count(), 0);
            EXPECT_EQ(box_.Selection().Focused(), nullptr);
        }
    }
    // A cell of another box changes nothing.
    TTemplateBox other;
    other.SetBackgroundLoading(false);
    other.LoadTemplateFolder(QStringLiteral("{cover}"), QStringLiteral("cover"), QString());
    other.ShowCategory(0, false, QString());
    // A cell belonging to another box is ignored.
    box_.RemoveThumb(other.Cells(0), true, true);
    EXPECT_EQ(box_.CellCount(), 2);
}

// Only records in the user folder are deleted. A library entry and a shipped descriptor are
// refused and their files remain.
TEST_F(TemplateBoxModel, DeletingTemplatesTouchesOnlyTheUsersOwnFiles) {
    const QString user = Folder("{_cover}");
    // The name "*" is taken literally: deleting it removes only that template's .data, .thumb and
    // .image files, and "keep" stays.
    tbfix::Template(user, QStringLiteral("*"), {{"category", QStringLiteral("k")}});
    tbfix::Template(user, QStringLiteral("keep"), {{"category", QStringLiteral("k")}});
    vtest::WriteFileBytes(user + QStringLiteral("/*.image"), "x");
    tbfix::Template(Folder("{cover}"), QStringLiteral("shipped"), {{"category", QStringLiteral("k")}});
    vtest::WriteFileBytes(Folder("{cover}") + QStringLiteral("/lib.lib"),
                          fixture::Library(2, tbfix::ThumbEntry("entry", 2, 2, 0xFF000000)));
    // No {style} list is written in this test, so the shipped folder's own descriptors load.
    box_.LoadFromList(QStringLiteral("{cover}"), QStringLiteral("{style}"), QString(), QStringLiteral("cover"),
                      QStringLiteral("cover"));
    box_.AddLibrary(QStringLiteral("{cover}/lib.lib"));
    box_.LoadFolder(QStringLiteral("{_cover}"), QStringLiteral("cover"), QString(), true);
    box_.ShowCategory(-1, false, QString());
    ASSERT_EQ(CellNames(box_), (QStringList{"shipped", "*", "keep", "entry"}));

    EXPECT_FALSE(box_.DeleteTemplate(box_.Cells(3))); // the library stays
    EXPECT_FALSE(box_.DeleteTemplate(box_.Cells(0))); // installation files stay
    EXPECT_TRUE(QFileInfo::exists(Folder("{cover}") + QStringLiteral("/lib.lib")));
    EXPECT_TRUE(QFileInfo::exists(Folder("{cover}") + QStringLiteral("/shipped.data")));
    box_.Cells(1)->Select(Qt::NoModifier);
    EXPECT_TRUE(box_.DeleteTemplate(box_.Cells(1)));
    EXPECT_EQ(CellNames(box_), (QStringList{"shipped", "keep", "entry"}));
    for (const char *gone : {"*.data", "*.thumb", "*.image"})
        EXPECT_FALSE(QFileInfo::exists(user + u'/' + QLatin1String(gone))) << gone;
    EXPECT_TRUE(QFileInfo::exists(user + QStringLiteral("/keep.data")));
    EXPECT_TRUE(QFileInfo::exists(user + QStringLiteral("/keep.thumb")));
    ASSERT_EQ(box_.Selection().Count(), 1);
    // After the deletion the selection lands on the cell now at index 1, "keep".
    EXPECT_EQ(box_.Selection().Items(0), box_.Cells(1));
}

// DeleteCategory removes the category's cells, their selection, the category itself and the user's
// files.
TEST_F(TemplateBoxModel, DeletingAShownCategoryTakesItsCellsAlong) {
    tbfix::Template(Folder("{_cover}"), QStringLiteral("mine"), {{"category", QStringLiteral("m")}});
    box_.LoadFolder(QStringLiteral("{_cover}"), QStringLiteral("cover"), QString(), true);
    box_.ShowCategory(0, false, QString());
    box_.Cells(0)->Select(Qt::NoModifier);
    box_.DeleteCategory(box_.Categories().Items(0));
    EXPECT_EQ(box_.CellCount(), 0);
    EXPECT_EQ(box_.Selection().Count(), 0);
    EXPECT_EQ(box_.Categories().Count(), 0);
    EXPECT_FALSE(QFileInfo::exists(Folder("{_cover}") + QStringLiteral("/mine.thumb")));
}

TEST_F(TemplateBoxModel, EnablingMarksTheRecordModified) {
    tbfix::Template(Folder("{cover}"), QStringLiteral("a"), {{"category", QStringLiteral("k")}});
    box_.LoadTemplateFolder(QStringLiteral("{cover}"), QStringLiteral("cover"), QString());
    box_.ShowCategory(0, true, QString());
    TTemplateThumb *cell = box_.Cells(0);
    EXPECT_TRUE(cell->IsEnabled());
    EXPECT_TRUE(cell->IsBuiltIn());
    EXPECT_EQ(cell->Index(), 0);
    // Disabling through the cell marks the record Modified, as a customisation would.
    cell->SetEnabled(false);
    EXPECT_FALSE(cell->IsEnabled());
    EXPECT_TRUE(cell->Template()->Modified);
}

// ---------------------------------------------------------------- threads

TEST_F(TemplateBoxModel, PicturesArriveFromThePoolAndFailuresLeave) {
    // Forty pictures with widths 30 to 69 go through the pool. Each width proves that its picture
    // landed in its own cell. The zero-padded names keep t00..t39 in order ahead of t99.
    box_.SetBackgroundLoading(true);
    for (int i = 0; i < 40; ++i)
        tbfix::Template(Folder("{cover}"), QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0')),
                        {{"category", QStringLiteral("k")}}, tbfix::Picture(30 + i, 20, 0xFF000000 + quint32(i)));
    // Its preview is damaged: the cell shows, then goes.
    tbfix::Template(Folder("{cover}"), QStringLiteral("t99"), {{"category", QStringLiteral("k")}}, QImage());
    vtest::WriteFileBytes(Folder("{cover}") + QStringLiteral("/t99.thumb"), "garbage");
    box_.LoadTemplateFolder(QStringLiteral("{cover}"), QStringLiteral("cover"), QString());
    box_.ShowCategory(0, false, QString());
    // The damaged t99 is shown at first and removed once its picture fails.
    EXPECT_EQ(box_.CellCount(), 41);
    WaitForPictures(box_);
    ASSERT_EQ(box_.CellCount(), 40);
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(box_.Cells(i)->PictureLoaded());
        EXPECT_EQ(box_.Cells(i)->Picture().width(), 30 + i) << i;
        EXPECT_EQ(box_.Cells(i)->Template()->Caption, QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0')));
    }
}

// Pictures of category a (200x150) may still be in flight when category b (20x15) replaces it;
// none of them may land in a b cell.
TEST_F(TemplateBoxModel, ALaterShowDropsPicturesOfTheEarlierOne) {
    box_.SetBackgroundLoading(true);
    for (int i = 0; i < 30; ++i) {
        tbfix::Template(Folder("{cover}"), QStringLiteral("a%1").arg(i), {{"category", QStringLiteral("a")}},
                        tbfix::Picture(200, 150, 0xFFFF0000));
        tbfix::Template(Folder("{cover}"), QStringLiteral("b%1").arg(i), {{"category", QStringLiteral("b")}},
                        tbfix::Picture(20, 15, 0xFF0000FF));
    }
    box_.LoadTemplateFolder(QStringLiteral("{cover}"), QStringLiteral("cover"), QString());
    for (int round = 0; round < 5; ++round) {
        box_.ShowCategory(0, false, QString());
        QCoreApplication::processEvents();
        box_.ShowCategory(1, false, QString());
        // A removed cell's picture has nowhere to go.
        box_.RemoveThumb(box_.Cells(3), false, false);
        WaitForPictures(box_);
        ASSERT_EQ(box_.CellCount(), 29);
        for (int i = 0; i < box_.CellCount(); ++i)
            ASSERT_EQ(box_.Cells(i)->Picture().size(), QSize(20, 15)) << round << " " << i;
    }
    // Clearing in the middle of loading, and a box that goes while its
    // pictures are on their way.
    box_.ShowCategory(0, false, QString());
    // ClearThumbs also drops any pictures still pending.
    box_.ClearThumbs();
    EXPECT_EQ(box_.PendingPictures(), 0);
    {
        // This box is destroyed with its pictures possibly still in flight. The events pumped
        // afterwards must deliver nothing to it, and box_ stays empty.
        TTemplateBox shortLived;
        shortLived.LoadTemplateFolder(QStringLiteral("{cover}"), QStringLiteral("cover"), QString());
        shortLived.ShowCategory(-1, false, QString());
    }
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(box_.CellCount(), 0);
}

} // namespace
