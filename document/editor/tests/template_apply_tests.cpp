// Templates and pictures applied to the demo photo book through the editor:
// one page or the whole spread, the other half of a double background reset,
// layouts on a page or across the spread, the cover question in creative
// mode and the fixed-cover notice with its user setting, old descriptors
// brought up to date first, each as one undo step that undo takes back, and
// bad input refused before anything changes.

#include "document/editor/tests/demo_book.h"
#include "document/model/tests/pages_fixture.h"

#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/i18n/message_dlg.h"
#include "core/util/errors.h"
#include "core/util/ini_engine.h"
#include "core/util/text_values.h"
#include "document/elements/object_kinds.h"
#include "document/model/object_ini_keys.h"
#include "document/model/template_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>

namespace {

// Every dialog answered alike; the requests are kept.
class ScriptedDialogs : public TMessageDialogHost {
public:
    ScriptedDialogs() { SetMessageDialogHost(this); }
    ~ScriptedDialogs() override { SetMessageDialogHost(nullptr); }
    TMessageDialogResult Run(const TMessageDialogRequest &r) override {
        asked << r;
        return {answer, ticked, 0, {}};
    }
    int answer = mrOk;
    unsigned ticked = 0;
    QList<TMessageDialogRequest> asked;
};

class ApplyTemplates : public etest::DemoBookTest {
protected:
    void SetUp() override {
        DemoBookTest::SetUp();
        if (HasFatalFailure())
            return;
        // The element kinds and the model's texts, as the program sets them
        // up when it starts: without them the pages' records get no layers.
        texts_.emplace();
        Build(2);
        // The pictures and texts the style script gives the middle spreads.
        for (int i : {2, 3}) {
            S(i).Left->AssignLayout(QStringLiteral("{layout}\\two_page.data"), true);
            S(i).Right->AssignLayout(QStringLiteral("{layout}\\one_page.data"), true);
        }
        E().Navigate(2);
    }
    // The spread as the project index holds it, its sections sorted (the
    // z-order is the "index" key, not the order of the list).
    QString SpreadText(int i) {
        TZuMemIniFile f;
        S(i).SaveToFile(f, i);
        QStringList blocks;
        for (const QString &section : f.ReadSections())
        {
            // An empty "data" and none are the same record.
            QStringList values = f.ReadSectionValues(section);
            values.removeAll(QStringLiteral("data="));
            blocks << section + u'\n' + values.join(u'\n');
        }
        blocks.sort();
        return blocks.join(QStringLiteral("\n\n"));
    }
    QString BookText() {
        QString out;
        for (size_t i = 0; i < E().Spreads.size(); ++i)
            out += SpreadText(static_cast<int>(i)) + QStringLiteral("\n----\n");
        return out;
    }
    static QString Kinds(const TFBSinglePage &page) {
        QStringList out;
        for (const TFBObjectIni *r : page.RecordList())
            out << r->Prefix();
        out.sort();
        return out.join(u',');
    }
    static TFBObjectIni &Background(const TFBSinglePage &page) { return *page.RecordList().first(); }
    static QString Key(const TFBSinglePage &page, const char *key) {
        return Background(page).Keys.IndexOf(QLatin1String(key)) >= 0 ? Background(page).ReadString(QLatin1String(key))
                                                                       : QStringLiteral("-");
    }
    TFBLayoutObject *ElementOf(const TFBSinglePage &page, const char *prefix) {
        for (const TFBObjectIni *r : page.RecordList())
            if (r->Prefix() == QLatin1String(prefix))
                return r->Layer.get();
        return nullptr;
    }
    QString Photo() {
        std::mt19937 rng(++seed_);
        return PictureFile(rng);
    }
    int seed_ = 0;
    std::optional<etest::DemoTexts> texts_;
};

TEST_F(ApplyTemplates, BackgroundOnOnePageOrTheSpreadAndTheOtherHalfReset) {
    TFBSinglePage &left = *S(2).Left, &right = *S(2).Right;
    const QString before = SpreadText(2);

    // A two-page template dropped on one page takes the whole spread.
    E().ApplyBackground(QStringLiteral("{background}\\forest.data"), &right);
    for (const TFBSinglePage *page : {&left, &right}) {
        EXPECT_EQ(Key(*page, "data"), QLatin1String("{background}\\forest"));
        EXPECT_EQ(Key(*page, "double"), QLatin1String("1"));
    }
    EXPECT_EQ(Key(left, "split") + Key(right, "split"), QLatin1String("13"));
    EXPECT_EQ(E().ActionLevel(), 0);
    EXPECT_EQ(E().UpdateLock, 0);
    E().Undo();
    EXPECT_EQ(SpreadText(2), before);

    // A one-page template on the left half: the right half goes back to the
    // page's plain default.
    E().ApplyBackground(QStringLiteral("{background}\\forest.data|lib"), &left);
    const QString doubled = SpreadText(2);
    E().ApplyBackground(QStringLiteral("{background}\\meadow.data|lib"), &left);
    EXPECT_EQ(Key(left, "data"), QLatin1String("{background}\\meadow"));
    EXPECT_EQ(Key(left, "double"), QLatin1String("0"));
    EXPECT_EQ(Key(right, "type"), QLatin1String("solid"));
    EXPECT_EQ(Key(right, "double"), QLatin1String("-"));
    EXPECT_EQ(Key(right, "data"), right.GetDefaultBackground());
    E().Undo();
    EXPECT_EQ(SpreadText(2), doubled);

    // A picture on the whole-spread pseudo-target covers both pages ...
    const QString wide = Photo();
    E().SetHoverObject(TFBHover{nullptr, TFBHover::WholeSpread});
    E().ApplyBackground(wide + QStringLiteral("|image"), nullptr);
    for (const TFBSinglePage *page : {&left, &right}) {
        EXPECT_EQ(Key(*page, "source"), wide);
        EXPECT_EQ(Key(*page, "double"), QLatin1String("1"));
    }
    // ... on a page's background only that page.
    const QString own = Photo();
    E().SetHoverObject(TFBHover{left.GetBackground(), TFBHover::None});
    E().ApplyBackground(own + QStringLiteral("|image"), nullptr);
    EXPECT_EQ(Key(left, "source"), own);
    EXPECT_EQ(Key(left, "double"), QLatin1String("0"));
    EXPECT_EQ(Key(right, "type"), QLatin1String("solid"));
    EXPECT_TRUE(QFileInfo::exists(Background(left).HomeFile(QStringLiteral(".image"))));

    // No hovered element and a one-page template: an empty step.
    E().SetHoverObject({});
    const QString now = SpreadText(2);
    E().ApplyBackground(QStringLiteral("{background}\\meadow.data"), nullptr);
    EXPECT_EQ(SpreadText(2), now);
    EXPECT_EQ(E().ActionLevel(), 0);
}

// A background lies under the page's elements whatever their order was: a
// picture sent to the back of a spread without backgrounds stays above the
// background a template then gives its page (the right page of a middle
// spread gives a new background the index above the left one's), on the
// view at once, in the records and when the spread is shown again.
TEST_F(ApplyTemplates, ABackgroundComesUnderAPictureSentToTheBack) {
    for (const bool rightPage : {false, true}) {
        SCOPED_TRACE(rightPage ? "right page" : "left page");
        const int spread = rightPage ? 3 : 2;
        TFBSinglePage &left = *S(spread).Left, &right = *S(spread).Right;
        TFBSinglePage &page = rightPage ? right : left;
        // A spread without backgrounds, as a format without a style makes it.
        for (TFBSinglePage *p : {&left, &right})
            for (TFBObjectIni *r : p->RecordList())
                if (r->ObjectType == otBackground)
                    p->RemoveRecord(r);
        E().Navigate(spread == 2 ? 3 : 2);
        E().Navigate(spread);
        TFBLayoutObject *picture = ElementOf(page, "img");
        ASSERT_TRUE(picture);
        const QString id = picture->Ini->Id;
        E().ArrangeObject(1, picture);
        E().ApplyBackground(QStringLiteral("{background}\\meadow.data|lib"), &page);
        TFBObjectIni &background = Background(page);
        ASSERT_EQ(background.ObjectType, otBackground);
        TFBObjectIni *record = nullptr;
        ASSERT_TRUE(E().FindObjectIni(id, record));
        TLayerCollection &layers = *E().LayerCollection();
        const auto under = [&] {
            ASSERT_TRUE(background.Layer && record->Layer);
            EXPECT_LT(layers.IndexOf(background.Layer.get()), layers.IndexOf(record->Layer.get()));
            EXPECT_LT(background.ReadInteger(objectkeys::Index, -1), record->ReadInteger(objectkeys::Index, -1));
        };
        under();
        E().Navigate(spread == 2 ? 3 : 2);
        E().Navigate(spread);
        under();
    }
}

TEST_F(ApplyTemplates, APageOfASpreadNotShownUsesItsOwnSpread) {
    TFBSinglePage &left = *S(3).Left, &right = *S(3).Right;
    ASSERT_FALSE(Background(right).Layer);
    const QString shown = SpreadText(2);
    E().ApplyBackground(QStringLiteral("{background}\\candy.data"), &left);
    EXPECT_EQ(Key(left, "double") + Key(right, "double"), QLatin1String("11"));
    EXPECT_EQ(Key(right, "data"), QLatin1String("{background}\\candy"));
    E().ApplyBackground(QStringLiteral("{background}\\meadow.data"), &left);
    EXPECT_EQ(Key(left, "data"), QLatin1String("{background}\\meadow"));
    EXPECT_EQ(Key(right, "type") + u' ' + Key(right, "double"), QLatin1String("solid -"));
    EXPECT_EQ(Key(right, "data"), right.GetDefaultBackground());
    E().ApplyLayout(QStringLiteral("{layout}\\collage_four.data"), &right);
    EXPECT_EQ(Kinds(left) + u'|' + Kinds(right), QLatin1String("bgd,img,img|bgd,img,img"));
    // Its elements stay off the view, which shows the other spread unchanged.
    for (const TFBSinglePage *page : {&left, &right})
        for (const TFBObjectIni *r : page->RecordList())
            EXPECT_FALSE(r->Layer) << r->Prefix().toStdString();
    EXPECT_EQ(SpreadText(2), shown);
}

TEST_F(ApplyTemplates, AutoFillLeavesGuardedPagesAlone) {
    TFBSinglePage &left = *S(2).Left, &right = *S(2).Right;
    const QString before = SpreadText(2);
    E().SetBusyState(bsAutoFill);
    left.EffectiveOptions = poNoBackgroundEdit;
    right.EffectiveOptions = poNoCreativeMode;
    E().ApplyBackground(QStringLiteral("{background}\\meadow.data"), &left);
    E().ApplyBackground(QStringLiteral("{background}\\meadow.data"), &right);
    E().ApplyLayout(QStringLiteral("{layout}\\two_page.data"), &right);
    EXPECT_EQ(SpreadText(2), before);
    // Without its option the page takes the layout.
    right.EffectiveOptions = 0;
    E().ApplyLayout(QStringLiteral("{layout}\\two_page.data"), &right);
    EXPECT_EQ(Kinds(right), QLatin1String("bgd,img,img"));
    E().SetBusyState(bsIdle);
    left.EffectiveOptions = 0;
    E().ApplyBackground(QStringLiteral("{background}\\meadow.data"), &left);
    EXPECT_EQ(Key(left, "data"), QLatin1String("{background}\\meadow"));
}

TEST_F(ApplyTemplates, BackgroundOnTheSpreadOfAnElementsPage) {
    TFBSinglePage &left = *S(2).Left, &right = *S(2).Right;
    TFBLayoutObject *picture = ElementOf(right, "img");
    ASSERT_TRUE(picture);
    const QString leftBefore = Key(left, "data");
    E().ApplyBackgroundToObjectPage(QStringLiteral("{background}\\meadow.data"), picture);
    EXPECT_EQ(Key(right, "data"), QLatin1String("{background}\\meadow"));
    EXPECT_EQ(Key(left, "data"), leftBefore);
    E().ApplyBackgroundToObjectPage(QStringLiteral("{background}\\candy.data"), picture);
    EXPECT_EQ(Key(left, "data") + u' ' + Key(right, "data"),
              QLatin1String("{background}\\candy {background}\\candy"));
    // A picture with the whole spread hovered.
    const QString wide = Photo();
    E().SetHoverObject(TFBHover{nullptr, TFBHover::WholeSpread});
    E().ApplyBackgroundToObjectPage(wide + QStringLiteral("|image"), picture);
    EXPECT_EQ(Key(left, "source") + u' ' + Key(right, "source"), wide + u' ' + wide);
}

TEST_F(ApplyTemplates, LayoutOnOnePageOrAcrossTheSpread) {
    TFBSinglePage &left = *S(2).Left, &right = *S(2).Right;
    const QString before = SpreadText(2);
    const QString leftKinds = Kinds(left);
    ASSERT_EQ(Kinds(right), QLatin1String("bgd,img,txt"));

    E().ApplyLayout(QStringLiteral("{layout}\\two_page.data"), &right);
    EXPECT_EQ(Kinds(right), QLatin1String("bgd,img,img"));
    EXPECT_EQ(Kinds(left), leftKinds);
    E().Undo();
    EXPECT_EQ(SpreadText(2), before);

    // A two-page layout dropped on one page: the whole spread.
    E().ApplyLayout(QStringLiteral("{layout}\\collage_four.data"), &right);
    EXPECT_EQ(Kinds(left) + u'|' + Kinds(right), QLatin1String("bgd,img,img|bgd,img,img"));
    E().Undo();
    EXPECT_EQ(SpreadText(2), before);

    // Without a page: the hovered element's page, else the selected one's.
    E().SetSelectedObject(ElementOf(right, "img"));
    E().ApplyLayout(QStringLiteral("{layout}\\two_page.data"), nullptr);
    EXPECT_EQ(Kinds(right), QLatin1String("bgd,img,img"));
    EXPECT_EQ(Kinds(left), leftKinds);
    EXPECT_EQ(E().Selected, nullptr);
    E().SetHoverObject(TFBHover{ElementOf(right, "img"), TFBHover::None});
    E().ApplyLayout(QStringLiteral("{layout}\\one_page.data"), nullptr);
    EXPECT_EQ(Kinds(right), QLatin1String("bgd,img,txt"));
}

// The demo's spread layout of two pictures numbers both its pages: the
// page-number element is reached from a layout the library offers.
TEST_F(ApplyTemplates, TheTwoPictureSpreadLayoutNumbersBothPages) {
    const TFBSinglePage &left = *S(2).Left, &right = *S(2).Right;
    E().ApplyLayout(QStringLiteral("{layout}\\two_side.data"), S(2).Right.get());
    EXPECT_EQ(Kinds(left) + u'|' + Kinds(right), QLatin1String("bgd,img,pno|bgd,img,pno"));
}

TEST_F(ApplyTemplates, CoverQuestionInCreativeModeAndItsAnswers) {
    ScriptedDialogs dialogs;
    E().Navigate(0);
    E().CreativeMode = true;
    TFBSinglePage &cover = *S(0).Left;
    const QString before = SpreadText(0);
    const QString sunny = QStringLiteral("{cover}\\family_sunny.data");

    dialogs.answer = mrCancel;
    E().ApplyCoverTemplate(sunny, nullptr);
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].Msg, ObjectsText(QStringLiteral("MsgSkipLayout")));
    EXPECT_EQ(dialogs.asked[0].ItemCaptions, QLatin1String("Keep the present background;Keep the present elements"));
    EXPECT_EQ(dialogs.asked[0].CheckMask, 0u);
    EXPECT_EQ(SpreadText(0), before);
    EXPECT_EQ(E().UndoState, 0);

    // Box 2: the cover's background, the elements stay where they are.
    dialogs.answer = mrOk;
    dialogs.ticked = 2;
    const QString imgBefore = ElementOf(cover, "img")->Ini->ReadString(objectkeys::Position);
    E().ApplyCoverTemplate(sunny, nullptr);
    EXPECT_EQ(Key(cover, "data"), QLatin1String("{cover}\\family_sunny"));
    EXPECT_EQ(ElementOf(cover, "img")->Ini->ReadString(objectkeys::Position), imgBefore);
    EXPECT_EQ(E().CoverTemplate, QLatin1String("{cover}\\family_sunny.data"));
    E().Undo();
    EXPECT_EQ(SpreadText(0), before);

    // Box 1: the background stays, the elements move to the template's boxes.
    dialogs.ticked = 1;
    E().ApplyCoverTemplate(sunny, nullptr);
    EXPECT_EQ(Key(cover, "data"), QLatin1String("{cover}\\classic_linen"));
    const TZuMemIniFile descriptor(ExpandPath(QStringLiteral("{cover}/family_sunny.data")));
    float x = 0, y = 0, w = 0, h = 0, a = 0;
    StrToPosition(descriptor.ReadString(QStringLiteral(";img;0"), objectkeys::Position), x, y, w, h, a);
    const TFBPosition moved = ElementOf(cover, "img")->Ini->GetPosition();
    EXPECT_NEAR(moved.X, x, 0.01);
    EXPECT_NEAR(moved.Y, y, 0.01);
    EXPECT_NEAR(moved.W, w, 0.01);
    E().Undo();
    EXPECT_EQ(SpreadText(0), before);

    // Outside creative mode nothing is asked.
    E().CreativeMode = false;
    E().ApplyCoverTemplate(sunny, nullptr);
    EXPECT_EQ(dialogs.asked.size(), 3);
    EXPECT_EQ(Key(cover, "data"), QLatin1String("{cover}\\family_sunny"));
}

// The edition's covers are laid out for the style's reading direction: on a
// book read the other way their boxes stand mirrored about the fold, so
// that the front's picture and title are on the front. A template of the
// user's stands as it was made.
TEST_F(ApplyTemplates, TheEditionsCoversPutTheFrontOnTheFrontInBothDirections) {
    const QString sunny = QStringLiteral("{cover}\\family_sunny");
    // The same descriptor among the user's templates.
    const QString mine = QStringLiteral("{_cover}\\mine");
    QDir().mkpath(ExpandPath(QStringLiteral("{_cover}")));
    for (const char *ext : {".data", ".image", ".thumb"})
        ASSERT_TRUE(QFile::copy(ExpandStoredPath(sunny + QLatin1String(ext)), ExpandStoredPath(mine + QLatin1String(ext))));
    const TZuMemIniFile descriptor(ExpandStoredPath(sunny + QStringLiteral(".data")));
    const float width = S(0).Left->Width;
    const struct {
        const char *direction; // the style's
        bool rtl;              // the interface's
        bool user;             // the user's template
        bool mirrored;
    } cases[] = {
        {"ltr", false, false, false}, {"ltr", true, false, true}, {"", true, false, false},
        {"rtl", false, false, true},  {"rtl", true, false, false}, {"ltr", true, true, false},
    };
    E().Navigate(0);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.direction << " rtl " << c.rtl << " user " << c.user);
        const ptest::RightToLeft direction(c.rtl);
        E().StyleIni->WriteString(QStringLiteral("options"), QStringLiteral("direction"), QLatin1String(c.direction));
        E().ApplyCoverTemplate((c.user ? mine : sunny) + QStringLiteral(".data"), nullptr);
        for (const char *prefix : {"img", "txt"}) {
            const TFBPosition laidOut = TFBPosition::OfText(
                descriptor.ReadString(QStringLiteral(";%1;%2").arg(QLatin1String(prefix)).arg(prefix[0] == 'i' ? 0 : 1),
                                      objectkeys::Position));
            const TFBLayoutObject *box = ElementOf(*S(0).Left, prefix);
            ASSERT_TRUE(box) << prefix;
            const TFBPosition p = box->Ini->GetPosition();
            EXPECT_NEAR(p.X, c.mirrored ? width - laidOut.X : laidOut.X, 0.01) << prefix;
            EXPECT_NEAR(p.Y, laidOut.Y, 0.01) << prefix;
            EXPECT_NEAR(p.W, laidOut.W, 0.01) << prefix;
        }
    }
}

// The user settings of the demo edition in the test's folder.
class FixedCover : public ApplyTemplates {
protected:
    void SetUp() override {
        ApplyTemplates::SetUp();
        ReleaseSettings();
        RegisterVirtualPath(QStringLiteral("ini"), Path(QStringLiteral("common/volumbra.ini")), 0);
        RegisterVirtualPath(QStringLiteral("ini_"), Path(QStringLiteral("bin/volumbra.ini")), 0);
        RegisterVirtualPath(QStringLiteral("_ini"), Path(QStringLiteral("user/volumbra.ini")), 0);
        ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("bin"))));
        ASSERT_TRUE(QFile::copy(vtest::SourcePath(QStringLiteral("edition/program/volumbra.ini")),
                                Path(QStringLiteral("bin/volumbra.ini"))));
        ASSERT_TRUE(OpenUserSettings());
    }
    void TearDown() override {
        ReleaseSettings();
        ApplyTemplates::TearDown();
    }
};

TEST_F(FixedCover, NoticeInsteadOfTheQuestionUntilSwitchedOff) {
    ScriptedDialogs dialogs;
    E().CreativeMode = true;
    const QString fixed = QStringLiteral("{libroot}\\03\\240\\cover\\calendar_fixed.data");
    ASSERT_LT(TZuMemIniFile(TemplateDataFile(fixed)).ReadInteger(QStringLiteral("common"), QStringLiteral("options"), 0), 0);
    ASSERT_EQ(UserIniReadString(QStringLiteral("messages"), QStringLiteral("fixedcover")), QLatin1String("1"));

    // The middle spread has no page options: the notice, never the question.
    dialogs.ticked = 1;
    E().ApplyCoverTemplate(fixed, nullptr);
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].Msg, ObjectsText(QStringLiteral("MsgAddingFixedCover")));
    EXPECT_EQ(dialogs.asked[0].ItemCaptions, ObjectsText(QStringLiteral("TxtDontShowAgain")));
    EXPECT_EQ(Key(*S(0).Left, "data"), QLatin1String("{libroot}\\03\\240\\cover\\calendar_fixed"));
    EXPECT_TRUE(S(0).Left->EffectiveOptions & poFixedCover);
    EXPECT_EQ(UserIniReadString(QStringLiteral("messages"), QStringLiteral("fixedcover")), QLatin1String("0"));

    // Switched off: applied again without a word.
    E().ApplyCoverTemplate(fixed, nullptr);
    EXPECT_EQ(dialogs.asked.size(), 1);
}

TEST_F(ApplyTemplates, OldDescriptorsAreBroughtUpToDateFirst) {
    const QString folder = ExpandPath(QStringLiteral("{_libroot}")) + QStringLiteral("/old");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString background = folder + QStringLiteral("/hills.data");
    vtest::WriteFileBytes(background, "[common]\r\nversion=2\r\ntype=background\r\nsubtype=lib\r\nsingle=1\r\n");
    ASSERT_TRUE(QFile::copy(ExpandPath(QStringLiteral("{background}/meadow.image")), folder + QStringLiteral("/hills.image")));
    const QString layout = folder + QStringLiteral("/single.data");
    vtest::WriteFileBytes(layout, "[common]\r\nversion=2\r\ntype=layout\r\nsingle=1\r\n"
                                  "[;img;0]\r\nposition=153;138;250;210;0\r\n");

    E().ApplyBackground(background, S(2).Left.get());
    const TZuMemIniFile upgraded(background);
    EXPECT_EQ(upgraded.ReadString(QStringLiteral("common"), QStringLiteral("version")), QLatin1String("3"));
    EXPECT_EQ(upgraded.ReadString(QStringLiteral("common"), QStringLiteral("template")), QLatin1String("background"));
    EXPECT_EQ(upgraded.ReadString(QStringLiteral("common"), QStringLiteral("sourcetype")), QLatin1String("lib"));
    EXPECT_EQ(Key(*S(2).Left, "type"), QLatin1String("image"));
    EXPECT_EQ(ExpandStoredPath(Key(*S(2).Left, "data")), folder + QStringLiteral("/hills"));

    E().ApplyLayout(layout, S(2).Right.get());
    EXPECT_EQ(TZuMemIniFile(layout).ReadString(QStringLiteral("common"), QStringLiteral("template")),
              QLatin1String("layout"));
    EXPECT_EQ(Kinds(*S(2).Right), QLatin1String("bgd,img"));
}

TEST_F(ApplyTemplates, BadInputRaisesBeforeAnythingChanges) {
    ScriptedDialogs dialogs;
    E().CreativeMode = true;
    const QString garbage = Path(QStringLiteral("garbage.data"));
    vtest::WriteFileBytes(garbage, QByteArray("\x00\x01\x02 not a template \xff\xfe", 22));
    const QString notPicture = Path(QStringLiteral("notes.jpg"));
    vtest::WriteFileBytes(notPicture, "these are words, not pixels");
    TFBSinglePage *left = S(2).Left.get();
    TFBLayoutObject *picture = ElementOf(*S(2).Right, "img");
    const QString photo = Photo();

    const struct {
        const char *what;
        QString name;
        std::function<void()> apply;
    } cases[] = {
        {"missing background", QStringLiteral("nosuch"), [&] { E().ApplyBackground(QStringLiteral("{background}\\nosuch.data"), left); }},
        {"garbage background", garbage, [&] { E().ApplyBackground(garbage, left); }},
        {"layout as background", QStringLiteral("two_page"), [&] { E().ApplyBackground(QStringLiteral("{layout}\\two_page.data"), left); }},
        {"not a picture", notPicture, [&] { E().ApplyBackground(notPicture + QStringLiteral("|image"), left); }},
        {"unknown source type", photo, [&] { E().ApplyBackground(photo + QStringLiteral("|elsewhere"), left); }},
        {"missing layout", QStringLiteral("nosuch"), [&] { E().ApplyLayout(QStringLiteral("{layout}\\nosuch.data"), left); }},
        {"background as layout", QStringLiteral("meadow"), [&] { E().ApplyLayout(QStringLiteral("{background}\\meadow.data"), left); }},
        {"missing cover", QStringLiteral("nosuch"), [&] { E().ApplyCoverTemplate(QStringLiteral("{cover}\\nosuch.data"), nullptr); }},
        {"cover picture", notPicture, [&] { E().ApplyCoverTemplate(notPicture + QStringLiteral("|image"), nullptr); }},
        {"element's page", garbage, [&] { E().ApplyBackgroundToObjectPage(garbage, picture); }},
    };
    const QString book = BookText();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.apply();
            ADD_FAILURE() << "no error";
        } catch (const EZuError &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("cannot be read"))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(c.name))) << e.Message().toStdString();
        }
        EXPECT_EQ(BookText(), book);
        EXPECT_EQ(E().ActionLevel(), 0);
        EXPECT_EQ(E().UpdateLock, 0);
        EXPECT_EQ(E().UndoState, 0);
        EXPECT_FALSE(QFileInfo::exists(TFBEdit::SnapshotFile(1)));
        EXPECT_TRUE(dialogs.asked.isEmpty());
    }
}

} // namespace
