// Layout effects on a clip-art element of the test spread: loading entries
// of an effect library, the record's keys, corner orders, removal with the
// slot's files, scripted frames, decoration clips and the shadow written
// for orders.

#include "document/elements/tests/element_fixture.h"

#include "core/environment/placeholders.h"
#include "core/formats/tests/format_fixtures.h"
#include "document/editor/fb_script.h"
#include "document/elements/clipart_object.h"
#include "document/elements/layout_effect.h"
#include "document/model/object_ini_keys.h"
#include "document/model/tests/fake_document.h"
#include "graphics/imaging/image_probe.h"
#include "graphics/imaging/image_properties.h"
#include "graphics/vector/svg_style_sheet.h"
#include "platform/codecs/png_codec.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using eltest::ElementDocument;

namespace {

// W × H with a filled rectangle over its left half.
QByteArray Drawing(int W, int H, const QByteArray &Body = {}, const QByteArray &Root = {}) {
    return "<?xml version=\"1.0\"?><svg width=\"" + QByteArray::number(W) + "\" height=\"" + QByteArray::number(H) +
           "\" " + Root + "><style>.col1{fill:#00ff00;}</style><rect class=\"col1\" x=\"0\" y=\"0\" width=\"" +
           QByteArray::number(W / 2) + "\" height=\"" + QByteArray::number(H) + "\"/>" + Body + "</svg>";
}

// A green frame of 10-unit bands; its opening, the hidden "mask", is the
// middle third.
QByteArray FrameDrawing() {
    return "<?xml version=\"1.0\"?><svg width=\"90\" height=\"90\"><style>.f{fill:#00ff00;}</style>"
           "<rect class=\"f\" x=\"0\" y=\"0\" width=\"90\" height=\"10\"/>"
           "<rect class=\"f\" x=\"0\" y=\"80\" width=\"90\" height=\"10\"/>"
           "<rect class=\"f\" x=\"0\" y=\"0\" width=\"10\" height=\"90\"/>"
           "<rect class=\"f\" x=\"80\" y=\"0\" width=\"10\" height=\"90\"/>"
           "<rect id=\"mask\" style=\"display:none;\" x=\"30\" y=\"30\" width=\"30\" height=\"30\"/></svg>";
}

const QByteArray kScript = R"((* A filled box of the size asked for. *)
program Box;
var b: TZuSVGBuilder;
begin
  b := TZuSVGBuilder.Create;
  b.SetSize(GetPropertySingle('x2'), GetPropertySingle('y2'));
  b.MakeStyle('box', 'fill:' + GetPropertyStr('color') + ';');
  b.MakeRect(0, 0, GetPropertySingle('x2'), GetPropertySingle('y2') / 2, 'box', '');
  b.SaveToFile(GetPropertyStr('dst'));
  b.Free;
end.
)";

// A white square in the middle of black, as picture masks are drawn.
QByteArray MaskJpeg() {
    QTemporaryDir dir;
    QImage mask(40, 40, QImage::Format_RGB32);
    mask.fill(Qt::black);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x)
            mask.setPixel(x, y, 0xFFFFFFFF);
    SaveBitmapAsJpeg(mask, dir.filePath(QStringLiteral("m.jpg")), 100, true);
    return vtest::ReadFileBytes(dir.filePath(QStringLiteral("m.jpg")));
}

struct Slot {
    int n;
    int kind;
    QByteArray data; // file name in the entry
    QByteArray params;
};

// One "EFF " entry: its descriptor and files.
QByteArray EffectEntry(const QByteArray &Name, const QList<Slot> &Slots,
                       const QList<QPair<QByteArray, QByteArray>> &Files, const QByteArray &Template = "effect") {
    QByteArray descriptor = "[common]\r\ntemplate=" + Template + "\r\n";
    for (const Slot &s : Slots)
        descriptor += "[effect" + QByteArray::number(s.n) + "]\r\ndata=" + s.data +
                      "\r\ndatatype=" + QByteArray::number(s.kind) + "\r\nparams=" + s.params + "\r\n";
    QByteArray chunks = fixture::Chunk("THUM", fixture::RawImage(2, 2, 0xFF336699)) +
                        fixture::FileChunk(Name + ".data", descriptor);
    for (const auto &f : Files)
        chunks += fixture::FileChunk(f.first, f.second);
    return fixture::Entry("EFF ", Name, chunks);
}

class LayoutEffects : public vtest::TempDirTest {
protected:
    void SetUp() override {
        home_ = std::make_unique<ftest::HomeFolder>(Path(QStringLiteral("home")));
        QDir().mkpath(Path(QStringLiteral("art")));
        QDir().mkpath(Path(QStringLiteral("wtmp")));
        RegisterVirtualPath(QStringLiteral("clipart"), Path(QStringLiteral("art")), 0);
        RegisterVirtualPath(QStringLiteral("wtmp"), Path(QStringLiteral("wtmp")), 0);
        const QByteArray lib = fixture::Library(
            2, EffectEntry("shadow", {{0, 4, "", "0123;128;#FF000000;2;2;5"}}, {}) +
                   EffectEntry("frame", {{3, 0, "frame.clp", "0123;255;#FF000000"}}, {{"frame.clp", FrameDrawing()}}) +
                   EffectEntry("paper", {{1, 0, "paper.clp", "0123;255;#FF0000FF"}},
                               {{"paper.clp", Drawing(40, 40, "<rect class=\"col1\" x=\"0\" y=\"0\" width=\"40\" height=\"40\"/>", "editmode=\"8\"")}}) +
                   EffectEntry("framedshadow",
                               {{0, 4, "", "0123;255;#FF000000;0;0;2"}, {3, 0, "framedshadow.clp", ""}},
                               {{"framedshadow.clp", FrameDrawing()}}) +
                   EffectEntry("box", {{3, 1, "box.scrp", "0123;255;#FFFF0000;4"}}, {{"box.scrp", kScript}}) +
                   EffectEntry("stamp", {{2, 3, "stamp.jpg", ""}}, {{"stamp.jpg", MaskJpeg()}}) +
                   EffectEntry("escape", {{3, 0, "../escape.clp", ""}}, {{"escape.clp", FrameDrawing()}}) +
                   EffectEntry("notaneffect", {{3, 0, "notaneffect.clp", ""}},
                               {{"notaneffect.clp", FrameDrawing()}}, "content"));
        vtest::WriteFileBytes(Path(QStringLiteral("art/effects.lib")), lib);
    }
    void TearDown() override {
        RegisterVirtualPath(QStringLiteral("clipart"), QString(), 0);
        RegisterVirtualPath(QStringLiteral("wtmp"), QString(), 0);
    }
    TFBClipartObject &Clipart(const QString &Position = QStringLiteral("100;150;80;40;0"),
                              const QByteArray &Xml = Drawing(200, 100)) {
        TFBObjectIni &r = d_.Record(otClipart, Position);
        elements_.push_back(std::make_unique<TFBClipartObject>(d_.view.edit.get(), 0, &r, d_.Layers()));
        auto &clip = static_cast<TFBClipartObject &>(*elements_.back());
        vtest::WriteFileBytes(Path(QStringLiteral("art/c.svg")), Xml);
        EXPECT_TRUE(clip.AssignSource(QStringLiteral("{clipart}\\c.svg")));
        return clip;
    }
    static QString Command(const char *Entry) { return QStringLiteral("{clipart}\\effects.lib|") + Entry; }
    QString Home(const QString &Name) const { return Path(QStringLiteral("home/")) + Name; }
    QStringList WorkFiles() const {
        return QDir(Path(QStringLiteral("wtmp/effect"))).entryList(QDir::Files | QDir::Hidden);
    }

    ElementDocument d_;
    std::unique_ptr<ftest::HomeFolder> home_;
    std::vector<std::unique_ptr<TFBLayoutObject>> elements_;
};

} // namespace

TEST(CornerOrders, TurnsAndFlipsOfTheEffectsOrientation) {
    EXPECT_EQ(RotateCornerOrder(QStringLiteral("0123"), 1), QStringLiteral("1230"));
    EXPECT_EQ(RotateCornerOrder(QStringLiteral("0123"), 2), QStringLiteral("2301"));
    EXPECT_EQ(RotateCornerOrder(QStringLiteral("0123"), 3), QStringLiteral("3012"));
    EXPECT_EQ(FlipCornerOrder(QStringLiteral("0123"), 2), QStringLiteral("2103"));
    EXPECT_EQ(FlipCornerOrder(QStringLiteral("0123"), 1), QStringLiteral("0321"));
    QString o = QStringLiteral("2103");
    for (int i = 0; i < 4; ++i)
        o = RotateCornerOrder(o, 1);
    EXPECT_EQ(o, QStringLiteral("2103"));
    EXPECT_EQ(FlipCornerOrder(FlipCornerOrder(QStringLiteral("1230"), 3), 3), QStringLiteral("1230"));
}

// The shadow's offset follows the effect's orientation.
TEST(CornerOrders, ShadowOffsetsTurnAndMirror) {
    // By quarter turns: one exchanges and negates the vertical offset, two
    // negate both, three exchange and negate the horizontal one.
    const QPointF byTurns[4] = {{2, 3}, {3, -2}, {-2, -3}, {-3, 2}};
    QList<int> seen;
    for (const char *order : {"0123", "1230", "2301", "3012"}) {
        SCOPED_TRACE(order);
        int turns = 0, flips = 0;
        LookupCornerOrder(QString::fromLatin1(order), turns, flips);
        ASSERT_EQ(flips, 0);
        ASSERT_TRUE(turns >= 0 && turns < 4);
        seen << turns;
        EXPECT_EQ(OrientedOffset(QString::fromLatin1(order), 2, 3), byTurns[turns]);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, QList<int>({0, 1, 2, 3}));
    // A flip negates the offset across its axis.
    int turns = 0, flips = 0;
    LookupCornerOrder(FlipCornerOrder(QStringLiteral("0123"), 1), turns, flips);
    const QPointF flipped = OrientedOffset(FlipCornerOrder(QStringLiteral("0123"), 1), 2, 3);
    EXPECT_EQ(std::fabs(flipped.x()), 2.0);
    EXPECT_EQ(std::fabs(flipped.y()), 3.0);
    EXPECT_NE(flipped, QPointF(2, 3));
}

TEST_F(LayoutEffects, ShadowKeysMarginAndRemovalWithItsFiles) {
    TFBClipartObject &clip = Clipart();
    TFBLayoutEffectManager &m = *clip.EffectManager;
    ASSERT_TRUE(m.LoadEffect(Command("shadow"), QString()));
    TFBObjectIni &r = *clip.Ini;
    EXPECT_EQ(r.ReadString(QStringLiteral("effect0")), QStringLiteral("{clipart}\\effects.lib;shadow;4"));
    EXPECT_EQ(r.ReadString(QStringLiteral("effectp0")), QStringLiteral("0123;128;#FF000000;2.000;2.000;5"));
    TFBLayoutEffect *shadow = m.Effect(letShadow);
    ASSERT_TRUE(shadow && shadow->ShadowBitmap);
    // 80 × 40 mm at 72 dpi, grown by radius + 1 on every side.
    EXPECT_EQ(shadow->ShadowBitmap->Width(), qRound(ViewPx(80)) + 12);
    EXPECT_EQ(shadow->ShadowBitmap->Height(), qRound(ViewPx(40)) + 12);
    EXPECT_EQ(shadow->ShadowBitmap->MasterAlpha, 128);
    EXPECT_EQ(shadow->DrawFlags, 18);
    // The growth and the offset (2 mm: 6 pixels) around the box.
    EXPECT_EQ(clip.RepaintMargin, 4 + 12 + 6);
    EXPECT_TRUE(WorkFiles().isEmpty());

    // Files of the slot, of another slot and of another element's slot 0.
    const QString id = r.Id;
    for (const QString &name : {id + ".e0.clp", id + ".e0.image", id + ".e1.clp", id + ".e01.clp", id + "x.e0.clp"})
        vtest::WriteFileBytes(Home(name), "x");
    m.RemoveEffects({letShadow}, kEffectDeleteFiles);
    EXPECT_EQ(m.Effect(letShadow), nullptr);
    EXPECT_FALSE(r.Keys.IndexOf(QStringLiteral("effect0")) >= 0);
    EXPECT_FALSE(r.Keys.IndexOf(QStringLiteral("effectp0")) >= 0);
    EXPECT_FALSE(QFile::exists(Home(id + ".e0.clp")));
    EXPECT_FALSE(QFile::exists(Home(id + ".e0.image")));
    EXPECT_TRUE(QFile::exists(Home(id + ".e1.clp")));
    EXPECT_TRUE(QFile::exists(Home(id + ".e01.clp")));
    EXPECT_TRUE(QFile::exists(Home(id + "x.e0.clp")));
    EXPECT_EQ(clip.RepaintMargin, 4);
}

// An entry with slots 0 and 3 builds the decoration first: the shadow is
// the frame's outline, not the clip art's.
TEST_F(LayoutEffects, EntryOfTwoSlotsBuildsTheDecorationBeforeTheShadow) {
    TFBClipartObject &clip = Clipart();
    TFBLayoutEffectManager &m = *clip.EffectManager;
    ASSERT_TRUE(m.LoadEffect(Command("framedshadow"), QString()));
    ASSERT_TRUE(m.Effect(letDecoration) && m.Effect(letShadow));
    const Bitmap32 &s = *m.Effect(letShadow)->ShadowBitmap;
    const auto alpha = [&](double x, double y) {
        const int grow = 3; // radius 2 + 1
        return AlphaComponent(s.Pixel(qRound(ViewPx(x)) + grow, qRound(ViewPx(y)) + grow));
    };
    // The frame's top band over the clip art's empty right half casts it; the
    // opening does not.
    EXPECT_GT(alpha(70, 2), 200);
    EXPECT_EQ(alpha(60, 20), 0);
    EXPECT_GT(alpha(10, 20), 200); // the clip art's own left half
    EXPECT_EQ(s.Pixel(qRound(ViewPx(70)) + 3, qRound(ViewPx(2)) + 3) & 0x00FFFFFF, 0u); // black
    EXPECT_EQ(clip.Ini->ReadString(QStringLiteral("effect3")), QStringLiteral("{clipart}\\effects.lib;framedshadow;0"));
    // Given parameters hold for every slot of the entry.
    ASSERT_TRUE(m.LoadEffect(Command("framedshadow"), QStringLiteral("1230;200;#FF112233")));
    EXPECT_TRUE(clip.Ini->ReadString(QStringLiteral("effectp3")).startsWith(QStringLiteral("1230;200;")));
    int turns = 0, flips = 0;
    LookupCornerOrder(QStringLiteral("1230"), turns, flips);
    EXPECT_EQ(m.Effect(letDecoration)->QuarterTurns, turns);
    EXPECT_NE(turns, 0);
}

TEST_F(LayoutEffects, DisallowedSlotsAreIgnoredAndKeepTheirKeys) {
    TFBClipartObject &clip = Clipart();
    TFBObjectIni &r = *clip.Ini;
    r.WriteValue(QStringLiteral("effect0"), QStringLiteral("{clipart}\\effects.lib;shadow;4"));
    r.WriteValue(QStringLiteral("effectp0"), QStringLiteral("0123;128;#FF000000;2;2;5"));
    r.WriteValue(QStringLiteral("effect3"), QStringLiteral("{clipart}\\effects.lib;frame;0"));
    r.WriteValue(QStringLiteral("effectp3"), QStringLiteral("0123;255;#FF000000"));
    TFBLayoutEffectManager &m = *clip.EffectManager;
    m.LoadFromRecord(2 | 8);
    EXPECT_EQ(m.Effect(letShadow), nullptr);
    ASSERT_NE(m.Effect(letDecoration), nullptr);
    m.StoreEffects();
    EXPECT_EQ(r.ReadString(QStringLiteral("effectp0")), QStringLiteral("0123;128;#FF000000;2;2;5"));
    // Nor does an entry fill a slot the kind does not allow.
    EXPECT_FALSE(m.LoadEffect(Command("shadow"), QString()));
    EXPECT_EQ(m.Effect(letShadow), nullptr);
    // The decoration's drawing comes from the library when its file is missing.
    m.RebuildAll(false);
    EXPECT_FALSE(m.Effect(letDecoration)->IsEmpty());
    EXPECT_TRUE(QFile::exists(Home(r.Id + ".e3.clp")));
    EXPECT_TRUE(QFile::exists(Home(r.Id + ".e3.clpc")));
    ASSERT_TRUE(m.Effect(letDecoration)->MaskPath);
    EXPECT_EQ(m.Effect(letDecoration)->DrawFlags, 20);
}

TEST_F(LayoutEffects, UnsafeOrForeignEntriesLoadNothing) {
    TFBClipartObject &clip = Clipart();
    TFBLayoutEffectManager &m = *clip.EffectManager;
    for (const char *entry : {"escape", "notaneffect", "missing", "../art/effects"}) {
        SCOPED_TRACE(entry);
        EXPECT_FALSE(m.LoadEffect(Command(entry), QString()));
        EXPECT_FALSE(m.HasEffects());
        EXPECT_TRUE(WorkFiles().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("wtmp/escape.clp"))));
    EXPECT_FALSE(m.LoadEffect(QStringLiteral("{clipart}\\nosuch.lib|frame"), QString()));
    EXPECT_FALSE(clip.Ini->HasEffects());
}

TEST_F(LayoutEffects, RotateFlipAndParametersRewriteTheKeys) {
    TFBClipartObject &clip = Clipart();
    TFBLayoutEffectManager &m = *clip.EffectManager;
    ASSERT_TRUE(m.LoadEffect(Command("shadow"), QString()));
    m.RotateEffect(QStringLiteral("0|1"));
    EXPECT_TRUE(clip.Ini->ReadString(QStringLiteral("effectp0")).startsWith(QStringLiteral("1230;")));
    m.RotateEffect(QStringLiteral("0|2"));
    EXPECT_TRUE(clip.Ini->ReadString(QStringLiteral("effectp0")).startsWith(QStringLiteral("3012;")));
    m.FlipEffect(QStringLiteral("0|2"));
    EXPECT_TRUE(clip.Ini->ReadString(QStringLiteral("effectp0")).startsWith(QStringLiteral("1032;")));
    m.SetEffectParams(QStringLiteral("0|0123;64;#FF102030;-1.5;0;3"));
    EXPECT_EQ(clip.Ini->ReadString(QStringLiteral("effectp0")), QStringLiteral("0123;64;#FF102030;-1.500;0.000;3"));
    EXPECT_EQ(m.Effect(letShadow)->ShadowBitmap->Width(), qRound(ViewPx(80)) + 8);
    // Slots out of range and effects that are not there change nothing.
    m.RotateEffect(QStringLiteral("7|1"));
    m.FlipEffect(QStringLiteral("3|1"));
    QStringList list;
    m.ListEffects(list, 15, true);
    EXPECT_EQ(list, QStringList({QStringLiteral("{clipart}\\effects.lib|shadow"),
                                 QStringLiteral("0123;64;#FF102030;-1.500;0.000;3"), QStringLiteral(";1"), QString(),
                                 QStringLiteral(";2"), QString(), QStringLiteral(";3"), QString()}));
    // The list applied to another element brings the same effect.
    TFBClipartObject &other = Clipart(QStringLiteral("300;150;60;60;0"));
    other.EffectManager->CopyEffectsFrom(QStringLiteral("1|") + clip.Ini->Id);
    EXPECT_EQ(other.Ini->ReadString(QStringLiteral("effectp0")), QStringLiteral("0123;64;#FF102030;-1.500;0.000;3"));
    // A line ";n" removes the slot.
    other.EffectManager->ApplyEffectList({QStringLiteral(";0"), QString()});
    EXPECT_FALSE(other.EffectManager->HasEffects());
    EXPECT_FALSE(other.Ini->HasEffects());
}

TEST_F(LayoutEffects, RecolourableBackgroundTakesTheGivenColour) {
    TFBClipartObject &clip = Clipart();
    TFBLayoutEffectManager &m = *clip.EffectManager;
    ASSERT_TRUE(m.LoadEffect(Command("paper"), QStringLiteral("0123;255;#FFFF8000")));
    TFBLayoutEffect *paper = m.Effect(letBackground);
    ASSERT_TRUE(paper);
    EXPECT_EQ(paper->DrawFlags, 2);
    EXPECT_EQ(paper->Color, 0xFFFF8000u);
    EXPECT_EQ(clip.Ini->ReadString(QStringLiteral("effectp1")), QStringLiteral("0123;255;#FFFF8000"));
    ASSERT_TRUE(paper->Preview);
    EXPECT_EQ(paper->Preview->Width(), 24);
    // The recoloured drawing is what the project keeps.
    TZuClipart kept;
    kept.LoadFromFile(Home(clip.Ini->Id + ".e1.clp"));
    ASSERT_TRUE(kept.FindStyleSheet(QStringLiteral("col1")));
    EXPECT_EQ(kept.FindStyleSheet(QStringLiteral("col1"))->GetColor(QStringLiteral("fill")) | 0xFF000000, 0xFFFF8000u);

    // Painted: the background fills the box's right half, where the clip art
    // leaves it empty.
    clip.UpdateTransformation(true);
    Bitmap32 buffer(1400, 1000);
    buffer.Clear(0);
    clip.DoPaint(buffer);
    const QPointF right = clip.Transformation.map(QPointF(ViewPx(70), ViewPx(20)));
    const QPointF left = clip.Transformation.map(QPointF(ViewPx(10), ViewPx(20)));
    EXPECT_EQ(buffer.Pixel(qRound(right.x()), qRound(right.y())), 0xFFFF8000u);
    EXPECT_EQ(buffer.Pixel(qRound(left.x()), qRound(left.y())), 0xFF00FF00u);
}

TEST_F(LayoutEffects, DecorationClipsTheContentToItsOpening) {
    const QByteArray red = "<?xml version=\"1.0\"?><svg width=\"90\" height=\"90\"><rect style=\"fill:#ff0000;\" "
                           "x=\"0\" y=\"0\" width=\"90\" height=\"90\"/></svg>";
    TFBClipartObject &clip = Clipart(QStringLiteral("100;150;90;90;0"), red);
    ASSERT_TRUE(clip.EffectManager->LoadEffect(Command("frame"), QString()));
    clip.UpdateTransformation(true);
    Bitmap32 buffer(1400, 1000);
    buffer.Clear(0);
    clip.DoPaint(buffer);
    const auto at = [&](double x, double y) {
        const QPointF p = clip.Transformation.map(QPointF(ViewPx(x), ViewPx(y)));
        return buffer.Pixel(qRound(p.x()), qRound(p.y()));
    };
    EXPECT_EQ(at(45, 45), 0xFFFF0000u); // the clip art through the opening
    EXPECT_EQ(at(70, 45), 0u);          // cut away between opening and frame
    EXPECT_EQ(at(45, 5), 0xFF00FF00u);  // the frame over it
}

TEST_F(LayoutEffects, ScriptedFrameRunsForTheElementsSize) {
    TFBClipartObject &clip = Clipart();
    TFBLayoutEffectManager &m = *clip.EffectManager;
    // The editor's engine keeps the style script that elements call.
    ASSERT_TRUE(d_.view.edit->ScriptEngine);
    const QStringList style = {QStringLiteral("program Style;"), QStringLiteral("begin end.")};
    d_.view.edit->ScriptEngine->GetScriptLines() = style;
    ASSERT_TRUE(m.LoadEffect(Command("box"), QString()));
    EXPECT_EQ(d_.view.edit->ScriptEngine->GetScriptLines(), style);
    TFBLayoutEffect *box = m.Effect(letDecoration);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->DrawFlags, 3);
    EXPECT_NEAR(box->Width, 80 * 72 / 25.4, 0.01);
    EXPECT_EQ(clip.Ini->ReadString(QStringLiteral("effectp3")), QStringLiteral("0123;255;#FFFF0000;4.000"));
    ASSERT_TRUE(box->MaskPath);
    EXPECT_NEAR(box->MaskPath->GetBounds().height(), 20 * 72 / 25.4, 1.0); // with its outline's width
    // The script wrote only the effect's files.
    EXPECT_TRUE(QFile::exists(Home(clip.Ini->Id + ".e3.clp")));
    EXPECT_TRUE(QFile::exists(Home(clip.Ini->Id + ".e3.scrp")));
    // A new size runs it again.
    clip.SetGeometry(clip.X, clip.Y, 50, 30, 0);
    m.RebuildAll(false);
    EXPECT_NEAR(box->Width, 50 * 72 / 25.4, 0.01);
    EXPECT_FLOAT_EQ(box->BuiltWidth, 50);
}

// The shadow for orders: a JPEG and its alpha as an 8-bit grey PNG, stored
// bottom line first.
TEST_F(LayoutEffects, ShadowForOrdersWithItsAlphaChannel) {
    VTEST_REQUIRE_TOOL("pngcheck");
    VTEST_REQUIRE_TOOL("convert");
    TFBClipartObject &clip = Clipart();
    ASSERT_TRUE(clip.EffectManager->LoadEffect(Command("shadow"), QString()));
    TFBLayoutEffect *shadow = clip.EffectManager->Effect(letShadow);
    const QString jpeg = Path(QStringLiteral("shadow.jpg")), ach = Path(QStringLiteral("shadow.ach"));
    ASSERT_TRUE(shadow->SaveAsJpeg(jpeg));
    ASSERT_TRUE(QFile::exists(ach));
    const vtest::ToolResult check = vtest::RunTool(QStringLiteral("pngcheck"), {QStringLiteral("-v"), ach});
    EXPECT_EQ(check.exitCode, 0) << check.out.constData();
    EXPECT_TRUE(check.out.contains("8-bit grayscale")) << check.out.constData();
    if (vtest::HaveTool(QStringLiteral("jpeginfo"))) {
        EXPECT_EQ(vtest::RunTool(QStringLiteral("jpeginfo"), {QStringLiteral("-c"), jpeg}).exitCode, 0);
    }

    // The same rendering as a PNG with alpha; ImageMagick takes its alpha out
    // and turns it upside down.
    Bitmap32 rendered(qRound(ViewPx(80)), qRound(ViewPx(40)));
    rendered.Clear(0);
    shadow->RenderShape(rendered);
    QByteArray png;
    ASSERT_TRUE(EncodePng(rendered.Image(), png));
    vtest::WriteFileBytes(Path(QStringLiteral("rendered.png")), png);
    const vtest::ToolResult alpha = vtest::RunTool(
        QStringLiteral("convert"), {Path(QStringLiteral("rendered.png")), QStringLiteral("-alpha"),
                                    QStringLiteral("extract"), QStringLiteral("-flip"), QStringLiteral("-depth"),
                                    QStringLiteral("8"), QStringLiteral("gray:-")});
    ASSERT_EQ(alpha.exitCode, 0) << alpha.err.constData();
    QImage written;
    ASSERT_TRUE(DecodePng(vtest::ReadFileBytes(ach), written));
    ASSERT_EQ(written.width(), rendered.Width());
    ASSERT_EQ(written.height(), rendered.Height());
    ASSERT_EQ(alpha.out.size(), qsizetype(written.width()) * written.height());
    QByteArray grey;
    for (int y = 0; y < written.height(); ++y)
        for (int x = 0; x < written.width(); ++x)
            grey += char(qAlpha(written.pixel(x, y)) == 255 ? qGray(written.pixel(x, y)) : 0);
    EXPECT_EQ(grey, alpha.out);
}

// Every entry of the demo edition's effect library loads onto a clip art and
// fills the slots its descriptor names.
TEST_F(LayoutEffects, DemoLibraryEntriesLoad) {
    const QString lib = QDir::cleanPath(vtest::DataPath(QStringLiteral("../lib/common/effects/effects.lib")));
    if (!QFileInfo(lib).isFile())
        GTEST_SKIP() << "the demo edition's content is not built";
    const struct {
        const char *entry;
        QList<int> filled;
    } cases[] = {{"ovalframe", {3}}, {"paper", {1}},  {"plainframe", {3}},         {"ribbon", {3}},
                 {"stamp", {}},      {"softshadow", {0}}, {"framedshadow", {0, 3}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        TFBClipartObject &clip = Clipart();
        TFBLayoutEffectManager &m = *clip.EffectManager;
        // The stamp is a picture mask: clip art takes no mask slot.
        EXPECT_EQ(m.LoadEffect(lib + u'|' + QLatin1String(c.entry), QString()), !c.filled.isEmpty());
        for (int n = 0; n < 4; ++n) {
            TFBLayoutEffect *e = m.Effect(n);
            EXPECT_EQ(e != nullptr, c.filled.contains(n)) << n;
            if (e && e->Kind != ekShadow) {
                EXPECT_FALSE(e->IsEmpty() && !e->ShadowBitmap) << n;
            }
            if (e && e->Kind == ekShadow) {
                EXPECT_TRUE(e->ShadowBitmap && !e->ShadowBitmap->Empty()) << n;
            }
        }
        if (TFBLayoutEffect *e = m.Effect(letDecoration); e && e->Kind != ekClipart) {
            EXPECT_TRUE(e->Preview) << "the entry's thumbnail";
        }
        // A picture element takes the stamp.
        if (c.filled.isEmpty()) {
            m.LoadFromRecord(15);
            ASSERT_TRUE(m.LoadEffect(lib + QStringLiteral("|stamp"), QString()));
            ASSERT_TRUE(m.Effect(letMask) && m.Effect(letMask)->ShadowBitmap);
            EXPECT_EQ(m.Effect(letMask)->DrawFlags, 16);
        }
    }
}

// A picture mask keeps the picture where it is white: the element's own
// alpha times the mask's, over the part of the picture that is drawn.
TEST_F(LayoutEffects, PictureMaskCutsThePicturesAlpha) {
    TFBClipartObject &clip = Clipart();
    TFBLayoutEffectManager &m = *clip.EffectManager;
    EXPECT_FALSE(m.LoadEffect(Command("stamp"), QString())); // clip art has no mask slot
    m.LoadFromRecord(15);
    ASSERT_TRUE(m.LoadEffect(Command("stamp"), QString()));
    TFBLayoutEffect *stamp = m.Effect(letMask);
    ASSERT_TRUE(stamp && stamp->ShadowBitmap);
    EXPECT_EQ(stamp->DrawFlags, 16);
    Bitmap32 picture(200, 100);
    picture.Clear(0xFFFF0000);
    m.DrawMask(picture, QRect(100, 0, 80, 80));
    EXPECT_EQ(picture.Pixel(140, 40), 0xFFFF0000u); // the mask's middle
    EXPECT_EQ(picture.Pixel(105, 5), 0x00FF0000u);  // its black edge
    EXPECT_EQ(picture.Pixel(50, 50), 0xFFFF0000u);  // outside the rectangle
    EXPECT_EQ(picture.Pixel(190, 90), 0xFFFF0000u);
    // A mask turned a quarter keeps its square middle.
    m.RotateEffect(QStringLiteral("2|1"));
    picture.Clear(0xFFFF0000);
    m.DrawMask(picture, QRect(100, 0, 80, 80));
    EXPECT_EQ(picture.Pixel(140, 40), 0xFFFF0000u);
    EXPECT_EQ(AlphaComponent(picture.Pixel(175, 75)), 0);
}
