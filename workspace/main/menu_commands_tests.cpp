// The menu handlers of the main window: what they change in the book, what
// they leave alone, the order command's way to the order flow and the
// addresses they open.

#include "controls/views/img_view32.h"
#include "document/elements/image_object.h"
#include "document/elements/text_object.h"
#include "tests/support/url_catcher.h"
#include "workspace/tests/main_window_fixture.h"

#include <QKeyEvent>

namespace {

class MenuCommands : public wtest::MainWindowTest {
protected:
    void PrepareSettings(TZuMemIniFile &Ini) override {
        Ini.WriteString(QStringLiteral("messages"), QStringLiteral("zuoreminder"), QStringLiteral("0"));
    }
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        HandleModals();
        ASSERT_TRUE(NewBook());
        E().Navigate(2);
        base_ = Elements();
    }
    // Pictures and texts of the shown spread, beyond those the style put there.
    int Elements() const {
        const TFBEdit &e = *main_->Editor();
        int n = 0;
        for (const TFBObjectIni *ini : e.AllRecords())
            n += (ini->ObjectType == otImage || ini->ObjectType == otText) && e.FindObjectOnSpread(ini->Id) ? 1 : 0;
        return n - base_;
    }
    int base_ = 0;
};

TEST_F(MenuCommands, AddCommandsPlaceTheirElements) {
    M().SetCreativeMode(true, false);
    A("mnuObjectAddImage")->trigger();
    ASSERT_NE(E().Selected, nullptr);
    EXPECT_EQ(E().Selected->Ini->ObjectType, otImage);
    EXPECT_FLOAT_EQ(E().Selected->Width, 130);
    EXPECT_FLOAT_EQ(E().Selected->Height, 90);
    A("mnuObjectAddText")->trigger();
    EXPECT_EQ(E().Selected->Ini->ObjectType, otText);
    EXPECT_FLOAT_EQ(E().Selected->Width, 80);
    EXPECT_EQ(Elements(), 2);
    // Cut and paste through the menu.
    A("mnuObjectCut")->trigger();
    EXPECT_EQ(Elements(), 1);
    A("mnuObjectPaste")->trigger();
    EXPECT_EQ(Elements(), 2);
}

// Outside creative mode the element commands and the Delete key do nothing.
TEST_F(MenuCommands, CreativeModeOffLeavesElementsAlone) {
    M().SetCreativeMode(true, false);
    A("mnuObjectAddImage")->trigger();
    TFBLayoutObject *picture = E().Selected;
    ASSERT_NE(picture, nullptr);
    M().SetCreativeMode(false, false);
    EXPECT_FALSE(Menu("mnuObject")->menuAction()->isVisible());
    E().SetSelectedObject(picture);
    for (const char *item : {"mnuObjectCut", "mnuObjectCopy", "mnuObjectPaste", "mnuObjectDelete"})
        M().mnuObjectClick(A(item));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(main_.get(), &del);
    EXPECT_EQ(Elements(), 1);
    EXPECT_EQ(E().FindObjectOnSpread(picture->Ini->Id), picture);
    // In creative mode the Delete key deletes it.
    M().SetCreativeMode(true, false);
    E().SetSelectedObject(picture);
    M().UpdateCommands(63);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(main_.get(), &again);
    EXPECT_EQ(Elements(), 0);
}

// Ctrl+Enter and the pop-up's first item open the editor of the selected
// element's kind, over the main window, with the page view disabled while
// it is open; a picture applied by its editor is refreshed on the page.
TEST_F(MenuCommands, EditCommandOpensTheEditorOfTheElementsKind) {
    QStringList calls;
    bool viewEnabled = true;
    MainEntries().EditImageObject = [&](TFBImageObject &Image, QWidget *Parent) {
        calls << QStringLiteral("image");
        EXPECT_EQ(&Image, E().Selected);
        EXPECT_EQ(Parent, &M());
        viewEnabled = M().PageView()->isEnabled();
        return true;
    };
    MainEntries().EditTextObject = [&](TFBEdit &Edit, TFBTextObject *Text, QWidget *) {
        calls << QStringLiteral("text");
        EXPECT_EQ(&Edit, &E());
        EXPECT_EQ(Text, E().Selected);
        return false;
    };
    M().SetCreativeMode(true, false);
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    const QString file = Path(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(photo.save(file, "JPEG"));
    E().ObjectAdd(otImage, file, -10000, -10000, 130, 90, 0, StateBit(losSelected));
    ASSERT_NE(E().Selected, nullptr);
    M().UpdateCommands(63);
    ASSERT_TRUE(A("mnuObjectEdit")->isEnabled());
    A("mnuObjectEdit")->trigger();
    EXPECT_FALSE(viewEnabled);
    EXPECT_TRUE(M().PageView()->isEnabled());

    A("mnuObjectAddText")->trigger();
    ASSERT_EQ(E().Selected->Ini->ObjectType, otText);
    M().EditObject(E().Selected, 0);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("image"), QStringLiteral("text")}));
    EXPECT_TRUE(M().PageView()->isEnabled());
}

TEST_F(MenuCommands, NavigationAndEmptyingPages) {
    A("mnuEditNaviLast")->trigger();
    EXPECT_EQ(E().CurrentSpread, static_cast<int>(E().Spreads.size()) - 1);
    A("mnuEditNaviFirst")->trigger();
    EXPECT_EQ(E().CurrentSpread, 0);
    A("mnuEditNaviNext")->trigger();
    A("mnuEditNaviNext")->trigger();
    EXPECT_EQ(E().CurrentSpread, 2);
    M().SetCreativeMode(true, false);
    A("mnuObjectAddText")->trigger();
    ASSERT_EQ(Elements(), 1);
    M().UpdateCommands(63);
    ASSERT_TRUE(A("mnuEditEmptyBoth")->isEnabled());
    dialogs_.answers = {mrYes, mrOk};
    A("mnuEditEmptyBoth")->trigger();
    EXPECT_LT(Elements(), 1);
}

// Import of a layout: scales that are no numbers import nothing.
TEST_F(MenuCommands, LayoutImportNeedsNumericScales) {
    M().SetCreativeMode(true, false);
    A("mnuObjectAddText")->trigger();
    fileAnswers << Path(QStringLiteral("Other.vbk"));
    ASSERT_EQ(M().SaveProject(2), spDone);
    // Boxes of the whole book.
    const auto boxes = [this] {
        int n = 0;
        for (const TFBObjectIni *ini : E().AllRecords())
            n += ini->ObjectType == otImage || ini->ObjectType == otText ? 1 : 0;
        return n;
    };
    const int before = boxes();
    // The input dialog's answer comes from the host.
    struct Host : wtest::TDialogAnswers {
        TMessageDialogResult Run(const TMessageDialogRequest &r) override {
            TMessageDialogResult out = TDialogAnswers::Run(r);
            out.EditText = text;
            return out;
        }
        QString text;
    } host;
    SetMessageDialogHost(&host);
    for (const char *scale : {"wide;tall", "1;", "0;0"}) {
        host.answers = {mrOk};
        host.text = QLatin1String(scale);
        fileAnswers << Path(QStringLiteral("Other.vbk"));
        M().mnuExtrasClick(A("mnuExtraImportLayout"));
        EXPECT_EQ(boxes(), before) << scale;
    }
    host.answers = {mrOk};
    host.text = QStringLiteral("1;1");
    fileAnswers << Path(QStringLiteral("Other.vbk"));
    M().mnuExtrasClick(A("mnuExtraImportLayout"));
    SetMessageDialogHost(&dialogs_);
    EXPECT_GT(boxes(), before);
}

// Snapshots of an unnamed book go to a folder named for it; template
// snapshots need a saved book.
TEST_F(MenuCommands, SnapshotsOfAnUnnamedBook) {
    M().mnuExtrasClick(A("mnuExtrasCreateSnapshotsFB"));
    const QDir folder(Path(QStringLiteral("snapshots/Untitled FlipBook")));
    EXPECT_EQ(folder.entryList({QStringLiteral("*.jpg")}, QDir::Files).size(), static_cast<int>(E().Spreads.size()));
    EXPECT_TRUE(QDir(Path(QStringLiteral("snapshots"))).entryList({QStringLiteral("*.jpg")}, QDir::Files).isEmpty());
    M().mnuExtrasClick(A("mnuExtrasCreateSnapshotsTemplate"));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("Projects/snapshots"))));
}

// A snapshot folder may hold the user's own files: an export replaces the
// snapshots an earlier one wrote there and leaves everything else.
TEST_F(MenuCommands, SnapshotsLeaveTheUsersFilesAlone) {
    E().FileName = Path(QStringLiteral("Projects/Holiday.vbk"));
    const int spreads = static_cast<int>(E().Spreads.size());
    const struct {
        const char *item, *folder;
    } cases[] = {
        {"mnuExtrasCreateSnapshotsTemplate", "Projects/snapshots"},
        {"mnuExtrasCreateSnapshots", "snapshots/Holiday"},
        {"mnuExtrasCreateSnapshotsFB", "snapshots/Holiday FlipBook"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        const QString folder = Path(QLatin1String(c.folder));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/trip")));
        const QStringList mine = {QStringLiteral("photo.jpg"), QStringLiteral("trip/snapshot1.jpg"),
                                  QStringLiteral("snapshot1.jpg.txt"),
                                  QStringLiteral("Snapshot2.JPG")};
        for (const QString &name : mine)
            vtest::WriteFileBytes(folder + u'/' + name, "the user's");
        // Left by an export of a longer book.
        vtest::WriteFileBytes(folder + QStringLiteral("/snapshot%1.jpg").arg(spreads + 3), "old");
        M().mnuExtrasClick(A(c.item));
        for (const QString &name : mine)
            EXPECT_EQ(vtest::ReadFileBytes(folder + u'/' + name), "the user's")
                << name.toStdString();
        QStringList written =
            QDir(folder).entryList({QStringLiteral("snapshot*.jpg")}, QDir::Files, QDir::Name);
        written.removeAll(QStringLiteral("Snapshot2.JPG"));
        EXPECT_EQ(written.size(), spreads) << written.join(u' ').toStdString();
        EXPECT_FALSE(written.contains(QStringLiteral("snapshot%1.jpg").arg(spreads + 3)));
    }
}

class OrderCommand : public MenuCommands {
protected:
    void SetUp() override {
        MenuCommands::SetUp();
        if (HasFatalFailure())
            return;
        MainEntries().RunOrderFlow = [this](TFBEdit &, QWidget *) { ++orders; };
        MainEntries().ShowProjectCheck = [this](int Mode, TFBLayoutObject *) {
            checks << Mode;
            return checkPasses;
        };
        // The book is saved: ordering asks nothing about it.
        fileAnswers << Path(QStringLiteral("Order.vbk"));
        ASSERT_EQ(M().SaveProject(2), spDone);
        dialogs_.shown.clear();
    }
    int orders = 0;
    QList<int> checks;
    bool checkPasses = true;
};

// Empty boxes alone are no reason to stop an order.
TEST_F(OrderCommand, OnlyEmptyBoxesGoStraightToTheOrder) {
    M().SetCreativeMode(true, false);
    A("mnuObjectAddImage")->trigger();
    fileAnswers << Path(QStringLiteral("Order.vbk"));
    dialogs_.answers = {mrOk};
    A("mnuOrderOrder")->trigger();
    EXPECT_EQ(orders, 1);
    EXPECT_TRUE(checks.isEmpty());
}

TEST_F(OrderCommand, WarningsLeadThroughTheCheck) {
    // A picture far too small for its box carries a resolution warning.
    QImage tiny(20, 15, QImage::Format_RGB32);
    tiny.fill(Qt::red);
    const QString photo = Path(QStringLiteral("tiny.jpg"));
    ASSERT_TRUE(tiny.save(photo, "JPEG"));
    E().ObjectAdd(otImage, photo, -10000, -10000, 130, 90, 0, 0);
    ASSERT_TRUE(E().HasWarnings(WarningBit(wlEmpty)));
    fileAnswers << Path(QStringLiteral("Order.vbk"));
    // Saved first (OK), the warning (OK), the check, the confirmation.
    dialogs_.answers = {mrOk, mrOk, mrOk};
    dialogs_.check = 1;
    A("mnuOrderOrder")->trigger();
    EXPECT_EQ(checks, QList<int>{0});
    EXPECT_EQ(orders, 1);
    ASSERT_EQ(dialogs_.shown.size(), 3);
    EXPECT_EQ(dialogs_.shown[1], M().Text(QStringLiteral("MsgOrderError")));

    // With the warning switched off the check opens at once; a check that
    // is not passed ends the order.
    UserIniWriteValue(QStringLiteral("messages"), QStringLiteral("ordercheck"), 0, false);
    dialogs_.shown.clear();
    checkPasses = false;
    A("mnuOrderOrder")->trigger();
    EXPECT_TRUE(dialogs_.shown.isEmpty());
    EXPECT_EQ(checks, (QList<int>{0, 0}));
    EXPECT_EQ(orders, 1);
}

// The program's own order flow runs from the menu: without the lab it ends
// at its first step with the lab's message, and the window takes input again.
TEST_F(OrderCommand, TheMenuRunsTheOrderFlow) {
    MainEntries().RunOrderFlow = saved_.RunOrderFlow;
    ASSERT_TRUE(MainEntries().RunOrderFlow);
    ProductConfig()->WriteString(QStringLiteral("upload"), QStringLiteral("apihost"), QStringLiteral("127.0.0.1:9"));
    ASSERT_TRUE(A("mnuOrderOrder")->isEnabled());
    A("mnuOrderOrder")->trigger();
    ASSERT_EQ(dialogs_.shown.size(), 1);
    EXPECT_EQ(dialogs_.shown[0],
              QStringLiteral("The lab cannot be reached. Please check your internet connection and try again."));
    EXPECT_TRUE(M().isEnabled());
    EXPECT_TRUE(QDir(Path(QStringLiteral("wtmp"))).entryList(QDir::Files).isEmpty());
}

// Addresses of the product configuration open percent-encoded, with the
// home page filled as the about box fills it and the price page given the
// page count.
TEST_F(MenuCommands, LinksOpenTheirAddresses) {
    vtest::TUrlCatcher catcher;
    A("mnuHelpWebsite")->trigger();
    A("mnuOrderPrice")->trigger();
    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(catcher.Texts()[0],
              QStringLiteral("http://127.0.0.1:8731/home?licence=VLB-DEMO&version=0.1.0&language=english"));
    EXPECT_EQ(catcher.Texts()[1], QStringLiteral("http://127.0.0.1:8731/price?product=00&format=210&pages=%1"
                                                 "&language=english")
                                      .arg(E().GetPageCount()));
}

class HebrewMenuCommands : public MenuCommands {
protected:
    void PrepareSettings(TZuMemIniFile &Ini) override {
        MenuCommands::PrepareSettings(Ini);
        Ini.WriteString(QStringLiteral("common"), QStringLiteral("language"), QStringLiteral("hebrew"));
    }
};

// Right to left the first spread is at the right: Navigate > First (whose
// caption reads "last") goes to the last spread.
TEST_F(HebrewMenuCommands, NavigateFirstGoesToTheLastSpread) {
    EXPECT_EQ(M().layoutDirection(), Qt::RightToLeft);
    A("mnuEditNaviFirst")->trigger();
    EXPECT_EQ(E().CurrentSpread, static_cast<int>(E().Spreads.size()) - 1);
    EXPECT_FALSE(A("mnuEditNaviFirst")->isEnabled());
    EXPECT_TRUE(A("mnuEditNaviLast")->isEnabled());
    A("mnuEditNaviLast")->trigger();
    EXPECT_EQ(E().CurrentSpread, 0);
    EXPECT_EQ(A("mnuEditNaviFirst")->text(), QString::fromUtf8("הכפולה האחרונה"));
}

} // namespace
