// Scriptable drawings: placeholders, element scripts, the engine they run
// in, and painting turned, mirrored and fitted.

#include "graphics/script/zu_svg.h"

#include "core/formats/cryp_file.h"
#include "graphics/script/script_engine.h"
#include "graphics/vector/tests/svg_test_support.h"
#include "platform/graphics32/bitmap32.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QImage>

#include <cmath>

namespace {

using svgtest::Load;

// Count gives 3, Loop gives back its own placeholder, Fails raises, Shalom gives a non-ASCII
// WideString, and Hit, Green and the main block each write a line to the engine's Output so the
// order of runs can be checked.
const char *const kScript = R"(
function Count: Integer; begin Result := 3; end;
function Loop: string; begin Result := '{pp:Loop}'; end;
function Fails: string; begin raise Exception.Create('refused'); end;
function Caption: string; begin Result := 'From the script'; end;
function Shalom: WideString; begin Result := 'שלום'; end;
function Hit: string; begin Writeln('hit'); Result := 'hit'; end;
function Green: string; begin Writeln('green'); Result := '<x fill="#ff00ff00"/>'; end;
begin Writeln('main'); end.
)";

// Wraps the body in a document of the given size with an empty style block.
QByteArray Svg(const QByteArray &Body, int W = 100, int H = 100) {
    return "<?xml version=\"1.0\"?><svg width=\"" + QByteArray::number(W) + "\" height=\"" +
           QByteArray::number(H) + "\"><style></style>" + Body + "</svg>";
}

// Compiles kScript into a fresh engine for each test and collects script warnings; TearDown
// unhooks the presenter so no later warning writes into this fixture's list.
class ZuSvgScripts : public vtest::TempDirTest {
protected:
    void SetUp() override {
        engine.GetScriptLines() = QString::fromUtf8(kScript).split(u'\n');
        // A script that fails to compile stops the test here and prints the engine's messages.
        ASSERT_TRUE(engine.Compile()) << engine.Messages.join(u'\n').toStdString();
        SetScriptWarningPresenter([this](const QString &t) { warnings << t; });
    }
    void TearDown() override { SetScriptWarningPresenter(nullptr); }

    TZuScriptEngine engine;
    QStringList warnings;
};

TEST_F(ZuSvgScripts, PlaceholdersAreFilledInOnePassFromTheFront) {
    struct Case {
        QByteArray source;
        QByteArray expected;
        int warnings;
    };
    // Fails and Missing warn once each, giving 2; an empty name, upper-case "PP" and an unclosed
    // brace are left as written; the WideString result is written as UTF-8 bytes.
    const Case cases[] = {
        {"a{pp:Count}b", "a3b", 0},
        {"{pp:Count}{pp:Count}", "33", 0},
        // A result is never searched again, so this ends.
        {"x{pp:Loop}y{pp:Count}", "x{pp:Loop}y3", 0},
        // A failed call leaves its place empty, not the previous result.
        {"{pp:Count} {pp:Fails} {pp:Missing} {pp:Count}", "3   3", 2},
        {"{pp:}{pp:Count}", "{pp:}3", 0},
        {"{PP:Count} {pp:Count", "{PP:Count} {pp:Count", 0},
        {"{pp:Shalom}", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", 0},
    };
    // One document serves every case; only the warnings are cleared between them.
    TZuSvg doc;
    doc.SetScriptEngine(&engine);
    for (const Case &c : cases) {
        warnings.clear();
        QByteArray text = c.source;
        doc.PreprocessSource(text);
        EXPECT_EQ(text, c.expected) << c.source.constData();
        EXPECT_EQ(warnings.size(), c.warnings) << c.source.constData();
    }

    // Without an engine, or with one that holds no script, nothing answers.
    for (TZuScriptEngine *e : {static_cast<TZuScriptEngine *>(nullptr), new TZuScriptEngine}) {
        TZuSvg bare;
        // Owns the engine made for this pass, and holds null in the other, so neither outlives its
        // pass.
        std::unique_ptr<TZuScriptEngine> owned(e);
        bare.SetScriptEngine(e);
        // Every placeholder is removed even when no script can answer it, leaving "[]".
        QByteArray text = "[{pp:Count}]";
        bare.PreprocessSource(text);
        EXPECT_EQ(text, "[]");
    }
}

TEST_F(ZuSvgScripts, PlaceholdersAreFilledBeforeTheTextIsRead) {
    TZuSvg doc;
    doc.SetScriptEngine(&engine);
    Load(doc,
         Svg("<rect width=\"{pp:Count}\" height=\"1\"/><text x=\"1\" y=\"1\">n={pp:Count}</text>"));
    ASSERT_EQ(doc.Objects.size(), 2u);
    EXPECT_EQ(static_cast<TSVGObjectRect *>(doc.ObjectAt(0))->Width, 3);
    EXPECT_EQ(static_cast<TSVGObjectText *>(doc.ObjectAt(1))->Text, "n=3");
}

// An engine set after Load turns nothing into a script; an engine holding no script leaves the
// braces as text; only an engine with a compiled script, set before Load, makes the braced text
// the element's Script and its result the text.
TEST_F(ZuSvgScripts, BracedTextIsAScriptOnlyWithAnEngineSetBeforeReading) {
    const QByteArray xml = Svg("<text x=\"1\" y=\"1\">{Caption}</text>");
    TZuSvg before;
    Load(before, xml);
    before.SetScriptEngine(&engine);
    EXPECT_EQ(static_cast<TSVGObjectText *>(before.ObjectAt(0))->Text, "{Caption}");
    before.RunScripts(false);
    EXPECT_EQ(static_cast<TSVGObjectText *>(before.ObjectAt(0))->Text, "{Caption}")
        << "text, not a script";

    TZuScriptEngine empty;
    TZuSvg withoutScript;
    withoutScript.SetScriptEngine(&empty);
    Load(withoutScript, xml);
    EXPECT_EQ(static_cast<TSVGObjectText *>(withoutScript.ObjectAt(0))->Text, "{Caption}");

    TZuSvg after;
    after.SetScriptEngine(&engine);
    Load(after, xml);
    EXPECT_EQ(after.ObjectAt(0)->Script, "Caption");
    EXPECT_EQ(static_cast<TSVGObjectText *>(after.ObjectAt(0))->Text, "From the script");
}

TEST_F(ZuSvgScripts, ElementScriptsRunAsReadAndAgainThroughRunScripts) {
    TZuSvg doc;
    doc.SetScriptEngine(&engine);
    // Green's result supplies the fill that is checked below.
    Load(doc, Svg("<text x=\"1\" y=\"1\" script=\"Hit\"/><rect width=\"5\" height=\"5\" "
                  "script=\"Green\"/>"));
    // As the reader runs them: when the element is made and at its end;
    // the "script" attribute adds no run of its own.
    EXPECT_EQ(engine.Output, QStringList({"hit", "hit", "green", "green"}));
    EXPECT_EQ(doc.ObjectAt(1)->Fill, "#ff00ff00");

    engine.Output.clear();
    // Changes the fill and rebuilds the brush, so only a second run of Green can bring the green
    // back.
    doc.ObjectAt(1)->Fill = QStringLiteral("#ff0000ff");
    doc.RebuildPaint();
    doc.RunScripts(false);
    // RunScripts runs each element's script once, in document order.
    EXPECT_EQ(engine.Output, QStringList({"hit", "green"}));
    // The result shows: the brush was rebuilt with it.
    const auto *brush = dynamic_cast<const gdip::SolidBrush *>(doc.ObjectAt(1)->Brush.get());
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->GetColor(), 0xFF00FF00u);

    // With Compile the engine's main block runs first.
    engine.Output.clear();
    doc.RunScripts(true);
    EXPECT_EQ(engine.Output, QStringList({"main", "hit", "green"}));
}

TEST_F(ZuSvgScripts, ScriptsThatFailRaiseWithTheEnginesMessages) {
    // The statement does not compile, so RunScripts(true) has to raise.
    TZuScriptEngine broken;
    broken.GetScriptLines() = QStringList{QStringLiteral("begin x := ; end.")};
    TZuSvg doc;
    doc.SetScriptEngine(&broken);
    try {
        doc.RunScripts(true);
        FAIL() << "no error";
    } catch (const EZuSvgScriptError &e) {
        // A compile failure carries a fixed prefix, the compiler's messages and a closing
        // "Compiling Error".
        EXPECT_TRUE(e.Message().startsWith("TZuSvg: Error while compiling Script\r\nCompiler: "))
            << e.what();
        EXPECT_TRUE(e.Message().endsWith("Compiling Error")) << e.what();
    }
    // Nothing to compile without an engine: the element scripts answer nothing.
    TZuSvg bare;
    Load(bare, Svg("<text x=\"1\" y=\"1\" script=\"Caption\">kept</text>"));
    // With no engine, RunScripts(true) does not raise and the element script changes nothing.
    EXPECT_NO_THROW(bare.RunScripts(true));
    EXPECT_EQ(static_cast<TSVGObjectText *>(bare.ObjectAt(0))->Text, "kept");

    vtest::WriteFileBytes(Path("fails.scrp"), "begin raise Exception.Create('at run time'); end.");
    try {
        // LoadScriptFile gives the bare document an engine and runs the script, whose run-time
        // exception comes back as EZuSvgScriptError.
        bare.LoadScriptFile(Path("fails.scrp"), true);
        FAIL() << "no error";
    } catch (const EZuSvgScriptError &e) {
        EXPECT_TRUE(e.Message().startsWith("TZuSvg: Error while executing Script\r\r\n"))
            << e.what();
        EXPECT_TRUE(e.Message().contains("at run time")) << e.what();
        EXPECT_TRUE(e.Message().endsWith("Execution Error")) << e.what();
    }
}

TEST_F(ZuSvgScripts, LoadScriptFileMakesOrReusesTheEngine) {
    TZuSvg doc;
    // A file that does not exist raises nothing and leaves the document without an engine.
    doc.LoadScriptFile(Path("missing.scrp"), true);
    EXPECT_EQ(doc.ScriptEngine(), nullptr);

    vtest::WriteFileBytes(
        Path("own.scrp"),
        "function Caption: string; begin Result := 'own'; end; begin Writeln('ran'); end.");
    doc.LoadScriptFile(Path("own.scrp"), true);
    ASSERT_NE(doc.ScriptEngine(), nullptr);
    // An engine made by LoadScriptFile belongs to the document, so it is not shared.
    EXPECT_FALSE(doc.SharedEngine);
    // Passing true ran the main block at once.
    EXPECT_EQ(doc.ScriptEngine()->Output, QStringList{"ran"});
    Load(doc, Svg("<text x=\"1\" y=\"1\">{Caption}</text>"));
    EXPECT_EQ(static_cast<TSVGObjectText *>(doc.ObjectAt(0))->Text, "own");

    // Enciphered script files read too; with a shared engine its script is replaced.
    vtest::WriteFileBytes(
        Path("cryp.scrp"),
        EncodeCrypBytes("function Caption: string; begin Result := 'deciphered'; end; begin end."));
    // Setting an outside engine marks it as shared.
    doc.SetScriptEngine(&engine);
    EXPECT_TRUE(doc.SharedEngine);
    EXPECT_EQ(doc.ScriptEngine(), &engine);
    // The shared engine is kept; its script is replaced by the enciphered file's, and the file is
    // recorded in the engine.
    doc.LoadScriptFile(Path("cryp.scrp"), false);
    EXPECT_EQ(engine.LastScriptFile, Path("cryp.scrp"));
    Load(doc, Svg("<text x=\"1\" y=\"1\">{Caption}</text>"));
    EXPECT_EQ(static_cast<TSVGObjectText *>(doc.ObjectAt(0))->Text, "deciphered");
}

// ---- painting ----------------------------------------------------------------

// The smallest rectangle holding every pixel that is clearly not white
// (the drawing facade's edge rule lets smoothing touch a neighbour of an edge).
QRect Painted(const Bitmap32 &bmp) {
    // Adds each matching pixel as a 1 by 1 rectangle; joining with an empty QRect gives the other
    // rectangle, so an untouched bitmap gives a null one.
    QRect r;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) {
            const TColor32 c = bmp.Pixel(x, y);
            if (RedComponent(c) < 224 || GreenComponent(c) < 224 || BlueComponent(c) < 224)
                r |= QRect(x, y, 1, 1);
        }
    return r;
}

TEST(ZuSvgPaint, PaintToBitmap32FitsStretchesAndTurnsIntoTheRectangle) {
    struct Case {
        int w, h;         // document
        int turns, flips; // of the document
        QRect target;
        bool keep;
        QRect painted; // the whole document fills its rectangle
        QPoint red;    // where the top-left quarter of the document lands
    };
    // A 100 by 100 document kept in proportion in a 200 by 100 target sits at x 50, so its red
    // quarter is centred at (75, 25); in the 101-wide target the 1-pixel margin rounds to 0; with
    // one quarter turn the top-left quarter of a 100 by 50 document lands bottom-left at (12, 75);
    // flip 1 mirrors left to right and flip 2 top to bottom, after the turn.
    const Case cases[] = {
        {100, 100, 0, 0, QRect(0, 0, 200, 100), true, QRect(50, 0, 100, 100), QPoint(75, 25)},
        {100, 100, 0, 0, QRect(0, 0, 200, 100), false, QRect(0, 0, 200, 100), QPoint(50, 25)},
        {100, 100, 0, 0, QRect(10, 20, 50, 30), false, QRect(10, 20, 50, 30), QPoint(22, 27)},
        {100, 100, 0, 0, QRect(0, 0, 101, 100), true, QRect(0, 0, 100, 100), QPoint(25, 25)},
        {100, 50, 1, 0, QRect(0, 0, 50, 100), false, QRect(0, 0, 50, 100), QPoint(12, 75)},
        {100, 50, 2, 0, QRect(0, 0, 100, 50), false, QRect(0, 0, 100, 50), QPoint(75, 37)},
        {100, 50, 3, 0, QRect(0, 0, 50, 100), false, QRect(0, 0, 50, 100), QPoint(37, 25)},
        {100, 50, 0, 1, QRect(0, 0, 100, 50), false, QRect(0, 0, 100, 50), QPoint(75, 12)},
        {100, 50, 0, 2, QRect(0, 0, 100, 50), false, QRect(0, 0, 100, 50), QPoint(25, 37)},
        {100, 50, 1, 1, QRect(0, 0, 50, 100), false, QRect(0, 0, 50, 100), QPoint(37, 75)},
    };
    for (const Case &c : cases) {
        // The full-size polygon shows the painted extent, and the red polygon covers the top-left
        // quarter.
        const QByteArray w = QByteArray::number(c.w), h = QByteArray::number(c.h);
        const QByteArray hw = QByteArray::number(c.w / 2), hh = QByteArray::number(c.h / 2);
        TZuSvg doc;
        Load(doc, Svg("<polygon points=\"0,0 " + w + ",0 " + w + "," + h + " 0," + h +
                          "\" fill=\"#ff000080\"/>"
                          "<polygon points=\"0,0 " +
                          hw + ",0 " + hw + "," + hh + " 0," + hh + "\" fill=\"#ffff0000\"/>",
                      c.w, c.h));
        doc.QuarterTurns = c.turns;
        doc.FlipFlags = c.flips;
        Bitmap32 bmp(220, 120);
        bmp.Clear(0xFFFFFFFF);
        doc.PaintToBitmap32(bmp, c.target, c.keep);
        const QString what =
            QStringLiteral("%1x%2 turns %3 flips %4").arg(c.w).arg(c.h).arg(c.turns).arg(c.flips);
        EXPECT_EQ(Painted(bmp), c.painted) << what.toStdString();
        EXPECT_EQ(bmp.Pixel(c.red.x(), c.red.y()), 0xFFFF0000u) << what.toStdString();
        // The graphics PaintToBitmap32 makes for the call is gone once it returns.
        EXPECT_EQ(doc.Graphics, nullptr) << "the graphics died with the call";
    }

    // A document with no objects paints nothing.
    TZuSvg empty;
    Bitmap32 bmp(10, 10);
    bmp.Clear(0xFFFFFFFF);
    empty.PaintToBitmap32(bmp, bmp.BoundsRect(), true);
    EXPECT_TRUE(Painted(bmp).isNull());
}

TEST(ZuSvgPaint, PaintToCentresTurnsAndMirrorsAboutThePoint) {
    TZuSvg doc;
    // Red covers the left half of a 100 by 50 document, top to bottom.
    Load(doc, Svg("<polygon points=\"0,0 50,0 50,50 0,50\" fill=\"#ffff0000\"/>", 100, 50));
    struct Case {
        int flips;
        double angle;
        bool keep;
        double height;
        QRect red;
    };
    // The document is centred on (100, 60) with width 100, so it covers x 50 to 150 and y 35 to
    // 85; flip 1 moves the red to x 100, flip 2 changes nothing because red spans the full height,
    // and a 180-degree turn looks like flip 1; with keep the height is 100 × 50 / 100 = 50,
    // whatever is passed.
    const Case cases[] = {
        {0, 0, false, 50, QRect(50, 35, 50, 50)},
        {1, 0, false, 50, QRect(100, 35, 50, 50)},
        {2, 0, false, 50, QRect(50, 35, 50, 50)},
        {0, 0, true, 10, QRect(50, 35, 50, 50)}, // the height follows the width
        {0, 0, false, 100, QRect(50, 10, 50, 100)},
        {0, 180, false, 50, QRect(100, 35, 50, 50)},
    };
    for (const Case &c : cases) {
        doc.FlipFlags = c.flips;
        QImage image(200, 120, QImage::Format_ARGB32);
        image.fill(0xFFFFFFFF);
        {
            gdip::Graphics g(&image);
            // Half-pixel offset makes the filled edges fall on whole pixels, so the expected
            // rectangles are exact.
            g.SetPixelOffsetMode(gdip::PixelOffsetMode::Half);
            doc.PaintTo(g, c.keep, 100, 60, c.angle, 100, c.height);
            // PaintTo draws through the caller's graphics and does not store it in the document.
            EXPECT_EQ(doc.Graphics, nullptr) << "the caller's graphics is not kept";
        }
        // The graphics has gone out of scope by now, so its drawing is complete in the image.
        EXPECT_EQ(Painted(Bitmap32(image)), c.red) << c.flips << " " << c.angle << " " << c.height;
    }
}

// ---- against rsvg-convert and ImageMagick ---------------------------------------

class ZuSvgOutside : public vtest::TempDirTest {};

// The drawing in plain SVG, painted by rsvg-convert and then turned and
// mirrored by ImageMagick, is what PaintToBitmap32 paints turned and mirrored.
TEST_F(ZuSvgOutside, TurnsAndFlipsMatchRsvgTurnedByImageMagick) {
    // The test is skipped unless all three tools can be run.
    VTEST_REQUIRE_TOOL("rsvg-convert");
    VTEST_REQUIRE_TOOL("convert");
    VTEST_REQUIRE_TOOL("compare");
    // The shapes are not symmetric, so every turn and mirror gives a different picture.
    const QByteArray body = "<polygon points=\"8,8 60,8 60,22 24,22 24,34 50,34 50,46 24,46 24,72 "
                            "8,72\" fill=\"#1d3557\"/>"
                            "<circle cx=\"92\" cy=\"24\" r=\"16\" fill=\"#e63946\"/>"
                            "<path d=\"M 70 72 L 112 72 L 91 48 Z\" fill=\"#2a9d8f\"/>";
    vtest::WriteFileBytes(Path("plain.svg"),
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"80\">" +
                              body + "</svg>");
    // A white background, to match the cleared bitmap ours is painted on.
    const auto r =
        vtest::RunTool("rsvg-convert", {"-b", "white", "-o", Path("plain.png"), Path("plain.svg")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();

    TZuSvg doc;
    Load(doc, Svg(body, 120, 80));
    struct Case {
        int turns, flips;
        QStringList convert;
    };
    // Each quarter turn is ImageMagick's -rotate -90; flag 1 is -flop and flag 2 is -flip, applied
    // after the turn.
    const Case cases[] = {
        {0, 0, {}},
        {1, 0, {"-rotate", "-90"}},
        {2, 0, {"-rotate", "180"}},
        {3, 0, {"-rotate", "90"}},
        {0, 1, {"-flop"}},
        {0, 2, {"-flip"}},
        {1, 1, {"-rotate", "-90", "-flop"}},
        {3, 2, {"-rotate", "90", "-flip"}},
        {2, 3, {"-rotate", "180", "-flop", "-flip"}},
    };
    for (const Case &c : cases) {
        const QString name = QStringLiteral("t%1f%2").arg(c.turns).arg(c.flips);
        const auto turned = vtest::RunTool("convert", QStringList{Path("plain.png")} + c.convert +
                                                          QStringList{Path(name + "-rsvg.png")});
        ASSERT_EQ(turned.exitCode, 0) << turned.err.constData();
        doc.QuarterTurns = c.turns;
        doc.FlipFlags = c.flips;
        // Odd numbers of quarter turns swap the width and the height.
        Bitmap32 bmp(c.turns % 2 ? 80 : 120, c.turns % 2 ? 120 : 80);
        bmp.Clear(0xFFFFFFFF);
        doc.PaintToBitmap32(bmp, bmp.BoundsRect(), false);
        ASSERT_TRUE(bmp.Image().save(Path(name + "-ours.png")));
        const double psnr = vtest::MagickPsnr(Path(name + "-ours.png"), Path(name + "-rsvg.png"));
        // 40 dB allows for smoothing differences; the temporary folder is named so both images can
        // be compared by eye.
        EXPECT_GE(psnr, 40.0) << name.toStdString() << ": PSNR " << psnr << " dB in "
                              << tmp_.path().toStdString();
    }
}

} // namespace
