// What the menus may offer on the demo photo book: the element commands by
// element and state, paste against the spread's options, the spread
// commands in the four project layouts, the warning test, the language
// switch of the editor's texts and the end of the document model's unit.

#include "document/editor/tests/demo_book.h"

#include "core/environment/settings.h"
#include "core/util/ini_engine.h"
#include "document/editor/gui_layers.h"
#include "document/elements/background_object.h"
#include "document/elements/clipart_object.h"
#include "document/elements/fb_objects.h"
#include "document/elements/image_object.h"
#include "document/elements/layout_effect_manager.h"
#include "document/elements/object_kinds.h"
#include "document/elements/text_object.h"
#include "document/model/clipboard_manager.h"
#include "document/model/object_ini_keys.h"
#include "tests/support/test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// Putting the four locks on one element lets a single object serve the no-copy, no-delete,
// super-fixed and fixed-aspect rows below.
constexpr TFBLayoutObjectStates kAllLocks =
    StateBit(losNoCopyPaste) | StateBit(losNoDelete) | StateBit(losSuperFixedPosition) | StateBit(losFixedAspectRatio);

// Built on the demo book fixture. The system clipboard is emptied on both setup and teardown, so
// paste results depend only on what each row puts there and nothing leaks into the next test.
class CommandEnable : public etest::DemoBookTest {
protected:
    void SetUp() override {
        DemoBookTest::SetUp();
        // When the demo book could not be built, the kind registration and clipboard work are
        // skipped and the test ends on that failure.
        if (HasFatalFailure())
            return;
        RegisterElementKinds();
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override {
        QGuiApplication::clipboard()->clear();
        DemoBookTest::TearDown();
    }

    // The book opened as a project, on its current spread.
    void Open(int Middles, int Layout, int Current) {
        // Build makes the book, the text engine is prepared, and NoProject is cleared so the
        // spread commands are not refused outright; then the spread to ask about is set.
        Build(Middles, Layout);
        E().PrepareTextEngine(false);
        E().NoProject = false;
        E().CurrentSpread = Current;
    }
    // A fresh editor with the book of the layout.
    void Reopen(int Middles, int Layout, int Current) {
        // The old view is released before the new one is made, so the new book never shares an
        // editor with the old one.
        v_.reset();
        v_ = std::make_unique<etest::EditorView>();
        Open(Middles, Layout, Current);
    }
    // A record without a layer on the page.
    TFBObjectIni &Record(TFBSinglePage &Page, quint8 Kind) {
        // The record gets an empty name, id -1 and the page as owner. The reference is taken
        // before ownership moves into the page, because the unique_ptr is empty after the move.
        auto r = std::make_unique<TFBObjectIni>(&E(), QString(), Kind, -1, &Page);
        TFBObjectIni &ref = *r;
        Page.AddRecord(std::move(r));
        return ref;
    }
    TFBLayoutObject *Add(quint8 Kind, float X, TFBLayoutObjectStates States = 0) {
        // Every element lands at y 90 with size 40 by 30, so only X tells them apart. A failed add
        // is reported with its kind, and the null is returned for the caller's assert.
        TFBLayoutObject *e = E().ObjectAdd(Kind, QString(), X, 90, 40, 30, 0, States);
        EXPECT_TRUE(e) << int(Kind);
        return e;
    }
};

// Every element command against the elements and situations that decide it.
TEST_F(CommandEnable, ElementCommandsByElementAndState) {
    // Spread 2 is the first middle spread. Clearing the page leaves the five elements below as the
    // ones the layer checks are about.
    Open(1, 0, 2);
    E().Navigate(2);
    E().ClearPages(0);
    TFBLayoutObject *pic = Add(otImage, 40);
    TFBLayoutObject *text = Add(otText, 100);
    TFBLayoutObject *clip = Add(otClipart, 160);
    TFBLayoutObject *locked = Add(otImage, 220, kAllLocks);
    TFBLayoutObject *fixed = Add(otImage, 280, StateBit(losFixedPosition));
    ASSERT_TRUE(pic && text && clip && locked && fixed);
    // pic gets data under {home} named by its id, and locked gets empty data; code 5 is enabled
    // for the first and not for the second.
    pic->Ini->WriteValue(objectkeys::Data, QStringLiteral("{home}\\") + pic->Ini->Id);
    locked->Ini->WriteValue(objectkeys::Data, QString());
    // pic is the lowest element above the background, fixed the highest.
    E().ArrangeLayers(1);
    const TLayerCollection &layers = *E().LayerCollection();
    ASSERT_EQ(layers.IndexOf(pic), layers.IndexOf(E().LayerInfo.Background.Get()) + 1);
    ASSERT_EQ(layers.IndexOf(fixed), layers.IndexOf(E().LayerInfo.TopArrangementObject.Get()));
    const QString effects = QDir::cleanPath(vtest::DataPath(QStringLiteral("../lib/common/effects/effects.lib")));
    // Only fixed carries an effect, which is what the code 23 rows tell apart.
    ASSERT_TRUE(fixed->EffectManager->LoadEffect(effects + QStringLiteral("|ovalframe"), QString()));

    // These lambdas set the clipboard to plain text, RTF, an image or nothing. Code 6 rows run one
    // of them first, because the answer depends on both the element kind and the clipboard
    // content.
    QClipboard *clipboard = QGuiApplication::clipboard();
    const auto putText = [&] { clipboard->setText(QStringLiteral("copied")); };
    const auto putRtf = [&] {
        auto *data = new QMimeData;
        data->setData(QStringLiteral("text/rtf"), "{\\rtf1 copied}");
        clipboard->setMimeData(data);
    };
    const auto putImage = [&] {
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        clipboard->setImage(img);
    };
    const auto empty = [&] { clipboard->clear(); };

    // One row is a command code, a label for failure output, the element asked about (null for
    // none), an optional clipboard setup and the expected answer.
    struct Row {
        int code;
        const char *element;
        TFBLayoutObject *obj;
        std::function<void()> before;
        bool expected;
    };
    // Codes 16 to 20 and 26 are false for the elements tried, and -1 is an unknown code.
    const std::vector<Row> rows = {
        {0, "picture", pic, {}, true},
        {0, "none", nullptr, {}, false},
        {1, "picture", pic, {}, true},
        {1, "no copy", locked, {}, false},
        {2, "picture", pic, {}, true},
        {2, "no copy", locked, {}, false},
        {4, "picture", pic, {}, true},
        {4, "no delete", locked, {}, false},
        {4, "none", nullptr, {}, false},
        {5, "with data", pic, {}, true},
        {5, "without data", locked, {}, false},
        {6, "text, plain text", text, putText, true},
        {6, "text, rich text", text, putRtf, true},
        {6, "text, picture", text, putImage, false},
        {6, "text, nothing", text, empty, false},
        {6, "picture, picture", pic, putImage, true},
        {6, "picture, plain text", pic, putText, false},
        {6, "clip art, plain text", clip, putText, false},
        {6, "clip art, picture", clip, putImage, false},
        {7, "picture", pic, {}, true},
        {8, "lowest", pic, {}, false},
        {9, "lowest", pic, {}, false},
        {8, "above the lowest", text, {}, true},
        {9, "highest", fixed, {}, true},
        {10, "lowest", pic, {}, true},
        {11, "below the highest", locked, {}, true},
        {10, "highest", fixed, {}, false},
        {11, "highest", fixed, {}, false},
        {12, "fixed position", fixed, {}, true},
        {12, "super-fixed", locked, {}, true},
        {12, "free", pic, {}, false},
        {13, "fixed aspect", locked, {}, true},
        {13, "free", pic, {}, false},
        {14, "free", pic, {}, true},
        {14, "fixed position", fixed, {}, true},
        {14, "super-fixed", locked, {}, false},
        {15, "free", pic, {}, true},
        {15, "super-fixed", locked, {}, false},
        {16, "picture", pic, {}, false},
        {17, "picture", pic, {}, false},
        {18, "text", text, {}, false},
        {19, "no copy", locked, {}, false},
        {20, "clip art", clip, {}, false},
        {21, "picture", pic, {}, true},
        {21, "text", text, {}, false},
        {21, "none", nullptr, {}, false},
        {22, "text", text, {}, true},
        {22, "clip art", clip, {}, true},
        {22, "none", nullptr, {}, false},
        {23, "with an effect", fixed, {}, true},
        {23, "without", pic, {}, false},
        {25, "text", text, {}, true},
        {25, "clip art", clip, {}, true},
        {25, "none", nullptr, {}, false},
        {26, "picture", pic, {}, false},
        {-1, "picture", pic, {}, false},
    };
    // With nothing selected, a null element has nothing to act on, so the null rows expect false.
    E().ClearSelection();
    for (const Row &r : rows) {
        if (r.before)
            r.before();
        EXPECT_EQ(E().CanExecute(r.code, r.obj), r.expected) << "code " << r.code << ", " << r.element;
    }

    // An element that may not be arranged: the others come forward only up
    // to the layer under it.
    locked->SetStates(static_cast<TFBLayoutObjectStates>(locked->States | StateBit(losNoArrange)));
    EXPECT_FALSE(E().CanExecute(7, locked));
    E().ArrangeLayers(1);
    ASSERT_EQ(E().LayerInfo.TopArrangementObject.Get(), clip);
    EXPECT_FALSE(E().CanExecute(10, clip));
    EXPECT_TRUE(E().CanExecute(11, text));

    // Nil asks about the selection.
    E().SetSelectedObject(locked);
    // A null element falls back to the selection, here locked: code 0 is allowed and code 1 is
    // refused by the no-copy lock. When an element is given it wins over the selection, so pic
    // still answers true.
    EXPECT_TRUE(E().CanExecute(0, nullptr));
    EXPECT_FALSE(E().CanExecute(1, nullptr));
    EXPECT_TRUE(E().CanExecute(1, pic)) << "a given element before the selection";
    E().ClearSelection();

    // Clip art is not edited where the product says so.
    {
        // The product config object lives only inside these braces. While it exists, code 25 is
        // refused for clip art but not for text.
        const etest::ProductConfigFolder config(QByteArray("[engine]\r\nnoclipartedit=1\r\n"));
        EXPECT_FALSE(E().CanExecute(25, clip));
        EXPECT_TRUE(E().CanExecute(25, text));
    }
}

TEST_F(CommandEnable, PasteNeedsTheClipboardAndCreativeMode) {
    Open(1, 0, 2);
    E().Navigate(2);
    TFBLayoutObject *pic = Add(otImage, 60);
    ASSERT_TRUE(pic && E().ClipboardManager);
    // With the clipboard manager emptied, paste is off. One CopyObject turns it on, whether or not
    // an element is passed.
    E().ClipboardManager->Clear();
    EXPECT_FALSE(E().CanExecute(3, nullptr)) << "empty clipboard";
    E().CopyObject(pic);
    EXPECT_TRUE(E().CanExecute(3, nullptr));
    EXPECT_TRUE(E().CanExecute(3, pic)) << "paste needs no element";

    // Either page of the spread forbids it for the whole spread, full
    // clipboard or not.
    S(2).Right->EffectiveOptions |= poNoCreativeMode;
    EXPECT_FALSE(E().CanExecute(3, nullptr));
    S(2).Right->EffectiveOptions &= ~poNoCreativeMode;
    S(2).Left->EffectiveOptions |= poNoCreativeMode;
    EXPECT_FALSE(E().CanExecute(3, nullptr));
    E().CurrentSpread = 1;
    EXPECT_TRUE(E().CanExecute(3, nullptr)) << "another spread";
}

// Code 24 needs no element and is refused here when the style's nopagenumbers control is 1, when
// ProductNumber is 1, when a page number exists, or when the book has only two pages.
TEST_F(CommandEnable, AddPageNumbersByProjectStyleAndProduct) {
    Open(1, 0, 2);
    ASSERT_EQ(E().GetPageCount(), 4);
    ASSERT_FALSE(E().HasObjectsOfType(otPageNumber));
    EXPECT_TRUE(E().CanExecute(24, nullptr)) << "no element needed";

    E().StyleIni->WriteString(QStringLiteral("controls"), QStringLiteral("nopagenumbers"), QStringLiteral("1"));
    EXPECT_FALSE(E().CanExecute(24, nullptr)) << "the style has none";
    E().StyleIni->WriteString(QStringLiteral("controls"), QStringLiteral("nopagenumbers"), QStringLiteral("0"));
    EXPECT_TRUE(E().CanExecute(24, nullptr));

    E().ProductNumber = 1;
    EXPECT_FALSE(E().CanExecute(24, nullptr)) << "product 01";
    E().ProductNumber = 0;

    // A bare page-number record without a layer is enough to count as existing page numbers.
    Record(*S(2).Left, otPageNumber);
    EXPECT_FALSE(E().CanExecute(24, nullptr)) << "the book has page numbers";

    // Without middle spreads the book has 2 pages, which is too few for page numbers.
    Reopen(0, 0, 1);
    ASSERT_EQ(E().GetPageCount(), 2);
    EXPECT_FALSE(E().CanExecute(24, nullptr)) << "two pages";
}

// The spread commands by layout, spread, creative mode, the spread's
// options and the allowed page counts (step 2 unless said).
TEST_F(CommandEnable, SpreadCommandsByLayoutAndSpread) {
    // The defaults give counts 2, 8 and 40 with creative mode on and no flags set; rows override
    // only the trailing fields they need.
    struct Row {
        int layout, middles, current, code;
        bool expected;
        const char *what;
        QStringList counts = {QStringLiteral("2"), QStringLiteral("8"), QStringLiteral("40")};
        bool creative = true;
        bool noCreative = false;
        bool flyer = false;
        bool noProject = false;
    };
    // Books: layout 0 and 2: cover, first, 3 middles, last (6 spreads;
    // 8 and 5 pages); layouts 1 and 3: first, 3 middles, last (5 spreads;
    // 8 and 5 pages).
    const std::vector<Row> rows = {
        // 0 clear the page
        {0, 3, 0, 0, true, "cover"},
        {0, 3, 1, 0, true, "first"},
        {0, 3, 2, 0, false, "middle"},
        {0, 3, 5, 0, true, "last"},
        {0, 3, 0, 0, false, "cover, creative mode off", {}, false},
        {0, 3, 0, 0, false, "cover, creative mode forbidden", {}, true, true},
        {1, 3, 0, 0, true, "first"},
        {1, 3, 2, 0, false, "middle"},
        {1, 3, 4, 0, true, "last"},
        {2, 3, 0, 0, true, "cover"},
        {2, 3, 2, 0, false, "middle"},
        {3, 3, 2, 0, true, "middle, creative mode off and forbidden", {}, false, true},
        // 1 clear both pages
        {0, 3, 2, 1, true, "middle"},
        {0, 3, 1, 1, false, "first"},
        {0, 3, 2, 1, false, "middle, creative mode off", {}, false},
        {0, 3, 2, 1, false, "middle, creative mode forbidden", {}, true, true},
        {1, 3, 2, 1, true, "middle"},
        {2, 3, 2, 1, false, "middle"},
        {3, 3, 2, 1, false, "middle"},
        // 2 clear the left page
        {0, 3, 2, 2, true, "middle"},
        {0, 3, 5, 2, true, "last"},
        {0, 3, 1, 2, false, "first"},
        {0, 3, 5, 2, false, "last, creative mode forbidden", {}, true, true},
        {1, 3, 2, 2, true, "middle"},
        {1, 3, 4, 2, false, "last"},
        {2, 3, 2, 2, false, "middle"},
        // 3 clear the right page
        {0, 3, 1, 3, true, "first"},
        {0, 3, 2, 3, true, "middle"},
        {0, 3, 5, 3, false, "last"},
        {0, 3, 1, 3, false, "first, creative mode off", {}, false},
        {1, 3, 0, 3, false, "first"},
        {1, 3, 2, 3, true, "middle"},
        {3, 3, 2, 3, false, "middle"},
        // 4 move left
        {0, 3, 2, 4, false, "first middle"},
        {0, 3, 3, 4, true, "second middle"},
        {0, 3, 4, 4, true, "last middle"},
        {0, 3, 5, 4, false, "last"},
        {1, 3, 1, 4, false, "first middle"},
        {1, 3, 2, 4, true, "second middle"},
        {1, 3, 3, 4, true, "last middle"},
        {2, 3, 1, 4, false, "first"},
        {2, 3, 2, 4, true, "first middle"},
        {2, 3, 5, 4, true, "last"},
        {3, 3, 0, 4, true, "first"},
        // 5 move right
        {0, 3, 2, 5, true, "first middle"},
        {0, 3, 3, 5, true, "second middle"},
        {0, 3, 4, 5, false, "last middle"},
        {0, 3, 1, 5, false, "first"},
        {1, 3, 1, 5, true, "first middle"},
        {1, 3, 2, 5, true, "second middle"},
        {1, 3, 3, 5, false, "last middle"},
        {2, 3, 0, 5, false, "cover"},
        {2, 3, 1, 5, true, "first"},
        {2, 3, 5, 5, false, "last"},
        {3, 3, 4, 5, true, "last"},
        // 6 delete pages
        {0, 3, 2, 6, true, "first middle"},
        {0, 3, 3, 6, true, "second middle"},
        {0, 3, 4, 6, false, "last middle: the step reaches the last spread"},
        {0, 3, 1, 6, false, "first"},
        {0, 3, 2, 6, false, "at the fewest pages", {QStringLiteral("8"), QStringLiteral("40")}},
        {0, 3, 2, 6, false, "no allowed page counts", {}},
        {0, 3, 2, 6, true, "first count not a number", {QStringLiteral("x"), QStringLiteral("40")}},
        {1, 3, 1, 6, true, "first middle"},
        {1, 3, 0, 6, false, "first"},
        {1, 3, 3, 6, false, "last middle"},
        {2, 3, 1, 6, true, "first"},
        {2, 3, 0, 6, false, "cover"},
        {2, 3, 4, 6, false, "last middle"},
        {2, 3, 1, 6, false, "no allowed page counts", {}},
        {3, 3, 0, 6, true, "no allowed page counts", {}},
        {0, 1, 2, 6, false, "4 pages, step 2"},
        {0, 1, 2, 6, true, "4 pages, step 2 halved by the flyer", {QStringLiteral("2"), QStringLiteral("40")}, true,
         false, true},
        // 7 add pages
        {0, 3, 2, 7, true, "middle"},
        {0, 3, 0, 7, true, "cover"},
        {0, 3, 5, 7, false, "last"},
        {0, 3, 2, 7, false, "at the most pages", {QStringLiteral("2"), QStringLiteral("8")}},
        {0, 3, 2, 7, false, "no allowed page counts", {}},
        {0, 3, 2, 7, false, "last count not a number", {QStringLiteral("2"), QStringLiteral("x")}},
        {1, 3, 3, 7, true, "last middle"},
        {1, 3, 4, 7, false, "last"},
        {2, 3, 0, 7, false, "cover"},
        {2, 3, 5, 7, true, "last"},
        {2, 3, 5, 7, false, "no allowed page counts", {}},
        {3, 3, 4, 7, true, "no allowed page counts", {}},
        // no project: nothing
        {0, 3, 2, 1, false, "no project", {}, true, false, false, true},
        {0, 3, 3, 4, false, "no project", {}, true, false, false, true},
        {0, 3, 2, 7, false, "no project", {}, true, false, false, true},
        {3, 3, 2, 0, false, "no project", {}, true, false, false, true},
        {3, 3, 2, 7, false, "no project", {}, true, false, false, true},
        // unknown codes
        {0, 3, 2, 8, false, "code 8"},
        {3, 3, 2, -1, false, "code -1"},
    };
    // One book per layout.
    std::vector<Row> sorted = rows;
    // The stable sort groups rows by layout and middle count, so each book is built once while
    // rows within a group keep their written order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Row &a, const Row &b) {
        return std::pair(a.layout, a.middles) < std::pair(b.layout, b.middles);
    });
    int layout = -1, middles = -1;
    for (const Row &r : sorted) {
        if (r.layout != layout || r.middles != middles) {
            Reopen(r.middles, r.layout, r.current);
            layout = r.layout;
            middles = r.middles;
            // Reopen gives a fresh style, so step=2 is written again for every new book.
            E().StyleIni->WriteString(QStringLiteral("pages"), QStringLiteral("step"), QStringLiteral("2"));
        }
        E().CurrentSpread = r.current;
        // All per-row state is set anew on every row, so an override from one row never carries
        // into the next row on the same book.
        E().AllowedPageCounts = r.counts;
        E().CreativeMode = r.creative;
        E().NoProject = r.noProject;
        E().StyleIni->WriteString(QStringLiteral("pages"), QStringLiteral("flyersupport"),
                                  r.flyer ? QStringLiteral("1") : QStringLiteral("0"));
        TFBSinglePage &left = *S(r.current).Left;
        // The left page's options are saved, possibly marked poNoCreativeMode, and restored after
        // the check, so the mark stays limited to its own row.
        const TFBPageOptions options = left.EffectiveOptions;
        if (r.noCreative)
            left.EffectiveOptions |= poNoCreativeMode;
        EXPECT_EQ(E().CanExecutePageCommand(r.code), r.expected)
            << "layout " << r.layout << ", spread " << r.current << ", code " << r.code << ": " << r.what;
        left.EffectiveOptions = options;
    }
}

TEST_F(CommandEnable, NoSpreadCommandWithoutAProject) {
    // With NoProject set, every code from 0 to 7 is refused on each of the four layouts, even in
    // creative mode.
    for (int layout = 0; layout < 4; ++layout) {
        Reopen(3, layout, 2);
        E().CreativeMode = true;
        E().NoProject = true;
        for (int code = 0; code < 8; ++code)
            EXPECT_FALSE(E().CanExecutePageCommand(code)) << "layout " << layout << ", code " << code;
    }
}

TEST_F(CommandEnable, HasWarningsOverAllSpreadsWithIgnoredOnes) {
    Open(2, 0, 2);
    // Warnings are cleared on every record first, so each later expectation depends only on the
    // records added here.
    for (TFBObjectIni *r : E().AllRecords())
        r->SetWarnings(0);
    EXPECT_FALSE(E().HasWarnings(0));

    TFBObjectIni &box = Record(*S(2).Left, otImage);
    box.SetWarnings(WarningBit(wlEmpty));
    // The argument is a mask of warnings to ignore. 16 hides the empty box, and 48 also hides the
    // cover's empty spine, while the other warning on the cover record does not count.
    EXPECT_TRUE(E().HasWarnings(0));
    EXPECT_FALSE(E().HasWarnings(16)) << "empty boxes ignored";

    TFBObjectIni &cover = Record(*S(0).Right, otText);
    cover.SetWarnings(WarningBit(wlEmptySpine) | WarningBit(wlEmptyButEffects));
    EXPECT_TRUE(E().HasWarnings(16));
    EXPECT_FALSE(E().HasWarnings(48)) << "and empty spines; the twelfth warning never counts";

    TFBObjectIni &low = Record(*S(4).Right, otImage);
    low.SetWarnings(WarningBit(wlLowRes));
    // Spread 4 is the last spread of this book (cover, first, two middles, last), which shows the
    // search reaches the end. Adding the low-res bit to the mask hides it again.
    EXPECT_TRUE(E().HasWarnings(48)) << "on the last spread";
    EXPECT_FALSE(E().HasWarnings(48 | WarningBit(wlLowRes)));
}

TEST_F(CommandEnable, UpdateLanguageSwitchesEditorAndOverlayTexts) {
    etest::DemoTexts texts;
    // Settings and overlay texts are loaded once in English. UpdateLanguage must then swap both
    // the editor texts and the overlay's GuiText, and switching back must restore the English
    // ones.
    Open(1, 0, 2);
    E().LoadSettings();
    E().GuiLayers->ReloadTexts();
    const TFBEditSettings &s = EditSettings();
    const auto expectEnglish = [&] {
        EXPECT_EQ(s.TxtImageDragDrop, QStringLiteral("Drag a picture here"));
        EXPECT_EQ(s.TxtTextDbl, QStringLiteral("Double-click to write a text"));
        EXPECT_EQ(s.TxtDynObj, QStringLiteral("Filled in automatically"));
        EXPECT_TRUE(s.Captions.startsWith(QStringLiteral("Cover;Spine;Front;"))) << s.Captions.toStdString();
        EXPECT_TRUE(s.Captions.endsWith(QStringLiteral(";Back page;Spine"))) << s.Captions.toStdString();
        EXPECT_EQ(E().GuiLayers->GuiText(0), QStringLiteral("Barcode area - keep free"));
    };
    expectEnglish();

    SetCurrentLanguage(QStringLiteral("hebrew"));
    E().UpdateLanguage();
    EXPECT_EQ(s.TxtImageDragDrop, QStringLiteral("גררו תמונה לכאן"));
    EXPECT_EQ(s.TxtTextDbl, QStringLiteral("לחצו פעמיים כדי לכתוב טקסט"));
    EXPECT_EQ(s.TxtDynObj, QStringLiteral("ממולא אוטומטית"));
    EXPECT_TRUE(s.Captions.startsWith(QStringLiteral("כריכה;שדרה;"))) << s.Captions.toStdString();
    EXPECT_TRUE(s.Captions.endsWith(QStringLiteral(";עמוד אחורי;שדרה"))) << s.Captions.toStdString();
    EXPECT_EQ(E().GuiLayers->GuiText(0), QStringLiteral("אזור הברקוד - להשאיר פנוי"));

    SetCurrentLanguage(QStringLiteral("english"));
    E().UpdateLanguage();
    expectEnglish();
}

// The unit's end lets go of the texts read in its language; a new start
// finds the kinds registered again.
TEST_F(CommandEnable, UnitEndEmptiesEditorTextsAndStartRefillsKinds) {
    // The unit is started only if it was not already running, and ended only in that case, so the
    // test leaves the unit as it found it.
    const bool running = ObjectsLanguageSource() != nullptr;
    if (!running)
        InitFBObjectsUnit();
    Open(1, 0, 2);
    E().LoadSettings();
    ASSERT_FALSE(EditSettings().TxtImageDragDrop.isEmpty());
    // After the unit ends, every text read in its language, captions included, is empty.
    DoneFBObjectsUnit();
    const TFBEditSettings &s = EditSettings();
    for (const QString *t : {&s.TxtImageDragDrop, &s.TxtTextDbl, &s.TxtDynObj, &s.TxtTextParams, &s.Captions})
        EXPECT_TRUE(t->isEmpty()) << t->toStdString();

    // Restarting registers the kinds again with their prefixes, flags and class factories, and the
    // kind can also be found by its prefix.
    InitFBObjectsUnit();
    const QList<TFBObjectInfo> &kinds = ObjectKinds();
    EXPECT_EQ(kinds[otImage].Prefix, QStringLiteral("img"));
    EXPECT_EQ(kinds[otPageNumber].Flags, okfStaysOnPage | okfSharedDataName | okfDeleteAll | okfKeepOnClear);
    EXPECT_EQ(kinds[otUnknown].Flags, okfLayoutElement);
    ASSERT_TRUE(kinds[otText].ObjectClass);
    EXPECT_TRUE(kinds[otText].ObjectClass->Create) << "the layer classes keep their factories";
    TFBObjectInfo info;
    FindObjectInfo(QStringLiteral("clp"), info);
    EXPECT_EQ(info.ObjectType, otClipart);
    if (!running)
        DoneFBObjectsUnit();
}

} // namespace
