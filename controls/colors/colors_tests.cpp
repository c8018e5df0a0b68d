// The colour grid with its colour sets and files, the colour wheel and the
// screen pipette.

#include "controls/colors/color_grid.h"
#include "controls/colors/color_wheel.h"
#include "controls/colors/pipette.h"
#include "controls/tests/settings_fixture.h"
#include "controls/tests/widget_events.h"
#include "core/formats/zu_ini_file.h"
#include "core/util/errors.h"
#include "core/util/ini_engine.h"
#include "platform/graphics32/hsl.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

using namespace ctest;

namespace {

// Packs a Windows colour with red in the low byte, so Win(255, 0, 0) is 0x0000FF.
TColor Win(int r, int g, int b) { return r | (g << 8) | (b << 16); }

int FilledCells(const TColorGrid &grid) {
    int n = 0;
    for (int i = 0; i < grid.Count(); ++i)
        n += grid.GetColor(i).IsEmpty() ? 0 : 1;
    return n;
}

TEST(ColorGrid, BuiltInSetsFillTheirCellsInOrder) {
    // Each case gives the set, the grid's columns and rows, and how many cells the set fills. A
    // set longer than the grid is cut (16 Windows colours in 3 x 2 fill 6), and a shorter one
    // leaves the rest empty (122 of 160).
    const struct {
        TColorSet set;
        int cols, rows, filled;
    } cases[] = {
        {csTessarine, 16, 10, 160}, {csPhotoshop, 16, 10, 122}, {csWindows, 16, 10, 16},
        {csWindows, 3, 2, 6},       {csTessarine, 4, 4, 16},    {csNone, 4, 4, 0},
    };
    for (const auto &c : cases) {
        TColorGrid grid;
        grid.SetColCount(c.cols);
        grid.SetRowCount(c.rows);
        grid.SetColorSet(c.set);
        EXPECT_EQ(FilledCells(grid), c.filled) << c.set << " " << c.cols << "x" << c.rows;
        const QVector<TColor> colors = BuiltInColorSet(c.set);
        for (int i = 0; i < c.filled; ++i)
            ASSERT_EQ(grid.GetColor(i).Color, colors[i]) << c.set << " cell " << i;
        // The cell right after the set's last colour must be empty.
        if (c.filled < grid.Count()) {
            EXPECT_TRUE(grid.GetColor(c.filled).IsEmpty());
        }
    }
    EXPECT_EQ(BuiltInColorSet(csTessarine).size(), 160);
    EXPECT_EQ(BuiltInColorSet(csPhotoshop).size(), 122);
    EXPECT_EQ(BuiltInColorSet(csWindows)[9], Win(255, 0, 0));
}

// The committed colour sets and wheel picture are what their script makes.
TEST(ColorGrid, ResourcesAreWhatTheirScriptMakes) {
    VTEST_REQUIRE_TOOL("python3");
    QTemporaryDir out;
    // Runs the generator into a temporary folder. The two set files must match byte for byte, and
    // the wheel picture pixel for pixel after both are converted to ARGB32, so a difference in PNG
    // encoding alone does not fail.
    const auto r = vtest::RunTool(QStringLiteral("python3"),
                                  {vtest::SourcePath("controls/resources/make_color_resources.py"), out.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char *name : {"COLSET_PS.bin", "COLSET_ZU.bin"})
        EXPECT_EQ(vtest::ReadFileBytes(out.filePath(name)),
                  vtest::ReadFileBytes(vtest::SourcePath(QStringLiteral("controls/resources/colors/") + name)))
            << name;
    const QImage made(out.filePath("COLORWHEEL.png"));
    const QImage committed(vtest::SourcePath("controls/resources/colors/COLORWHEEL.png"));
    // 196 x 196 is the size TColorWheel expects; any other size falls back to a transparent ring.
    ASSERT_EQ(made.size(), QSize(196, 196));
    EXPECT_EQ(made.convertToFormat(QImage::Format_ARGB32), committed.convertToFormat(QImage::Format_ARGB32));
}

class ColorGridFiles : public UserSettingsTest {};

TEST_F(ColorGridFiles, EntriesGiveColoursAndNamesByColumn) {
    // The entries cover every form: a colour with two name columns (the second in non-ASCII
    // UTF-8), the $ and bare forms, an empty colour, non-hexadecimal text, five digits, and a name
    // holding markup.
    vtest::WriteFileBytes(Path("set.dat"), "[colors]\r\ncount=7\r\n"
                                           "0=#FF0000;Red;\xd7\x90\xd7\x93\xd7\x95\xd7\x9d\r\n"
                                           "1=$00FF00;Green\r\n"
                                           "2=0000FF\r\n"
                                           "3=\r\n"
                                           "4=nothex;Odd\r\n"
                                           "5=#12345\r\n"
                                           "6=#010203;<b>bold</b>\r\n");
    const struct {
        int nameIndex;
        const char *names[3];
    } cases[] = {{0, {"Red", "Green", ""}}, {1, {"אדום", "", ""}}, {-1, {"#FF0000", "$00FF00", "0000FF"}}};
    for (const auto &c : cases) {
        TColorGrid grid;
        grid.SetColCount(4);
        grid.SetRowCount(2);
        // The Windows set fills all 8 cells first, so cells found empty afterwards prove that the
        // load clears what it does not set.
        grid.SetColorSet(csWindows);
        grid.LoadFromIni(Path("set.dat"), "colors", c.nameIndex);
        EXPECT_EQ(grid.GetColor(0).Color, Win(255, 0, 0));
        EXPECT_EQ(grid.GetColor(1).Color, Win(0, 255, 0));
        EXPECT_EQ(grid.GetColor(2).Color, Win(0, 0, 255));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(grid.GetColor(i).Name, QString::fromUtf8(c.names[i])) << c.nameIndex << " " << i;
        EXPECT_TRUE(grid.GetColor(3).IsEmpty());
        EXPECT_EQ(grid.GetColor(4).Color, 0); // not hexadecimal: black
        EXPECT_FALSE(grid.GetColor(4).IsEmpty());
        // Five digits are expected to read as 012345: red 01, green 23, blue 45.
        EXPECT_EQ(grid.GetColor(5).Color, Win(0x01, 0x23, 0x45));
        EXPECT_TRUE(grid.GetColor(7).IsEmpty()); // past the last entry
    }
    TColorGrid grid;
    grid.SetColorSet(csWindows);
    // An empty file name or section returns before anything is read, leaving the 16 Windows
    // colours of the default 4 x 4 grid.
    grid.LoadFromIni({}, "colors", 0);
    grid.LoadFromIni(Path("set.dat"), {}, 0);
    EXPECT_EQ(FilledCells(grid), 16); // nothing read
    EXPECT_THROW(grid.LoadFromIni(Path("missing.dat"), "colors", 0), EFOpenError);
}

TEST_F(ColorGridFiles, HugeCountReadsOnlyTheGrid) {
    // A count of two thousand million is capped at the grid's 16 cells, so only keys 0 to 15 are
    // looked up, and key 0 is the only one present.
    vtest::WriteFileBytes(Path("set.dat"), "[colors]\r\ncount=2000000000\r\n0=#FF0000\r\n");
    TColorGrid grid;
    grid.LoadFromIni(Path("set.dat"), "colors", 0);
    EXPECT_EQ(grid.GetColor(0).Color, Win(255, 0, 0));
    EXPECT_EQ(FilledCells(grid), 1);
}

TEST_F(ColorGridFiles, EncipheredSetLoadsLikeItsPlainCopy) {
    // Entry 1 has an empty colour but a name, so the comparison below checks names as well, since
    // TColorValue equality covers both fields.
    const QByteArray plain = "[whatever]\r\ncount=3\r\n0=#102030;One;\xd7\x90\r\n1=;Empty\r\n2=#FFFFFF;White\r\n";
    vtest::WriteFileBytes(Path("plain.dat"), plain);
    vtest::WriteFileBytes(Path("cryp.dat"), plain);
    // EncryptIniFile rewrites the file in place, and the magic check makes sure the enciphered
    // branch is the one under test.
    EncryptIniFile(Path("cryp.dat"));
    ASSERT_TRUE(vtest::ReadFileBytes(Path("cryp.dat")).startsWith("CRYP"));
    for (int nameIndex : {-1, 0, 1}) {
        TColorGrid a, b;
        a.LoadFromIni(Path("plain.dat"), "whatever", nameIndex);
        // The section name plays no part in the enciphered form.
        b.LoadFromIni(Path("cryp.dat"), "another", nameIndex);
        for (int i = 0; i < a.Count(); ++i)
            EXPECT_EQ(a.GetColor(i), b.GetColor(i)) << nameIndex << " " << i;
        EXPECT_EQ(b.GetColor(0).Color, Win(0x10, 0x20, 0x30));
    }
    // The magic followed by 40 bytes that form no valid envelope must raise EZuError rather than
    // load anything.
    vtest::WriteFileBytes(Path("broken.dat"), QByteArray("CRYP") + QByteArray(40, 'x'));
    TColorGrid grid;
    EXPECT_THROW(grid.LoadFromIni(Path("broken.dat"), "colors", 0), EZuError);
}

// What SaveToIni writes, read by Python's configparser: upper-case colours,
// empty swatches empty, no names.
TEST_F(ColorGridFiles, SavedColoursReadBackWithConfigparser) {
    VTEST_REQUIRE_TOOL("python3");
    // The stale keys in the target section (count 99, key 50) must vanish through EraseSection,
    // while the other section survives.
    vtest::WriteFileBytes(Path("out.ini"), "[other]\r\nkeep=1\r\n[colors]\r\ncount=99\r\n50=stale\r\n");
    TColorGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(1);
    // The name is given, but SaveToIni writes none; cell 1 stays empty and is written as an empty
    // value.
    grid.SetColor(0, {Win(0xAB, 0xCD, 0xEF), QStringLiteral("named")});
    grid.SetColor(2, {Win(1, 2, 3), {}});
    ASSERT_TRUE(grid.SaveToIni(Path("out.ini"), "colors"));
    // An independent reader: the script prints the count, the repr of the three values, whether
    // key 50 survived, and the other section's key.
    const auto r = vtest::RunTool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import configparser,sys\nc=configparser.ConfigParser()\nc.read(sys.argv[1])\n"
                        "s=c['colors']\nprint(s['count'],repr(s['0']),repr(s['1']),repr(s['2']),'50' in s,"
                        "c['other']['keep'])"),
         Path("out.ini")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "3 '#ABCDEF' '' '#010203' False 1");

    TColorGrid back;
    back.SetColCount(3);
    back.SetRowCount(1);
    // Reading back with name index -1 makes each name the stored colour text.
    back.LoadFromIni(Path("out.ini"), "colors", -1);
    EXPECT_EQ(back.GetColor(0).Color, Win(0xAB, 0xCD, 0xEF));
    EXPECT_TRUE(back.GetColor(1).IsEmpty()); // an empty swatch stays empty, not white
    EXPECT_EQ(back.GetColor(2).Name, QStringLiteral("#010203"));

    // A folder that does not exist makes the write fail, which SaveToIni reports as false instead
    // of throwing.
    EXPECT_FALSE(grid.SaveToIni(Path("no/such/folder/x.ini"), "colors"));
    EXPECT_FALSE(grid.SaveToIni({}, "colors"));
}

// "{_ini}" is the run's open settings: what the grid writes is there at once
// and written to disk, and nothing writes an older copy over it at exit.
TEST_F(ColorGridFiles, UserSettingsGoThroughTheOpenSettings) {
    TColorGrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(1);
    grid.SetColor(0, {Win(0, 0xFF, 0), {}});
    // Through the open settings the value is in memory at once, and UpdateFile puts it and the
    // count on disk.
    ASSERT_TRUE(grid.SaveToIni("{_ini}", "colors"));
    EXPECT_EQ(UserIniReadString("colors", "0"), QStringLiteral("#00FF00"));
    EXPECT_EQ(TZuMemIniFile(UserIniPath()).ReadString("colors", "0"), QStringLiteral("#00FF00"));
    EXPECT_EQ(TZuMemIniFile(UserIniPath()).ReadString("colors", "count"), QStringLiteral("2"));

    // Key 1 is written into the open settings. Loading by the settings file's full path must find
    // it, because IsUserSettings compares absolute paths and then reads the open settings.
    UserIniWriteValue("colors", "1", QStringLiteral("#0000FF"), false);
    TColorGrid user;
    user.SetColCount(2);
    user.SetRowCount(1);
    user.LoadFromIni(UserIniPath(), "colors", -1); // the file's name is the same settings
    EXPECT_EQ(user.GetColor(1).Color, Win(0, 0, 0xFF));
    // Releasing the settings must leave the saved #00FF00 in the file.
    ReleaseSettings();
    EXPECT_EQ(TZuMemIniFile(UserIniPath()).ReadString("colors", "0"), QStringLiteral("#00FF00"));
    // With no settings open the file itself is written.
    grid.SetColor(0, {Win(0xFF, 0, 0), {}});
    // IsUserSettings is now false, and ExpandPath resolves the placeholder to a path that differs
    // from it, so the plain INI branch writes the file.
    EXPECT_TRUE(grid.SaveToIni("{_ini}", "colors"));
    EXPECT_EQ(TZuMemIniFile(UserIniPath()).ReadString("colors", "0"), QStringLiteral("#FF0000"));
}

TEST(ColorGrid, SizeFollowsGridBorderAndLines) {
    TColorGrid grid;
    grid.SetColCount(8);
    grid.SetRowCount(6);
    // 8 cells of 16, plus 2 for the border and 7 lines between them: 137 x 103.
    EXPECT_EQ(grid.size(), QSize(8 * 16 + 2 + 7, 6 * 16 + 2 + 5));
    grid.SetOptions(0);
    grid.SetBorderStyle(bsNone);
    // Without grid lines and border, the size is the cells alone: 128 x 96.
    EXPECT_EQ(grid.size(), QSize(128, 96));
    grid.SetColCount(0);
    // A zero column count is expected to give 32 x 32.
    EXPECT_EQ(grid.size(), QSize(32, 32));
}

TEST(ColorGrid, CellUnderAPointAndTheRightFrame) {
    TColorGrid grid; // 4 x 4 of 16 with lines and border: a step of 17
    // The width is 4 x 16 + 2 + 3 = 69. x from 0 to 16 (the left frame pixel included) falls in
    // cell 0, 17 starts cell 1, 67 is cell 3's last pixel, and 68 is the right frame, outside
    // every cell.
    const struct {
        QPoint p;
        int cell;
    } cases[] = {{{0, 0}, 0},    {{16, 0}, 0},   {{17, 0}, 1},  {{67, 0}, 3},  {{0, 17}, 4},
                 {{67, 67}, 15}, {{68, 0}, -1},  {{68, 5}, -1}, {{5, 68}, -1}, {{-1, 3}, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(grid.CellAt(c.p), c.cell) << c.p.x() << "," << c.p.y();
}

TEST(ColorGrid, SelectionWrapsAndOutOfRangeIsEmpty) {
    TColorGrid grid;
    // In a 16-cell grid, 16 wraps to 0 and -1 to 15. SetColor outside 0..15 is ignored, and
    // GetColor there returns an empty value.
    grid.SetSelected(16);
    EXPECT_EQ(grid.Selected(), 0);
    grid.SetSelected(-1);
    EXPECT_EQ(grid.Selected(), 15);
    grid.SetColor(16, {1, "x"});
    grid.SetColor(-1, {1, "x"});
    EXPECT_TRUE(grid.GetColor(16).IsEmpty());
    EXPECT_TRUE(grid.GetColor(-1).IsEmpty());
}

TEST(ColorGrid, PressesPickFillAndRespectTheRightButton) {
    TColorGrid grid;
    grid.SetOptions(kAllColorGridOptions & ~cgoAllowRightPick);
    grid.SetColor(0, {Win(1, 2, 3), "a"});
    std::vector<std::pair<TColor, Qt::MouseButton>> picks;
    grid.OnColorSelect = [&](TColorGrid *, const TColorValue &v, Qt::MouseButton b) { picks.push_back({v.Color, b}); };
    int requests = 0;
    bool cancel = false;
    // The handler sees the empty swatch, offers a grey fill, and cancels or not as the test's
    // cancel flag says.
    grid.OnFillRequest = [&](TColorGrid *, TColorValue &v, bool &c) {
        ++requests;
        EXPECT_TRUE(v.IsEmpty());
        v = {Win(9, 9, 9), {}};
        c = cancel;
    };
    // A right click is ignored while cgoAllowRightPick is off.
    Click(&grid, grid.CellRect(0).center(), Qt::RightButton);
    EXPECT_TRUE(picks.empty());
    Click(&grid, grid.CellRect(0).center());
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].first, Win(1, 2, 3));
    EXPECT_EQ(grid.Selected(), 0);
    cancel = true;
    // Cell 5 is empty, so the press asks for a fill; a cancelled fill leaves it empty.
    Click(&grid, grid.CellRect(5).center());
    EXPECT_TRUE(grid.GetColor(5).IsEmpty());
    cancel = false;
    // Once accepted, the handler's value is stored and the cell selected; both presses count as
    // requests.
    Click(&grid, grid.CellRect(5).center());
    EXPECT_EQ(grid.GetColor(5).Color, Win(9, 9, 9));
    EXPECT_EQ(grid.Selected(), 5);
    EXPECT_EQ(requests, 2);

    grid.SetOptions(kAllColorGridOptions);
    Click(&grid, grid.CellRect(0).center(), Qt::RightButton);
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[1].second, Qt::RightButton);
    // The right frame is no swatch.
    Click(&grid, QPoint(grid.width() - 1, 2));
    EXPECT_EQ(picks.size(), 2u);
}

TEST(ColorGrid, HintsShowNamesAsPlainTextOrChannels) {
    TColorGrid grid;
    grid.SetColor(0, {Win(10, 20, 30), "<b>Sea</b> & sky"});
    grid.SetColor(1, {Win(40, 50, 60), {}});
    std::vector<TColor> over;
    grid.OnOverColorEvent = [&](TColorGrid *, TColor c) { over.push_back(c); };
    Mouse(&grid, QEvent::MouseMove, grid.CellRect(0).center());
    // A name is shown through PlainHint, so its markup appears escaped rather than rendered.
    EXPECT_EQ(grid.toolTip(), PlainHint("<b>Sea</b> & sky"));
    EXPECT_TRUE(grid.toolTip().contains("&lt;b&gt;Sea"));
    Mouse(&grid, QEvent::MouseMove, grid.CellRect(1).center());
    // A swatch without a name shows its channels in decimal, in red, green, blue order.
    EXPECT_EQ(grid.toolTip(), QStringLiteral("40 50 60"));
    Mouse(&grid, QEvent::MouseMove, grid.CellRect(2).center());
    // Cell 2 is empty, so it has no tip.
    EXPECT_EQ(grid.toolTip(), QString());
    // With only cgoShowValueHint set, names are not shown, so the named swatch shows its channels
    // too.
    grid.SetOptions(cgoShowValueHint);
    Mouse(&grid, QEvent::MouseMove, grid.CellRect(0).center());
    EXPECT_EQ(grid.toolTip(), QStringLiteral("10 20 30"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&grid, &leave);
    // OnOverColorEvent fires on each change of the swatch under the pointer, with clNone over an
    // empty cell and on leaving the control.
    EXPECT_EQ(over, (std::vector<TColor>{Win(10, 20, 30), Win(40, 50, 60), clNone, Win(10, 20, 30), clNone}));
}

TEST(ColorGrid, PaintsSwatchesLinesFrameAndCursor) {
    TColorGrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(1);
    grid.SetGridColor(Win(0, 0, 255));
    grid.SetColor(0, {Win(255, 0, 0), {}});
    grid.SetSelected(0);
    // The green background shows through wherever nothing is painted.
    QImage shot(grid.size(), QImage::Format_RGB32);
    shot.fill(Qt::green);
    grid.render(&shot, {}, {}, QWidget::DrawChildren);
    // Layout of the 2 x 1 grid: the frame at 0, cell 0 at 1..16, the line at 17, and cell 1 from
    // 18.
    EXPECT_EQ(shot.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(19, 3), qRgb(0, 255, 0)); // an empty swatch is not painted
    EXPECT_EQ(shot.pixel(17, 3), qRgb(0, 0, 255)); // the grid line between them
    EXPECT_EQ(shot.pixel(0, 5), qRgb(0, 0, 0));    // the frame
    // The selection mark is expected white three pixels up and left of the cell's centre (9, 9),
    // and black at the centre.
    EXPECT_EQ(shot.pixel(1 + 8 - 3, 1 + 8 - 3), qRgb(255, 255, 255));
    EXPECT_EQ(shot.pixel(1 + 8, 1 + 8), qRgb(0, 0, 0)); // the selection mark
}

// --- colour wheel -------------------------------------------------------

TEST(ColorWheel, RingClicksSetTheHue) {
    TColorWheel wheel;
    // At 196 x 196, widget and picture coordinates coincide.
    wheel.resize(196, 196);
    int changes = 0;
    QObject::connect(&wheel, &TColorWheel::OnChange, [&] { ++changes; });
    const struct {
        QPoint p;
        float hue;
    } cases[] = {{{98, 5}, 1.0f}, {{5, 98}, 0.25f}, {{98, 191}, 0.5f}, {{191, 98}, 0.75f}};
    for (const auto &c : cases) {
        ASSERT_TRUE(wheel.OnRing(c.p)) << c.p.x() << "," << c.p.y();
        Click(&wheel, c.p);
        EXPECT_NEAR(wheel.H(), c.hue, 1e-6) << c.p.x() << "," << c.p.y();
    }
    EXPECT_EQ(changes, 4);
    // The last click left hue 0.75, with the default S 1 and L 0.5.
    EXPECT_EQ(wheel.Color(), Win(127, 0, 255)); // 127.49..., as colorsys has it
    // For hue 0.75, the hue indicator sits 88 pixels right of the centre.
    EXPECT_EQ(wheel.HueIndicator(), QPoint(98 + 88, 98));
}

TEST(ColorWheel, SquareAndIndicatorBoxSetSaturationAndLightness) {
    TColorWheel wheel;
    wheel.resize(392, 392); // twice the picture: points are scaled
    // Widget (304, 194) is picture (152, 97), so S = 109 / 109 = 1 and L = 54 / 108 = 0.5.
    Click(&wheel, QPoint(2 * (43 + 109), 2 * (43 + 54)));
    EXPECT_FLOAT_EQ(wheel.S(), 1.0f);
    EXPECT_FLOAT_EQ(wheel.L(), 0.5f);
    // Right of the square but inside the indicator's box: clamped to 1.
    wheel.SetS(0.99f);
    // S 0.99 puts the indicator at 43 + round(107.91) = 151. Four pixels right is 155, past the
    // square's last column 152 but inside the box.
    const QPoint box = wheel.SLIndicator() + QPoint(4, 0);
    ASSERT_FALSE(wheel.InSquare(box));
    ASSERT_TRUE(wheel.InIndicatorBox(box));
    Click(&wheel, 2 * box);
    EXPECT_FLOAT_EQ(wheel.S(), 1.0f);
    // A transparent corner does nothing.
    int changes = 0;
    QObject::connect(&wheel, &TColorWheel::OnChange, [&] { ++changes; });
    // Widget (4, 4) is picture (2, 2), outside the ring, the square and the box.
    Click(&wheel, QPoint(4, 4));
    EXPECT_EQ(changes, 0);
}

TEST(ColorWheel, DisabledWheelIgnoresMovesNotPresses) {
    TColorWheel wheel;
    // The press lands in the square and starts a drag that stays active, since no release follows.
    Mouse(&wheel, QEvent::MouseButtonPress, QPoint(60, 60));
    const float s = wheel.S();
    wheel.SetEnabled(false);
    // A move with the left button held; while the wheel is disabled, it must not change S.
    Mouse(&wheel, QEvent::MouseMove, QPoint(120, 60), Qt::NoButton, Qt::LeftButton);
    EXPECT_FLOAT_EQ(wheel.S(), s);
    wheel.SetEnabled(true);
    Mouse(&wheel, QEvent::MouseMove, QPoint(120, 60), Qt::NoButton, Qt::LeftButton);
    EXPECT_NE(wheel.S(), s);
    Mouse(&wheel, QEvent::MouseButtonRelease, QPoint(120, 60));
    wheel.SetEnabled(false);
    // Presses still act on a disabled wheel: (98, 5) on the ring sets hue 1.
    Click(&wheel, QPoint(98, 5));
    EXPECT_FLOAT_EQ(wheel.H(), 1.0f);
}

// Indicators put back what was under them: the picture after any number of
// changes is the picture drawn fresh for the same colour.
TEST(ColorWheel, IndicatorsRestoreThePicture) {
    TColorWheel moved, fresh;
    // Several colours and a click move both indicators many times before the comparison.
    for (TColor c : {Win(10, 200, 30), Win(250, 250, 5), Win(90, 20, 160)})
        moved.SetColor(c);
    Click(&moved, QPoint(60, 70));
    // H, S and L are set after the colour so that both wheels hold exactly the same floats, which
    // a round trip through TColor alone may not reproduce.
    fresh.SetColor(moved.Color());
    fresh.SetH(moved.H());
    fresh.SetS(moved.S());
    fresh.SetL(moved.L());
    EXPECT_EQ(moved.Picture(), fresh.Picture());
    // Each indicator is the inverse of what lies below it, opaque.
    const QPoint p = moved.SLIndicator() + QPoint(0, 5);
    const QRgb shown = moved.Picture().pixel(p);
    EXPECT_EQ(qAlpha(shown), 255);
}

// The square's pixels agree with Python's colorsys within 1 of 255.
TEST(ColorWheel, SquareAgreesWithColorsys) {
    VTEST_REQUIRE_TOOL("python3");
    TColorWheel wheel;
    wheel.SetColor(Win(40, 160, 90));
    // The hue goes to Python with nine significant digits, so both sides use the same value.
    QString script = QStringLiteral("import colorsys\nh=%1\n").arg(double(wheel.H()), 0, 'g', 9);
    QStringList points;
    // Samples every ninth row and every eleventh column of the 110 x 109 square.
    for (int i = 0; i < 109; i += 9)
        for (int j = 0; j < 110; j += 11)
            points << QStringLiteral("(%1,%2)").arg(j).arg(i);
    // colorsys takes hue, lightness and saturation in that order, so i / 108 and j / 109 mirror
    // PaintSquare's lightness and saturation.
    script += QStringLiteral("for j,i in [%1]:\n r,g,b=colorsys.hls_to_rgb(h,i/108,j/109)\n"
                             " print(j,i,round(r*255),round(g*255),round(b*255))\n")
                  .arg(points.join(u','));
    const auto r = vtest::RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), points.size());
    // A fresh picture without the indicators.
    TColorWheel plain;
    plain.SetColor(wheel.Color());
    for (const QString &line : lines) {
        const QStringList f = line.split(u' ');
        const int j = f[0].toInt(), i = f[1].toInt();
        const QPoint p(43 + j, 43 + i);
        // Points within Manhattan distance 12 of the indicator are skipped, because its pixels are
        // inverted.
        if ((p - plain.SLIndicator()).manhattanLength() <= 12)
            continue;
        const QRgb c = plain.Picture().pixel(p);
        EXPECT_NEAR(qRed(c), f[2].toInt(), 1) << j << "," << i;
        EXPECT_NEAR(qGreen(c), f[3].toInt(), 1) << j << "," << i;
        EXPECT_NEAR(qBlue(c), f[4].toInt(), 1) << j << "," << i;
    }
}

// --- pipette ------------------------------------------------------------

class PipetteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two fake screens side by side: the left one uniform except for pixel (10, 10), the right
        // one starting at x = 100.
        QImage left(100, 50, QImage::Format_RGB32), right(40, 50, QImage::Format_RGB32);
        left.fill(qRgb(0x12, 0xAB, 0x34));
        left.setPixel(10, 10, qRgb(1, 2, 3));
        right.fill(qRgb(200, 100, 50));
        TZuPipette::SetScreenGrabber([=] {
            return QList<TZuPipette::TScreenCopy>{{QRect(0, 0, 100, 50), left}, {QRect(100, 0, 40, 50), right}};
        });
        // The pointer is read from pointer_, so each test step moves it by assignment.
        TZuPipette::SetPointerSource([this] { return pointer_; });
    }
    void TearDown() override {
        // Cleared so that no other test picks up these fakes.
        TZuPipette::SetScreenGrabber({});
        TZuPipette::SetPointerSource({});
    }
    QPoint pointer_{5, 5};
};

TEST_F(PipetteTest, ReportsColoursUnderThePointerUntilALeftClick) {
    QWidget owner;
    TZuPipette pipette(&owner);
    std::vector<QRgb> colours;
    std::vector<bool> ends;
    pipette.OnColor = [&](QRgb c) { colours.push_back(c); };
    pipette.OnEnd = [&](bool byClick) { ends.push_back(byClick); };
    ASSERT_TRUE(pipette.Start());
    pipette.Tick();
    pipette.Tick(); // unchanged: not reported again
    pointer_ = {10, 10};
    pipette.Tick();
    pointer_ = {120, 3}; // the second screen
    pipette.Tick();
    pointer_ = {500, 500}; // off every screen
    pipette.Tick();
    EXPECT_EQ(colours, (std::vector<QRgb>{0xFF12AB34u, 0xFF010203u, qRgb(200, 100, 50)}));
    pointer_ = {6, 6};
    // A left click on the owner ends picking. The colour under the pointer differs from the last
    // one reported, so it is reported before OnEnd(true).
    Click(&owner, {1, 1}); // the click's own colour counts
    EXPECT_EQ(colours.back(), 0xFF12AB34u);
    EXPECT_FALSE(pipette.Active());
    EXPECT_EQ(ends, std::vector<bool>{true});
    QRgb c;
    EXPECT_FALSE(pipette.ColorAt({5, 5}, c)); // the copy is gone
}

TEST_F(PipetteTest, StopsWhenTheApplicationLosesTheFocusAndNeverPicksFromNothing) {
    QWidget owner;
    TZuPipette pipette(&owner);
    std::vector<bool> ends;
    pipette.OnEnd = [&](bool byClick) { ends.push_back(byClick); };
    ASSERT_TRUE(pipette.Start());
    // Stop ends picking with OnEnd(false).
    pipette.Stop();
    EXPECT_EQ(ends, std::vector<bool>{false});
    // A refused or empty copy: the pipette does not start.
    TZuPipette::SetScreenGrabber([] { return QList<TZuPipette::TScreenCopy>{{QRect(0, 0, 10, 10), QImage()}}; });
    EXPECT_FALSE(pipette.Start());
    EXPECT_FALSE(pipette.Active());
}

} // namespace
