#include "controls/panels/zu_panel.h"

#include "controls/imagelist/zu_image_list.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/tests/settings_files_test.h"
#include "core/util/ini_engine.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace {

class MessageBarTest : public vtest::SettingsFilesTest {
protected:
    void SetUp() override {
        UseSettingsFiles("[common]\r\ntag=1\r\n[messages]\r\nspine=1\r\nbleed=0\r\n");
        ASSERT_TRUE(OpenUserSettings());
        container_.resize(400, 0);
    }
    // Runs the posted close messages.
    static void Settle() { QCoreApplication::sendPostedEvents(); }

    TZuMessageBarContainer container_;
};

TEST_F(MessageBarTest, OneBarPerIdInAnyLetterCase) {
    EXPECT_TRUE(container_.isHidden());
    TZuMessageBar *bar = container_.AddMessage(QStringLiteral("Tip: spine"), {}, {}, QStringLiteral("tip_spine"), 29, -1);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(container_.AddMessage(QStringLiteral("again"), {}, {}, QStringLiteral("TIP_Spine"), 29, -1), nullptr);
    EXPECT_TRUE(container_.HasMessage(QStringLiteral("Tip_SPINE")));
    EXPECT_FALSE(container_.HasMessage(QStringLiteral("tip_bleed")));
    ASSERT_NE(container_.AddMessage(QStringLiteral("two"), {}, {}, QStringLiteral("tip_two"), 20, -1), nullptr);
    EXPECT_EQ(container_.height(), 49);
    EXPECT_FALSE(container_.isHidden());
    container_.Clear();
    EXPECT_TRUE(container_.Bars().isEmpty());
    EXPECT_EQ(container_.height(), 0);
    EXPECT_TRUE(container_.isHidden());
}

// The stored switch decides: with an INI object a missing key hides the tip,
// with the user settings only "0" does.
TEST_F(MessageBarTest, StoredSwitchDecides) {
    auto ini = TZuMemIniFile::FromText(QStringLiteral("[messages]\r\nshown=1\r\nclosed=0\r\n"));
    const struct {
        bool useIni;
        const char *key;
        bool shown;
    } cases[] = {
        {true, "shown", true}, {true, "closed", false}, {true, "missing", false},
        {false, "spine", true}, {false, "bleed", false}, {false, "missing", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.useIni ? "ini " : "settings ") + c.key);
        container_.IniFile = c.useIni ? ini.get() : nullptr;
        container_.Clear();
        TZuMessageBar *bar = container_.AddMessage(QStringLiteral("text"), QStringLiteral("messages"),
                                                   QLatin1String(c.key), QStringLiteral("id"), 29, 1);
        EXPECT_EQ(bar != nullptr, c.shown);
    }
    container_.IniFile = nullptr;
}

TEST_F(MessageBarTest, ClosingStoresZeroOnceAndTheTipStaysAway) {
    TZuMessageBar *bar =
        container_.AddMessage(QStringLiteral("Tip: spine"), QStringLiteral("messages"), QStringLiteral("spine"),
                              QStringLiteral("tip_spine"), 29, -1);
    ASSERT_NE(bar, nullptr);
    QPointer<TZuMessageBar> watch(bar);
    bar->CloseButton()->click();
    bar->CloseButton()->click(); // a second click before the bar is gone
    EXPECT_FALSE(watch.isNull()); // freed only after the click has returned
    Settle();
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(container_.isHidden());
    EXPECT_EQ(UserIniReadString(QStringLiteral("messages"), QStringLiteral("spine")), QStringLiteral("0"));
    // Written through the open settings, and to the file at once.
    EXPECT_EQ(TZuMemIniFile(Path("user/volumbra.ini")).ReadString(QStringLiteral("messages"), QStringLiteral("spine")),
              QStringLiteral("0"));
    EXPECT_EQ(container_.AddMessage(QStringLiteral("Tip: spine"), QStringLiteral("messages"), QStringLiteral("spine"),
                                    QStringLiteral("tip_spine"), 29, -1),
              nullptr);

    // Through an INI object of the caller.
    vtest::WriteFileBytes(Path("own.ini"), "[tips]\r\nwelcome=1\r\n");
    TZuMemIniFile own(Path("own.ini"));
    container_.IniFile = &own;
    bar = container_.AddMessage(QStringLiteral("Welcome"), QStringLiteral("tips"), QStringLiteral("welcome"),
                                QStringLiteral("w"), 29, -1);
    ASSERT_NE(bar, nullptr);
    bar->CloseButton()->click();
    Settle();
    EXPECT_EQ(TZuMemIniFile(Path("own.ini")).ReadString(QStringLiteral("tips"), QStringLiteral("welcome")),
              QStringLiteral("0"));
    container_.IniFile = nullptr;
}

// Without settings open for the run (a form shown before start-up opened
// them, or a tool) the file itself keeps the closing.
TEST_F(MessageBarTest, ClosingIsRememberedWithoutOpenSettings) {
    ReleaseSettings();
    ASSERT_EQ(UserSettings(), nullptr);
    TZuMessageBar *bar = container_.AddMessage(QStringLiteral("Tip: spine"), QStringLiteral("messages"),
                                               QStringLiteral("spine"), QStringLiteral("tip_spine"), 29, -1);
    ASSERT_NE(bar, nullptr);
    bar->CloseButton()->click();
    Settle();
    EXPECT_EQ(TZuMemIniFile(Path("user/volumbra.ini")).ReadString(QStringLiteral("messages"), QStringLiteral("spine")),
              QStringLiteral("0"));
    EXPECT_EQ(container_.AddMessage(QStringLiteral("Tip: spine"), QStringLiteral("messages"), QStringLiteral("spine"),
                                    QStringLiteral("tip_spine"), 29, -1),
              nullptr);
    // The other keys of the file stay as they were.
    EXPECT_EQ(TZuMemIniFile(Path("user/volumbra.ini")).ReadString(QStringLiteral("common"), QStringLiteral("tag")),
              QStringLiteral("1"));
}

TEST_F(MessageBarTest, BarsWithoutSettingAndQuietRemoval) {
    TZuMessageBar *a = container_.AddMessage(QStringLiteral("a"), QStringLiteral("messages"), {}, QStringLiteral("a"), 29, -1);
    TZuMessageBar *b = container_.AddMessage(QStringLiteral("b"), {}, QStringLiteral("bleed"), QStringLiteral("b"), 29, -1);
    TZuMessageBar *c = container_.AddMessage(QStringLiteral("c"), QStringLiteral("messages"), QStringLiteral("spine"),
                                             QStringLiteral("c"), 29, -1);
    ASSERT_TRUE(a && b && c); // "bleed" is "0", but b names no section
    a->CloseButton()->click();
    CloseMessageBar(c);
    Settle();
    EXPECT_EQ(container_.Bars(), QList<TZuMessageBar *>{b});
    EXPECT_EQ(container_.height(), 29);
    // Neither the closing without a key nor CloseMessageBar wrote anything.
    EXPECT_EQ(UserIniReadString(QStringLiteral("messages"), QStringLiteral("spine")), QStringLiteral("1"));
    EXPECT_EQ(UserSettings()->ReadSection(QStringLiteral("messages")),
              (QStringList{QStringLiteral("spine"), QStringLiteral("bleed")}));
}

void Mouse(QWidget *w, QEvent::Type type, QPoint at) {
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST_F(MessageBarTest, OnlyAClickOnTheTextFires) {
    TZuImageList images(16, 16);
    container_.ImageList = &images;
    container_.show();
    TZuMessageBar *bar = container_.AddMessage(QStringLiteral("Tip: the spine text is too long"), {}, {},
                                               QStringLiteral("t"), 29, 0);
    ASSERT_NE(bar, nullptr);
    QImage canvas(bar->size(), QImage::Format_ARGB32);
    bar->render(&canvas);
    const QRect text = bar->TextRect();
    ASSERT_FALSE(text.isEmpty());
    // Centred 7 px left of the middle, moved right by half the image width.
    EXPECT_NEAR(text.center().x(), bar->width() / 2 - 7 + 8, 1);
    TZuMessageBar *clicked = nullptr;
    container_.OnClick = [&](TZuMessageBar *sender) { clicked = sender; };
    const QPoint beside(text.left() - 3, bar->height() / 2);
    Mouse(bar, QEvent::MouseMove, beside);
    EXPECT_FALSE(bar->Hover());
    Mouse(bar, QEvent::MouseButtonPress, beside);
    Mouse(bar, QEvent::MouseButtonRelease, beside);
    EXPECT_EQ(clicked, nullptr);
    Mouse(bar, QEvent::MouseMove, text.center());
    EXPECT_TRUE(bar->Hover());
    EXPECT_EQ(bar->cursor().shape(), Qt::PointingHandCursor);
    Mouse(bar, QEvent::MouseButtonPress, text.center());
    Mouse(bar, QEvent::MouseButtonRelease, text.center());
    EXPECT_EQ(clicked, bar);
    // The close button sits at the right edge.
    EXPECT_EQ(bar->CloseButton()->geometry(), QRect(bar->width() - 23, (29 - 22) / 2 - 1, 23, 22));
}

// In a narrow window a tip keeps to one line inside its bar, clear of the
// close button and the picture, cut short with its whole text as the tool
// tip; wide again, it shows whole.
TEST_F(MessageBarTest, NarrowTipStaysOnOneLine) {
    TZuImageList images(16, 16);
    container_.ImageList = &images;
    container_.resize(240, 0);
    container_.show();
    const QString tip =
        QStringLiteral("Tip: the pages are printed larger than you see them; keep important things "
                       "away from the dashed line.");
    TZuMessageBar *bar = container_.AddMessage(tip, {}, {}, QStringLiteral("tip_bleed"), 29, 0);
    ASSERT_NE(bar, nullptr);
    const auto shownText = [bar] {
        QCoreApplication::sendPostedEvents();
        QImage canvas(bar->size(), QImage::Format_ARGB32);
        bar->render(&canvas);
        return bar->TextRect();
    };
    const QRect text = shownText();
    ASSERT_EQ(bar->width(), 240);
    EXPECT_EQ(bar->height(), 29);
    EXPECT_LE(text.height(), bar->fontMetrics().height()) << "one line";
    EXPECT_TRUE(bar->rect().contains(text)) << "inside the bar";
    EXPECT_LT(text.right(), bar->CloseButton()->geometry().left());
    EXPECT_GE(text.left(), 16 + 8) << "right of the picture";
    EXPECT_TRUE(bar->ShownText().endsWith(QChar(0x2026))) << bar->ShownText().toStdString();
    EXPECT_EQ(bar->toolTip(), tip);

    container_.resize(1400, 29);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(bar->width(), 1400);
    EXPECT_TRUE(bar->rect().contains(shownText()));
    EXPECT_EQ(bar->ShownText(), tip);
    EXPECT_TRUE(bar->toolTip().isEmpty());
}

TEST(ZuPanel, DrawsItselfUnlessTransparentOrDrawnByItsOwner) {
    QWidget parent;
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, Qt::green);
    parent.setPalette(pal);
    parent.resize(40, 40);
    auto *panel = new TZuPanel(&parent);
    panel->setGeometry(0, 0, 40, 40);
    pal.setColor(QPalette::Window, Qt::red);
    panel->setPalette(pal);
    EXPECT_EQ(panel->EdgeBorders(), TEdgeBorders(ebTop));
    EXPECT_FALSE(panel->Transparent());
    const auto centre = [&] {
        QImage canvas(40, 40, QImage::Format_RGB32);
        parent.render(&canvas);
        return QColor(canvas.pixel(20, 20));
    };
    EXPECT_EQ(centre(), QColor(Qt::red));
    panel->SetTransparent(true);
    EXPECT_EQ(centre(), QColor(Qt::green));
    panel->OnDraw = [](TZuPanel *sender, QPainter &canvas) { canvas.fillRect(sender->rect(), Qt::blue); };
    EXPECT_EQ(centre(), QColor(Qt::blue));
}

} // namespace
