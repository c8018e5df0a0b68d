// Clip art, calendars, dynamic areas and static pictures on the test
// spread: assigning drawings from files and libraries, initial sizes,
// pixel-exact hits, mirroring, text fields, calendar rebuilds and the
// folders that record paths may name.

#include "document/editor/tests/demo_texts.h"
#include "document/elements/tests/drawn_fixture.h"
#include "document/elements/tests/element_fixture.h"

#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "document/editor/fb_script.h"
#include "document/elements/clipart_object.h"
#include "document/elements/fb_objects.h"
#include "document/model/object_ini_keys.h"
#include "document/model/tests/fake_document.h"
#include "graphics/imaging/image_tools.h"
#include "graphics/vector/svg_kinds.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using eltest::ElementDocument;

namespace {

// A drawing of W × H whose left half is a filled rectangle; Root adds root
// attributes, Body further elements.
QByteArray Drawing(int W, int H, const QByteArray &Root = {}, const QByteArray &Body = {}) {
    return "<?xml version=\"1.0\"?><svg width=\"" + QByteArray::number(W) + "\" height=\"" +
           QByteArray::number(H) + "\" " + Root + "><style>.a{fill:#ff0000;}</style><rect class=\"a\" x=\"0\" y=\"0\" width=\"" +
           QByteArray::number(W / 2) + "\" height=\"" + QByteArray::number(H) + "\"/>" + Body + "</svg>";
}

class DrawnElements : public vtest::TempDirTest {
protected:
    void SetUp() override {
        paths_ = VirtualPaths();
        home_ = std::make_unique<ftest::HomeFolder>(Path(QStringLiteral("home")));
        QDir().mkpath(Path(QStringLiteral("art")));
        RegisterVirtualPath(QStringLiteral("clipart"), Path(QStringLiteral("art")), 0);
    }
    // The next test finds the folders as they were, and no product settings
    // read from them (the calendar test points {data} at the demo edition,
    // whose settings change what a save writes).
    void TearDown() override {
        home_.reset();
        RestoreVirtualPaths(paths_);
        ReleaseSettings();
    }
    QString Art(const QString &name, const QByteArray &xml) {
        vtest::WriteFileBytes(Path(QStringLiteral("art/")) + name, xml);
        return QStringLiteral("{clipart}\\") + name;
    }
    template <class T>
    T &Make(TFBObjectIni &r, quint8 mode = 0) {
        elements_.push_back(std::make_unique<T>(d_.view.edit.get(), mode, &r, d_.Layers()));
        return static_cast<T &>(*elements_.back());
    }
    QString Home(const TFBObjectIni &r, const char *ext) const {
        return Path(QStringLiteral("home/")) + r.Id + QLatin1String(ext);
    }

    QList<TVirtualPath> paths_;
    ElementDocument d_;
    std::unique_ptr<ftest::HomeFolder> home_;
    std::vector<std::unique_ptr<TFBLayoutObject>> elements_;
};

} // namespace

TEST_F(DrawnElements, ClipartTakesItsInitialSizeFromTheDrawing) {
    const struct {
        const char *root;
        float w, h;
        bool fixedAspect;
    } cases[] = {
        {"initialwidth=\"40\"", 40, 20, true},
        {"", 100, 50, true}, // neither: 50 mm high
        {"initialheight=\"30\" nofixedar=\"1\"", 60, 30, false},
        {"initialwidth=\"12\" initialheight=\"34\"", 12, 34, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.root);
        TFBObjectIni &r = d_.Record(otClipart, QStringLiteral("100;100;0;0;0"));
        auto &clip = Make<TFBClipartObject>(r);
        ASSERT_TRUE(clip.AssignSource(Art(QStringLiteral("a.svg"), Drawing(200, 100, c.root))));
        EXPECT_FLOAT_EQ(clip.Width, c.w);
        EXPECT_FLOAT_EQ(clip.Height, c.h);
        EXPECT_EQ(clip.HasState(losFixedAspectRatio), c.fixedAspect);
        EXPECT_EQ(r.ReadString(objectkeys::Data), QStringLiteral("{home}\\") + r.Id);
        EXPECT_TRUE(QFile::exists(Home(r, ".clp")));
        EXPECT_TRUE(QFile::exists(Home(r, ".clpc")));
        EXPECT_EQ(r.ReadString(QStringLiteral("mirroring")), QStringLiteral("0"));
    }
}

TEST_F(DrawnElements, ClipartFromALibraryEntryAndFailedAssignments) {
    TFBObjectIni &r = d_.Record(otClipart, QStringLiteral("100;100;0;0;0"));
    auto &clip = Make<TFBClipartObject>(r);
    drawntest::WriteClipLibrary(Path(QStringLiteral("art/shapes.lib")),
                                {{"circle", Drawing(30, 30)}, {"square", Drawing(60, 30)}});
    EXPECT_TRUE(clip.AssignSource(QStringLiteral("{clipart}\\shapes.lib|square")));
    EXPECT_FALSE(clip.IsEmpty());
    EXPECT_DOUBLE_EQ(clip.Clipart->Width, 60);
    EXPECT_EQ(r.ReadString(QStringLiteral("source")), QStringLiteral("{clipart}\\shapes.lib|square"));
    // An entry the library lacks leaves the element without drawing or files.
    EXPECT_FALSE(clip.AssignSource(QStringLiteral("{clipart}\\shapes.lib|nosuchentry")));
    EXPECT_TRUE(clip.IsEmpty());
    EXPECT_FALSE(QFile::exists(Home(r, ".clp")));
    EXPECT_EQ(r.ReadString(objectkeys::Data), QString());
    // A file outside the program's folders is not taken.
    vtest::WriteFileBytes(Path(QStringLiteral("elsewhere.svg")), Drawing(20, 20));
    EXPECT_FALSE(clip.AssignSource(Path(QStringLiteral("elsewhere.svg"))));
    EXPECT_FALSE(clip.AssignSource(QStringLiteral("{clipart}\\..\\elsewhere.svg")));
    EXPECT_FALSE(clip.AssignSource(QStringLiteral("{clipart}\\missing.svg")));
    EXPECT_TRUE(clip.IsEmpty());
    EXPECT_FALSE(QFile::exists(Home(r, ".clp")));
    EXPECT_EQ(r.ReadString(QStringLiteral("source")), QString());
}

// Pixel-exact hits: the drawing's right half is empty, also when the element
// is turned.
TEST_F(DrawnElements, ClipartIsHitOnlyWhereItHasPixels) {
    for (const float angle : {0.0f, 90.0f, 30.0f}) {
        SCOPED_TRACE(angle);
        TFBObjectIni &r = d_.Record(otClipart, QStringLiteral("100;150;80;40;") + QString::number(angle));
        auto &clip = Make<TFBClipartObject>(r);
        ASSERT_TRUE(clip.AssignSource(Art(QStringLiteral("h.svg"), Drawing(200, 100))));
        const auto at = [&](double x, double y) {
            const QPointF p = clip.Transformation.map(QPointF(ViewPx(x), ViewPx(y)));
            return clip.HitTestContent(qRound(p.x()), qRound(p.y()));
        };
        EXPECT_TRUE(at(20, 20));
        EXPECT_FALSE(at(60, 20));
        EXPECT_FALSE(at(120, 20)); // outside the element
        // A faint clip art is hit as an opaque one.
        clip.SetTransparency(10);
        EXPECT_TRUE(at(20, 20));
        EXPECT_EQ(clip.Clipart->Opacity, 10);
    }
}

// The hit test draws only the pixel asked about; it answers as the whole
// box drawn would, anti-aliased edges included.
TEST_F(DrawnElements, ClipartHitsAgreeWithTheWholeDrawing) {
    TFBObjectIni &r = d_.Record(otClipart, QStringLiteral("100;150;80;40;30"));
    auto &clip = Make<TFBClipartObject>(r);
    ASSERT_TRUE(clip.AssignSource(Art(QStringLiteral("e.svg"),
                                      Drawing(200, 100, {}, "<ellipse class=\"a\" cx=\"150\" cy=\"50\" rx=\"30\" ry=\"30\"/>"))));
    const int w = static_cast<int>(std::ceil(ViewPx(80))) + 1, h = static_cast<int>(std::ceil(ViewPx(40))) + 1;
    Bitmap32 whole(w, h);
    whole.Clear(0);
    clip.PaintShape(whole);
    const QTransform back = clip.Transformation.inverted();
    const QRect area = clip.Transformation.mapRect(QRectF(0, 0, w, h)).toAlignedRect();
    int hits = 0;
    for (int y = area.top(); y <= area.bottom(); y += 3)
        for (int x = area.left(); x <= area.right(); x += 3) {
            const QPointF p = back.map(QPointF(x, y));
            const int px = static_cast<int>(std::floor(p.x())), py = static_cast<int>(std::floor(p.y()));
            const bool inside = px >= 0 && py >= 0 && px < w && py < h;
            const bool expected = inside && AlphaComponent(whole.Pixel(px, py)) > 0;
            ASSERT_EQ(clip.HitTestContent(x, y), expected) << x << "," << y;
            hits += expected;
        }
    EXPECT_GT(hits, 500);
}

TEST_F(DrawnElements, ToggleMirrorTwiceRestoresTheDrawing) {
    TFBObjectIni &r = d_.Record(otClipart, QStringLiteral("100;150;80;40;0"));
    auto &clip = Make<TFBClipartObject>(r);
    ASSERT_TRUE(clip.AssignSource(Art(QStringLiteral("m.svg"), Drawing(200, 100))));
    const auto shape = [&] {
        Bitmap32 b(40, 20);
        b.Clear(0);
        clip.PaintShape(b);
        return b.Image().copy();
    };
    const QImage plain = shape();
    clip.ToggleMirror(3);
    EXPECT_EQ(clip.MirrorFlags, 3);
    EXPECT_EQ(r.ReadString(QStringLiteral("mirroring")), QStringLiteral("3"));
    const QImage mirrored = shape();
    EXPECT_NE(mirrored, plain);
    EXPECT_EQ(mirrored, plain.mirrored(true, true));
    // A reload keeps the mirroring.
    clip.Reload();
    EXPECT_EQ(clip.Clipart->FlipFlags, 3);
    clip.ToggleMirror(3);
    EXPECT_EQ(r.ReadString(QStringLiteral("mirroring")), QStringLiteral("0"));
    EXPECT_EQ(shape(), plain);
}

// One pass: values are not searched again and a lone "{" stays.
TEST_F(DrawnElements, TextFieldsAreFilledOnceFromTheTextVariables) {
    d_.view.edit->TextParams.SetValue(QStringLiteral("name"), QStringLiteral("Ada {name}"));
    d_.view.edit->TextParams.SetValue(QStringLiteral("city"), QString::fromLatin1(QStringLiteral("Z\u00FCrich").toUtf8()));
    TFBObjectIni &r = d_.Record(otClipart, QStringLiteral("100;150;80;40;0"));
    auto &clip = Make<TFBClipartObject>(r);
    ASSERT_TRUE(clip.AssignSource(
        Art(QStringLiteral("t.svg"),
            Drawing(200, 100, {},
                    "<textrect id=\"t\" x=\"0\" y=\"0\" width=\"200\" height=\"40\">Hi {NAME} in {city}, {gone} and {open</textrect>"
                    "<text id=\"plain\" x=\"0\" y=\"60\">{name}</text>"))));
    auto *t = dynamic_cast<TSVGObjectText *>(clip.Clipart->FindObjectById(QStringLiteral("t")));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(clip.FillTextFields(t->Text), QStringLiteral("Hi Ada {name} in Z\u00FCrich,  and {open"));
    EXPECT_EQ(t->Text, QStringLiteral("Hi {NAME} in {city}, {gone} and {open")) << "the drawing keeps its fields";
    // Only text boxes take variables.
    auto *plain = dynamic_cast<TSVGObjectText *>(clip.Clipart->FindObjectById(QStringLiteral("plain")));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Text, QStringLiteral("{name}"));
}

// A recoloured clip art is stored with its fields, so a later change of the
// variable still shows, also after the drawing was read back from its files.
TEST_F(DrawnElements, RecolouredClipartKeepsItsTextFields) {
    TZuHashList &vars = d_.view.edit->TextParams;
    vars.SetValue(QStringLiteral("title"), QString());
    TFBObjectIni &r = d_.Record(otClipart, QStringLiteral("100;150;100;50;0"));
    auto &clip = Make<TFBClipartObject>(r);
    ASSERT_TRUE(clip.AssignSource(Art(
        QStringLiteral("title.svg"),
        "<?xml version=\"1.0\"?><svg width=\"200\" height=\"100\"><style>.a{fill:#ff0000;}</style>"
        "<textrect id=\"t\" class=\"a\" x=\"0\" y=\"0\" width=\"200\" height=\"100\" font-size=\"40\">"
        "{title}</textrect></svg>")));
    // Opaque pixels of the drawing as it paints.
    const auto inked = [&] {
        Bitmap32 b(200, 100);
        b.Clear(0);
        clip.PaintShape(b);
        int n = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                n += AlphaComponent(b.Pixel(x, y)) > 0;
        return n;
    };
    EXPECT_EQ(inked(), 0) << "an empty title paints nothing";

    vars.SetValue(QStringLiteral("title"), QStringLiteral("Summer"));
    clip.SaveClipartData(QStringLiteral(".a{fill:#00ff00;}"));
    // Read back from the binary form, then from the clip file.
    for (const char *params : {"", "recreate"}) {
        ASSERT_TRUE(clip.LoadFromIni(QLatin1String(params))) << params;
        auto *t = dynamic_cast<TSVGObjectText *>(clip.Clipart->FindObjectById(QStringLiteral("t")));
        ASSERT_NE(t, nullptr) << params;
        EXPECT_EQ(t->Text, QStringLiteral("{title}")) << params;
        EXPECT_TRUE(clip.Clipart->GetStyleSheetsText().contains(QStringLiteral("#00ff00"), Qt::CaseInsensitive))
            << params;
    }
    auto *t = dynamic_cast<TSVGObjectText *>(clip.Clipart->FindObjectById(QStringLiteral("t")));
    ASSERT_NE(t, nullptr);
    const int summer = inked();
    EXPECT_GT(summer, 0);
    EXPECT_EQ(t->Text, QStringLiteral("{title}")) << "painting fills the field only while it paints";

    vars.SetValue(QStringLiteral("title"), QStringLiteral("Summer holidays in the hills"));
    EXPECT_GT(inked(), summer) << "the longer title shows after the recolouring";
}

TEST_F(DrawnElements, CalendarRebuildsOnlyWhenReconfigured) {
    RegisterVirtualPath(QStringLiteral("styledir"), Path(QStringLiteral("art")), 0);
    Art(QStringLiteral("calendar.clp"), Drawing(420, 297));
    TFBObjectIni &r = d_.Record(otCalendarium, QStringLiteral("100;150;200;0;0"));
    r.WriteValue(objectkeys::Data, QStringLiteral("{home}\\") + r.Id);
    auto &cal = Make<TFBCalendariumObject>(r);
    EXPECT_FALSE(cal.IsEmpty());
    EXPECT_EQ(cal.States, 3636);
    EXPECT_NEAR(cal.Height, 200 * 297.0 / 420, 1e-3); // the missing side follows the drawing
    EXPECT_TRUE(QFile::exists(Home(r, ".cac")));
    EXPECT_TRUE(QFile::exists(Home(r, ".clp")));
    // A changed style drawing shows only after "reconfig".
    Art(QStringLiteral("calendar.clp"), Drawing(100, 100));
    cal.LoadFromIni(QString());
    EXPECT_DOUBLE_EQ(cal.Clipart->Width, 420);
    cal.LoadFromIni(QStringLiteral("reconfig"));
    EXPECT_DOUBLE_EQ(cal.Clipart->Width, 100);
    // New styles pass as "source|style".
    cal.SaveClipartData(QStringLiteral("ignored|.a{fill:#00ff00;}"));
    cal.LoadFromIni(QString());
    EXPECT_TRUE(cal.Clipart->GetStyleSheetsText().contains(QStringLiteral("#00ff00"), Qt::CaseInsensitive));
    // A source outside the program's folders runs nothing.
    vtest::WriteFileBytes(Path(QStringLiteral("foreign.clp")), Drawing(50, 50));
    r.WriteValue(QStringLiteral("source"), Path(QStringLiteral("foreign.clp")));
    cal.LoadFromIni(QStringLiteral("reconfig"));
    EXPECT_TRUE(cal.IsEmpty());
    RegisterVirtualPath(QStringLiteral("styledir"), QString(), 0);
}

// A layout's calendar has a position but no data: it draws the style's
// calendar into files of its own in {home}, as one the editor adds.
TEST_F(DrawnElements, LayoutCalendarWithoutDataDrawsItsOwn) {
    RegisterVirtualPath(QStringLiteral("styledir"), Path(QStringLiteral("art")), 0);
    Art(QStringLiteral("calendar.clp"), Drawing(420, 297));
    TFBObjectIni &r = d_.Record(otCalendarium, QStringLiteral("100;150;200;140;0"));
    ASSERT_TRUE(r.ReadString(objectkeys::Data).isEmpty());
    auto &cal = Make<TFBCalendariumObject>(r);
    EXPECT_FALSE(cal.IsEmpty());
    EXPECT_EQ(r.ReadString(objectkeys::Data), QStringLiteral("{home}\\") + r.Id);
    EXPECT_TRUE(QFile::exists(Home(r, ".clp")));
    EXPECT_TRUE(QFile::exists(Home(r, ".cac")));
    EXPECT_FLOAT_EQ(cal.Height, 140) << "the layout's box stays";
    RegisterVirtualPath(QStringLiteral("styledir"), QString(), 0);
}

TEST_F(DrawnElements, StaticPictureMirrorsByKindAndIsNeverHit) {
    const QString pic = Path(QStringLiteral("art/p.png"));
    QImage img(40, 20, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    for (int y = 0; y < 20; ++y)
        img.setPixel(0, y, qRgb(255, 0, 0));
    ASSERT_TRUE(img.save(pic));
    TFBObjectIni &r = d_.Record(otStaticImage, QStringLiteral("100;150;40;20;10"));
    r.WriteValue(objectkeys::Data, QStringLiteral("{clipart}\\p.png"));
    auto &s = Make<TFBStaticImageObject>(r);
    ASSERT_FALSE(s.Bitmap().Empty());
    const QPointF c = s.Transformation.map(QPointF(ViewPx(20), ViewPx(10)));
    EXPECT_FALSE(s.HitTest(qRound(c.x()), qRound(c.y())));
    const struct {
        quint8 kind;
        const char *alignment;
    } steps[] = {{0, "2"}, {1, "3"}, {2, "2"}, {3, "3"}, {0, "1"}};
    for (const auto &st : steps) {
        s.Mirror(st.kind);
        EXPECT_EQ(r.ReadString(QStringLiteral("alignment")), QLatin1String(st.alignment)) << int(st.kind);
    }
    // The angle turns back, as every element's mirror does.
    EXPECT_FLOAT_EQ(s.Angle, 10);
    // The red column went to the right with the left-right flag.
    s.LoadFromIni(QString());
    const Bitmap32 &b = s.Bitmap();
    EXPECT_EQ(qRed(b.Pixel(b.Width() - 1, b.Height() / 2)), 255);
    // A picture outside the program's folders is not loaded.
    vtest::WriteFileBytes(Path(QStringLiteral("outside.png")), vtest::ReadFileBytes(pic));
    r.WriteValue(objectkeys::Data, Path(QStringLiteral("outside.png")));
    s.LoadFromIni(QString());
    EXPECT_TRUE(s.Bitmap().Empty());
}

TEST_F(DrawnElements, FactoriesMakeTheDrawnKinds) {
    const etest::ObjectsUnit unit;
    const struct {
        quint8 type;
        const char *name;
    } kinds[] = {{otBackground, "TFBBackgroundObject"}, {otSpine, "TFBSpineObject"},
                 {otClipart, "TFBClipartObject"},       {otCalendarium, "TFBCalendariumObject"},
                 {otDynamic, "TFBDynamicObject"},       {otPageNumber, "TFBPageNumberObject"},
                 {otStaticImage, "TFBStaticImageObject"}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.name);
        const TFBObjectClass *c = FindObjectClass(QLatin1String(k.name));
        ASSERT_NE(c, nullptr);
        EXPECT_NE(c->Create, nullptr);
        TFBObjectIni &r = d_.Record(k.type, QStringLiteral("100;150;40;20;0"));
        EXPECT_NE(r.CreateLayer(&d_.view.edit->LayerImage, 0), nullptr);
        r.FreeLayer();
    }
}

// The demo calendar of format 240 built as the editor builds a page: its
// Hebrew month title is the one hebcal gives for the first and last day of
// the month.
TEST_F(DrawnElements, HebrewCalendarTitleAgreesWithHebcal) {
    VTEST_REQUIRE_TOOL("hebcal");
    RegisterVirtualPath(QStringLiteral("data"), vtest::DataPath(QString()), 0);
    // The installed style folder, where the built drawing lies beside the script.
    const QString style = QDir::cleanPath(vtest::DataPath(QStringLiteral("../lib/03/240/style")));
    RegisterVirtualPath(QStringLiteral("styledir"), style, 0);
    if (!QFile::exists(style + QStringLiteral("/calendar.clp")) || !QFile::exists(vtest::DataPath(QStringLiteral("libKalvend.so"))))
        GTEST_SKIP() << "the demo edition's content or Kalvend is not built";
    // The engine binds Kalvend from the data folder when it is made.
    ElementDocument doc;
    TFBScript &engine = *doc.view.edit->ScriptEngine;
    ASSERT_TRUE(engine.LoadScriptFile(ExpandPath(QStringLiteral("{styledir}/calendar.scrp"))));
    ASSERT_TRUE(engine.Execute()) << engine.Messages.join(u'\n').toStdString();
    engine.Properties.SetText(QStringLiteral("cal_year=2024|cal_month=2|cal_language=40D"));
    QVariant v;
    ASSERT_TRUE(engine.CallFunction(QStringLiteral("CalendarInit"), v));

    // The calendar page of the second spread: March 2024.
    doc.view.AddSpread(2, 200);
    TFBObjectIni &r = static_cast<etest::Spread &>(*doc.view.edit->Spreads.back()).left.Add(otCalendarium);
    r.WriteValue(QStringLiteral("position"), QStringLiteral("100;150;200;0;0"));
    r.WriteValue(objectkeys::Data, QStringLiteral("{home}\\") + r.Id);
    TFBCalendariumObject cal(doc.view.edit.get(), 0, &r, doc.Layers());
    ASSERT_FALSE(cal.IsEmpty());
    QString title;
    for (const auto &obj : cal.Clipart->Objects)
        if (auto *t = dynamic_cast<TSVGObjectText *>(obj.get()); t && obj->StyleClass == QLatin1String("hebrew"))
            title = t->Text;

    const vtest::ToolResult h = vtest::RunTool(
        QStringLiteral("hebcal"), {QStringLiteral("-d"), QStringLiteral("-h"), QStringLiteral("-x"), QStringLiteral("--lang"),
                                   QStringLiteral("he"), QStringLiteral("-g"), QStringLiteral("3"), QStringLiteral("2024")});
    ASSERT_EQ(h.exitCode, 0) << h.err.toStdString();
    const QStringList lines = QString::fromUtf8(h.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 31);
    // hebcal points its Hebrew and writes geresh and gershayim as letters of
    // their own; the calendar writes ASCII quotes and the year's thousands.
    const auto plain = [](const QString &line) {
        QString out;
        for (const QChar c : line.mid(11))
            if (c.unicode() < 0x0591 || c.unicode() > 0x05C7)
                out += c.unicode() == 0x05F3 ? QChar(u'\'') : c.unicode() == 0x05F4 ? QChar(u'"') : c;
        QStringList f = out.split(u' ', Qt::SkipEmptyParts);
        f.removeFirst(); // the day
        return f;
    };
    const QStringList a = plain(lines.first()), b = plain(lines.last());
    const QString year = QStringLiteral("ה'") + b.last();
    const QString first = a.mid(0, a.size() - 1).join(u' '), last = b.mid(0, b.size() - 1).join(u' ');
    EXPECT_EQ(title, first == last ? first + u' ' + year : first + QStringLiteral(" - ") + last + u' ' + year);
}
