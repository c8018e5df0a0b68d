// The first and last spreads of a two-page book show one page: whatever of
// an element lies beyond that page's edge is not drawn over the empty half,
// left to right and right to left.

#include "document/editor/tests/demo_book.h"

#include "core/startup/environment.h"
#include "document/elements/layout_effect_manager.h"
#include "document/elements/text_object.h"

#include <functional>

namespace {

class PageClip : public etest::DemoBookTest {
protected:
    void SetUp() override {
        DemoBookTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterElementKinds();
    }
    void TearDown() override {
        SetRightToLeftLayout(false);
        DemoBookTest::TearDown();
    }
    // At half the view's size, which is enough to tell.
    Bitmap32 Render(TFBDoublePage &s) {
        Bitmap32 b;
        EXPECT_TRUE(s.RenderSpread(b, s.WidthPx() / 2, s.HeightPx() / 2, 2));
        return b;
    }
};

// Whether any pixel of the columns [From, To) differs between A and B.
bool Differs(const Bitmap32 &a, const Bitmap32 &b, int from, int to) {
    for (int y = 0; y < a.Height(); ++y)
        for (int x = std::max(0, from); x < std::min(to, a.Width()); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y))
                return true;
    return false;
}

} // namespace

// An element of each kind across the page's inner edge, half of it over the
// empty half: that half stays as it was, the page shows the element.
TEST_F(PageClip, FirstAndLastSpreadsDrawNothingOverTheirEmptyHalf) {
    const QString lib = QDir::cleanPath(vtest::DataPath(QStringLiteral("../lib/common")));
    const QString clipart = lib + QStringLiteral("/cliparts/banner.clp");
    const QString frame = lib + QStringLiteral("/effects/effects.lib|plainframe");
    ASSERT_TRUE(QFileInfo::exists(clipart));
    std::mt19937 rng(9);
    const struct {
        const char *what;
        quint8 type;
        std::function<QString()> source;
        std::function<void(TFBLayoutObject &)> then;
    } kinds[] = {
        {"picture", otImage, [&] { return PictureFile(rng); }, {}},
        {"clip art", otClipart, [&] { return clipart; }, {}},
        {"text", otText, [] { return QString(); },
         [](TFBLayoutObject &e) {
             dynamic_cast<TFBTextObject &>(e).SetText(QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWW"),
                                                      QStringLiteral("simple"));
         }},
        // An empty picture: only its frame paints.
        {"layout effect", otImage, [] { return QString(); },
         [&](TFBLayoutObject &e) { ASSERT_TRUE(e.EffectManager->LoadEffect(frame, QString())); }},
    };
    for (const bool rtl : {false, true}) {
        SetRightToLeftLayout(rtl);
        v_ = std::make_unique<etest::EditorView>();
        Build(1);
        E().PrepareTextEngine(false);
        E().NoProject = false;
        for (const int index : {1, 3}) {
            TFBDoublePage &s = S(index);
            ASSERT_EQ(s.SpreadKind, skTwoPages);
            E().Navigate(index);
            const bool first = s.Part == spFirst;
            const bool emptyLeft = first != rtl;
            TFBSinglePage &page = first ? *s.Right : *s.Left;
            const int width = s.WidthPx() / 2;
            const double px = width / double(s.Width);
            const float edge = page.GetOffset() + (emptyLeft ? 0 : page.Width);
            const int edgePx = int(std::lround(edge * px));
            // The empty half, and a strip of the page beside its edge; the
            // reduction's filter reaches a few pixels over the edge.
            const int margin = 4, strip = int(30 * px);
            const int emptyFrom = emptyLeft ? 0 : edgePx + margin, emptyTo = emptyLeft ? edgePx - margin : width;
            const int pageFrom = emptyLeft ? edgePx + margin : edgePx - strip;
            const int pageTo = emptyLeft ? edgePx + strip : edgePx - margin;
            const Bitmap32 before = Render(s);
            for (const auto &k : kinds) {
                SCOPED_TRACE(testing::Message() << k.what << (first ? " on the first" : " on the last")
                                                << " spread" << (rtl ? ", right to left" : ""));
                TFBLayoutObject *e = E().ObjectAdd(k.type, k.source(), edge, s.Height / 2, 80, 60, 0, 0);
                ASSERT_TRUE(e);
                ASSERT_EQ(e->Ini->Page, &page);
                if (k.then)
                    k.then(*e);
                const Bitmap32 after = Render(s);
                EXPECT_TRUE(Differs(before, after, pageFrom, pageTo)) << "the page shows the element";
                EXPECT_FALSE(Differs(before, after, emptyFrom, emptyTo)) << "the empty half stays empty";
                page.RemoveRecord(e->Ini);
            }
        }
    }
}
