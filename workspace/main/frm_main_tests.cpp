// The main window on the demo edition: its settings, product switches,
// commands and status in step with the editor, the pages menu, the message
// bar and the element pop-up.

#include "controls/menus/zu_menu.h"
#include "controls/menus/zu_popup_helpers.h"
#include "controls/panels/zu_panel.h"
#include "controls/toolbar/zu_toolbar.h"
#include "controls/views/img_view32.h"
#include "core/util/units.h"
#include "document/model/double_page.h"
#include "workspace/main/status_panels.h"
#include "workspace/tests/main_window_fixture.h"

#include <QDialog>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>

namespace {

using wtest::MainWindowTest;

// Visible items of a pop-up (at any depth), by Tag; separators left out.
QList<int> VisibleTags(QMenu *Menu) {
    QList<int> tags;
    for (QAction *a : Menu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        tags << MenuTag(a) - 256;
        if (a->menu())
            tags << VisibleTags(a->menu());
    }
    return tags;
}

TEST_F(MainWindowTest, AutoSaveSettingGivesTheInterval) {
    const struct {
        int setting, minutes;
    } cases[] = {{10, 0}, {266, 10}, {256, 0}, {257, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting);
        UserIniWriteValue(QStringLiteral("settings"), QStringLiteral("autosave"), c.setting, false);
        M().ApplySettings(false);
        EXPECT_EQ(E().AutoSaveInterval, qint64(c.minutes) * 60000);
    }
}

// The measure of the settings reaches the status texts of elements; the
// grid size is read in that measure.
TEST_F(MainWindowTest, MeasureAndGridFollowTheSettings) {
    UserIniWriteValue(QStringLiteral("settings"), QStringLiteral("measure"), 2, false);
    UserIniWriteValue(QStringLiteral("settings"), QStringLiteral("grid_size"), 0.5, false);
    UserIniWriteValue(QStringLiteral("settings"), QStringLiteral("grid_style"), 0, false);
    UserIniWriteValue(QStringLiteral("settings"), QStringLiteral("grid_color"), QStringLiteral("#102030"), false);
    M().ApplySettings(false);
    EXPECT_EQ(CurrentMeasure, 2);
    EXPECT_EQ(CurrentMeasureUnit, QStringLiteral("cm"));
    EXPECT_FLOAT_EQ(E().Grid->SizeMM(), 5.0f);
    EXPECT_EQ(E().Grid->Color(), 0x20102030u);
    UserIniWriteValue(QStringLiteral("settings"), QStringLiteral("measure"), 1, false);
    M().ApplySettings(false);
    EXPECT_EQ(CurrentMeasureUnit, QStringLiteral("mm"));
}

TEST_F(MainWindowTest, ProductSwitchesHideTheirItems) {
    const struct {
        const char *key, *value;
        const char *item;
        bool visible;
    } cases[] = {
        {"button_price", "", "mnuOrderPrice", true},  {"button_price", "1", "mnuOrderPrice", true},
        {"button_price", "0", "mnuOrderPrice", false}, {"button_upload", "0", "mnuOrderUpload", false},
        {"button_share", "0", "mnuEditShare", false},  {"button_add", "0", "mnuEditPagesInsert", false},
        {"button_del", "0", "mnuEditPagesDelete", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        ProductConfig()->WriteString(QStringLiteral("gui"), QLatin1String(c.key), QLatin1String(c.value));
        main_ = TfrmMain::Create();
        EXPECT_EQ(A(c.item)->isVisible(), c.visible);
        if (std::string(c.key) == "button_share") {
            EXPECT_TRUE(M().findChild<QWidget *>(QStringLiteral("tbShare"))->isHidden());
        }
        ProductConfig()->WriteString(QStringLiteral("gui"), QLatin1String(c.key), QStringLiteral("1"));
    }
    // The demo edition offers the QR code; without the switch it is gone.
    main_ = TfrmMain::Create();
    EXPECT_TRUE(A("mnuObjectAddQRCode")->isVisible());
    ProductConfig()->WriteString(QStringLiteral("engine"), QStringLiteral("qrcode"), QString());
    main_ = TfrmMain::Create();
    EXPECT_FALSE(A("mnuObjectAddQRCode")->isVisible());
    EXPECT_FALSE(A("mnuExtrasCreateSnapshots")->parent() == nullptr);
    EXPECT_FALSE(Menu("mnuExtras")->menuAction()->isVisible());
}

TEST_F(MainWindowTest, CommandsFollowTheProject) {
    // Without a project nothing that needs one can be chosen.
    for (const char *item : {"mnuFileSave", "mnuFileSaveAs", "mnuFileBackup", "mnuEditUndo", "mnuOrderOrder",
                             "mnuViewGridAlign"})
        EXPECT_FALSE(A(item)->isEnabled()) << item;
    EXPECT_TRUE(A("mnuFileOpen")->isEnabled());
    EXPECT_TRUE(A("mnuFileRestore")->isEnabled());
    // Forms that are not part of the program keep their items off.
    EXPECT_FALSE(A("mnuFileNew")->isEnabled());
    MainEntries().ShowSettings = nullptr;
    M().UpdateCommands(63);
    EXPECT_FALSE(A("mnuFileSettings")->isEnabled());
    MainEntries().ShowSettings = saved_.ShowSettings;
    M().UpdateCommands(63);
    EXPECT_TRUE(A("mnuFileSettings")->isEnabled());

    ASSERT_TRUE(NewBook());
    EXPECT_TRUE(A("mnuFileSaveAs")->isEnabled());
    EXPECT_TRUE(A("mnuFileSave")->isEnabled()); // a new project is modified
    EXPECT_TRUE(A("mnuEditPagesInsert")->isEnabled());
    EXPECT_FALSE(A("mnuEditNaviFirst")->isEnabled()); // on the cover
    EXPECT_TRUE(A("mnuEditNaviLast")->isEnabled());
    E().LastSpread();
    EXPECT_TRUE(A("mnuEditNaviFirst")->isEnabled());
    EXPECT_FALSE(A("mnuEditNaviNext")->isEnabled());
    // The caption and the status bar name the project and its format.
    EXPECT_TRUE(M().windowTitle().endsWith(QStringLiteral(" - Untitled"))) << M().windowTitle().toStdString();
    EXPECT_EQ(M().StatusPanel(4)->Text(), QStringLiteral("Demo 21 x 21"));
}

TEST_F(MainWindowTest, UndoCaptionNamesTheLastStep) {
    ASSERT_TRUE(NewBook());
    E().Navigate(2);
    E().ObjectAdd(otImage, QString(), -10000, -10000, 130, 90, 0, StateBit(losSelected));
    EXPECT_TRUE(A("mnuEditUndo")->isEnabled());
    EXPECT_EQ(A("mnuEditUndo")->text(), QStringLiteral("&Undo: Add element"));
    EXPECT_EQ(M().findChild<TZuToolbarButton *>(QStringLiteral("tbUndo"))->Hint(), QStringLiteral("Undo: Add element"));
    // The selection's position, size and angle in the status bar.
    EXPECT_TRUE(M().StatusPanel(1)->Text().contains(QStringLiteral("130")));
    A("mnuEditUndo")->trigger();
    EXPECT_TRUE(A("mnuEditRedo")->isEnabled());
    EXPECT_EQ(A("mnuEditRedo")->text(), QStringLiteral("&Redo: Add element"));

    // The next book has no step of the one before to name.
    dialogs_.answers = {mrNo};
    ASSERT_TRUE(NewBook());
    EXPECT_FALSE(A("mnuEditUndo")->isEnabled());
    EXPECT_EQ(A("mnuEditUndo")->text(), QStringLiteral("&Undo"));
    EXPECT_EQ(A("mnuEditRedo")->text(), QStringLiteral("&Redo"));
    EXPECT_EQ(M().findChild<TZuToolbarButton *>(QStringLiteral("tbRedo"))->Hint(),
              QStringLiteral("Redo"));
}

// A position and a size of hundreds of millimetres show whole, the unit
// included, beside the panel's picture.
TEST_F(MainWindowTest, StatusPanelsShowHundredsOfMillimetresWhole) {
    ASSERT_TRUE(NewBook());
    E().Navigate(2);
    E().ObjectAdd(otImage, QString(), -10000, -10000, 210, 160, 0, StateBit(losSelected));
    for (int i : {0, 1}) {
        const TStatusPanel *panel = M().StatusPanel(i);
        const QString text = panel->Text().trimmed();
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(text.contains(QRegularExpression(QStringLiteral("^[0-9]{3}\\.[0-9]{2} . [0-9]{3}\\.[0-9]{2} mm$"))));
        EXPECT_LE(20 + panel->fontMetrics().horizontalAdvance(text), panel->contentsRect().width() - 4);
    }
}

using HebrewMainWindow = wtest::Hebrew<MainWindowTest>;

// The format title a book made in English stores names its format in the
// status bar in Hebrew, whole in the bar's last panel, which takes the
// rest of the bar.
TEST_F(HebrewMainWindow, StatusNamesTheFormatInTheInterfacesLanguage) {
    TZuNewData d = DemoBook();
    d.FormatStr = QStringLiteral("Photo book 30 x 30 cm");
    ASSERT_TRUE(M().NewProject(d));
    const TStatusPanel *panel = M().StatusPanel(4);
    EXPECT_EQ(panel->Text(), QStringLiteral("\u05D0\u05DC\u05D1\u05D5\u05DD 30 x 30 \u05E1\u05F4\u05DE, "
                                            "\u05DB\u05E8\u05D9\u05DB\u05D4 \u05E7\u05E9\u05D4"));
    HandleModals();
    M().resize(1000, 700);
    M().show();
    WaitFor([&] { return panel->isVisible() && panel->width() > 200; }, 5000);
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->Text()), panel->contentsRect().width() - 4);
    EXPECT_GT(panel->width(), 200);
}

// Right to left the status bar shows the selection's measurements in their
// own order: "130.00 x 90.00 mm" and "0.00°" read from the left.
TEST_F(HebrewMainWindow, StatusMeasurementsKeepTheirOrder) {
    ASSERT_TRUE(NewBook());
    E().Navigate(2);
    E().ObjectAdd(otImage, QString(), -10000, -10000, 130, 90, 0, StateBit(losSelected));
    const struct {
        int panel;
        const char *last; // the part that ends the value
        int numbers;
    } cases[] = {{0, "mm", 2}, {1, "mm", 2}, {2, "\u00B0", 1}};
    for (const auto &c : cases) {
        const TStatusPanel *panel = M().StatusPanel(c.panel);
        const QString text = panel->Text();
        SCOPED_TRACE(text.toStdString());
        ASSERT_EQ(panel->layoutDirection(), Qt::RightToLeft);
        // Where each number starts, in reading order.
        QList<qsizetype> numbers;
        QRegularExpressionMatchIterator found =
            QRegularExpression(QStringLiteral("[0-9]+\\.[0-9]+")).globalMatch(text);
        while (found.hasNext())
            numbers << found.next().capturedStart();
        ASSERT_EQ(numbers.size(), c.numbers);
        // Laid out as the panel draws it.
        QTextLayout layout(text, panel->font());
        QTextOption option;
        option.setTextDirection(panel->layoutDirection());
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1000);
        layout.endLayout();
        // The cursor inside a part: the value's own edges are also the edges
        // of the runs around it.
        const auto x = [&](qsizetype at) { return line.cursorToX(int(at)); };
        if (c.numbers == 2) {
            EXPECT_LT(x(numbers.first() + 1), x(numbers.last() + 1));
        }
        EXPECT_LT(x(numbers.last() + 1), x(text.lastIndexOf(QString::fromUtf8(c.last))));
    }
    EXPECT_TRUE(M().StatusPanel(1)->Text().contains(QStringLiteral("130.00")));
}

TEST_F(MainWindowTest, PagesMenuListsTheAllowedCountsInColumns) {
    ASSERT_TRUE(NewBook(24));
    QMenu *pages = Menu("mnuEditPages");
    const int allowed = static_cast<int>(E().AllowedPageCounts.size());
    ASSERT_GT(allowed, 0);
    int counts = 0;
    for (QAction *a : pages->findChildren<QAction *>(Qt::FindDirectChildrenOnly))
        counts += MenuTag(a) == 256 ? 1 : 0;
    EXPECT_EQ(counts, allowed);
    // The project's count is checked.
    const int index = E().IndexOfPageCount(E().GetPageCount());
    ASSERT_GE(index, 0) << E().GetPageCount() << " of " << E().AllowedPageCounts.join(u',').toStdString();
    EXPECT_TRUE(M().findChild<QAction *>(QStringLiteral("mnuEditPages%1").arg(index))->isChecked());

    // Seventeen counts break before the 5th, 11th and 17th.
    QStringList many;
    for (int i = 0; i < 17; ++i)
        many << QString::number(6 + 2 * i);
    E().AllowedPageCounts = many;
    M().RebuildMenus();
    QList<int> perColumn;
    for (int column = 0;; ++column) {
        const int n = static_cast<int>(
            pages->findChildren<QToolButton *>(QStringLiteral("PagesColumn%1").arg(column)).size());
        if (n == 0)
            break;
        perColumn << n;
    }
    EXPECT_EQ(perColumn, (QList<int>{4, 6, 6, 1}));
    EXPECT_EQ(M().findChild<QAction *>(QStringLiteral("mnuEditPages4"))->text(), QStringLiteral("14 pages"));
}

TEST_F(MainWindowTest, TipsOfTheMessageBarFollowTheirSettings) {
    ASSERT_TRUE(NewBook());
    // The demo book has a bleed: its tip is there after the book was made.
    EXPECT_TRUE(M().MessageBar()->HasMessage(QStringLiteral("tip_bleed")));
    EXPECT_EQ(M().MessageBar()->Bars().value(0)->Caption(), M().Text(QStringLiteral("TxtMsgBarbleed")));
    EXPECT_TRUE(M().MessageBar()->Bars().value(0)->Caption().startsWith(QStringLiteral("Tip: the pages")));
    // A tip switched off by its check box never comes back.
    M().MessageBar()->Clear();
    UserIniWriteValue(QStringLiteral("messages"), QStringLiteral("bleed"), QStringLiteral("0"), false);
    M().ShowTipBar(QStringLiteral("bleed"), 20);
    EXPECT_FALSE(M().MessageBar()->HasMessage(QStringLiteral("tip_bleed")));
    // The editor's own tips reach the bar.
    ShowTipBar(QStringLiteral("spine"), 22);
    EXPECT_TRUE(M().MessageBar()->HasMessage(QStringLiteral("tip_spine")));
}

TEST_F(MainWindowTest, ViewExtrasKeepTheHiddenChoice) {
    ASSERT_TRUE(NewBook());
    M().SetCreativeMode(true, false);
    A("mnuViewExtrasNone")->trigger();
    EXPECT_EQ(E().ViewExtras, 0);
    // All is there right after None.
    A("mnuViewExtrasAll")->trigger();
    EXPECT_EQ(E().ViewExtras, 31);
    // Extras hidden: the choice shows as bullets and nothing is drawn.
    A("mnuViewExtrasShowHide")->trigger();
    EXPECT_EQ(E().ViewExtras, 0);
    EXPECT_TRUE(A("mnuViewExtrasGrid")->property("RadioBullet").toBool());
    // Choosing a bulleted kind shows it again.
    A("mnuViewExtrasBleed")->trigger();
    EXPECT_TRUE(A("mnuViewExtrasBleed")->isChecked());
    EXPECT_FALSE(A("mnuViewExtrasBleed")->property("RadioBullet").toBool());
    EXPECT_NE(E().ViewExtras & 8, 0);
}

class PopupTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(NewBook());
        E().Navigate(2);
        M().SetCreativeMode(true, false);
    }
    QList<int> Offered(TFBLayoutObject *Element) {
        E().SetSelectedObject(Element);
        M().ObjectPopupClick(M().ObjectPopup());
        return VisibleTags(M().ObjectPopup());
    }
};

TEST_F(PopupTest, PageNumberOffersOnlyEditAndDelete) {
    E().ObjectAddInAllPages(otPageNumber, QString(), -10000, -10000, -9999, -9999, 0, 0);
    TFBLayoutObject *number = nullptr;
    for (TFBObjectIni *ini : E().AllRecords())
        if (ini->ObjectType == otPageNumber && !number)
            number = E().FindObjectOnSpread(ini->Id);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(Offered(number), (QList<int>{0, 6}));
}

TEST_F(PopupTest, PictureOffersItsCommands) {
    TFBLayoutObject *picture = E().ObjectAdd(otImage, QString(), -10000, -10000, 130, 90, 0, 0);
    ASSERT_NE(picture, nullptr);
    const QList<int> offered = Offered(picture);
    for (int item : {0, 2, 3, 4, 6, 11, 12, 13, 14, 15, 16, 17})
        EXPECT_TRUE(offered.contains(item)) << item;
    // Nothing to paste yet; no dates of a calendar; the element check only
    // with a warning beyond "empty"; no picture yet: its information is off.
    for (int item : {1, 5, 24})
        EXPECT_FALSE(offered.contains(item)) << item;
    EXPECT_FALSE(FindPopupItemByTag(M().ObjectPopup(), 256 + 23)->isEnabled());
    A("mnuObjectCopy")->trigger();
    EXPECT_TRUE(Offered(picture).contains(5));
    // Creative mode off: the editing items go.
    M().SetCreativeMode(false, false);
    const QList<int> plain = Offered(picture);
    for (int item : {3, 4, 5, 6, 11, 12, 13})
        EXPECT_FALSE(plain.contains(item)) << item;
    // Lock from the pop-up locks the element, as Object > Lock does.
    M().SetCreativeMode(true, false);
    Offered(picture);
    ClickPopupItem(M().ObjectPopup(), 256 + 11);
    EXPECT_TRUE(E().CanExecute(12, picture));
}

// The layout stored at the end of a run comes back with the page in view.
TEST_F(MainWindowTest, StoredLayoutKeepsThePageInView) {
    const struct {
        const char *splitter1, *splitter2;
        int left;
        bool explorer, tools;
    } cases[] = {
        {"1;300", "1;280", 300, true, true},
        {"1;2000", "1;280", 400, true, true}, // kept within the drag limits
        {"0;250", "0;280", 0, false, false},  // both panels collapsed
        {"", "", -1, true, true},             // a fresh user
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.splitter1);
        UserIniWriteValue(QStringLiteral("dialogs"), QStringLiteral("splitter1"), QLatin1String(c.splitter1), false);
        UserIniWriteValue(QStringLiteral("dialogs"), QStringLiteral("splitter2"), QLatin1String(c.splitter2), false);
        main_ = TfrmMain::Create();
        // The first idle moment shows the creative-mode tip.
        HandleModals();
        main_->resize(1280, 860);
        main_->show();
        WaitFor([this] { return main_->PageView()->width() > 0 && main_->isVisible(); }, 2000);
        WaitFor(nullptr, 100);
        EXPECT_GT(M().PageView()->width(), 300);
        EXPECT_EQ(A("mnuWindowExplorer")->isChecked(), c.explorer);
        EXPECT_EQ(A("mnuWindowToolsLib")->isChecked(), c.tools);
        QWidget *left = M().findChild<QWidget *>(QStringLiteral("panLeft"));
        if (c.left > 0) {
            EXPECT_EQ(left->width(), c.left);
        } else if (c.left == 0) {
            EXPECT_LT(left->width(), 10);
        }
        M().SaveGuiState();
        if (c.left > 0) {
            EXPECT_EQ(UserIniReadString(QStringLiteral("dialogs"), QStringLiteral("splitter1")),
                      QStringLiteral("1;%1").arg(c.left));
        }
        main_->hide();
    }
}

} // namespace

// A stop asked from outside while a dialog waits for the user closes the
// dialog as if cancelled, then the window, as closing it by hand would.
TEST_F(MainWindowTest, QuitRequestClosesADialogWaitingForTheUser) {
    M().show();
    QDialog dialog(&M());
    QTimer::singleShot(0, &M(), [this] { QMetaObject::invokeMethod(&M(), "RequestQuit", Qt::QueuedConnection); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    while (M().isVisible() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(M().isVisible());
}
