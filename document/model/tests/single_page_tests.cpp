// Single pages: offsets and keys, layout and cover templates with reuse
// and deletion, "layer" and picture backgrounds, failed assignments, page
// options, warnings, clearing, and the page's sections in INI files as
// Python's configparser and md5sum read them.

#include "document/model/tests/pages_fixture.h"

#include "core/formats/image_cache_io.h"
#include "core/startup/environment.h"
#include "core/util/ini_engine.h"
#include "core/util/tests/german_locale.h"
#include "document/model/object_ini_keys.h"

#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

using ptest::Ids;
using ptest::PagesTest;
using ptest::RightToLeft;

// Each case rebuilds the spreads as a cover followed by one spread of the given part. It then
// checks the offset and key of the chosen page under the given direction and layout.
TEST_F(PagesTest, OffsetsAndKeysFollowLayoutPartAndDirection) {
    // Pages of 210 mm with a 3 mm bleed: a shifted page starts at 204 mm.
    const struct {
        // The layout direction, switched for the case by a RightToLeft guard.
        bool rtl;
        // The ProjectLayout value handed to SetFormat, and the part of the spread under test,
        // which is always the second spread.
        int layout, part;
        // Picks the spread's Right page when set, otherwise its Left page.
        bool right;
        // The value GetOffset must return for that page, in millimetres.
        float offset;
    } cases[] = {
        {false, 0, spMiddle, false, 0},  {false, 0, spMiddle, true, 204}, {false, 0, spFirst, true, 204},
        {false, 0, spCover, false, 0},   {false, 2, spMiddle, false, 0},  {true, 0, spCover, true, 0},
        {true, 0, spFirst, true, 0},     {true, 0, spMiddle, false, 0},   {true, 0, spMiddle, true, 204},
        {true, 0, spLast, false, 204},   {true, 2, spLast, false, 0},     {true, 1, spFirst, false, 0},
    };
    // Nothing carries over from one case to the next: the format and the spreads are rebuilt each
    // time, and the direction guard is restored at the end of each pass.
    for (const auto &c : cases) {
        // Tags any failure with the case's values, so a failing row in the table can be found.
        SCOPED_TRACE(testing::Message() << "rtl " << c.rtl << " layout " << c.layout << " part " << c.part
                                        << " right " << c.right);
        // The guard lives only for this pass, so its destructor puts back the direction saved
        // before the case.
        RightToLeft direction(c.rtl);
        // Every part becomes 210 x 297 with a 3 mm bleed; the cover part is twice as wide (420).
        SetFormat(c.layout, 210, 297, 3);
        // Clearing first puts the tested spread at the same place in every case: second, after the
        // cover.
        Edit().Spreads.clear();
        // The cover spread fills the first place, so the spread under test is the second one.
        AddSpread(spCover);
        TFBDoublePage &s = AddSpread(c.part);
        // Spreads that are not of kind skTwoPages get their left page marked with Solo = 1 before
        // the checks.
        if (s.SpreadKind != skTwoPages)
            s.Left->Solo = 1;
        // Only the page named by the case is checked; the other page of the spread is left alone.
        const TFBSinglePage &page = c.right ? *s.Right : *s.Left;
        EXPECT_EQ(page.GetOffset(), c.offset);
        // The keys follow the spread's place and not the direction, layout or part: the second
        // spread always gives 2 on the left and 3 on the right.
        EXPECT_EQ(page.GetPageKey(), c.right ? 3 : 2);
    }
}

// Assigns a two-picture, one-text layout to a page that holds three pictures and a clip art.
// Matching pictures move into the image boxes, the spare picture goes away, the clip art stays,
// and the new text box is scaled.
TEST_F(PagesTest, LayoutReusesPicturesDropsTheRestAndScalesNewBoxes) {
    // With no bleed and a 300 mm wide page against the template's transform of 200;200, the
    // horizontal scale is 300/200 = 1.5 and the vertical one 200/200 = 1.
    SetFormat(0, 300, 200, 0);
    TFBDoublePage &s = AddSpread(spMiddle);
    TFBSinglePage &page = *s.Left;
    // An empty path before "|lib" still leaves a background record, which heads the record list as
    // "bgd".
    page.AssignBackground(QStringLiteral("|lib"), 1);
    // Each record gets a file under {home} named after its id, so the test can see which files a
    // removal takes with it.
    TFBObjectIni &p1 = AddWithData(page, otImage, QStringLiteral("10;10;20;20;0"));
    TFBObjectIni &clip = AddWithData(page, otClipart, QStringLiteral("30;30;20;20;0"));
    TFBObjectIni &p2 = AddWithData(page, otImage, QStringLiteral("50;50;20;20;0"));
    TFBObjectIni &p3 = AddWithData(page, otImage, QStringLiteral("70;70;20;20;0"));
    // The ids are copied before AssignLayout, because the third picture's record is deleted and
    // any reference to it becomes invalid.
    const QString id1 = p1.Id, id2 = p2.Id, id3 = p3.Id, clipId = clip.Id;
    // The two img sections and the txt section are what the pictures are matched against, in
    // section order.
    const QString file = WriteFile(QStringLiteral("lib/two.data"),
                                   "[common]\ntransform=200;200\n"
                                   "[0;img;a]\nposition=50.000;100.000;80.000;80.000;0.000\n"
                                   "[0;img;b]\nposition=150.000;100.000;80.000;80.000;0.000\n"
                                   "[0;txt;c]\nposition=100.000;20.000;100.000;10.000;0.000\n");
    // With false as the second argument, pictures that find no box are dropped. Compare this with
    // the call on the fresh page below.
    page.AssignLayout(file, false);

    // The clip art is neither matched to a box nor removed. The two reused pictures follow it,
    // then the text box the template added.
    EXPECT_EQ(Ids(page.RecordList()), QStringLiteral("bgd,clp,img,img,txt"));
    TFBObjectIni *r = nullptr;
    ASSERT_TRUE(page.FindRecord(id1, r));
    // A reused picture takes the template box's position exactly as written, unscaled, unlike the
    // new text box below.
    EXPECT_EQ(r->ReadString(objectkeys::Position), QStringLiteral("50.000;100.000;80.000;80.000;0.000"));
    ASSERT_TRUE(page.FindRecord(id2, r));
    EXPECT_EQ(r->ReadString(objectkeys::Position), QStringLiteral("150.000;100.000;80.000;80.000;0.000"));
    // Only two img boxes exist, so the third picture has none and leaves the page.
    EXPECT_FALSE(page.FindRecord(id3, r));
    EXPECT_TRUE(page.FindRecord(clipId, r));
    // The third picture's files went with it; the others' stayed.
    EXPECT_FALSE(HomeFiles().contains(id3 + QStringLiteral(".image")));
    // Files of pictures that stayed are kept on disk.
    EXPECT_TRUE(HomeFiles().contains(id1 + QStringLiteral(".image")));
    // The new text box is stretched by 1.5 about the page centre.
    const TFBObjectIni *text = page.RecordList().last();
    // The scaling acts on x and width only here: x 100 (the centre of 200) becomes 150 (the centre
    // of 300), and width 100 becomes 150, while y 20 and height 10 stay.
    EXPECT_EQ(text->ReadString(objectkeys::Position), QStringLiteral("150.000;20.000;150.000;10.000;0.000"));
    // Every record has an index of its own, from 2 on a two-page middle spread.
    QSet<int> indices;
    for (const TFBObjectIni *rec : page.RecordList()) {
        const int index = rec->ReadInteger(objectkeys::Index, -1);
        // The background is exempt from the lower bound and is only counted for uniqueness.
        if (rec->ObjectType != otBackground) {
            EXPECT_GE(index, 2) << rec->Prefix().toStdString();
        }
        indices.insert(index);
    }
    // Equal sizes mean no two records share an index, the background included.
    EXPECT_EQ(indices.size(), page.RecordList().size());

    // A fresh page keeps what it has and gets the layout's boxes too.
    TFBSinglePage &fresh = *s.Right;
    // This page has no background and one picture of its own before the layout comes.
    AddWithData(fresh, otImage, QStringLiteral("10;10;20;20;0"));
    // With true, the page's own picture is kept and both of the layout's image boxes are added
    // beside it, giving three pictures and a text box.
    fresh.AssignLayout(file, true);
    EXPECT_EQ(Ids(fresh.RecordList()), QStringLiteral("img,img,img,txt"));
}

// A template of type "layer" brings elements linked to its background record. Assigning another
// background removes them from that page only.
TEST_F(PagesTest, LayerBackgroundBringsLinkedElementsThatTheNextBackgroundRemoves) {
    TFBDoublePage &s = AddSpread(spMiddle);
    TFBSinglePage &page = *s.Left;
    // The layer template carries a clp section and a txt section; they become the linked elements
    // in that order.
    const QString layer = WriteFile(QStringLiteral("lib/leaves.data"),
                                    "[common]\ntype=layer\ncolor=#FF204020\n"
                                    "[x;clp;leaf1]\nposition=20;20;10;10;0\n"
                                    "[x;txt;note1]\nposition=50;50;40;10;0\n");
    const QString plain = WriteFile(QStringLiteral("lib/plain.data"), "[common]\ntype=solid\ncolor=#FFFFFFFF\n");
    // The reference has the form "<template file>|<kind>".
    ASSERT_TRUE(page.AssignBackground(layer + QStringLiteral("|lib"), 1));
    const QList<TFBObjectIni *> records = page.RecordList();
    ASSERT_EQ(records.size(), 3);
    const TFBObjectIni &bg = *records[0];
    // The background record takes its type and colour from the template's [common] section.
    EXPECT_EQ(bg.ReadString(QStringLiteral("type")), QStringLiteral("layer"));
    EXPECT_EQ(bg.ReadString(QStringLiteral("color")), QStringLiteral("#FF204020"));
    // chopped(5) strips ".data", so the stored reference names the template without its extension,
    // for example ".../lib/leaves|lib".
    EXPECT_EQ(page.BackgroundRef, layer.chopped(5) + QStringLiteral("|lib"));
    for (int n = 1; n <= 2; ++n) {
        // Each element points at the background by its id, and its link index counts the elements
        // from 1 in section order.
        EXPECT_EQ(records[n]->GetLink(), bg.Id);
        EXPECT_EQ(records[n]->GetLinkIndex(), n);
    }
    // The same template on the other page: its elements get ids of their own.
    ASSERT_TRUE(s.Right->AssignBackground(layer + QStringLiteral("|lib"), 1));
    // Only the clip art's id is compared: the second page's copy must not reuse the first page's
    // id.
    EXPECT_NE(s.Right->RecordList()[1]->Id, records[1]->Id);

    // Replacing the layer with a solid background takes the linked elements away, leaving only
    // "bgd".
    ASSERT_TRUE(page.AssignBackground(plain + QStringLiteral("|lib"), 1));
    EXPECT_EQ(Ids(page.RecordList()), QStringLiteral("bgd"));
    EXPECT_EQ(page.RecordList()[0]->ReadString(QStringLiteral("type")), QStringLiteral("solid"));
    // The right page still holds its own layer and elements, so the removal stayed on the page it
    // was asked for.
    EXPECT_EQ(Ids(s.Right->RecordList()), QStringLiteral("bgd,clp,txt"));
}

// A JPEG background is copied into {home} under the background record's id, with a cache beside
// it. A picture that cannot be read leaves an existing background unchanged.
TEST_F(PagesTest, PictureBackgroundIsCachedAndAFailedOneKeepsTheOld) {
    SetFormat(0, 210, 297, 3);
    TFBDoublePage &s = AddSpread(spMiddle);
    TFBSinglePage &page = *s.Left;
    // The picture is 400 x 300 pixels in a single colour.
    const QString photo = WritePicture(QStringLiteral("photo.jpg"), 400, 300);
    ASSERT_TRUE(page.AssignBackground(photo + QStringLiteral("|image"), 1));
    TFBObjectIni &bg = *page.RecordList()[0];
    const QString id = bg.Id;
    EXPECT_EQ(bg.ReadString(QStringLiteral("type")), QStringLiteral("image"));
    // The data key and the page's reference both point at the copy in {home}, not at the original
    // file.
    EXPECT_EQ(bg.ReadString(objectkeys::Data), QStringLiteral("{home}\\") + id);
    EXPECT_EQ(bg.ReadString(QStringLiteral("split")), QStringLiteral("0"));
    EXPECT_EQ(bg.ReadString(QStringLiteral("double")), QStringLiteral("0"));
    EXPECT_EQ(page.BackgroundRef, QStringLiteral("{home}\\") + id + QStringLiteral("|image"));
    EXPECT_FALSE(bg.ReadString(QStringLiteral("clip")).isEmpty());
    // entryList sorts by name, so ".cac" comes before ".image".
    EXPECT_EQ(HomeFiles(), (QStringList{id + QStringLiteral(".cac"), id + QStringLiteral(".image")}));
    // The cache holds the page at the working resolution.
    TZuImageCache cache(3, 70, QString());
    cache.OpenFile(home_ + u'/' + id + QStringLiteral(".cac"));
    // The cache entry is keyed by the source picture's file name.
    ASSERT_TRUE(cache.LoadBitmap("FULL", QStringLiteral("photo.jpg")));
    // The stored image has the page's pixel size, not the picture's 400 x 300.
    EXPECT_EQ(cache.Full.Width(), page.WidthPx());
    EXPECT_EQ(cache.Full.Height(), page.HeightPx());

    // A picture that cannot be read changes nothing.
    EXPECT_FALSE(page.AssignBackground(Path(QStringLiteral("missing.jpg|image")), 1));
    ASSERT_FALSE(page.RecordList().isEmpty());
    EXPECT_EQ(page.RecordList()[0]->Id, id);
    EXPECT_EQ(page.RecordList()[0]->ReadString(QStringLiteral("type")), QStringLiteral("image"));
    EXPECT_EQ(HomeFiles(), (QStringList{id + QStringLiteral(".cac"), id + QStringLiteral(".image")}));

    // A page without a background still gets a plain one.
    TFBSinglePage &other = *s.Right;
    // The right page had no background yet. The assignment still fails, but the page ends up with
    // exactly one solid background record.
    EXPECT_FALSE(other.AssignBackground(Path(QStringLiteral("missing.jpg|image")), 1));
    ASSERT_EQ(other.RecordList().size(), 1);
    EXPECT_EQ(other.RecordList()[0]->ObjectType, otBackground);
    EXPECT_EQ(other.RecordList()[0]->ReadString(QStringLiteral("type")), QStringLiteral("solid"));
}

// Cover templates: a "nolayout=1" template gives only its background, and a later template fills
// its boxes with the page's records by kind. Passing true in third place keeps the earlier
// background.
TEST_F(PagesTest, CoverTemplateReusesByKindAndHonoursNoLayoutAndKeepBackground) {
    TFBDoublePage &s = AddSpread(spCover);
    TFBSinglePage &page = *s.Left;
    // The template has a txt section, which nolayout=1 keeps off the page.
    const QString onlyBackground = WriteFile(QStringLiteral("lib/cover1.data"),
                                             "[common]\ntype=solid\ncolor=#FF112233\nnolayout=1\n"
                                             "[0;txt;1]\nposition=10;10;10;10;0\n");
    const QString withBoxes = WriteFile(QStringLiteral("lib/cover2.data"),
                                        "[common]\ntype=solid\ncolor=#FF445566\n"
                                        "[0;img;1]\nposition=100;100;50;50;0\n"
                                        "[0;txt;4]\nposition=200;100;50;10;0\n");
    ASSERT_TRUE(page.AssignCover(onlyBackground, false, false, false));
    EXPECT_EQ(Ids(page.RecordList()), QStringLiteral("bgd"));
    EXPECT_EQ(page.RecordList()[0]->ReadString(QStringLiteral("color")), QStringLiteral("#FF112233"));
    // The editor remembers the file of the last cover template assigned.
    EXPECT_EQ(Edit().CoverTemplate, onlyBackground);

    // This picture is on the page before the second template arrives; it should land in the
    // template's img box.
    TFBObjectIni &picture = AddWithData(page, otImage, QStringLiteral("5;5;5;5;0"));
    const QString pictureId = picture.Id;
    // With true in third place, the background colour from the first template stays, as the check
    // below expects.
    ASSERT_TRUE(page.AssignCover(withBoxes, false, true, false));
    EXPECT_EQ(Ids(page.RecordList()), QStringLiteral("bgd,img,txt"));
    EXPECT_EQ(page.RecordList()[0]->ReadString(QStringLiteral("color")), QStringLiteral("#FF112233"));
    // The picture carried over into the template's box.
    EXPECT_EQ(page.RecordList()[1]->Id, pictureId);
    EXPECT_EQ(page.RecordList()[1]->ReadString(objectkeys::Position), QStringLiteral("100;100;50;50;0"));
    // The new text box from the "[0;txt;4]" section ends up with index 5.
    EXPECT_EQ(page.RecordList()[2]->ReadInteger(objectkeys::Index, 0), 5);
}

// A template's [common] "options" value adds flags to the page's own Options to give
// EffectiveOptions. An empty value adds nothing.
TEST_F(PagesTest, TemplateOptionsAddToTheStyleOptions) {
    const struct {
        const char *options;
        TFBPageOptions expected;
    } cases[] = {
        {"-1", poNoTemplateSaving | poFixedCover},
        {"24", poNoTemplateSaving},
        {"16", poNoBackgroundMirroring},
        {"7", poNoCustomImage | poNoBackgroundEdit | poNoCreativeMode},
        {"1073741856", poSkipGuiLayer | poNoPageSelection},
        {"", 0},
    };
    TFBDoublePage &s = AddSpread(spMiddle);
    // The page's own flag must appear in every result, whatever the template adds.
    s.Left->Options = poSinglePageLayout;
    // The same file is rewritten for each case. EffectiveOptions is recomputed each time rather
    // than collecting flags from earlier cases.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options);
        const QString file = WriteFile(QStringLiteral("lib/options.data"),
                                       QByteArray("[common]\noptions=") + c.options + '\n');
        s.Left->ApplyTemplateOptions(file);
        EXPECT_EQ(s.Left->EffectiveOptions, c.expected | poSinglePageLayout);
    }
}

// Page options come from the style INI: "global" applies to every page, the part's own key only to
// pages of that part, and [options] notemplatesaving adds poNoTemplateSaving.
TEST_F(PagesTest, StyleOptionsComeFromGlobalKeysAndThePartKey) {
    Edit().StyleIni = TZuMemIniFile::FromText(QStringLiteral("[pageoptions]\nglobal=1;0;0;0;0\nfirst=0;0;1;0;1\n"
                                                              "[options]\nnotemplatesaving=yes\n"));
    TFBDoublePage &first = AddSpread(spFirst);
    first.Right->UpdatePageOptions();
    // The first spread's page has more flags than the middle one: the extra flags come with its
    // part key.
    EXPECT_EQ(first.Right->Options, poNoCustomImage | poNoTemplateSaving | poNoCreativeMode | poSinglePageLayout);
    TFBDoublePage &middle = AddSpread(spMiddle);
    middle.Left->UpdatePageOptions();
    // A middle spread has no key of its own in [pageoptions], so it gets only the global flags and
    // the [options] one.
    EXPECT_EQ(middle.Left->Options, poNoCustomImage | poNoTemplateSaving);
}

// HasWarnings takes a mask of warnings to ignore. A record whose only warning is wlEmptyButEffects
// counts as having none.
TEST_F(PagesTest, WarningsIgnoreTheGivenSetAndTheEmptyButEffectsFlag) {
    TFBDoublePage &s = AddSpread(spMiddle);
    TFBObjectIni &r = AddWithData(*s.Left, otClipart, QStringLiteral("1;1;1;1;0"));
    r.Warnings = WarningBit(wlSpelling);
    // With an empty ignore mask, a spelling warning counts.
    EXPECT_TRUE(s.Left->HasWarnings(0));
    // The same warning stops counting once it is in the ignore mask.
    EXPECT_FALSE(s.Left->HasWarnings(WarningBit(wlSpelling)));
    r.Warnings = WarningBit(wlEmptyButEffects);
    // wlEmptyButEffects alone is never reported, even with nothing ignored.
    EXPECT_FALSE(s.Left->HasWarnings(0));
    r.Warnings = WarningBit(wlIntegrity);
    // The spread reports a warning from its left page; an ignore mask for spelling does not hide
    // an integrity warning.
    EXPECT_TRUE(s.HasWarnings(WarningBit(wlSpelling)));
}

// Clear with pcfKeepKinds keeps the background and static pictures, and with pcfDeleteFiles it
// removes the dropped records' files. pcfNothing leaves the page as it is, while 0 empties it.
TEST_F(PagesTest, ClearKeepsTheKindsThatStayAndDeletesTheOthersFiles) {
    TFBDoublePage &s = AddSpread(spMiddle);
    TFBSinglePage &page = *s.Left;
    page.AssignBackground(QStringLiteral("|lib"), 1);
    const QString picture = AddWithData(page, otImage, QStringLiteral("1;1;1;1;0")).Id;
    AddWithData(page, otStaticImage, QStringLiteral("1;1;1;1;0"));
    // Only records of the kinds that stay survive, so the ordinary picture and its file go.
    page.Clear(pcfKeepKinds | pcfDeleteFiles);
    EXPECT_EQ(Ids(page.RecordList()), QStringLiteral("bgd,sta"));
    EXPECT_FALSE(HomeFiles().contains(picture + QStringLiteral(".image")));
    page.Clear(pcfNothing);
    // pcfNothing is a flag of its own that stops any removal.
    EXPECT_EQ(page.RecordList().size(), 2);
    // A zero flag set removes every record, the background and the static picture included.
    page.Clear(0);
    EXPECT_TRUE(page.RecordList().isEmpty());
}

// Saves a page's records into INI files, reads them back with Python's configparser, and checks
// that the layout signature equals md5sum's digest of the positions concatenated in record order.
TEST_F(PagesTest, SectionsReadBackWithConfigparserAndLayoutSignatureIsTheMd5OfPositions) {
    // The test is skipped where either tool is not installed.
    VTEST_REQUIRE_TOOL("python3");
    VTEST_REQUIRE_TOOL("md5sum");
    // Under a German locale, numbers are still written with a point: 12.5 comes out as "12.500".
    GermanLocale german;
    SetFormat(0, 210, 297, 3);
    // Four spreads come before the tested one, so it is the fifth spread and holds pages 8 and 9.
    for (int i = 0; i < 4; ++i)
        AddSpread(i == 0 ? spCover : spMiddle);
    TFBDoublePage &s = AddSpread(spMiddle); // spread 4: pages 8 and 9
    TFBSinglePage &page = *s.Right;
    // This reference appears in the index file's [pages] section under the key "9".
    page.AssignBackground(QStringLiteral("{lib}\\plain|lib"), 1);
    // The text record starts with an empty position and gets its real one below.
    TFBObjectIni &text = AddWithData(page, otText, QString());
    text.SetPosition({12.5f, 20.25f, 30, 40.125f, 7.5f});
    // The note contains a semicolon so the check can show it survives unquoted.
    text.WriteValue(QStringLiteral("note"), QStringLiteral("a;b"));
    AddWithData(page, otImage, QStringLiteral("1.5;2.5;3.5;4.5;0"));

    TZuMemIniFile index(Path(QStringLiteral("project.dat")));
    // Section names are "<key>;<prefix>;<id>", with the key given here. The file is only written
    // to disk by UpdateFile.
    page.SaveRecords(index, QStringLiteral("9"));
    index.UpdateFile();
    const QString copies = Path(QStringLiteral("snapshot"));
    QDir().mkpath(copies);
    TZuMemIniFile snapshot(Path(QStringLiteral("snapshot.dat")));
    // SaveWithFiles also copies each record's files into the copies folder.
    page.SaveWithFiles(snapshot, copies, QStringLiteral("9"));
    snapshot.UpdateFile();

    // strict=False accepts duplicate sections and keys, interpolation=None leaves '%' as it is,
    // and optionxform=str keeps key case. Each section prints "name|position|note", and [pages]
    // also prints its pairs.
    const char *script = R"(import configparser, sys
for f in sys.argv[1:]:
    c = configparser.ConfigParser(strict=False, interpolation=None)
    c.optionxform = str
    c.read(f, encoding='utf-8')
    for s in c.sections():
        print(s + '|' + c[s].get('position', '') + '|' + c[s].get('note', ''))
        if s == 'pages':
            print('pages=' + ','.join(k + ':' + v for k, v in c[s].items()))
)";
    const vtest::ToolResult r = vtest::RunTool(QStringLiteral("python3"),
                                               {QStringLiteral("-c"), QString::fromLatin1(script), index.FileName(),
                                                snapshot.FileName()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Lines from both files come in one stream: the index file's lines first, then the snapshot's.
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    const QList<TFBObjectIni *> records = page.RecordList();
    QStringList expected;
    for (const TFBObjectIni *rec : records)
        expected << QStringLiteral("9;") + rec->Prefix() + u';' + rec->Id + u'|' + rec->ReadString(objectkeys::Position) + u'|' +
                        rec->ReadString(QStringLiteral("note"));
    // The first three lines are the index file's record sections in the page's list order.
    EXPECT_EQ(lines.mid(0, 3), expected);
    // [pages] prints twice: once as a section with no position or note, once as its key:value
    // pairs.
    EXPECT_EQ(lines.mid(3, 2), (QStringList{QStringLiteral("pages||"), QStringLiteral("pages=9:{lib}\\plain|lib")}));
    // The snapshot holds only the record sections, with no [pages].
    EXPECT_EQ(lines.mid(5), expected);
    // SetPosition's floats are stored with three decimals each.
    EXPECT_EQ(records[1]->ReadString(objectkeys::Position), QStringLiteral("12.500;20.250;30.000;40.125;7.500"));
    // The records' files went beside the snapshot.
    EXPECT_TRUE(QFileInfo::exists(copies + u'/' + records[2]->Id + QStringLiteral(".image")));

    QString signature;
    // GetLayoutSignature writes into its argument.
    page.GetLayoutSignature(signature);
    QByteArray positions;
    for (const TFBObjectIni *rec : records)
        positions += rec->ReadString(objectkeys::Position).toUtf8();
    const vtest::ToolResult md5 = vtest::RunTool(QStringLiteral("md5sum"), {}, positions);
    // md5sum prints 32 hex digits followed by its input's name; only the digits are compared.
    EXPECT_EQ(signature, QString::fromLatin1(md5.out.left(32)));
    // The same variable is reused, so an empty result shows that a page with no records clears the
    // signature rather than leaving the old one.
    s.Left->GetLayoutSignature(signature);
    EXPECT_TRUE(signature.isEmpty());
}

// Loading saved records with pcfDeleteFiles frees the page's current records and deletes their
// files before the saved copies are brought back. The picture's file therefore still exists
// afterwards.
TEST_F(PagesTest, LoadWithFilesFreesTheOldRecordsBeforeTheirFilesComeBack) {
    TFBDoublePage &s = AddSpread(spMiddle);
    TFBSinglePage &page = *s.Left;
    const QString id = AddWithData(page, otImage, QStringLiteral("1;1;1;1;0")).Id;
    const QString copies = Path(QStringLiteral("undo"));
    QDir().mkpath(copies);
    TZuMemIniFile undo(Path(QStringLiteral("undo.dat")));
    // The snapshot and the copies of the record's files go outside {home}.
    page.SaveWithFiles(undo, copies, QStringLiteral("2"));
    // The record being freed has the same id as the one restored, so deleting its file after the
    // restore would remove the restored file.
    page.LoadWithFiles(undo, copies, QString(), pcfDeleteFiles, QStringLiteral("2"));
    ASSERT_EQ(page.RecordList().size(), 1);
    EXPECT_EQ(page.RecordList()[0]->Id, id);
    EXPECT_TRUE(HomeFiles().contains(id + QStringLiteral(".image")));
    // The restored record's Page points back at the page it was loaded into.
    EXPECT_EQ(page.RecordList()[0]->Page, &page);
}

// A "customlib" template's source key must lie in the library or project. Sources outside, or
// climbing out with "..", are refused for backgrounds and covers, and the background stays as it
// was.
TEST_F(PagesTest, ACustomTemplatesSourceMustLieInTheLibraryOrProject) {
    TFBDoublePage &s = AddSpread(spMiddle);
    TFBSinglePage &page = *s.Left;
    // Gives the inside template's source a file to point to.
    WriteFile(QStringLiteral("lib/mine/paper.data"), "[common]\ntype=solid\n");
    const QString inside = WriteFile(QStringLiteral("user/inside.data"),
                                     "[common]\ntype=solid\ncolor=#FF010203\nsource={lib}\\mine\\paper\n");
    const QString outside = WriteFile(QStringLiteral("user/outside.data"),
                                      "[common]\ntype=solid\ncolor=#FF040506\nsource=/etc/passwd\n");
    const QString dotted = WriteFile(QStringLiteral("user/dotted.data"),
                                      "[common]\ntype=solid\nsource={lib}\\..\\user\\outside\n");
    ASSERT_TRUE(page.AssignBackground(inside + QStringLiteral("|customlib"), 1));
    const TFBObjectIni &bg = *page.RecordList()[0];
    // The background takes the source as its data, not the path of the user template that named
    // it.
    EXPECT_EQ(bg.ReadString(objectkeys::Data), QStringLiteral("{lib}\\mine\\paper"));
    EXPECT_EQ(bg.ReadString(QStringLiteral("sourcetype")), QStringLiteral("lib"));
    EXPECT_EQ(page.BackgroundRef, QStringLiteral("{lib}\\mine\\paper|customlib"));
    // The first template refused is outside because its source is an absolute path elsewhere; the
    // second starts in {lib} but climbs out with "..".
    for (const QString &refused : {outside, dotted}) {
        SCOPED_TRACE(refused.toStdString());
        EXPECT_FALSE(page.AssignBackground(refused + QStringLiteral("|customlib"), 1));
        // After each refusal, the colour from the accepted template is still on the background.
        EXPECT_EQ(page.RecordList()[0]->ReadString(QStringLiteral("color")), QStringLiteral("#FF010203"));
        EXPECT_FALSE(page.AssignCover(refused + QStringLiteral("|customlib"), false, false, false));
    }
}
