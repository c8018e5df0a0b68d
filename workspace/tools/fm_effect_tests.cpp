// The effect rows of the tools panel and the effect menu on the demo photo
// book: what the rows show, the commands of width, colour, turning and
// removal, pick-up and applying effects to the spread.

#include "workspace/tools/fm_effect.h"
#include "workspace/tools/fm_tools.h"

#include "controls/buttons/zu_buttons.h"
#include "controls/buttons/zu_color_button.h"
#include "controls/menus/zu_popup_helpers.h"
#include "controls/sliders/zu_slider_edit.h"
#include "core/environment/settings.h"
#include "document/editor/fb_edit.h"
#include "document/elements/layout_effect.h"
#include "document/elements/object_kinds.h"
#include "document/model/object_ini.h"
#include "tests/support/gui_session.h"
#include "tests/support/test_support.h"
#include "workspace/tests/main_window_fixture.h"

#include <QDir>
#include <QLayout>
#include <QScopeGuard>
#include <QToolButton>

namespace {

TEST(EffectRowRules, WidthSliderTable) {
    const std::pair<float, int> cases[] = {{0, 0}, {0.4f, 0}, {2.7f, 5}, {5, 10}, {5.9f, 10}, {12, 15}};
    for (const auto &[width, value] : cases)
        EXPECT_EQ(EffectSliderValue(width), value) << width;
    EXPECT_FLOAT_EQ(EffectSliderWidth(5), 2.5f);
    EXPECT_FLOAT_EQ(EffectSliderWidth(11), 6);
    EXPECT_FLOAT_EQ(EffectSliderWidth(99), 10);
}

class EffectRows : public wtest::MainWindowTest {
protected:
    void SetUp() override {
        wtest::MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(NewBook());
        tools_ = M().findChild<TfmTools *>(QStringLiteral("Tools"));
        ASSERT_NE(tools_, nullptr);
        lib_ = QDir::cleanPath(vtest::DataPath(QStringLiteral("../lib/common/effects/effects.lib")));
    }
    TFBLayoutObject *Picture(float X) {
        TFBLayoutObject *e = E().ObjectAdd(otImage, QString(), X, 20, 60, 40, 0, StateBit(losSelected));
        EXPECT_NE(e, nullptr);
        return e;
    }
    void Select(TFBLayoutObject *e) {
        E().SetSelectedObject(e);
        tools_->UpdateFromSelection();
    }
    TFBLayoutObject *ById(const QString &Id) { return E().FindObjectOnSpread(Id); }
    template <class T = QWidget> T *Row(int Slot, const char *Name) {
        T *w = tools_->EffectRow(Slot)->findChild<T *>(QLatin1String(Name));
        EXPECT_NE(w, nullptr) << Name;
        return w;
    }
    // The rows in simple-effects mode (the demo edition's) or with the
    // project's effects, until the guard goes.
    auto SimpleEffects(bool On) {
        const QString was = ProductConfig()->ReadString(QStringLiteral("engine"), QStringLiteral("simpleeffects"));
        ProductConfig()->WriteString(QStringLiteral("engine"), QStringLiteral("simpleeffects"),
                                     On ? QStringLiteral("1") : QStringLiteral("0"));
        tools_->UpdateTexts();
        return qScopeGuard([this, was] {
            ProductConfig()->WriteString(QStringLiteral("engine"), QStringLiteral("simpleeffects"), was);
            tools_->UpdateTexts();
        });
    }
    TfmTools *tools_ = nullptr;
    QString lib_;
};

// A frame with width and colour shows both, its width on the slider, and
// hiding a row lifts the rows below it.
TEST_F(EffectRows, RowsShowTheEffectsOfTheElement) {
    const auto restore = SimpleEffects(false);
    TFBLayoutObject *p = Picture(20);
    Select(p);
    E().ObjectCommand(3, lib_ + QStringLiteral("|plainframe"), p);
    p = E().Selected;
    Select(p);
    TfmEffect *frame = tools_->EffectRow(3);
    ASSERT_NE(frame->Effect, nullptr);
    EXPECT_FALSE(frame->isHidden());
    EXPECT_FALSE(Row<TZuSliderButton>(3, "sldbtnWidth")->isHidden());
    EXPECT_FALSE(Row<TZuColorButton2>(3, "sbtColor")->isHidden());
    EXPECT_TRUE(Row<TZuDropDownButton>(3, "sbtRotateMirror")->isHidden());
    EXPECT_EQ(Row<TZuSliderButton>(3, "sldbtnWidth")->Value(), 8); // 4 mm
    EXPECT_EQ(tools_->EffectRow(2)->Effect, nullptr);
    EXPECT_TRUE(Row<TZuSliderButton>(2, "sldbtnWidth")->isHidden());
    EXPECT_TRUE(tools_->EffectRow(3)->ChooserLines().join(u'\n').contains(QStringLiteral("plainframe")));

    QWidget *page = tools_->findChild<QWidget *>(QStringLiteral("panEffectRows"));
    page->layout()->activate();
    const int y1 = tools_->EffectRow(1)->y(), y0 = tools_->EffectRow(0)->y();
    const int h = tools_->EffectRow(2)->height();
    tools_->EffectRow(2)->SetEffect(nullptr, false);
    page->layout()->activate();
    EXPECT_EQ(tools_->EffectRow(1)->y(), y1 - h);
    EXPECT_EQ(tools_->EffectRow(0)->y(), y0 - h);
}

// With [engine] simpleeffects each row offers its slot's library of the
// demo edition, and a line of it loads that effect into its slot.
TEST_F(EffectRows, SimpleEffectsOfferTheSlotLibraries) {
    const auto restore = SimpleEffects(true);
    TFBLayoutObject *p = Picture(20);
    Select(p);
    const char *const libraries[] = {"shadow.lib|", "background.lib|", "mask.lib|", "frame.lib|"};
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        const QStringList lines = tools_->EffectRow(slot)->ChooserLines();
        ASSERT_GE(lines.size(), 2);
        for (const QString &line : lines)
            EXPECT_TRUE(line.startsWith(QStringLiteral("{effect}/") + QLatin1String(libraries[slot])))
                << line.toStdString();
        E().ObjectCommand(3, lines.last(), E().Selected);
        Select(E().Selected);
        const TFBLayoutEffect *effect = tools_->EffectRow(slot)->Effect;
        ASSERT_NE(effect, nullptr) << lines.last().toStdString();
        EXPECT_EQ(effect->EntryName, lines.last().section(u'|', 1)) << "the chosen entry";
    }
}

// The width gesture and a colour are one undo step each; the colour is
// written as "#FF" and six digits.
TEST_F(EffectRows, WidthAndColourCommands) {
    TFBLayoutObject *p = Picture(20);
    Select(p);
    E().ObjectCommand(3, lib_ + QStringLiteral("|plainframe"), p);
    const QString id = E().Selected->Ini->Id;
    Select(E().Selected);
    TZuSliderButton *width = Row<TZuSliderButton>(3, "sldbtnWidth");
    width->SetValue(6);
    emit width->OnBeforeSlide();
    width->SetValue(12);
    emit width->OnChange();
    emit width->OnAfterSlide();
    TFBLayoutEffect *e = ById(id)->EffectManager->Effect(3);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->Distance, 7);
    EXPECT_EQ(e->Transparency, 255);
    E().Undo();
    EXPECT_FLOAT_EQ(ById(id)->EffectManager->Effect(3)->Distance, 4);

    Select(ById(id));
    Row<TZuColorButton2>(3, "sbtColor")->SetColor(0xFF12AB34);
    emit Row<TZuColorButton2>(3, "sbtColor")->OnColorSelect();
    e = ById(id)->EffectManager->Effect(3);
    EXPECT_EQ(e->Color, 0xFF12AB34u);
    EXPECT_TRUE(ById(id)->Ini->ReadString(QStringLiteral("effectp3"), QString()).contains(QStringLiteral("#FF12AB34")));

    E().Undo();
    EXPECT_NE(ById(id)->EffectManager->Effect(3)->Color, 0xFF12AB34u);
}

// The menu shows the group of the button that opened it; the shadow row
// offers mirroring only.
TEST_F(EffectRows, MenuGroupsByButton) {
    TFBLayoutObject *p = Picture(20);
    Select(p);
    QMenu *menu = tools_->EffectMenu();
    ASSERT_NE(menu, nullptr);
    const auto shown = [menu](int Tag) {
        QAction *a = FindPopupItemByTag(menu, Tag);
        return a && a->isVisible();
    };
    const struct {
        QObject *sender;
        std::vector<int> on, off;
    } cases[] = {
        {nullptr, {768, 769}, {256, 512, 515}},
        {Row<TZuDropDownButtonEx>(3, "sbtEffect"), {256, 257, 258, 259}, {512, 768}},
        {Row<TZuDropDownButton>(3, "sbtRotateMirror"), {512, 513, 514, 515, 516}, {256, 769}},
        {Row<TZuDropDownButton>(0, "sbtRotateMirror"), {515, 516}, {512, 513, 514, 257}},
    };
    for (const auto &c : cases) {
        tools_->EffectMenuPopup(c.sender);
        for (int t : c.on)
            EXPECT_TRUE(shown(t)) << t;
        for (int t : c.off)
            EXPECT_FALSE(shown(t)) << t;
    }
}

// Turning, mirroring and removing a slot go to that slot only.
TEST_F(EffectRows, TurnMirrorAndRemoveOneSlot) {
    TFBLayoutObject *p = Picture(20);
    Select(p);
    E().ObjectCommand(3, lib_ + QStringLiteral("|framedshadow"), p);
    const QString id = E().Selected->Ini->Id;
    Select(ById(id));
    ASSERT_NE(tools_->EffectRow(0)->Effect, nullptr);
    ASSERT_NE(tools_->EffectRow(3)->Effect, nullptr);
    tools_->ClickEffectMenuItem(512, tools_->EffectRow(3));
    EXPECT_EQ(ById(id)->EffectManager->Effect(3)->CornerOrder, RotateCornerOrder(QStringLiteral("0123"), 3));
    Select(ById(id));
    tools_->ClickEffectMenuItem(515, tools_->EffectRow(3));
    EXPECT_EQ(ById(id)->EffectManager->Effect(3)->CornerOrder,
              FlipCornerOrder(RotateCornerOrder(QStringLiteral("0123"), 3), 1));
    // The chooser's no-item entry.
    E().ObjectCommand(5, QStringLiteral("3"), E().Selected);
    Select(ById(id));
    EXPECT_EQ(tools_->EffectRow(3)->Effect, nullptr);
    EXPECT_NE(tools_->EffectRow(0)->Effect, nullptr);
}

// Pick-up goes to the element that asked for it, even when the selection
// moved on, and to nothing once that element is gone.
TEST_F(EffectRows, PickUpGoesToTheElementThatAsked) {
    TFBLayoutObject *source = Picture(10);
    E().ObjectCommand(3, lib_ + QStringLiteral("|plainframe"), source);
    const QString sourceId = source->Ini->Id;
    const QString askId = Picture(80)->Ini->Id;
    const QString otherId = Picture(150)->Ini->Id;
    Select(ById(askId));
    tools_->ClickEffectMenuItem(768);
    EXPECT_EQ(E().ToolMode, 12);
    EXPECT_EQ(E().ToolParam >> 16, 15);
    Select(ById(otherId));
    tools_->ObjectPicked(ById(sourceId), E().ToolParam);
    ASSERT_NE(ById(askId)->EffectManager->Effect(3), nullptr);
    EXPECT_EQ(ById(otherId)->EffectManager->Effect(3), nullptr);

    Select(ById(otherId));
    tools_->ClickEffectMenuItem(257, tools_->EffectRow(3));
    EXPECT_EQ(E().ToolParam >> 16, 8);
    E().DeleteObject(false, ById(otherId));
    tools_->ObjectPicked(ById(sourceId), 8 << 16);
    EXPECT_EQ(ById(otherId), nullptr);
}

// Applying to the spread gives every picture of the spread the effects in
// one undo step; a refused all-pages question changes nothing.
TEST_F(EffectRows, ApplyToTheSpreadIsOneStep) {
    TFBLayoutObject *source = Picture(10);
    E().ObjectCommand(3, lib_ + QStringLiteral("|plainframe"), source);
    const QString sourceId = source->Ini->Id;
    const QString otherId = Picture(120)->Ini->Id;
    Select(ById(sourceId));
    tools_->ConfirmAllPages = [] { return false; };
    tools_->ClickEffectMenuItem(259, tools_->EffectRow(3));
    EXPECT_EQ(ById(otherId)->EffectManager->Effect(3), nullptr);
    Select(ById(sourceId));
    tools_->ClickEffectMenuItem(769);
    ASSERT_NE(ById(otherId)->EffectManager->Effect(3), nullptr);
    E().Undo();
    EXPECT_EQ(ById(otherId)->EffectManager->Effect(3), nullptr);
    EXPECT_NE(ById(sourceId)->EffectManager->Effect(3), nullptr);
}

// The width, edit and turn buttons and the menu's turn and mirror items
// show their pictures; the other items have none.
TEST_F(EffectRows, ButtonsAndMenuItemsHaveTheirPictures) {
    for (const char *name : {"sldbtnWidth", "sbtEdit", "sbtRotateMirror"})
        EXPECT_FALSE(Row<QToolButton>(3, name)->icon().isNull()) << name;
    QMenu *menu = tools_->EffectMenu();
    ASSERT_NE(menu, nullptr);
    for (int tag : {512, 513, 514, 515, 516})
        EXPECT_FALSE(FindPopupItemByTag(menu, tag)->icon().isNull()) << tag;
    for (int tag : {256, 257, 768, 769})
        EXPECT_TRUE(FindPopupItemByTag(menu, tag)->icon().isNull()) << tag;
}

// A book opened again shows each effect's picture in its chooser, not the
// crossed box of an empty slot.
TEST_F(EffectRows, ChooserShowsTheEffectOfABookOpenedAgain) {
    HandleModals();
    TFBLayoutObject *p = Picture(20);
    E().ObjectCommand(3, lib_ + QStringLiteral("|plainframe"), p);
    const QString id = E().Selected->Ini->Id;
    const int spread = E().CurrentSpread;
    const QString file = Path(QStringLiteral("Projects/Framed.vbk"));
    fileAnswers << file;
    ASSERT_EQ(M().SaveProject(2), spDone);
    ASSERT_TRUE(NewBook());
    fileAnswers << file;
    dialogs_.answers = {mrNo};
    TZuNewData open;
    ASSERT_TRUE(M().OpenProject(open, true));
    E().Navigate(spread);
    ASSERT_NE(ById(id), nullptr);
    Select(ById(id));
    ASSERT_NE(tools_->EffectRow(3)->Effect, nullptr);
    TZuDropDownButton empty;
    const TZuDropDownButton *chooser = Row<TZuDropDownButtonEx>(3, "sbtEffect")->MainButton();
    empty.resize(chooser->size());
    empty.SetPreview(nullptr);
    EXPECT_FALSE(chooser->Preview().isNull());
    EXPECT_TRUE(chooser->Preview() != empty.Preview()) << "the chooser shows the crossed box";
    EXPECT_FALSE(Row<TZuSliderButton>(3, "sldbtnWidth")->isHidden());
}

} // namespace
