// The spine: its limits from the style's "spine" row, widening only, the
// type and colour keys, the text with its warnings and the undo action of a
// drag.

#include "document/elements/tests/element_fixture.h"

#include "core/util/ini_engine.h"
#include "document/editor/fb_edit.h"
#include "document/elements/spine_object.h"
#include "document/model/object_ini_keys.h"
#include "document/model/tests/fake_document.h"
#include "graphics/richtext/rtf_tools.h"
#include "tests/support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

using eltest::ElementDocument;

namespace {

class Spine : public vtest::TempDirTest {
protected:
    void SetUp() override {
        home_ = std::make_unique<ftest::HomeFolder>(Path(QStringLiteral("home")));
        d_.view.edit->SetProjectOption(QStringLiteral("text_default"), QStringLiteral("DejaVu Sans;12;0;#FF000000;1"));
        d_.view.edit->PrepareTextEngine(false);
    }
    void Style(const QString &row) {
        d_.view.edit->StyleIni = TZuMemIniFile::FromText(
            QStringLiteral("[spine]\n%1=%2\n").arg(d_.view.edit->GetPageCount()).arg(row));
    }
    TFBSpineObject &Make(TFBObjectIni &r) {
        elements_.push_back(std::make_unique<TFBSpineObject>(d_.view.edit.get(), 0, &r, d_.Layers()));
        return *elements_.back();
    }

    ElementDocument d_;
    std::unique_ptr<ftest::HomeFolder> home_;
    std::vector<std::unique_ptr<TFBSpineObject>> elements_;
};

QString Rtf(const QString &text) {
    return QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 ") + text + QStringLiteral("}");
}

} // namespace

TEST_F(Spine, WidensBetweenTheStylesLimits) {
    Style(QStringLiteral("12;2;30"));
    TFBObjectIni &r = d_.Record(otSpine, QStringLiteral("100;150;5;300;0"));
    auto &s = Make(r);
    EXPECT_EQ(s.States, 4172);
    EXPECT_FLOAT_EQ(s.Width, 16); // never below the minimum
    float w = 0, h = 0;
    s.GetMinSize(w, h);
    EXPECT_FLOAT_EQ(w, 16);
    s.GetMaxSize(w, h);
    EXPECT_FLOAT_EQ(w, 30);
    s.SetGeometry(10, 10, 40, 99, 45);
    EXPECT_FLOAT_EQ(s.Width, 30);
    EXPECT_EQ(r.ReadString(QStringLiteral("width")), QStringLiteral("30.000"));
    // Position, height and angle never change.
    EXPECT_FLOAT_EQ(s.X, 100);
    EXPECT_FLOAT_EQ(s.Height, 300);
    EXPECT_FLOAT_EQ(s.Angle, 0);
    s.SetGeometry(0, 0, 20.5f, 0, 0);
    EXPECT_EQ(r.ReadString(QStringLiteral("width")), QStringLiteral("20.500"));
    s.SetGeometry(0, 0, 10, 0, 0);
    EXPECT_FLOAT_EQ(s.Width, 16);
    EXPECT_EQ(r.Keys.IndexOf(QStringLiteral("width")), -1);
    EXPECT_EQ(s.GetTransformUndoAction(1), 37);
    EXPECT_EQ(s.GetTransformUndoAction(15), 37);

    // Without a maximum it grows without limit; without a row it has no limits.
    Style(QStringLiteral("12,5;1"));
    auto &open = Make(d_.Record(otSpine, QStringLiteral("100;150;5;300;0")));
    EXPECT_FLOAT_EQ(open.Width, 14.5f);
    open.SetGeometry(0, 0, 500, 0, 0);
    EXPECT_FLOAT_EQ(open.Width, 500);
    Style(QStringLiteral(""));
    auto &none = Make(d_.Record(otSpine, QStringLiteral("100;150;5;300;0")));
    EXPECT_FLOAT_EQ(none.MinimumWidth(), 0);
}

// Texts and the spine keep the editor's keyboard layout and options alike.
TEST_F(Spine, EditorKeyAsTextsKeepIt) {
    const struct {
        const char *stored;
        qint32 layout;
        int options;
        const char *written;
    } cases[] = {
        {"", -1, 0, ";0"}, {";2", -1, 2, ";2"}, {"1037;3", 1037, 3, "1037;3"}, {"x;y", -1, 0, ";0"},
    };
    Style(QStringLiteral("12;2;30"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        TFBObjectIni &r = d_.Record(otSpine, QStringLiteral("100;150;5;300;0"));
        r.WriteValue(QStringLiteral("editor"), QLatin1String(c.stored));
        auto &s = Make(r);
        EXPECT_EQ(s.KeyboardLayout, c.layout);
        EXPECT_EQ(s.Options, c.options);
        s.SaveToIni();
        EXPECT_EQ(r.ReadString(QStringLiteral("editor")), QLatin1String(c.written));
        qint32 layout = 0;
        TFBTextObjectOptions options = 0;
        EditorSettingsFromKey(QLatin1String(c.written), layout, options);
        EXPECT_EQ(layout, c.layout);
        EXPECT_EQ(options, c.options);
    }
}

// The colour a spine shows is the one its record keeps, however the type and
// colour were chosen.
TEST_F(Spine, TypeAndColourKeys) {
    Style(QStringLiteral("12;2;30"));
    TFBObjectIni &r = d_.Record(otSpine, QStringLiteral("100;150;16;300;0"));
    auto &s = Make(r);
    EXPECT_EQ(s.SpineType, QStringLiteral("none"));
    s.SetColor(0xFF112233);
    EXPECT_EQ(r.Keys.IndexOf(QStringLiteral("color")), -1); // not while the type is "none"
    s.SetSpineType(QStringLiteral("color"));
    EXPECT_EQ(r.ReadString(QStringLiteral("type")), QStringLiteral("color"));
    EXPECT_EQ(r.ReadString(QStringLiteral("color")), QStringLiteral("#FF112233"));
    s.SetColor(0x80445566);
    EXPECT_EQ(r.ReadString(QStringLiteral("color")), QStringLiteral("#80445566"));
    auto &again = Make(r);
    EXPECT_EQ(again.Color, 0x80445566u);
    EXPECT_EQ(again.SpineType, QStringLiteral("color"));
    again.SetSpineType(QStringLiteral("none"));
    EXPECT_EQ(r.ReadString(QStringLiteral("type")), QStringLiteral("none"));
}

TEST_F(Spine, TextWarningsAndItsFile) {
    Style(QStringLiteral("12;2;30"));
    TFBObjectIni &r = d_.Record(otSpine, QStringLiteral("100;150;16;300;0"));
    auto &s = Make(r);
    s.Render();
    EXPECT_TRUE(r.Warnings & WarningBit(wlEmptySpine));
    s.SetText(Rtf(QStringLiteral("My book")));
    EXPECT_FALSE(r.Warnings & WarningBit(wlEmptySpine));
    EXPECT_FALSE(r.Warnings & WarningBit(wlTextCut));
    EXPECT_EQ(r.ReadString(objectkeys::Data), QStringLiteral("{home}\\") + r.Id);
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("home/")) + r.Id + QStringLiteral(".text")));
    // The text box runs along the spine: as long as the spine less the
    // bleeds and 5 mm at each end, as deep as the spine's core.
    EXPECT_FLOAT_EQ(s.TextDepth, 12);
    EXPECT_GT(s.TextLength, 250);
    auto &again = Make(r);
    EXPECT_EQ(again.Text, Rtf(QStringLiteral("My book")));
    // Too many lines for 12 mm: cut.
    QString lines;
    for (int i = 0; i < 12; ++i)
        lines += QStringLiteral("line %1\\par ").arg(i);
    s.SetText(Rtf(lines));
    EXPECT_TRUE(r.Warnings & WarningBit(wlTextCut));
    s.Clear();
    EXPECT_TRUE(r.Warnings & WarningBit(wlEmptySpine));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("home/")) + r.Id + QStringLiteral(".text")));
    EXPECT_EQ(r.ReadString(objectkeys::Data), QString());
}

// The text is drawn turned by the orientation's quarter turns: a text along
// the spine is taller than wide, a horizontal one wider than tall.
TEST_F(Spine, OrientationTurnsTheText) {
    Style(QStringLiteral("40;0;0"));
    for (const int orientation : {-1, 1, 0}) {
        SCOPED_TRACE(orientation);
        TFBObjectIni &r = d_.Record(otSpine, QStringLiteral("100;150;40;300;0"));
        r.WriteValue(QStringLiteral("orientation"), orientation);
        auto &s = Make(r);
        s.SetText(Rtf(QStringLiteral("WWWWWWWWWWWWWWWW")));
        Bitmap32 b(800, 600);
        b.Clear(0);
        s.DoPaint(b);
        int l = 800, t = 600, rr = -1, bt = -1;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                if (qAlpha(b.Pixel(x, y)) > 128) {
                    l = std::min(l, x), rr = std::max(rr, x), t = std::min(t, y), bt = std::max(bt, y);
                }
        ASSERT_GE(rr, l);
        if (orientation == 0)
            EXPECT_GT(rr - l, bt - t);
        else
            EXPECT_GT(bt - t, rr - l);
    }
}
