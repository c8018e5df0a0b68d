// The element base: loading and saving its record keys, states, scripts,
// geometry changes under locks, placement warnings and the placeholder
// text's size; rotated bounds, hit tests and the anchors of a resize judged
// by shapely.

#include "document/elements/tests/element_fixture.h"

#include "core/util/geometry.h"
#include "core/util/text_values.h"
#include "core/util/units.h"
#include "document/editor/fb_script.h"
#include "document/elements/fb_objects.h"
#include "document/model/object_ini_keys.h"
#include "document/model/single_page.h"
#include "platform/gdiplus/gdiplus.h"
#include "tests/support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using eltest::ElementDocument;
using eltest::ProbeElement;

namespace {

std::unique_ptr<ProbeElement> Make(ElementDocument &d, TFBObjectIni &r) {
    return std::make_unique<ProbeElement>(d.view.edit.get(), &r, d.Layers());
}

} // namespace

TEST(LayoutObject, ReadsPositionFieldsWithCommaOrFullStopAndCentresEmptyOnes) {
    const struct {
        const char *position;
        float x, y, w, h, a;
    } cases[] = {
        // Empty centre fields: the centre of the 200 x 300 mm page.
        {";;40;30;0", 100, 150, 40, 30, 0},
        {"12,5;20.25;10;11;-30", 12.5f, 20.25f, 10, 11, -30},
        {"abc;7;x;5;", 0, 7, 0, 5, 0},
        {"", 100, 150, 0, 0, 0},
    };
    for (const auto &c : cases) {
        ElementDocument d;
        auto e = Make(d, d.Record(otText, QLatin1String(c.position)));
        SCOPED_TRACE(c.position);
        EXPECT_FLOAT_EQ(e->X, c.x);
        EXPECT_FLOAT_EQ(e->Y, c.y);
        EXPECT_FLOAT_EQ(e->Width, c.w);
        EXPECT_FLOAT_EQ(e->Height, c.h);
        EXPECT_FLOAT_EQ(e->Angle, c.a);
    }
}

TEST(LayoutObject, StateKeySetsTheFourLockBitsAfresh) {
    ElementDocument d;
    TFBObjectIni &r = d.Record(otText, QStringLiteral("50;50;20;20;0"));
    r.WriteValue(QStringLiteral("state"), 2);
    auto e = Make(d, r);
    EXPECT_EQ(e->States, NewObjectStates | StateBit(losFixedSize));
    r.WriteValue(QStringLiteral("state"), 5);
    e->Reload();
    EXPECT_EQ(e->States, NewObjectStates | StateBit(losFixedPosition) | StateBit(losFixedAspectRatio));
    r.WriteValue(QStringLiteral("state"), QStringLiteral("x"));
    e->Reload();
    EXPECT_EQ(e->States, NewObjectStates);
    e->SetStates(NewObjectStates | StateBit(losSuperFixedPosition) | StateBit(losFixedSize));
    e->SaveToIni();
    EXPECT_EQ(r.ReadString(QStringLiteral("state")), QStringLiteral("10"));
}

TEST(LayoutObject, SaveWritesCommonKeysAndLeavesEffectAndOtherKeys) {
    ElementDocument d;
    TFBObjectIni &r = d.Record(otText, QStringLiteral("12,5;20;30;40;15"));
    r.WriteValue(objectkeys::Effect(0), QStringLiteral("{home}\\abc.clp|shadow"));
    r.WriteValue(objectkeys::EffectParams(3), QStringLiteral("1;2;3"));
    r.WriteValue(QStringLiteral("offset"), QStringLiteral("200"));
    r.WriteValue(QStringLiteral("transparency"), QStringLiteral("x"));
    r.WriteValue(QStringLiteral("link"), QStringLiteral("other"));
    auto e = Make(d, r);
    // The snapshot offset places the layer, the page offset the outline.
    EXPECT_NEAR(e->Location().center().x(), ViewPx(212.5), 1e-3);
    e->SaveToIni();
    EXPECT_EQ(r.ReadString(objectkeys::Position), QStringLiteral("12.500;20.000;30.000;40.000;15.000"));
    EXPECT_EQ(r.ReadString(objectkeys::Effect(0)), QStringLiteral("{home}\\abc.clp|shadow"));
    EXPECT_EQ(r.ReadString(objectkeys::EffectParams(3)), QStringLiteral("1;2;3"));
    EXPECT_EQ(r.Keys.IndexOf(QStringLiteral("offset")), -1);
    EXPECT_EQ(r.ReadString(QStringLiteral("transparency")), QStringLiteral("255"));
    EXPECT_EQ(r.ReadString(objectkeys::LinkIndex), QStringLiteral("0"));
    EXPECT_EQ(r.ReadInteger(objectkeys::Index, -1), e->Index());
    EXPECT_EQ(r.ReadString(QStringLiteral("state")), QStringLiteral("0"));
}

TEST(LayoutObject, KindsWithoutAClassKeepTheirRecordAsItIs) {
    ElementDocument d;
    TFBObjectIni &r = d.Record(otShape, QStringLiteral("1;2;3;4;5"));
    r.WriteValue(QStringLiteral("transparency"), QStringLiteral("x"));
    const QString before = r.Keys.GetText();
    EXPECT_EQ(r.CreateLayer(&d.view.edit->LayerImage, 0), nullptr);
    EXPECT_EQ(r.Keys.GetText(), before);
}

// Flag 1 runs at every load and stays; flag 0 runs once and goes; a
// record without a script never reaches the engine.
TEST(LayoutObject, ScriptsRunThroughTheEditorsEngine) {
    ElementDocument d;
    TFBScript &engine = *d.view.edit->ScriptEngine;
    engine.GetScriptLines() =
        QStringLiteral("function Name(A: string): string;\nbegin Result := 'text=' + A; end;\nbegin end.")
            .split(u'\n');
    ASSERT_TRUE(engine.Compile()) << engine.Messages.join(u'\n').toStdString();

    TFBObjectIni &again = d.Record(otText, QStringLiteral("1;1;1;1;0"));
    again.WriteValue(QStringLiteral("script"), QStringLiteral("1;Name('a')"));
    auto a = Make(d, again);
    a->Reload();
    EXPECT_EQ(a->results, QStringList({"text=a", "text=a"}));
    EXPECT_EQ(again.ReadString(QStringLiteral("script")), QStringLiteral("1;Name('a')"));

    TFBObjectIni &once = d.Record(otText, QStringLiteral("1;1;1;1;0"));
    once.WriteValue(QStringLiteral("script"), QStringLiteral("0;Name('b')"));
    auto b = Make(d, once);
    b->Reload();
    EXPECT_EQ(b->results, QStringList({"text=b"}));
    EXPECT_EQ(once.Keys.IndexOf(QStringLiteral("script")), -1);

    engine.ClearScript(); // a call would now fail and show a warning
    TFBObjectIni &none = d.Record(otText, QStringLiteral("1;1;1;1;0"));
    auto c = Make(d, none);
    EXPECT_TRUE(c->results.isEmpty());
    EXPECT_TRUE(c->LoadFromIni(QString()));
}

TEST(LayoutObject, SetGeometryKeepsWhatTheLocksProtect) {
    const struct {
        TFBLayoutObjectStates locks;
        float x, y, w, h, a;
    } cases[] = {
        {0, 260, 40, 20, 25, 30},
        {StateBit(losFixedPosition), 250, 50, 20, 25, 30},
        {StateBit(losSuperFixedPosition), 250, 50, 20, 25, 30},
        {StateBit(losFixedSize), 260, 40, 10, 10, 0},
        {StateBit(losFixedPosition) | StateBit(losFixedSize), 250, 50, 10, 10, 0},
    };
    for (const auto &c : cases) {
        ElementDocument d;
        // On the right page: spread x = 200 + page x.
        TFBObjectIni &r = d.Record(otText, QStringLiteral("50;50;10;10;0"), true);
        auto e = Make(d, r);
        e->SetStates(e->States | c.locks);
        e->SetGeometry(260, 40, 20, 25, 30);
        SCOPED_TRACE(c.locks);
        EXPECT_FLOAT_EQ(e->GetSpreadPosition().x(), c.x);
        EXPECT_FLOAT_EQ(e->Y, c.y);
        EXPECT_FLOAT_EQ(e->Width, c.w);
        EXPECT_FLOAT_EQ(e->Height, c.h);
        EXPECT_FLOAT_EQ(e->Angle, c.a);
        float x, y, w, h, a;
        StrToPosition(r.ReadString(objectkeys::Position), x, y, w, h, a);
        EXPECT_FLOAT_EQ(x, e->X);
        EXPECT_FLOAT_EQ(w, e->Width);
        EXPECT_FLOAT_EQ(a, e->Angle);
    }
}

TEST(LayoutObject, MoveAndTransformAreRefusedOnFixedElements) {
    ElementDocument d;
    auto e = Make(d, d.Record(otText, QStringLiteral("50;50;10;10;0")));
    e->MoveTo(true, 5, -5);
    EXPECT_FLOAT_EQ(e->X, 55);
    EXPECT_FLOAT_EQ(e->Y, 45);
    e->SetStates(e->States | StateBit(losFixedPosition));
    e->MoveTo(false, 1, 1);
    e->TransformByHandle(1, 0, 0, 30, 30, 0);
    EXPECT_FLOAT_EQ(e->X, 55);
    EXPECT_FLOAT_EQ(e->Width, 10);
}

TEST(LayoutObject, MirrorTurnsTheAngleBackInsteadOfUpsideDown) {
    ElementDocument d;
    auto e = Make(d, d.Record(otText, QStringLiteral("40;70;20;10;30"), true));
    e->Mirror(0);
    EXPECT_FLOAT_EQ(e->X, 40);
    EXPECT_FLOAT_EQ(e->Y, 230);
    EXPECT_FLOAT_EQ(e->Angle, -30);
    e->Mirror(2);
    EXPECT_FLOAT_EQ(e->X, 160);
    EXPECT_FLOAT_EQ(e->Y, 230);
    EXPECT_FLOAT_EQ(e->Angle, 30);
    e->Mirror(3);
    EXPECT_FLOAT_EQ(e->X, 160);
}

TEST(LayoutObject, TransformUndoActionsByDragKind) {
    ElementDocument d;
    auto e = Make(d, d.Record(otText, QStringLiteral("1;1;1;1;0")));
    EXPECT_EQ(e->GetTransformUndoAction(1), 10);
    EXPECT_EQ(e->GetTransformUndoAction(15), 11);
    EXPECT_EQ(e->GetTransformUndoAction(3), 9);
}

// The bleed warning needs the bounds beyond the safe area, the middle ones
// the middle (200 mm) or the centre zone's edges strictly inside them.
TEST(LayoutObject, PlacementWarningsAtTheSafeAreaAndTheMiddle) {
    const struct {
        const char *position;
        quint8 flags;
    } cases[] = {
        {"13;50;20;20;0", 0},       // left edge exactly on the safe left (3 mm)
        {"12.9;50;20;20;0", 1},     // 0.1 mm over it
        {"100;13;20;20;0", 0},      // top exactly on the safe top
        {"100;287;20;20;0", 0},     // bottom exactly on the safe bottom
        {"100;287.1;20;20;0", 1},   // and over it
        {"180;50;20;20;0", 0},      // right edge on 190: the zone edge, not inside
        {"181;50;20;20;0", 4},      // the zone's left edge inside
        {"200;50;20;20;0", 2},      // the middle inside, the zone's edges on the bounds
        {"201;50;20;20;0", 6},      // the middle and the zone's right edge inside
        {"190;150;20;20;45", 6},    // turned: bounds of the rotated box
    };
    for (const auto &c : cases) {
        ElementDocument d;
        auto e = Make(d, d.Record(otImage, QLatin1String(c.position)));
        SCOPED_TRACE(c.position);
        EXPECT_EQ(e->GetPlacementWarnings(), c.flags);
        e->UpdateWarnings();
        TFBWarningStates expected = 0;
        if (c.flags & 1)
            expected |= WarningBit(wlOverlapsBleed);
        if (c.flags & 2)
            expected |= WarningBit(wlOverlapsMiddle);
        if (c.flags & 4)
            expected |= WarningBit(wlNearMiddle);
        EXPECT_EQ(e->Ini->Warnings & 0xC8, expected);
    }
    // One page: no middle.
    ElementDocument one;
    one.spread->left.place.ShowsOnePage = true;
    auto e = Make(one, one.Record(otImage, QStringLiteral("200;50;20;20;0")));
    EXPECT_EQ(e->GetPlacementWarnings(), 0);
}

// A book laid out in single pages still has two-page middle spreads: only
// pages whose own options say single-page layout drop the middle tests.
TEST(LayoutObject, MiddleWarningsFollowThePagesOptions) {
    const struct {
        const char *what;
        bool singlePageBook;
        quint16 left, right;
        quint8 flags;
    } cases[] = {
        {"two-page spread", false, 0, 0, 6},
        {"middle spread of a single-page book", true, 0, 0, 6},
        {"left page laid out as a single page", true, poSinglePageLayout, 0, 0},
        {"right page laid out as a single page", false, poNoCreativeMode, poSinglePageLayout, 0},
        {"other options only", false, poNoCreativeMode | poNoPageSelection, poNoCustomImage, 6},
    };
    for (const auto &c : cases) {
        ElementDocument d;
        d.view.edit->BookFormat.SinglePageLayout = c.singlePageBook;
        d.spread->left.options = c.left;
        d.spread->right.options = c.right;
        auto e = Make(d, d.Record(otImage, QStringLiteral("201;50;20;20;0")));
        EXPECT_EQ(e->GetPlacementWarnings(), c.flags) << c.what;
    }
}

TEST(LayoutObject, PlaceholderFontFitsTheBox) {
    const auto flat = [](float) { return 1.0f; };
    EXPECT_NEAR(TFBLayoutObject::PlaceholderFontSize(49.9f, 100, flat), 8.87f, 0.005f);
    EXPECT_FLOAT_EQ(TFBLayoutObject::PlaceholderFontSize(50, 100, flat), 8);
    EXPECT_FLOAT_EQ(TFBLayoutObject::PlaceholderFontSize(120, 100, flat), 8);
    // Two lines of 1.2 em in a 12 mm box: shrunk until it fits.
    const auto lines = [](float size) { return 2 * 1.2f * size; };
    const float size = TFBLayoutObject::PlaceholderFontSize(60, 12, lines);
    EXPECT_LT(lines(size) + 1, 12.0f + 1e-3f);
    EXPECT_GT(size, 3.0f);
    // A box too low for any text stops below 1 mm.
    EXPECT_LT(TFBLayoutObject::PlaceholderFontSize(60, 0.5f, lines), 1.0f);
}

TEST(LayoutObject, PlaceholderTextSizeIsTheSearchedSizeForEachTextAndBox) {
    QImage canvas(8, 8, QImage::Format_ARGB32);
    gdip::Graphics g(&canvas);
    gdip::StringFormat centred;
    centred.SetAlignment(gdip::StringAlignment::Center);
    centred.SetLineAlignment(gdip::StringAlignment::Center);
    const QString hebrew = QStringLiteral(
        "\u05D2\u05E8\u05D5\u05E8 \u05EA\u05DE\u05D5\u05E0\u05D4 \u05DC\u05DB\u05D0\u05DF");
    // The same text in other boxes follows it: each box has its own size.
    const struct {
        QString text;
        float w, h;
    } cases[] = {
        {QStringLiteral("Drag a picture here"), 90, 60},
        {QStringLiteral("Drag a picture here"), 30, 8},
        {QStringLiteral("Drag a picture here"), 30, 6},
        {QStringLiteral("Drag a picture here"), 12, 8},
        {hebrew, 90, 60},
        {hebrew, 20, 5},
        {QStringLiteral("Two\nlines"), 45, 6},
        {QStringLiteral("W"), 2, 0.8f},
    };
    for (const auto &c : cases) {
        const QRectF box(0, 0, c.w, c.h);
        const float searched = TFBLayoutObject::PlaceholderFontSize(c.w, c.h, [&](float size) {
            const gdip::Font font(QStringLiteral("Tahoma"), size, gdip::FontStyleRegular,
                                  gdip::Unit::World);
            return static_cast<float>(g.MeasureString(c.text, font, box, centred).height());
        });
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_EQ(TFBLayoutObject::PlaceholderTextSize(g, c.text, c.w, c.h, centred), searched)
                << c.text.toStdString() << " " << c.w << "x" << c.h << " pass " << pass;
    }
    g.Detach();
}

TEST(LayoutObject, StatusTextInTheUsersMeasure) {
    ElementDocument d;
    auto e = Make(d, d.Record(otText, QStringLiteral("23;53;40;30;12.5")));
    const int measure = CurrentMeasure;
    const QString unit = CurrentMeasureUnit;
    CurrentMeasure = mcCentimetre;
    CurrentMeasureUnit = QStringLiteral("cm");
    const QString status = e->GetStatusText();
    CurrentMeasure = measure;
    CurrentMeasureUnit = unit;
    // From the page corner, the bleed corner (3, 3).
    const auto cm = [](double mm) {
        QString t;
        MMToMeasureText(mcCentimetre, WorkingResolution, 2, t, mm);
        return t;
    };
    EXPECT_EQ(status, QStringLiteral(" %1 / %2 cm; %3 x %4 cm; 12.50°").arg(cm(20), cm(50), cm(40), cm(30)));
}

TEST(LayoutObject, HitTestFollowsTheOutlineAndTheSelectableState) {
    ElementDocument d;
    auto e = Make(d, d.Record(otText, QStringLiteral("100;100;50;10;90")));
    const QPointF c = e->Transformation.map(QPointF(ViewPx(25), ViewPx(5)));
    EXPECT_TRUE(e->HitTest(qRound(c.x()), qRound(c.y())));
    // Turned upright: a point 20 mm right of the centre is outside, 20 mm
    // above it inside.
    const double k = e->Transformation.map(QPointF(ViewPx(1), 0)).x() - e->Transformation.map(QPointF(0, 0)).x();
    (void)k;
    const QPointF right = e->Transformation.map(QPointF(ViewPx(25), ViewPx(5 + 20)));
    const QPointF up = e->Transformation.map(QPointF(ViewPx(25 + 20), ViewPx(5)));
    EXPECT_FALSE(e->HitTest(qRound(right.x()), qRound(right.y())));
    EXPECT_TRUE(e->HitTest(qRound(up.x()), qRound(up.y())));
    EXPECT_LT(up.y(), c.y()); // counter-clockwise: the box's right end points up
    e->SetStates(e->States & ~StateBit(losSelectable));
    EXPECT_FALSE(e->HitTest(qRound(c.x()), qRound(c.y())));
}

// The outline that hit tests and repaints read follows each change of the
// view's mapping at once, with no paint in between.
TEST(LayoutObject, OutlineFollowsZoomScrollAndShift) {
    ElementDocument d;
    TImage32 &view = d.view.image;
    ASSERT_TRUE(view.SetBitmapSize(1600, 1200));
    auto e = Make(d, d.Record(otText, QStringLiteral("60;50;40;20;30")));
    const struct {
        const char *change;
        std::function<void()> apply;
    } changes[] = {
        {"zoom in", [&] { view.SetScale(2); }},
        {"scroll", [&] { view.SetScrollPos(QPoint(150, 90)); }},
        {"shift", [&] { view.Layers().SetShift(QPointF(40, -25)); }},
        {"zoom out", [&] { view.SetScale(0.5); }},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.change);
        const QRect before = e->GetOutlineBounds();
        c.apply();
        // Where the view now shows the turned box, from the spread's millimetres.
        const TCoordXForm xf = view.Layers().XForm();
        const QPointF shift = view.Layers().Shift();
        const double k = WorkingResolution / 25.4;
        const QTransform toControl = QTransform::fromScale(k, k) * QTransform::fromTranslate(shift.x(), shift.y()) *
                                     QTransform::fromScale(FixedToFloat(xf.ScaleX), FixedToFloat(xf.ScaleY)) *
                                     QTransform::fromTranslate(xf.ShiftX, xf.ShiftY);
        const QRectF expected = toControl.mapRect(RotatedRectBounds(30, 40, 20, 60, 50));
        const QRect seen = e->GetOutlineBounds();
        EXPECT_NE(seen, before);
        EXPECT_NEAR(seen.center().x(), expected.center().x(), 2);
        EXPECT_NEAR(seen.center().y(), expected.center().y(), 2);
        EXPECT_NEAR(seen.width(), expected.width(), 4);
        EXPECT_NEAR(seen.height(), expected.height(), 4);
        EXPECT_TRUE(e->HitTest(qRound(expected.center().x()), qRound(expected.center().y())));
        if (!before.intersects(seen)) {
            EXPECT_FALSE(e->HitTest(before.center().x(), before.center().y()));
        }
    }
}

// One table of sizes, angles and anchors: the bounds of the turned box, the
// points inside its outline and the anchor that TransformByHandle keeps
// agree with shapely's rotate, bounds and contains.
TEST(LayoutObject, GeometryAgreesWithShapely) {
    // Debian's own interpreter, whose packages hold shapely.
    const QString python = QStringLiteral("/usr/bin/python3");
    VTEST_REQUIRE_TOOL("/usr/bin/python3");
    const vtest::ToolResult probe = vtest::RunTool(python, {"-c", "import shapely"});
    if (probe.exitCode != 0)
        GTEST_SKIP() << "python3-shapely is not installed";

    struct Case {
        float w, h, a;
        int anchor;
    };
    const Case cases[] = {{40, 20, 0, 1}, {40, 20, 30, 1},   {40, 20, 90, 5},  {25, 60, -45, 3},
                          {10, 80, 135, 7}, {33, 17, 200, 2}, {50, 50, 10, 4}, {12, 30, 75, 6},
                          {70, 15, 300, 8}, {20, 20, 45, 0}};
    QJsonArray input;
    ElementDocument d;
    std::vector<std::unique_ptr<ProbeElement>> elements;
    const TCoordXForm xf = d.Layers()->XForm();
    const double k = WorkingResolution / 25.4;
    const QTransform toControl = QTransform::fromScale(k, k) *
                                 QTransform::fromTranslate(d.Layers()->Shift().x(), d.Layers()->Shift().y()) *
                                 QTransform::fromScale(FixedToFloat(xf.ScaleX), FixedToFloat(xf.ScaleY)) *
                                 QTransform::fromTranslate(xf.ShiftX, xf.ShiftY);
    const QTransform toSpread = toControl.inverted();
    for (const Case &c : cases) {
        TFBObjectIni &r = d.Record(otText, PositionToStr(80, 120, c.w, c.h, c.a));
        auto e = Make(d, r);
        float ax, ay, w, h, a;
        e->GetAnchorPosition(c.anchor, ax, ay, w, h, a);
        // Grow by half and turn a further 20 degrees, keeping the anchor.
        const float nw = c.w * 1.5f, nh = c.h * 1.25f, na = c.a + 20;
        e->TransformByHandle(c.anchor, ax, ay, nw, nh, na);
        float bx, by, bw, bh, ba;
        e->GetAnchorPosition(c.anchor, bx, by, bw, bh, ba);
        const QRectF bounds = RotatedRectBounds(c.a, c.w, c.h, 80, 120);
        // Control pixels around the new element, and where they lie on the
        // spread: shapely judges which lie in it, the hit test must agree.
        const QPointF centre = toControl.map(QPointF(e->X, e->Y));
        QJsonArray points;
        for (int dx = -120; dx <= 120; dx += 6)
            for (int dy = -120; dy <= 120; dy += 6) {
                const QPoint p(qRound(centre.x()) + dx, qRound(centre.y()) + dy);
                const QPointF mm = toSpread.map(QPointF(p));
                points.append(QJsonArray{p.x(), p.y(), mm.x(), mm.y()});
            }
        input.append(QJsonObject{{"w", c.w},
                                 {"h", c.h},
                                 {"a", c.a},
                                 {"anchor", c.anchor},
                                 {"nw", nw},
                                 {"nh", nh},
                                 {"na", na},
                                 {"ax", ax},
                                 {"ay", ay},
                                 {"cx", e->X},
                                 {"cy", e->Y},
                                 {"bounds", QJsonArray{bounds.left(), bounds.top(), bounds.right(), bounds.bottom()}},
                                 {"points", points}});
        EXPECT_NEAR(bx, ax, 1e-3) << c.anchor;
        EXPECT_NEAR(by, ay, 1e-3) << c.anchor;
        elements.push_back(std::move(e));
    }
    // shapely works in a y-up world: the page's counter-clockwise angle is
    // its positive one once y is flipped.
    const QString script = QStringLiteral(R"(
import json, sys
from shapely.geometry import box, Point
from shapely import affinity
out = []
for c in json.load(sys.stdin):
    def turned(cx, cy, w, h, a):
        b = box(cx - w / 2, -cy - h / 2, cx + w / 2, -cy + h / 2)
        return affinity.rotate(b, a, origin=(cx, -cy))
    old = turned(80, 120, c["w"], c["h"], c["a"])
    minx, miny, maxx, maxy = old.bounds
    new = turned(c["cx"], c["cy"], c["nw"], c["nh"], c["na"])
    nminx, nminy, nmaxx, nmaxy = new.bounds
    fx = [0, -1, 0, 1, 1, 1, 0, -1, -1][c["anchor"]]
    fy = [0, -1, -1, -1, 0, 1, 1, 1, 0][c["anchor"]]
    ax = (nminx + nmaxx) / 2 + fx * (nmaxx - nminx) / 2
    ay = -((nminy + nmaxy) / 2) + fy * (nmaxy - nminy) / 2
    inside = [new.contains(Point(mx, -my)) for px, py, mx, my in c["points"]]
    out.append({"bounds": [minx, -maxy, maxx, -miny], "anchor": [ax, ay], "inside": inside})
print(json.dumps(out))
)");
    const vtest::ToolResult r = vtest::RunTool(python, {QStringLiteral("-c"), script},
                                               QJsonDocument(input).toJson());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray out = QJsonDocument::fromJson(r.out).array();
    ASSERT_EQ(out.size(), input.size());
    for (int i = 0; i < out.size(); ++i) {
        const QJsonObject o = out[i].toObject();
        const QJsonObject in = input[i].toObject();
        SCOPED_TRACE(i);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(in["bounds"].toArray()[k].toDouble(), o["bounds"].toArray()[k].toDouble(), 1e-3);
        // The anchor of the new bounds is where the old one was.
        EXPECT_NEAR(o["anchor"].toArray()[0].toDouble(), in["ax"].toDouble(), 1e-3);
        EXPECT_NEAR(o["anchor"].toArray()[1].toDouble(), in["ay"].toDouble(), 1e-3);
        // Points on the outline's very edge may fall either way.
        TFBLayoutObject &e = *elements[static_cast<size_t>(i)];
        const QJsonArray points = in["points"].toArray();
        const QJsonArray inside = o["inside"].toArray();
        int disagree = 0, hits = 0;
        for (int p = 0; p < points.size(); ++p) {
            const QJsonArray pt = points[p].toArray();
            const bool hit = e.HitTest(pt[0].toInt(), pt[1].toInt());
            hits += hit;
            if (hit != inside[p].toBool())
                ++disagree;
        }
        EXPECT_GT(hits, 0);
        EXPECT_LE(disagree, 2);

    }
}
