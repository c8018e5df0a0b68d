// The program on its own X server, as a user drives it: a copied demo
// installation with a home of its own, the program's test driver with real
// dialogs (it reports where its windows are and answers the start
// assistant), keys and clicks through xdotool, pictures and texts through
// the X clipboard (xclip), the saved archive judged by unzip, the settings
// by crudini and the screen by ImageMagick's compare.

#include "core/formats/archive_inspection.h"
#include "orders/tests/demo_lab.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/gui_session.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <csignal>
#include <optional>
#include <unistd.h>

namespace {

QString DriverProgram() { return QCoreApplication::applicationDirPath() + QStringLiteral("/volumbra_startup_driver"); }

QString ShotFolder() {
    return vtest::BinaryPath(QStringLiteral("test-screenshots/")) +
           QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

class MainWindowOnScreen : public vtest::TempDirTest {
protected:
    void SetUp() override {
        VTEST_REQUIRE_GUI();
        for (const char *tool : {"xclip", "crudini", "unzip", "compare"})
            VTEST_REQUIRE_TOOL(tool);
        ASSERT_TRUE(inst_.Create(DriverProgram())) << inst_.Error().toStdString();
    }
    void TearDown() override {
        if (app_)
            app_->Finish(5000);
    }

    // The program with the given arguments; waits for its main window.
    void Start(const QStringList &args = {}) {
        if (app_)
            app_->Finish(5000);
        app_ = std::make_unique<vtest::TGuiDriver>(inst_.Exe());
        inst_.ApplyTo(*app_);
        app_->SetEnv(QStringLiteral("VOLUMBRA_DRIVER_DIALOGS"), QStringLiteral("real"));
        if (realAssistant_)
            app_->SetEnv(QStringLiteral("VOLUMBRA_DRIVER_ASSISTANT"), QStringLiteral("real"));
        if (webEngine_) {
            // Its sandbox is the program's own affair (run as root, it must
            // go without one).
            app_->AllowWebEngine(false);
        }
        ASSERT_TRUE(app_->Start(args)) << app_->Transcript().toStdString();
        main_ = app_->WaitWindow(QStringLiteral("main"), 240000);
        ASSERT_FALSE(main_.isEmpty()) << app_->Transcript().toStdString();
    }
    // Waits for a modal window of the object name and answers it with keys.
    void AnswerModal(const QString &name, const QString &keys) {
        const QString w = app_->WaitWindow(name, 60000);
        ASSERT_FALSE(w.isEmpty()) << name.toStdString() << "\n" << app_->Transcript().toStdString();
        EXPECT_TRUE(vtest::Key(w, keys));
    }
    // Types a text into the focused field of a window.
    void Type(const QString &window, const QString &text) {
        vtest::Activate(window);
        vtest::XDoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
        vtest::SyncDisplay();
    }
    QStringList Ask(const QStringList &command, const QString &answer) {
        app_->Send(command);
        return app_->WaitLine(answer, 30000);
    }
    // The page view as shown now, cut from the screen.
    QString ShootPage(const QString &name) {
        const QStringList r = Ask({QStringLiteral("pageview")}, QStringLiteral("pageview"));
        const QImage screen = vtest::Screenshot(QStringLiteral("root"), name + QStringLiteral("-screen"));
        const QImage page = screen.copy(r.value(1).toInt(), r.value(2).toInt(), r.value(3).toInt(), r.value(4).toInt());
        const QString file = ShotFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
        page.save(file);
        return file;
    }
    void WaitPageView() {
        const QStringList r = app_->WaitLine(QStringLiteral("pageview"), 240000);
        ASSERT_EQ(r.size(), 5) << app_->Transcript().toStdString();
        vtest::SyncDisplay();
    }
    // A text or picture on the X clipboard, as another program puts it there;
    // returns once the clipboard offers Target (xclip's first process ends
    // before the one it leaves behind owns the clipboard).
    void Clipboard(const QStringList &args, const QByteArray &input, const QByteArray &target) {
        EXPECT_TRUE(vtest::SetClipboard(args, input, target)) << "the clipboard does not offer " << target.constData();
    }
    QStringList State() { return Ask({QStringLiteral("state")}, QStringLiteral("state")); }
    // The number of pictures and texts once it is Count: keys and clicks
    // reach the program through the X server, the questions through its
    // input, so a question can overtake them.
    int Elements(int count) {
        int n = -1;
        for (int i = 0; i < 300 && n != count; ++i) {
            if (i > 0)
                QThread::msleep(100);
            n = State().value(5).toInt();
        }
        return n;
    }
    // The quick assistant's state: "quick", pictures listed, whether the
    // listing runs, pictures collected, page.
    // True once Done holds for it.
    bool WaitQuick(const std::function<bool(const QStringList &)> &Done) {
        return !app_->AskUntil({QStringLiteral("quick")}, QStringLiteral("quick"), Done).isEmpty();
    }
    // Installation defaults ({section, key, value}) written before the
    // program starts.
    bool SetDefaults(const QList<QStringList> &sets) {
        const QString defaults = inst_.Folder() + QStringLiteral("/inst/volumbra.ini");
        for (const QStringList &set : sets)
            if (vtest::RunTool(QStringLiteral("crudini"), QStringList{QStringLiteral("--set"), defaults} + set).exitCode != 0)
                return false;
        return true;
    }
    // A copy of the demo book in the installation's folder; empty when the
    // demo projects are not built.
    QString CopyDemoBook() {
        const QString demo = vtest::DataPath(QStringLiteral("projects/Demo book.vbk"));
        const QString book = inst_.Folder() + QStringLiteral("/Book.vbk");
        return QFileInfo(demo).isFile() && QFile::copy(demo, book) ? book : QString();
    }
    // Waits until no dialog or task of the program is open.
    void Ready() { ASSERT_FALSE(Ask({QStringLiteral("ready")}, QStringLiteral("ready")).isEmpty()) << app_->Transcript().toStdString(); }
    QString Crudini(const QString &section, const QString &key) {
        return QString::fromUtf8(vtest::RunTool(QStringLiteral("crudini"),
                                                {QStringLiteral("--get"), inst_.UserIni(), section, key})
                                     .out)
            .trimmed();
    }
    // Ends the program as a crash or a power cut would.
    void Kill() {
        const QStringList pid = Ask({QStringLiteral("pid")}, QStringLiteral("pid"));
        ASSERT_EQ(pid.size(), 2);
        ::kill(static_cast<pid_t>(pid[1].toLongLong()), SIGKILL);
        app_->Finish(10000);
        app_.reset();
    }

    // Our own drag within the main window, then until the program is idle.
    void DragInWindow(const QPoint &from, const QPoint &to) {
        vtest::Drag(main_, from, to);
        Ready();
    }

    // Clicks the named control of the window shown in Window.
    void Press(const QString &window, const QString &name) {
        const QStringList g = Ask({QStringLiteral("geometry"), name}, QStringLiteral("geometry"));
        ASSERT_EQ(g.size(), 7) << name.toStdString() << "\n" << app_->Transcript().toStdString();
        vtest::Click(window, g[2].toInt() + g[4].toInt() / 2, g[3].toInt() + g[5].toInt() / 2);
    }

    // Clicks the tool bar's add button, which puts a new picture box on the
    // page and selects it; the box's rectangle ("selected", x, y, w, h), or
    // nothing when no box came.
    QStringList AddPictureBox() {
        const QStringList add = Ask({QStringLiteral("geometry"), QStringLiteral("tbObject")}, QStringLiteral("geometry"));
        if (add.size() != 7)
            return {};
        const int boxes = State().value(5).toInt();
        vtest::Click(main_, add[2].toInt() + 12, add[3].toInt() + add[5].toInt() / 2);
        if (Elements(boxes + 1) != boxes + 1)
            return {};
        Ready();
        return Ask({QStringLiteral("selected")}, QStringLiteral("selected"));
    }

    // The program started in Language ("en" or "he") with its real start
    // assistant, which opens at the empty workspace; the assistant's window.
    // The creative-mode tip, which would come first, has tests of its own.
    QString StartWithTheAssistant(const QString &language) {
        EXPECT_TRUE(SetDefaults({{QStringLiteral("messages"), QStringLiteral("creativemode"), QStringLiteral("0")}}));
        if (language == u"he")
            inst_.SetLanguage(QStringLiteral("hebrew"));
        realAssistant_ = true;
        Start();
        return app_->WaitWindow(QStringLiteral("frmAssistant"), 60000);
    }

    // The start assistant on the calendar page of a new calendar (the
    // second product, its first format); the assistant's window.
    QString StartANewCalendar(const QString &language) {
        const QString form = StartWithTheAssistant(language);
        if (form.isEmpty())
            return {};
        Press(form, QStringLiteral("sbtNew"));
        // The last product (End, however often a slow key repeats).
        vtest::Key(form, QStringLiteral("End"));
        Press(form, QStringLiteral("btOK"));
        Press(form, QStringLiteral("btOK"));
        // Once the calendar page is on the screen.
        QThread::msleep(vtest::ScaledWaitMs(600));
        return form;
    }

    vtest::TDemoInstallation inst_{Path(QStringLiteral("demo"))};
    std::unique_ptr<vtest::TGuiDriver> app_;
    QString main_;
    bool realAssistant_ = false;
    bool webEngine_ = false;
};

// A new book from the File menu, a picture and a text from the clipboard,
// saved under a typed name; the saved book opens again looking the same.
TEST_F(MainWindowOnScreen, NewBookIsSavedAndOpensAgain) {
    Start();
    // A fresh user: the creative-mode tip, ticked, switches creative mode on.
    const QString tip = app_->WaitWindow(QStringLiteral("frmTips"), 60000);
    ASSERT_FALSE(tip.isEmpty()) << app_->Transcript().toStdString();
    vtest::Screenshot(tip, QStringLiteral("creative-mode-tip-en"));
    const QStringList check = Ask({QStringLiteral("geometry"), QStringLiteral("chkbCheck")}, QStringLiteral("geometry"));
    ASSERT_EQ(check.size(), 7);
    vtest::Click(tip, check[2].toInt() + 8, check[3].toInt() + check[5].toInt() / 2);
    const QStringList close = Ask({QStringLiteral("geometry"), QStringLiteral("btClose")}, QStringLiteral("geometry"));
    ASSERT_EQ(close.size(), 7);
    vtest::Click(tip, close[2].toInt() + close[4].toInt() / 2, close[3].toInt() + close[5].toInt() / 2);
    Ready();
    EXPECT_EQ(State().value(6), QStringLiteral("1")) << "creative mode";

    vtest::Key(main_, QStringLiteral("ctrl+n"));
    WaitPageView();
    const int boxes = State().value(5).toInt();
    // Without the extras the page shows only what is on it.
    vtest::Key(main_, QStringLiteral("ctrl+h"));
    const QString empty = ShootPage(QStringLiteral("new-book-en"));

    QImage photo(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x * 255 / 320, 90, y * 255 / 240));
    const QString photoFile = Path(QStringLiteral("photo.png"));
    ASSERT_TRUE(photo.save(photoFile));
    vtest::Key(main_, QStringLiteral("alt+o"));
    vtest::Key(main_, QStringLiteral("a"));
    vtest::Key(main_, QStringLiteral("p"));
    ASSERT_EQ(Elements(boxes + 1), boxes + 1) << app_->Transcript().toStdString();
    const QString box = ShootPage(QStringLiteral("picture-box-en"));
    Clipboard({QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"), photoFile}, {}, "image/png");
    vtest::Key(main_, QStringLiteral("ctrl+alt+v"));
    double pasted = 0;
    for (int i = 0; i < 20 && pasted <= 0.01; ++i)
        pasted = vtest::MagickRmse(ShootPage(QStringLiteral("pasted-picture-en")), box);
    EXPECT_GT(pasted, 0.01) << "no picture pasted";
    vtest::Key(main_, QStringLiteral("alt+o"));
    vtest::Key(main_, QStringLiteral("a"));
    vtest::Key(main_, QStringLiteral("t"));
    Clipboard({QStringLiteral("-i")}, "Summer by the sea", "UTF8_STRING");
    vtest::Key(main_, QStringLiteral("ctrl+alt+v"));
    EXPECT_EQ(Elements(boxes + 2), boxes + 2) << app_->Transcript().toStdString();
    const QString filled = ShootPage(QStringLiteral("filled-book-en"));
    EXPECT_GT(vtest::MagickRmse(filled, empty), 0.01);

    // The element pop-up of the selected text.
    const QStringList sel = Ask({QStringLiteral("selected")}, QStringLiteral("selected"));
    ASSERT_EQ(sel.size(), 5);
    vtest::Click(main_, sel[1].toInt() + sel[3].toInt() / 2, sel[2].toInt() + sel[4].toInt() / 2, 3);
    const QString popup = app_->WaitWindow(QStringLiteral("ObjectPopup"), 20000);
    vtest::Screenshot(QStringLiteral("root"), QStringLiteral("object-popup-en"));
    vtest::Key(popup.isEmpty() ? main_ : popup, QStringLiteral("Escape"));

    // Ctrl+S asks for the name; the reminder tip follows the save.
    const QString book = inst_.Folder() + QStringLiteral("/Holiday.vbk");
    vtest::Key(main_, QStringLiteral("ctrl+s"));
    const QString save = app_->WaitWindow(QStringLiteral("ZuSaveDialog"), 60000);
    ASSERT_FALSE(save.isEmpty()) << app_->Transcript().toStdString();
    vtest::Key(save, QStringLiteral("ctrl+a"));
    Type(save, book);
    vtest::Key(save, QStringLiteral("Return"));
    AnswerModal(QStringLiteral("frmTips"), QStringLiteral("Escape"));
    Ready();
    const QStringList state = State();
    EXPECT_EQ(state.value(2), QStringLiteral("0")) << "still modified";
    EXPECT_EQ(state.value(7), book);
    const vtest::ToolResult unzip =
        vtest::RunToolWithBytes({"unzip", "-t", "-P", ProjectArchivePassword(), QFile::encodeName(book)});
    EXPECT_EQ(unzip.exitCode, 0) << unzip.out.toStdString();
    EXPECT_EQ(Crudini(QStringLiteral("common"), QStringLiteral("lastproject")), book);

    // Exit writes the window's layout.
    vtest::Key(main_, QStringLiteral("alt+f"));
    vtest::Key(main_, QStringLiteral("x"));
    EXPECT_EQ(app_->Finish(60000), 0) << app_->Transcript().toStdString();
    app_.reset();
    EXPECT_EQ(Crudini(QStringLiteral("dialogs"), QStringLiteral("creative_mode")), QStringLiteral("1"));
    EXPECT_EQ(Crudini(QStringLiteral("dialogs"), QStringLiteral("extras")).left(2), QStringLiteral("0;"));
    EXPECT_FALSE(Crudini(QStringLiteral("dialogs"), QStringLiteral("splitter1")).isEmpty());

    // Opened again with the file: the same page.
    Start({book});
    WaitPageView();
    const QString reopened = ShootPage(QStringLiteral("reopened-book-en"));
    EXPECT_LT(vtest::MagickRmse(reopened, filled), 0.01);
    EXPECT_GT(vtest::MagickRmse(reopened, empty), 0.01);

    // A damaged copy: the open error, and an empty workspace.
    const QByteArray bytes = vtest::ReadFileBytes(book);
    const QString cut = inst_.Folder() + QStringLiteral("/Cut.vbk");
    vtest::WriteFileBytes(cut, bytes.left(bytes.size() / 2));
    Start({cut});
    const QString error = app_->WaitWindow(QStringLiteral("MessageForm"), 60000);
    ASSERT_FALSE(error.isEmpty()) << app_->Transcript().toStdString();
    vtest::Screenshot(error, QStringLiteral("open-error-en"));
    vtest::Key(error, QStringLiteral("Return"));
    EXPECT_EQ(app_->WaitLine(QStringLiteral("opened")).value(2), QStringLiteral("0"));
    EXPECT_EQ(State().value(1), QStringLiteral("0"));
}

// Auto-save of a named book after its interval (the driver moves the clock
// on by a minute), a crash, and a backup brought back after another one.
TEST_F(MainWindowOnScreen, AutoSaveAndBackupSurviveACrash) {
    const QString book = CopyDemoBook();
    ASSERT_FALSE(book.isEmpty()) << "the demo projects are not built";
    // One minute of auto-save; creative mode without its tip.
    ASSERT_TRUE(SetDefaults({QStringList{QStringLiteral("settings"), QStringLiteral("autosave"), QStringLiteral("257")},
                             QStringList{QStringLiteral("messages"), QStringLiteral("creativemode"), QStringLiteral("0")},
                             QStringList{QStringLiteral("messages"), QStringLiteral("zuoreminder"), QStringLiteral("0")},
                             QStringList{QStringLiteral("dialogs"), QStringLiteral("creative_mode"), QStringLiteral("1")}}));

    Start({book});
    WaitPageView();
    const int before = State().value(5).toInt();
    vtest::Key(main_, QStringLiteral("alt+o"));
    vtest::Key(main_, QStringLiteral("a"));
    vtest::Key(main_, QStringLiteral("t"));
    EXPECT_EQ(Elements(before + 1), before + 1);
    Ask({QStringLiteral("age"), QStringLiteral("61")}, QStringLiteral("aged"));
    vtest::Key(main_, QStringLiteral("ctrl+Return"));
    // The new text's editor opens; closed unchanged, the auto-save asks.
    AnswerModal(QStringLiteral("frmTextEditor"), QStringLiteral("Escape"));
    AnswerModal(QStringLiteral("MessageForm"), QStringLiteral("Return"));
    Ready();
    EXPECT_EQ(State().value(2), QStringLiteral("0")) << app_->Transcript().toStdString();
    const QString autosaved = inst_.Folder() + QStringLiteral("/Book auto-saved.vbk");
    ASSERT_TRUE(QFile::copy(book, autosaved));
    Kill();

    Start({book});
    WaitPageView();
    EXPECT_EQ(State().value(5).toInt(), before + 1);
    const vtest::ToolResult index = vtest::RunToolWithBytes(
        {"unzip", "-p", "-P", ProjectArchivePassword(), QFile::encodeName(book), "project.dat"});
    EXPECT_TRUE(index.out.contains("autosave=1")) << index.out.left(2000).toStdString();

    // A backup under the name typed; then an element goes, and the run dies.
    const QString backup = inst_.Folder() + QStringLiteral("/Book backup.vbk");
    vtest::Key(main_, QStringLiteral("alt+f"));
    vtest::Key(main_, QStringLiteral("b"));
    const QString save = app_->WaitWindow(QStringLiteral("ZuSaveDialog"), 60000);
    ASSERT_FALSE(save.isEmpty()) << app_->Transcript().toStdString();
    vtest::Key(save, QStringLiteral("ctrl+a"));
    Type(save, backup);
    vtest::Key(save, QStringLiteral("Return"));
    Ready();
    EXPECT_EQ(State().value(7), book);
    const QString shownBefore = ShootPage(QStringLiteral("before-delete-en"));
    const QStringList element = Ask({QStringLiteral("element"), QStringLiteral("0")}, QStringLiteral("element"));
    ASSERT_EQ(element.size(), 3);
    vtest::Click(main_, element[1].toInt(), element[2].toInt());
    vtest::Key(main_, QStringLiteral("Delete"));
    EXPECT_EQ(Elements(before), before);
    Kill();

    Start({book});
    WaitPageView();
    vtest::Key(main_, QStringLiteral("alt+f"));
    vtest::Key(main_, QStringLiteral("r"));
    const QString open = app_->WaitWindow(QStringLiteral("ZuOpenDialog"), 60000);
    ASSERT_FALSE(open.isEmpty()) << app_->Transcript().toStdString();
    Type(open, backup);
    vtest::Key(open, QStringLiteral("Return"));
    WaitPageView();
    Ready();
    const QStringList restored = State();
    EXPECT_EQ(restored.value(7), backup);
    EXPECT_EQ(restored.value(5).toInt(), before + 1);
    EXPECT_LT(vtest::MagickRmse(ShootPage(QStringLiteral("restored-en")), shownBefore), 0.01);
    EXPECT_EQ(vtest::ReadFileBytes(book), vtest::ReadFileBytes(autosaved)) << "the book was written again";
}

// The window in Hebrew: mirrored, with its element pop-up.
TEST_F(MainWindowOnScreen, HebrewWindowAndElementPopup) {
    ASSERT_TRUE(SetDefaults({QStringList{QStringLiteral("messages"), QStringLiteral("creativemode"), QStringLiteral("0")},
                             QStringList{QStringLiteral("dialogs"), QStringLiteral("creative_mode"), QStringLiteral("1")}}));
    inst_.SetLanguage(QStringLiteral("hebrew"));
    Start();
    Ready();
    vtest::Key(main_, QStringLiteral("ctrl+n"));
    WaitPageView();
    const QStringList sel = AddPictureBox();
    ASSERT_EQ(sel.size(), 5) << app_->Transcript().toStdString();
    vtest::Screenshot(main_, QStringLiteral("main-window-he"));
    vtest::Click(main_, sel[1].toInt() + sel[3].toInt() / 2, sel[2].toInt() + sel[4].toInt() / 2, 3);
    const QString popup = app_->WaitWindow(QStringLiteral("ObjectPopup"), 20000);
    EXPECT_FALSE(popup.isEmpty()) << app_->Transcript().toStdString();
    vtest::Screenshot(QStringLiteral("root"), QStringLiteral("object-popup-he"));
    vtest::Key(popup.isEmpty() ? main_ : popup, QStringLiteral("Escape"));
    // The logo opens the support page in the language of the window.
    const QStringList logo = Ask({QStringLiteral("geometry"), QStringLiteral("imgLogo")}, QStringLiteral("geometry"));
    ASSERT_EQ(logo.size(), 7) << app_->Transcript().toStdString();
    vtest::Click(main_, logo[2].toInt() + logo[4].toInt() / 2, logo[3].toInt() + logo[5].toInt() / 2);
    EXPECT_EQ(app_->WaitLine(QStringLiteral("open"), 30000).value(1),
              QStringLiteral("http://127.0.0.1:8731/support?licence=VLB-DEMO&language=hebrew"));
    // Closing asks about the new book: No ends the run without saving.
    vtest::Key(main_, QStringLiteral("alt+F4"));
    const QString ask = app_->WaitWindow(QStringLiteral("MessageForm"), 60000);
    ASSERT_FALSE(ask.isEmpty()) << app_->Transcript().toStdString();
    vtest::Screenshot(ask, QStringLiteral("save-question-he"));
    const QStringList no = Ask({QStringLiteral("geometry"), QStringLiteral("No")}, QStringLiteral("geometry"));
    ASSERT_EQ(no.size(), 7);
    vtest::Click(ask, no[2].toInt() + no[4].toInt() / 2, no[3].toInt() + no[5].toInt() / 2);
    EXPECT_EQ(app_->Finish(60000), 0) << app_->Transcript().toStdString();
    app_.reset();
}

// A new user's first book, made with the start assistant that opens at the
// empty workspace: new project, photo book, its first format, the lay-flat
// notice; the book opens. In English and in Hebrew (mirrored).
class StartAssistantOnScreen : public MainWindowOnScreen, public ::testing::WithParamInterface<const char *> {};

TEST_P(StartAssistantOnScreen, NewBookFromTheRunningProgram) {
    const QString lang = QLatin1String(GetParam());
    const QString form = StartWithTheAssistant(lang);
    ASSERT_FALSE(form.isEmpty()) << app_->Transcript().toStdString();
    // Asked at start (mode 0), before the main window was reported.
    EXPECT_TRUE(app_->Transcript().contains(QLatin1String("assistant\t0\n"))) << app_->Transcript().toStdString();
    vtest::Screenshot(form, QStringLiteral("assistant-start-") + lang);

    Press(form, QStringLiteral("sbtNew"));
    // The product list has the keys: Home takes the first product, the
    // photo book, however often a slow key repeats.
    vtest::Key(form, QStringLiteral("Home"));
    vtest::SyncDisplay();
    vtest::Screenshot(form, QStringLiteral("assistant-product-") + lang);
    Press(form, QStringLiteral("btOK"));
    vtest::SyncDisplay();
    vtest::Screenshot(form, QStringLiteral("assistant-format-") + lang);
    Press(form, QStringLiteral("btOK"));
    // The format's lay-flat limit from the price list.
    const QString notice = app_->WaitWindow(QStringLiteral("MessageForm"), 60000);
    ASSERT_FALSE(notice.isEmpty()) << app_->Transcript().toStdString();
    vtest::Screenshot(notice, QStringLiteral("assistant-layflat-") + lang);
    vtest::Key(notice, QStringLiteral("Return"));

    const QStringList result = app_->WaitLine(QStringLiteral("assistant-result"), 60000);
    ASSERT_GE(result.size(), 4) << app_->Transcript().toStdString();
    EXPECT_EQ(result.mid(1, 3), (QStringList{QStringLiteral("0"), QStringLiteral("00"), QStringLiteral("6")}));
    WaitPageView();
    Ready();
    const QStringList state = State();
    EXPECT_EQ(state.value(1), QStringLiteral("1")) << "the new book is open";
    EXPECT_GT(state.value(3).toInt(), 1) << "spreads";
    vtest::Screenshot(main_, QStringLiteral("assistant-new-book-") + lang);
}

INSTANTIATE_TEST_SUITE_P(Languages, StartAssistantOnScreen, ::testing::Values("en", "he"));

// File > Open of a damaged project while a book is open: the message names
// the file, and the book stays open as it was. A project found unfit only
// after the open book went (a page with more elements than a book holds)
// leaves the empty workspace, and the library without the closed book's
// tabs. In English and in Hebrew.
class DamagedFileOnScreen : public MainWindowOnScreen, public ::testing::WithParamInterface<const char *> {
protected:
    // File through File > Open; the message that follows.
    QString OpenForAMessage(const QString &file) {
        vtest::Key(main_, QStringLiteral("ctrl+o"));
        const QString open = app_->WaitWindow(QStringLiteral("ZuOpenDialog"), 60000);
        if (open.isEmpty())
            return {};
        Type(open, file);
        vtest::Key(open, QStringLiteral("Return"));
        return app_->WaitWindow(QStringLiteral("MessageForm"), 120000);
    }
    // The whole screen with the message Window on it, once that is painted.
    void ShootScreen(const QString &window, const QString &name) {
        for (int i = 0; i < 100; ++i) {
            const QImage shown = vtest::Screenshot(window, name + QStringLiteral("-window"));
            qint64 black = 0;
            for (int y = 0; y < shown.height(); y += 4)
                for (int x = 0; x < shown.width(); x += 4)
                    black += (shown.pixel(x, y) & 0xFFFFFFu) == 0;
            if (!shown.isNull() && black * 32 < qint64(shown.width()) * shown.height())
                break;
            QThread::msleep(100);
        }
        EXPECT_FALSE(vtest::Screenshot(QStringLiteral("root"), name).isNull());
    }
    QString LibraryTab(int tab) {
        return Ask({QStringLiteral("tab"), QStringLiteral("fmLibrary/PageControl"), QString::number(tab)},
                   QStringLiteral("tab"))
            .value(2);
    }
};

TEST_P(DamagedFileOnScreen, TheOpenBookStaysAndAClosedOneLeavesTheLibrary) {
    const QString lang = QLatin1String(GetParam());
    const QString book = CopyDemoBook();
    ASSERT_FALSE(book.isEmpty()) << "the demo projects are not built";
    ASSERT_TRUE(SetDefaults({{QStringLiteral("messages"), QStringLiteral("creativemode"), QStringLiteral("0")}}));
    if (lang == u"he")
        inst_.SetLanguage(QStringLiteral("hebrew"));
    const QString damaged = inst_.Folder() + QStringLiteral("/Damaged.vbk");
    vtest::WriteFileBytes(damaged, vtest::ReadFileBytes(book).left(30 * 1024));
    const QString crowded = inst_.Folder() + QStringLiteral("/Crowded.vbk");
    ASSERT_TRUE(QFile::copy(book, crowded));
    {
        ZipArchive zip(crowded, ZipArchive::OpenMode::Modify);
        QByteArray index = zip.ReadEntry(zip.FindEntry(QStringLiteral("project.dat")), ProjectArchivePassword());
        for (int i = 1; i <= 1001; ++i)
            index += QStringLiteral("[4;shp;%1]\r\nposition=60;60;20;10;0\r\n").arg(i, 32, 16, QLatin1Char('0')).toLatin1();
        zip.AddData(index, QStringLiteral("project.dat"), ProjectArchivePassword());
        zip.Commit();
    }

    Start({book});
    WaitPageView();
    Ready();
    const QStringList before = State();
    ASSERT_EQ(before.value(1), QStringLiteral("1")) << app_->Transcript().toStdString();
    ASSERT_NE(LibraryTab(0), QStringLiteral("none")) << "the cover's tab";
    const QString message = OpenForAMessage(damaged);
    ASSERT_FALSE(message.isEmpty()) << app_->Transcript().toStdString();
    ShootScreen(message, QStringLiteral("damaged-file-message-") + lang);
    vtest::Key(message, QStringLiteral("Return"));
    Ready();
    EXPECT_EQ(State(), before);
    EXPECT_NE(LibraryTab(0), QStringLiteral("none"));
    vtest::Screenshot(main_, QStringLiteral("damaged-file-book-kept-") + lang);

    const QString refused = OpenForAMessage(crowded);
    ASSERT_FALSE(refused.isEmpty()) << app_->Transcript().toStdString();
    ShootScreen(refused, QStringLiteral("crowded-file-message-") + lang);
    vtest::Key(refused, QStringLiteral("Return"));
    Ready();
    EXPECT_EQ(State().value(1), QStringLiteral("0"));
    for (int tab = 0; tab < 4; ++tab)
        EXPECT_EQ(LibraryTab(tab), QStringLiteral("none")) << tab;
    vtest::Screenshot(main_, QStringLiteral("closed-book-library-") + lang);
}

INSTANTIATE_TEST_SUITE_P(Languages, DamagedFileOnScreen, ::testing::Values("en", "he"));

// A template package from the lab: the start assistant's download page in
// the browser window lists the demo lab's package, its link fetches it over
// the template FTP section, and the assistant opens it as a new book.
TEST_F(MainWindowOnScreen, TemplateFromTheLabsDownloadPage) {
    otest::DemoLab lab;
    OTEST_START_LAB(lab);
    const QString demo = lab.OfferDemoTemplate();
    ASSERT_FALSE(demo.isEmpty()) << "the demo projects are not built";
    const QString license = inst_.Folder() + QStringLiteral("/inst/data/license.dat");
    const QStringList sets[] = {
        {QStringLiteral("templatedownload"), QStringLiteral("url"),
         lab.DownloadPageUrl(QStringLiteral("templatedownload"))},
        {QStringLiteral("ftp_template"), QStringLiteral("server"), lab.Host()},
        {QStringLiteral("ftp_template"), QStringLiteral("user"), QStringLiteral("lab")},
        {QStringLiteral("ftp_template"), QStringLiteral("password"), lab.Password()},
    };
    for (const QStringList &set : sets)
        ASSERT_EQ(vtest::RunTool(QStringLiteral("crudini"), QStringList{QStringLiteral("--set"), license} + set).exitCode, 0);
    webEngine_ = true;
    const QString form = StartWithTheAssistant(QStringLiteral("en"));
    ASSERT_FALSE(form.isEmpty()) << app_->Transcript().toStdString();
    Press(form, QStringLiteral("sbtNewFromTemplate"));
    Press(form, QStringLiteral("btTemplateDownload"));
    const QString browser = app_->WaitWindow(QStringLiteral("frmBrowser"), 60000);
    ASSERT_FALSE(browser.isEmpty()) << app_->Transcript().toStdString();
    for (int i = 0; i < vtest::ScaledWaitMs(300) && !lab.Log().join(u'\n').contains(QLatin1String("TEMPLATEDOWNLOAD")); ++i)
        QThread::msleep(100);
    QThread::msleep(vtest::ScaledWaitMs(1500));
    vtest::SyncDisplay();
    vtest::Screenshot(browser, QStringLiteral("template-download-page"));
    // The first package's row lies below the tool bar (36 px) and the page's heading (48 px).
    vtest::Click(browser, 60, 36 + 48 + 20);
    // Once the assistant is the open window again, the fetched package is
    // chosen and the last page asks how to fill it.
    bool back = false;
    for (int i = 0; i < vtest::ScaledWaitMs(600) && !back; ++i) {
        QThread::msleep(100);
        const QStringList g = Ask({QStringLiteral("geometry"), QStringLiteral("rbDoItYourself")}, QStringLiteral("geometry"));
        back = g.size() == 7 && g[6].toULongLong(nullptr, 0) == form.toULongLong(nullptr, 0);
    }
    ASSERT_TRUE(back) << app_->Transcript().toStdString();
    EXPECT_TRUE(lab.Log().join(u'\n').contains(QLatin1String("RETR summer.vbk"))) << lab.Log().join(u'\n').toStdString();
    QThread::msleep(vtest::ScaledWaitMs(500));
    vtest::SyncDisplay();
    vtest::Screenshot(form, QStringLiteral("template-download-chosen"));
    Press(form, QStringLiteral("btOK"));
    const QStringList result = app_->WaitLine(QStringLiteral("assistant-result"), 120000);
    ASSERT_GE(result.size(), 2) << app_->Transcript().toStdString();
    EXPECT_EQ(result[1], QStringLiteral("1")) << "opened as a template";
    WaitPageView();
    Ready();
    const QStringList state = State();
    EXPECT_EQ(state.value(1), QStringLiteral("1")) << "the book is open";
    EXPECT_GT(state.value(3).toInt(), 1) << "spreads";
    vtest::Screenshot(main_, QStringLiteral("template-download-book"));
    QFile a(demo), b(inst_.Folder() + QStringLiteral("/home/Documents/Volumbra/Program Data/lib/templates/summer.vbk"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << b.fileName().toStdString();
    EXPECT_TRUE(a.readAll() == b.readAll()) << "the package arrived as the lab has it";
}

// A new user's first book, in English and in Hebrew: with numbered photos
// in the desktop's pictures folder, the start assistant (after the
// creative-mode tip) makes a book from the demo template package "with the
// assistant"; the quick assistant collects every photo, one turned once;
// the auto-fill fills the pages; Ctrl+S saves under a typed name. The
// package stays as it was; Python reads the saved book: the package's
// template id, every picture from the collection in its order, the turned
// one turned.
class NewUserOnScreen : public MainWindowOnScreen, public ::testing::WithParamInterface<const char *> {
protected:
    // A book's template id and picture count, and per picture element in
    // the order project.dat lists them (page by page, as the auto-fill
    // walks them): its id, data, source, the MD5 of its picture and the
    // corner order of its filter file ("0123" untouched, or none).
    struct TSavedPicture {
        QString id, data, source, md5, corners;
    };
    struct TSavedBook {
        QString templateId;
        int images = -1;
        QList<TSavedPicture> pictures;
    };
    TSavedBook ReadBook(const QString &book) {
        const vtest::ToolResult r = vtest::RunProjectScript(
            book, ProjectArchivePassword(),
            QStringLiteral("print('template\\t' + ini.get('template', 'id', fallback='') + '\\t' +\n"
                           "      ini.get('template', 'images', fallback=''))\n"
                           "for s in ini.sections():\n"
                           "    parts = s.split(';')\n"
                           "    if len(parts) < 3 or parts[-2] != 'img':\n"
                           "        continue\n"
                           "    base = parts[-1]\n"
                           "    picture = entry(base + '.image')\n"
                           "    flt = entry(base + '.flt')\n"
                           "    m = re.search(rb'\\x04\\0\\0\\0([0-3]{4})', flt) if flt else None\n"
                           "    print('\\t'.join([base, ini[s].get('source', ''), ini[s].get('data', ''),\n"
                           "                       hashlib.md5(picture).hexdigest() if picture else '',\n"
                           "                       m.group(1).decode() if m else '']))\n"));
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        TSavedBook saved;
        for (const QString &line : QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split(u'\t');
            if (f.value(0) == u"template" && f.size() == 3) {
                saved.templateId = f[1];
                saved.images = f[2].isEmpty() ? -1 : f[2].toInt();
            } else if (f.size() == 5) {
                saved.pictures.append({f[0], f[2], f[1], f[3], f[4]});
            }
        }
        return saved;
    }
};

TEST_P(NewUserOnScreen, TemplatePackageFilledByTheAssistantAndSaved) {
    VTEST_REQUIRE_TOOL("python3");
    VTEST_REQUIRE_TOOL("convert");
    const QString lang = QLatin1String(GetParam());
    const QString prefix = QStringLiteral("new-user-") + lang + QStringLiteral("-");
    // The package, as the lab's download page leaves it in the user's templates.
    const QString demo = vtest::DataPath(QStringLiteral("projects/summer.vbk"));
    ASSERT_TRUE(QFileInfo(demo).isFile()) << "the demo projects are not built";
    const QString templates = inst_.Folder() + QStringLiteral("/home/Documents/Volumbra/Program Data/lib/templates");
    ASSERT_TRUE(QDir().mkpath(templates));
    const QString package = templates + QStringLiteral("/summer.vbk");
    ASSERT_TRUE(QFile::copy(demo, package));
    const QByteArray packageBytes = vtest::ReadFileBytes(package);
    const int kPhotos = ReadBook(package).images;
    ASSERT_GT(kPhotos, 1) << "the package tells how many pictures it takes";

    // As many numbered photos as the package has pictures, in the folder
    // the desktop names the user's pictures.
    const QString photos = inst_.Folder() + QStringLiteral("/Photos");
    ASSERT_TRUE(QDir().mkpath(photos));
    QStringList sums;
    for (int i = 1; i <= kPhotos; ++i) {
        const QString file = photos + QStringLiteral("/photo%1.jpg").arg(i);
        QStringList args{QStringLiteral("-size"), QStringLiteral("800x600"),
                         QStringLiteral("gradient:hsl(%1,80%,60%)-hsl(%2,80%,30%)").arg(i * 70).arg(i * 70 + 40),
                         QStringLiteral("-fill"), QStringLiteral("white")};
        // The number as so many white discs along the top.
        for (int d = 0; d < i; ++d)
            args << QStringLiteral("-draw")
                 << QStringLiteral("circle %1,90 %1,40").arg(110 + d * 160);
        args << file;
        ASSERT_EQ(vtest::RunTool(QStringLiteral("convert"), args).exitCode, 0);
        sums << QString::fromLatin1(
            QCryptographicHash::hash(vtest::ReadFileBytes(file), QCryptographicHash::Md5).toHex());
    }
    const QString config = inst_.Environment().value(QStringLiteral("XDG_CONFIG_HOME"));
    ASSERT_TRUE(QDir().mkpath(config));
    vtest::WriteFileBytes(config + QStringLiteral("/user-dirs.dirs"),
                          "XDG_PICTURES_DIR=\"" + photos.toUtf8() + "\"\n");

    // A fresh user: the creative-mode tip first, then the start assistant.
    if (lang == u"he")
        inst_.SetLanguage(QStringLiteral("hebrew"));
    realAssistant_ = true;
    Start();
    const QString tip = app_->WaitWindow(QStringLiteral("frmTips"), 60000);
    ASSERT_FALSE(tip.isEmpty()) << app_->Transcript().toStdString();
    vtest::Screenshot(tip, prefix + QStringLiteral("1-tip"));
    Press(tip, QStringLiteral("btClose"));
    const QString form = app_->WaitWindow(QStringLiteral("frmAssistant"), 60000);
    ASSERT_FALSE(form.isEmpty()) << app_->Transcript().toStdString();
    vtest::SyncDisplay();
    vtest::Screenshot(form, prefix + QStringLiteral("2-assistant"));

    // New from a template, only photo books: the filter's first product
    // (the keys pass its separator).
    Press(form, QStringLiteral("sbtNewFromTemplate"));
    Press(form, QStringLiteral("cbTemplatesProduct"));
    QThread::msleep(vtest::ScaledWaitMs(300));
    vtest::Key(form, QStringLiteral("Escape"));
    vtest::Key(form, QStringLiteral("Down"));
    QThread::msleep(vtest::ScaledWaitMs(300));
    // The package: the list's first entry.
    const QStringList list = Ask({QStringLiteral("geometry"), QStringLiteral("VDT")}, QStringLiteral("geometry"));
    ASSERT_EQ(list.size(), 7) << app_->Transcript().toStdString();
    const bool rtl = lang == u"he";
    vtest::Click(form, rtl ? list[2].toInt() + list[4].toInt() - 60 : list[2].toInt() + 60, list[3].toInt() + 40);
    vtest::SyncDisplay();
    vtest::Screenshot(form, prefix + QStringLiteral("3-templates"));
    Press(form, QStringLiteral("btOK"));
    // The radio button's circle: its label may end well before the button.
    const QStringList radio = Ask({QStringLiteral("geometry"), QStringLiteral("rbAssistant")}, QStringLiteral("geometry"));
    ASSERT_EQ(radio.size(), 7) << app_->Transcript().toStdString();
    vtest::Click(form, rtl ? radio[2].toInt() + radio[4].toInt() - 8 : radio[2].toInt() + 8,
                 radio[3].toInt() + radio[5].toInt() / 2);
    vtest::SyncDisplay();
    vtest::Screenshot(form, prefix + QStringLiteral("4-with-the-assistant"));
    Press(form, QStringLiteral("btOK"));

    // The quick assistant over the new book: its introduction names the
    // package; then every photo of the pictures folder.
    const QString quick = app_->WaitWindow(QStringLiteral("frmQuickAssistant"), 120000);
    ASSERT_FALSE(quick.isEmpty()) << app_->Transcript().toStdString();
    QThread::msleep(vtest::ScaledWaitMs(500));
    vtest::SyncDisplay();
    vtest::Screenshot(quick, prefix + QStringLiteral("5-quick-intro"));
    Press(quick, QStringLiteral("btNext"));
    ASSERT_TRUE(WaitQuick([&](const QStringList &q) { return q.value(1).toInt() == kPhotos && q.value(2) == u"0"; }))
        << app_->Transcript().toStdString();
    Press(quick, QStringLiteral("Images"));
    vtest::Key(quick, QStringLiteral("ctrl+a"));
    Press(quick, QStringLiteral("tbAdd"));
    ASSERT_TRUE(WaitQuick([&](const QStringList &q) { return q.value(3).toInt() == kPhotos; }))
        << app_->Transcript().toStdString();
    // The first collected photo turned once with the button that shows
    // over it.
    const QStringList turn = Ask({QStringLiteral("quickturn"), QStringLiteral("0"), QStringLiteral("1")},
                                 QStringLiteral("quickturn"));
    ASSERT_EQ(turn.size(), 6) << app_->Transcript().toStdString();
    vtest::MouseMove(quick, turn[1].toInt(), turn[2].toInt());
    QThread::msleep(vtest::ScaledWaitMs(200));
    vtest::MouseMove(quick, turn[3].toInt(), turn[4].toInt());
    QThread::msleep(vtest::ScaledWaitMs(200));
    vtest::Click(quick, turn[3].toInt(), turn[4].toInt());
    QThread::msleep(vtest::ScaledWaitMs(500));
    vtest::SyncDisplay();
    vtest::Screenshot(quick, prefix + QStringLiteral("6-quick-pictures"));
    // The collected picture's menu: Escape closes the menu only, the
    // assistant and its collection stay.
    vtest::Click(quick, turn[1].toInt(), turn[2].toInt(), 3);
    ASSERT_FALSE(app_->WaitWindow(QStringLiteral("Menu")).isEmpty()) << app_->Transcript().toStdString();
    vtest::Screenshot(QStringLiteral("root"), prefix + QStringLiteral("6-quick-menu"));
    vtest::XDoTool({QStringLiteral("key"), QStringLiteral("Escape")});
    vtest::SyncDisplay();
    EXPECT_EQ(app_->AskUntil({QStringLiteral("modal")}, QStringLiteral("modal"),
                             [](const QStringList &m) { return m.value(1) != u"Menu"; })
                  .value(1),
              QStringLiteral("frmQuickAssistant"));
    ASSERT_TRUE(WaitQuick([&](const QStringList &q) { return q.value(3).toInt() == kPhotos; }))
        << app_->Transcript().toStdString();
    vtest::Screenshot(quick, prefix + QStringLiteral("6-quick-menu-closed"));
    Press(quick, QStringLiteral("btNext"));

    // The auto-fill fills the book.
    Ready();
    const QString filled = ShootPage(prefix + QStringLiteral("7-filled"));
    const QStringList state = State();
    EXPECT_EQ(state.value(1), QStringLiteral("1")) << "a book is open";
    EXPECT_EQ(state.value(2), QStringLiteral("1")) << "the filled book is modified";
    vtest::Key(main_, QStringLiteral("Next"));
    Ready();
    ShootPage(prefix + QStringLiteral("8-filled-next"));

    // Ctrl+S asks for the name: the package is the template, not the file.
    const QString book = inst_.Folder() + QStringLiteral("/Summer book.vbk");
    vtest::Key(main_, QStringLiteral("ctrl+s"));
    const QString save = app_->WaitWindow(QStringLiteral("ZuSaveDialog"), 60000);
    ASSERT_FALSE(save.isEmpty()) << app_->Transcript().toStdString();
    vtest::Screenshot(save, prefix + QStringLiteral("9-save"));
    vtest::Key(save, QStringLiteral("ctrl+a"));
    Type(save, book);
    vtest::Key(save, QStringLiteral("Return"));
    AnswerModal(QStringLiteral("frmTips"), QStringLiteral("Escape"));
    Ready();
    EXPECT_EQ(State().value(2), QStringLiteral("0")) << "still modified";
    ASSERT_TRUE(QFileInfo(book).isFile());
    EXPECT_TRUE(vtest::ReadFileBytes(package) == packageBytes) << "the package changed";

    // Every picture box holds one of the photos, in the order they were
    // collected; the first shows turned, the others as they were.
    const TSavedBook saved = ReadBook(book);
    EXPECT_EQ(saved.templateId, QStringLiteral("summer"));
    QStringList md5s, seen;
    for (const TSavedPicture &p : saved.pictures) {
        md5s << p.md5;
        seen << p.id + u' ' + p.data + u' ' + p.source + u' ' + p.md5 + u' ' + p.corners;
        EXPECT_FALSE(p.data.isEmpty() || p.source.isEmpty()) << p.id.toStdString();
    }
    ASSERT_EQ(saved.pictures.size(), kPhotos) << seen.join(u'\n').toStdString();
    if (rtl) {
        // Right to left the right page of a spread is filled first, while
        // project.dat lists the left one first: each photo once, the cover's
        // in order.
        EXPECT_EQ(md5s.mid(0, 3), sums.mid(0, 3)) << seen.join(u'\n').toStdString();
        QStringList a = md5s, b = sums;
        a.sort();
        b.sort();
        EXPECT_EQ(a, b) << seen.join(u'\n').toStdString();
    } else {
        EXPECT_EQ(md5s, sums) << seen.join(u'\n').toStdString();
    }
    EXPECT_FALSE(saved.pictures[0].corners.isEmpty() || saved.pictures[0].corners == u"0123")
        << "the first photo shows turned: " << saved.pictures[0].corners.toStdString();
    for (int i = 1; i < saved.pictures.size(); ++i)
        EXPECT_TRUE(saved.pictures[i].corners.isEmpty() || saved.pictures[i].corners == u"0123")
            << saved.pictures[i].id.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, NewUserOnScreen, ::testing::Values("en", "he"));

// Calendar styles in the running program, in English and in Hebrew: the
// start assistant's style button browses the demo styles, a click restyles
// its picture and the choice goes with the new calendar.
class CalendarStylesOnScreen : public MainWindowOnScreen, public ::testing::WithParamInterface<const char *> {
protected:
    // Opens the browser with Button of Window, keeps a picture of it and
    // clicks its Item-th style.
    void PickStyle(const QString &window, const QString &button, int item, const QString &shot) {
        Press(window, button);
        const QString popup = app_->WaitWindow(QStringLiteral("ZuLibBrowser"), 60000);
        ASSERT_FALSE(popup.isEmpty()) << app_->Transcript().toStdString();
        const QStringList r = Ask({QStringLiteral("popupitem"), QString::number(item)}, QStringLiteral("popupitem"));
        ASSERT_EQ(r.size(), 7) << app_->Transcript().toStdString();
        vtest::SyncDisplay();
        vtest::Screenshot(popup, shot);
        vtest::Click(r[6], r[2].toInt() + r[4].toInt() / 2, r[3].toInt() + r[5].toInt() / 2);
    }
};

TEST_P(CalendarStylesOnScreen, BrowseAndApplyAStyle) {
    const QString lang = QLatin1String(GetParam());
    const QString form = StartANewCalendar(lang);
    ASSERT_FALSE(form.isEmpty()) << app_->Transcript().toStdString();
    vtest::SyncDisplay();
    const QImage before = vtest::Screenshot(form, QStringLiteral("calendar-style-assistant-") + lang);
    // The third demo style, "forest": a dark green band.
    PickStyle(form, QStringLiteral("sbtCalStyle"), 2, QStringLiteral("calendar-style-assistant-browser-") + lang);
    QImage after;
    for (int i = 0; i < 20 && (after.isNull() || after == before); ++i) {
        vtest::SyncDisplay();
        after = vtest::Screenshot(form, QStringLiteral("calendar-style-assistant-forest-") + lang);
    }
    EXPECT_NE(after, before) << "the style picture did not change";
    Press(form, QStringLiteral("btOK"));
    const QStringList result = app_->WaitLine(QStringLiteral("assistant-result"), 60000);
    ASSERT_GE(result.size(), 5) << app_->Transcript().toStdString();
    EXPECT_EQ(result.mid(1, 3), (QStringList{QStringLiteral("0"), QStringLiteral("03"), QStringLiteral("240")}));
    EXPECT_TRUE(result[4].contains(QLatin1String("$cal_style=.paper{"))) << result[4].toStdString();
    EXPECT_TRUE(result[4].contains(QLatin1String("#2d6a4f"))) << result[4].toStdString();
    WaitPageView();
    Ready();
    EXPECT_EQ(State().value(1), QStringLiteral("1")) << "the new calendar is open";
    vtest::Screenshot(main_, QStringLiteral("calendar-style-new-calendar-") + lang);
}

INSTANTIATE_TEST_SUITE_P(Languages, CalendarStylesOnScreen, ::testing::Values("en", "he"));

// Picture files dragged from another program (over XDND, as a file manager
// drags them) onto a picture of a new book, in English and in Hebrew: the
// picture takes the file; a CMYK one is refused with its message.
class DropsOnScreen : public MainWindowOnScreen, public ::testing::WithParamInterface<const char *> {};

TEST_P(DropsOnScreen, FileFromAnotherProgramFillsAPicture) {
    VTEST_REQUIRE_TOOL("convert");
    const QString lang = QLatin1String(GetParam());
    ASSERT_TRUE(SetDefaults({QStringList{QStringLiteral("messages"), QStringLiteral("creativemode"), QStringLiteral("0")},
                             QStringList{QStringLiteral("dialogs"), QStringLiteral("creative_mode"), QStringLiteral("1")}}));
    if (lang == u"he")
        inst_.SetLanguage(QStringLiteral("hebrew"));
    const QString photo = Path(QStringLiteral("drop photo.jpg"));
    const QString cmyk = Path(QStringLiteral("cmyk.jpg"));
    ASSERT_EQ(vtest::RunTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("640x480"),
                                                          QStringLiteral("gradient:#ffcc00-#0066cc"), photo})
                  .exitCode,
              0);
    ASSERT_EQ(vtest::RunTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("64x48"),
                                                          QStringLiteral("xc:orange"), QStringLiteral("-colorspace"),
                                                          QStringLiteral("CMYK"), cmyk})
                  .exitCode,
              0);

    Start();
    Ready();
    vtest::Key(main_, QStringLiteral("ctrl+n"));
    WaitPageView();
    Ready();
    const int boxes = State().value(5).toInt();
    const QStringList sel = AddPictureBox();
    ASSERT_EQ(sel.size(), 5) << app_->Transcript().toStdString();
    const QPoint target(sel[1].toInt() + sel[3].toInt() / 2, sel[2].toInt() + sel[4].toInt() / 2);
    const QString empty = ShootPage(QStringLiteral("drop-before-") + lang);

    // The other program's window, out of the page's way.
    const auto drag = [&](const QString &file) {
        vtest::TGuiDriver source(vtest::GuiDriverPath(QStringLiteral("workspace")));
        EXPECT_TRUE(source.Start({QStringLiteral("filedrag"), file}));
        const QString w = source.WaitWindow(QStringLiteral("filedrag"));
        EXPECT_FALSE(w.isEmpty()) << source.Transcript().toStdString();
        vtest::XDoTool({QStringLiteral("windowmove"), QStringLiteral("--sync"), w, QStringLiteral("0"),
                        QStringLiteral("0")});
        vtest::SyncDisplay();
        vtest::MouseMove(w, 80, 60);
        vtest::MouseDown(1);
        // XDND wants motion over the target before the release.
        for (const QPoint step : {QPoint(-60, -40), QPoint(-20, -10), QPoint(-4, 0), QPoint(0, 0)}) {
            QThread::msleep(vtest::ScaledWaitMs(150));
            vtest::MouseMove(main_, target.x() + step.x(), target.y() + step.y());
        }
        QThread::msleep(vtest::ScaledWaitMs(300));
        vtest::MouseUp(1);
        return source.WaitLine(QStringLiteral("dropped"), 30000).value(1);
    };

    EXPECT_EQ(drag(photo), QStringLiteral("1"));
    double changed = 0;
    for (int i = 0; i < 20 && changed <= 0.01; ++i)
        changed = vtest::MagickRmse(ShootPage(QStringLiteral("drop-after-") + lang), empty);
    EXPECT_GT(changed, 0.01) << "the picture did not take the dropped file\n" << app_->Transcript().toStdString();
    EXPECT_EQ(State().value(5).toInt(), boxes + 1) << "a drop onto a picture adds no element";
    vtest::Screenshot(main_, QStringLiteral("drop-window-") + lang);

    // A CMYK picture is refused with its message.
    drag(cmyk);
    const QString refused = app_->WaitWindow(QStringLiteral("MessageForm"), 60000);
    ASSERT_FALSE(refused.isEmpty()) << app_->Transcript().toStdString();
    vtest::Screenshot(refused, QStringLiteral("drop-cmyk-refused-") + lang);
    vtest::Key(refused, QStringLiteral("Return"));
    Ready();
    EXPECT_EQ(State().value(5).toInt(), boxes + 1);
}

INSTANTIATE_TEST_SUITE_P(Languages, DropsOnScreen, ::testing::Values("en", "he"));

// Our own drag (XDND within the program): a picture from the image
// browser's list onto a picture box of the page.
TEST_F(MainWindowOnScreen, PictureListDragFillsAPictureBox) {
    VTEST_REQUIRE_TOOL("convert");
    ASSERT_TRUE(SetDefaults({QStringList{QStringLiteral("messages"), QStringLiteral("creativemode"), QStringLiteral("0")},
                             QStringList{QStringLiteral("dialogs"), QStringLiteral("creative_mode"), QStringLiteral("1")}}));
    const QString folder = Path(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(vtest::RunTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("640x480"),
                                                          QStringLiteral("gradient:#ffcc00-#0066cc"),
                                                          folder + QStringLiteral("/list photo.jpg")})
                  .exitCode,
              0);
    Start();
    Ready();
    vtest::Key(main_, QStringLiteral("ctrl+n"));
    WaitPageView();
    Ready();
    // Past the cover.
    if (State().value(4) == u"0")
        Ask({QStringLiteral("next")}, QStringLiteral("spread"));
    Ready();
    ASSERT_EQ(Ask({QStringLiteral("browse"), folder}, QStringLiteral("listed")).value(1), QStringLiteral("1"))
        << app_->Transcript().toStdString();

    const auto centre = [](const QStringList &r) {
        return QPoint(r.value(1).toInt() + r.value(3).toInt() / 2, r.value(2).toInt() + r.value(4).toInt() / 2);
    };

    // The picture box the tool bar adds, filled from the list.
    const int boxes = State().value(5).toInt();
    const QStringList box = AddPictureBox();
    ASSERT_EQ(box.size(), 5) << app_->Transcript().toStdString();
    const QStringList item = Ask({QStringLiteral("listitem"), QStringLiteral("0")}, QStringLiteral("listitem"));
    ASSERT_GT(item.value(3).toInt(), 0) << app_->Transcript().toStdString();
    DragInWindow(centre(item), centre(box));
    QStringList pictures;
    for (int i = 0; i < 50 && !pictures.contains(QStringLiteral("list photo.jpg")); ++i) {
        if (i > 0)
            QThread::msleep(100);
        pictures = Ask({QStringLiteral("pictures")}, QStringLiteral("pictures"));
    }
    EXPECT_TRUE(pictures.contains(QStringLiteral("list photo.jpg"))) << pictures.join(u' ').toStdString() << "\n"
                                                                      << app_->Transcript().toStdString();
    EXPECT_EQ(State().value(5).toInt(), boxes + 1) << "a drop onto a picture adds no element";
    vtest::Screenshot(main_, QStringLiteral("drag-from-list-en"));
}

} // namespace

namespace {

// The settings, the project check and the preview from the menus of the
// demo book with a picture too small for its box, in English and Hebrew:
// the check outlines the picture in red on its spread, the preview leaves
// the editor on the spread it showed last.
class FormsOnScreen : public MainWindowOnScreen {
protected:
    // Opens Menu's Item with clicks; waits for Window.
    QString FromMenu(const QString &menu, const QString &item, const QString &window) {
        const QStringList bar = Ask({QStringLiteral("menuitem"), menu}, QStringLiteral("menuitem"));
        if (bar.size() != 7)
            return {};
        vtest::Click(main_, bar[2].toInt() + bar[4].toInt() / 2, bar[3].toInt() + bar[5].toInt() / 2);
        const QString popup = app_->WaitWindow(menu, 20000);
        if (popup.isEmpty())
            return {};
        const QStringList at = Ask({QStringLiteral("menuitem"), item}, QStringLiteral("menuitem"));
        if (at.size() != 7)
            return {};
        vtest::Click(at[6], at[2].toInt() + at[4].toInt() / 2, at[3].toInt() + at[5].toInt() / 2);
        return app_->WaitWindow(window, 60000);
    }
    // How many pixels of the picture are pure red (ImageMagick).
    int RedPixels(const QString &file) {
        const auto r = vtest::RunTool(QStringLiteral("convert"),
                                      {file, QStringLiteral("-fill"), QStringLiteral("black"), QStringLiteral("+opaque"),
                                       QStringLiteral("#FF0000"), QStringLiteral("-fill"), QStringLiteral("white"),
                                       QStringLiteral("-opaque"), QStringLiteral("#FF0000"), QStringLiteral("-format"),
                                       QStringLiteral("%[fx:round(mean*w*h)]"), QStringLiteral("info:")});
        return QString::fromUtf8(r.out).trimmed().toInt();
    }
    void Run(const QString &lang) {
        ASSERT_TRUE(SetDefaults({QStringList{QStringLiteral("messages"), QStringLiteral("creativemode"), QStringLiteral("0")},
                                 QStringList{QStringLiteral("messages"), QStringLiteral("preview"), QStringLiteral("0")},
                                 QStringList{QStringLiteral("dialogs"), QStringLiteral("creative_mode"), QStringLiteral("1")}}));
        if (lang == u"he")
            inst_.SetLanguage(QStringLiteral("hebrew"));
        const QString book = CopyDemoBook();
        ASSERT_FALSE(book.isEmpty()) << "the demo projects are not built";
        Start({book});
        WaitPageView();
        Ready();
        // A picture box, then a small picture pasted into it.
        ASSERT_EQ(AddPictureBox().size(), 5) << app_->Transcript().toStdString();
        QImage photo(320, 240, QImage::Format_RGB32);
        photo.fill(qRgb(40, 120, 200));
        const QString photoFile = Path(QStringLiteral("photo-") + lang + QStringLiteral(".png"));
        ASSERT_TRUE(photo.save(photoFile));
        Clipboard({QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"), photoFile}, {}, "image/png");
        vtest::Key(main_, QStringLiteral("ctrl+alt+v"));
        Ready();

        // Order > Check: the picture's problem, outlined in red.
        const QString check = FromMenu(QStringLiteral("mnuOrder"), QStringLiteral("mnuOrderCheck"), QStringLiteral("frmCheck"));
        ASSERT_FALSE(check.isEmpty()) << app_->Transcript().toStdString();
        vtest::SyncDisplay();
        const QImage shot = vtest::Screenshot(check, QStringLiteral("project-check-") + lang);
        const QStringList image = Ask({QStringLiteral("geometry"), QStringLiteral("Image")}, QStringLiteral("geometry"));
        ASSERT_EQ(image.size(), 7);
        const QString crop = ShotFolder() + QStringLiteral("/project-check-preview-") + lang + QStringLiteral(".png");
        shot.copy(image[2].toInt(), image[3].toInt(), image[4].toInt(), image[5].toInt()).save(crop);
        EXPECT_GE(RedPixels(crop), 100) << crop.toStdString();
        vtest::Key(check, QStringLiteral("Escape"));
        Ready();

        // View > Preview: End (right to left Home) shows the last spread,
        // which the editor shows afterwards.
        const QString preview = FromMenu(QStringLiteral("mnuView"), QStringLiteral("mnuViewPreview"), QStringLiteral("frmPreview"));
        ASSERT_FALSE(preview.isEmpty()) << app_->Transcript().toStdString();
        vtest::Key(preview, lang == u"he" ? QStringLiteral("Home") : QStringLiteral("End"));
        vtest::SyncDisplay();
        vtest::Screenshot(preview, QStringLiteral("preview-") + lang);
        vtest::Key(preview, QStringLiteral("Escape"));
        Ready();
        const QStringList state = State();
        EXPECT_EQ(state.value(4).toInt(), state.value(3).toInt() - 1);

        // File > Settings.
        const QString settings = FromMenu(QStringLiteral("mnuFile"), QStringLiteral("mnuFileSettings"), QStringLiteral("frmSettings"));
        ASSERT_FALSE(settings.isEmpty()) << app_->Transcript().toStdString();
        vtest::Screenshot(settings, QStringLiteral("settings-") + lang);
        vtest::Key(settings, QStringLiteral("Escape"));
        Ready();
        // The main spread is still edited after the forms closed.
        vtest::Key(main_, QStringLiteral("ctrl+z"));
        Ready();
    }
};

TEST_F(FormsOnScreen, SettingsCheckAndPreviewInEnglish) {
    VTEST_REQUIRE_TOOL("convert");
    Run(QStringLiteral("en"));
}

TEST_F(FormsOnScreen, SettingsCheckAndPreviewInHebrew) {
    VTEST_REQUIRE_TOOL("convert");
    Run(QStringLiteral("he"));
}

} // namespace

namespace {

// The quick assistant from the Edit menu of the demo book, in English and
// Hebrew: the user's pictures folder listed, every picture added to the
// collection, through the template page to OK; the pages are filled (the
// page view differs from before, judged by ImageMagick's compare).
class QuickFillOnScreen : public FormsOnScreen, public ::testing::WithParamInterface<const char *> {};

TEST_P(QuickFillOnScreen, FillsTheDemoBookFromTheEditMenu) {
    const QString lang = QLatin1String(GetParam());
    ASSERT_TRUE(SetDefaults({QStringList{QStringLiteral("messages"), QStringLiteral("creativemode"), QStringLiteral("0")},
                             QStringList{QStringLiteral("dialogs"), QStringLiteral("creative_mode"), QStringLiteral("1")}}));
    if (lang == u"he")
        inst_.SetLanguage(QStringLiteral("hebrew"));
    // The user's pictures folder, as the desktop names it.
    const QString photos = inst_.Folder() + QStringLiteral("/Photos");
    ASSERT_TRUE(QDir().mkpath(photos));
    constexpr int kPhotos = 8;
    for (int i = 0; i < kPhotos; ++i) {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 45, 220, 230));
        ASSERT_TRUE(image.save(photos + QStringLiteral("/photo%1.jpg").arg(i), "JPEG"));
    }
    const QString config = inst_.Environment().value(QStringLiteral("XDG_CONFIG_HOME"));
    ASSERT_TRUE(QDir().mkpath(config));
    vtest::WriteFileBytes(config + QStringLiteral("/user-dirs.dirs"),
                          "XDG_PICTURES_DIR=\"" + photos.toUtf8() + "\"\n");

    const QString book = CopyDemoBook();
    ASSERT_FALSE(book.isEmpty()) << "the demo projects are not built";
    Start({book});
    WaitPageView();
    Ready();
    const QString before = ShootPage(QStringLiteral("quick-fill-before-") + lang);

    const QString form = FromMenu(QStringLiteral("mnuEdit"), QStringLiteral("mnuEditQuickAssistant"),
                                  QStringLiteral("frmQuickAssistant"));
    ASSERT_FALSE(form.isEmpty()) << app_->Transcript().toStdString();
    vtest::SyncDisplay();
    vtest::Screenshot(form, QStringLiteral("quick-fill-intro-") + lang);
    Press(form, QStringLiteral("btNext"));
    ASSERT_TRUE(WaitQuick([](const QStringList &q) { return q.value(1).toInt() == kPhotos && q.value(2) == u"0"; }))
        << app_->Transcript().toStdString();
    // Every picture of the folder: Ctrl+A in the browser, then Add.
    Press(form, QStringLiteral("Images"));
    vtest::Key(form, QStringLiteral("ctrl+a"));
    Press(form, QStringLiteral("tbAdd"));
    vtest::SyncDisplay();
    vtest::Screenshot(form, QStringLiteral("quick-fill-added-") + lang);
    ASSERT_TRUE(WaitQuick([](const QStringList &q) { return q.value(3).toInt() == kPhotos; }))
        << app_->Transcript().toStdString();
    vtest::SyncDisplay();
    vtest::Screenshot(form, QStringLiteral("quick-fill-pictures-") + lang);
    Press(form, QStringLiteral("btNext"));
    ASSERT_TRUE(WaitQuick([](const QStringList &q) { return q.value(4) == u"2"; })) << app_->Transcript().toStdString();
    vtest::SyncDisplay();
    vtest::Screenshot(form, QStringLiteral("quick-fill-templates-") + lang);
    Press(form, QStringLiteral("btNext"));
    Ready();
    const QString after = ShootPage(QStringLiteral("quick-fill-after-") + lang);
    EXPECT_GT(vtest::MagickRmse(after, before), 0.02) << after.toStdString();
    EXPECT_EQ(State().value(2), QStringLiteral("1")) << "the filled book is modified";
    // One undo step takes the whole fill back.
    vtest::Key(main_, QStringLiteral("ctrl+z"));
    Ready();
    const QString undone = ShootPage(QStringLiteral("quick-fill-undone-") + lang);
    EXPECT_LT(vtest::MagickRmse(undone, before), 0.01) << undone.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, QuickFillOnScreen, ::testing::Values("en", "he"));

// A layout dragged from the library's box onto a page of the running
// program takes the page; one Undo gives the page back.
TEST_F(MainWindowOnScreen, LibraryLayoutDraggedOntoAPage) {
    EXPECT_TRUE(SetDefaults({{QStringLiteral("messages"), QStringLiteral("creativemode"), QStringLiteral("0")}}));
    Start();
    Ready();
    vtest::Key(main_, QStringLiteral("ctrl+n"));
    WaitPageView();
    Ready();
    // Past the cover and the first page, onto a spread of two pages.
    for (int i = 0; i < 3 && State().value(4).toInt() < 2; ++i)
        Ask({QStringLiteral("next")}, QStringLiteral("spread"));
    Ready();
    ASSERT_EQ(State().value(4).toInt(), 2) << app_->Transcript().toStdString();
    const int elements = State().value(5).toInt();
    const QString before = ShootPage(QStringLiteral("library-drag-before"));
    const QStringList cell = Ask({QStringLiteral("libraryitem"), QStringLiteral("2"), QStringLiteral("0")},
                                 QStringLiteral("libraryitem"));
    ASSERT_GT(cell.value(3).toInt(), 0) << "no layout in the library\n" << app_->Transcript().toStdString();
    const QStringList view = Ask({QStringLiteral("geometry"), QStringLiteral("Image")}, QStringLiteral("geometry"));
    ASSERT_EQ(view.size(), 7) << app_->Transcript().toStdString();
    // The left-hand page of the spread.
    const QPoint page(view[2].toInt() + view[4].toInt() / 4, view[3].toInt() + view[5].toInt() / 2);
    DragInWindow(QPoint(cell[1].toInt() + cell[3].toInt() / 2, cell[2].toInt() + cell[4].toInt() / 2), page);
    double changed = 0;
    for (int i = 0; i < 20 && changed <= 0.01; ++i)
        changed = vtest::MagickRmse(ShootPage(QStringLiteral("library-drag-after")), before);
    EXPECT_GT(changed, 0.01) << "the page did not take the layout\n" << app_->Transcript().toStdString();
    EXPECT_NE(State().value(5).toInt(), elements) << "the spread kept the elements of its old layout";
    vtest::Screenshot(main_, QStringLiteral("library-drag-window"));
    vtest::Key(main_, QStringLiteral("ctrl+z"));
    Ready();
    EXPECT_EQ(State().value(5).toInt(), elements);
    EXPECT_LT(vtest::MagickRmse(ShootPage(QStringLiteral("library-drag-undone")), before), 0.01);
}

} // namespace

namespace {

// The tools panel by mouse and keys on two pictures of a copy of the demo
// book, in English and Hebrew: a picture turned from the picture page, faded
// by typing its opacity, framed from the effects page's chooser; a second
// picture picks the frame up with the pick-up tool. The saved project.dat,
// read by Python's zipfile and configparser, holds what the panel wrote;
// each Ctrl+Z brings back the page as it was shown before that change
// (ImageMagick's compare).
class ToolsPanelOnScreen : public FormsOnScreen, public ::testing::WithParamInterface<const char *> {
protected:
    // The page view once it differs from Before (the change went through).
    QString ShootChanged(const QString &name, const QString &before) {
        QString shot;
        for (int i = 0; i < 30; ++i) {
            if (i > 0)
                QThread::msleep(100);
            Ready();
            shot = ShootPage(name);
            if (vtest::MagickRmse(shot, before) > 0.002)
                break;
        }
        return shot;
    }
    // The change just made (the page must differ from Before) taken back
    // with Ctrl+Z (the page as Before again) and made again with Ctrl+Y,
    // each shot as Step plus "-undone" or "-redone"; the page as redone. A
    // click at Refocus first gives the page view the keys.
    QString UndoRedo(const QString &step, const QString &before, std::optional<QPoint> refocus = std::nullopt) {
        const QString after = ShootChanged(step, before);
        EXPECT_GT(vtest::MagickRmse(after, before), 0.002) << step.toStdString() << " changed nothing";
        if (refocus) {
            vtest::Click(main_, refocus->x(), refocus->y());
            Ready();
        }
        vtest::Key(main_, QStringLiteral("ctrl+z"));
        const QString undone = ShootChanged(step + QStringLiteral("-undone"), after);
        EXPECT_LT(vtest::MagickRmse(undone, before), 0.005) << undone.toStdString();
        vtest::Key(main_, QStringLiteral("ctrl+y"));
        const QString redone = ShootChanged(step + QStringLiteral("-redone"), undone);
        EXPECT_LT(vtest::MagickRmse(redone, after), 0.005) << redone.toStdString();
        return redone;
    }
    // Clicks a tab of the tools panel.
    void ToolsTab(int index) {
        const QStringList t = Ask({QStringLiteral("tab"), QStringLiteral("Tools/PageControl"), QString::number(index)},
                                  QStringLiteral("tab"));
        ASSERT_EQ(t.size(), 7) << app_->Transcript().toStdString();
        vtest::Click(main_, t[2].toInt() + t[4].toInt() / 2, t[3].toInt() + t[5].toInt() / 2);
        Ready();
    }
    QStringList Geometry(const QString &name) {
        return Ask({QStringLiteral("geometry"), name}, QStringLiteral("geometry"));
    }
    QString SelectedId() { return Ask({QStringLiteral("selectedid")}, QStringLiteral("selectedid")).value(1); }
    // The keys of the record's section in the saved project.dat, and of its
    // picture's filter file the MD5 ("flt.md5") and the corner order
    // ("flt.corners", the turn).
    QMap<QString, QString> SavedSection(const QString &book, const QString &id) {
        const vtest::ToolResult r = vtest::RunProjectScript(
            book, ProjectArchivePassword(),
            QStringLiteral("for s in ini.sections():\n"
                           "    if s.split(';')[-1] == args[0]:\n"
                           "        for k, v in ini[s].items():\n"
                           "            print(k + '=' + v)\n"
                           "flt = entry(args[0] + '.flt')\n"
                           "if flt:\n"
                           "    print('flt.md5=' + hashlib.md5(flt).hexdigest())\n"
                           "    print('flt.corners=' + re.search(rb'\\x04\\0\\0\\0([0-3]{4})', flt).group(1).decode())\n"),
            {id});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        QMap<QString, QString> keys;
        for (const QString &line : QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts))
            keys.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
        return keys;
    }
};

TEST_P(ToolsPanelOnScreen, TurnFadeFrameAndPickUpAreSavedAndUndone) {
    VTEST_REQUIRE_TOOL("python3");
    const QString lang = QLatin1String(GetParam());
    ASSERT_TRUE(SetDefaults({QStringList{QStringLiteral("messages"), QStringLiteral("creativemode"), QStringLiteral("0")},
                             QStringList{QStringLiteral("messages"), QStringLiteral("zuoreminder"), QStringLiteral("0")},
                             QStringList{QStringLiteral("dialogs"), QStringLiteral("creative_mode"), QStringLiteral("1")}}));
    if (lang == u"he")
        inst_.SetLanguage(QStringLiteral("hebrew"));
    const QString book = CopyDemoBook();
    ASSERT_FALSE(book.isEmpty()) << "the demo projects are not built";
    Start({book});
    WaitPageView();
    Ready();
    // The cover's two photographs: the harbour on the back, then the
    // landscape on the front (the front's box comes first).
    const QStringList first =
        Ask({QStringLiteral("element"), QStringLiteral("1"), QStringLiteral("picture")}, QStringLiteral("element"));
    const QStringList second =
        Ask({QStringLiteral("element"), QStringLiteral("0"), QStringLiteral("picture")}, QStringLiteral("element"));
    ASSERT_EQ(first.size(), 3);
    ASSERT_EQ(second.size(), 3);
    vtest::Click(main_, second[1].toInt(), second[2].toInt());
    Ready();
    const QString secondId = SelectedId();
    vtest::Click(main_, first[1].toInt(), first[2].toInt());
    Ready();
    const QString firstId = SelectedId();
    ASSERT_FALSE(firstId.isEmpty());
    ASSERT_FALSE(secondId.isEmpty());
    ASSERT_NE(firstId, secondId);
    const QString prefix = QStringLiteral("tools-") + lang + QStringLiteral("-");
    QString before = ShootPage(prefix + QStringLiteral("0-start"));
    // The editor keeps one undo step: each change is taken back and made again.
    const auto undoRedo = [&](const QString &step) { before = UndoRedo(prefix + step, before); };

    // Turned right from the picture page.
    ToolsTab(0);
    Press(main_, QStringLiteral("sbtImageRotateRight"));
    undoRedo(QStringLiteral("1-turned"));

    // Faded: 60 % opacity typed into the slider's field; the page view
    // takes the keys again with a click on the picture.
    Press(main_, QStringLiteral("seditImageAlpha/Field"));
    vtest::Key(main_, QStringLiteral("ctrl+a"));
    Type(main_, QStringLiteral("60"));
    vtest::Key(main_, QStringLiteral("Return"));
    Ready();
    vtest::Click(main_, first[1].toInt(), first[2].toInt());
    undoRedo(QStringLiteral("2-faded"));

    // Framed from the effects page: the frame row's chooser, its first frame.
    ToolsTab(7);
    QThread::msleep(vtest::ScaledWaitMs(300));
    vtest::SyncDisplay();
    const QStringList tools = Geometry(QStringLiteral("Tools"));
    ASSERT_EQ(tools.size(), 7);
    const QImage window = vtest::Screenshot(main_, prefix + QStringLiteral("effects-window"));
    window.copy(tools[2].toInt(), tools[3].toInt(), tools[4].toInt(), tools[5].toInt())
        .save(ShotFolder() + QStringLiteral("/") + prefix + QStringLiteral("effects-page.png"));
    const QStringList chooser = Geometry(QStringLiteral("fmEffect3/sbtEffect"));
    ASSERT_EQ(chooser.size(), 7) << app_->Transcript().toStdString();
    // The arrow is the pair's last 16 pixels, its first ones right to left.
    const bool rtl = lang == u"he";
    const int arrowX = rtl ? chooser[2].toInt() + 8 : chooser[2].toInt() + chooser[4].toInt() - 8;
    const int mainX = rtl ? chooser[2].toInt() + 16 + (chooser[4].toInt() - 16) / 2
                          : chooser[2].toInt() + (chooser[4].toInt() - 16) / 2;
    const int chooserY = chooser[3].toInt() + chooser[5].toInt() / 2;
    vtest::Click(main_, mainX, chooserY);
    const QString browser = app_->WaitWindow(QStringLiteral("ZuLibBrowser"), 60000);
    ASSERT_FALSE(browser.isEmpty()) << app_->Transcript().toStdString();
    const QStringList frame = Ask({QStringLiteral("popupitem"), QStringLiteral("0")}, QStringLiteral("popupitem"));
    ASSERT_EQ(frame.size(), 7) << app_->Transcript().toStdString();
    vtest::SyncDisplay();
    vtest::Screenshot(browser, prefix + QStringLiteral("frame-chooser"));
    vtest::Click(frame[6], frame[2].toInt() + frame[4].toInt() / 2, frame[3].toInt() + frame[5].toInt() / 2);
    Ready();
    vtest::Screenshot(main_, prefix + QStringLiteral("framed-window"));
    undoRedo(QStringLiteral("3-framed"));

    // The landscape picks the frame up: selected, the pick-up item of the
    // frame row's menu, then a click on the harbour.
    vtest::Click(main_, second[1].toInt(), second[2].toInt());
    Ready();
    ASSERT_EQ(SelectedId(), secondId);
    before = ShootPage(prefix + QStringLiteral("4-before"));
    vtest::Click(main_, arrowX, chooserY);
    const QString menu = app_->WaitWindow(QStringLiteral("EffectMenu"), 60000);
    ASSERT_FALSE(menu.isEmpty()) << app_->Transcript().toStdString();
    const QStringList pick = Ask({QStringLiteral("menuitem"), QStringLiteral("Tag:257")}, QStringLiteral("menuitem"));
    ASSERT_EQ(pick.size(), 7) << app_->Transcript().toStdString();
    vtest::SyncDisplay();
    vtest::Screenshot(QStringLiteral("root"), prefix + QStringLiteral("effect-menu"));
    vtest::Click(pick[6], pick[2].toInt() + pick[4].toInt() / 2, pick[3].toInt() + pick[5].toInt() / 2);
    Ready();
    vtest::Click(main_, first[1].toInt(), first[2].toInt());
    Ready();
    // The click that picked selected the harbour; the landscape again, as shot before.
    vtest::Click(main_, second[1].toInt(), second[2].toInt());
    undoRedo(QStringLiteral("4-picked-up"));

    vtest::Key(main_, QStringLiteral("ctrl+s"));
    Ready();
    EXPECT_EQ(State().value(2), QStringLiteral("0")) << "still modified";
    const QMap<QString, QString> a = SavedSection(book, firstId), b = SavedSection(book, secondId);
    // The harbour: a quarter turn right in its filter file (which the
    // cache hash follows), 60 % opacity, the first frame of the library.
    EXPECT_EQ(a.value(QStringLiteral("flt.corners")), QStringLiteral("3012"));
    EXPECT_EQ(a.value(QStringLiteral("cachehash")), a.value(QStringLiteral("flt.md5")));
    EXPECT_EQ(a.value(QStringLiteral("transparency")), QStringLiteral("153"));
    EXPECT_EQ(a.value(QStringLiteral("effect3")), QStringLiteral("{effect}/frame.lib;roundframe_v2;1"));
    EXPECT_FALSE(a.value(QStringLiteral("effectp3")).isEmpty());
    // The landscape: the same frame, nothing else of the harbour's.
    EXPECT_EQ(b.value(QStringLiteral("effect3")), a.value(QStringLiteral("effect3")));
    EXPECT_EQ(b.value(QStringLiteral("effectp3")), a.value(QStringLiteral("effectp3")));
    EXPECT_EQ(b.value(QStringLiteral("flt.corners")), QStringLiteral("0123"));
    EXPECT_EQ(b.value(QStringLiteral("transparency")), QStringLiteral("255"));
}

INSTANTIATE_TEST_SUITE_P(Languages, ToolsPanelOnScreen, ::testing::Values("en", "he"));

// The calendar page of the tools panel on a new calendar of the start
// assistant, in English and Hebrew (outside creative mode, where a click
// must leave the mouse free for the panel): a click selects the calendar of
// the first month; its month, language and style are changed from
// the page, each change
// shows on the page, is taken back with Ctrl+Z and made again with Ctrl+Y.
// The saved project.dat (Python's zipfile and configparser) holds the month
// and language.
class CalendarToolsOnScreen : public ToolsPanelOnScreen {
protected:
    // Opens the drop-down list or browser of Control and clicks its Item-th
    // entry; keeps a picture of it.
    void PickFrom(const QString &control, const QString &popupName, int item, const QString &shot) {
        Press(main_, control);
        if (!popupName.isEmpty()) {
            ASSERT_FALSE(app_->WaitWindow(popupName, 60000).isEmpty()) << app_->Transcript().toStdString();
        }
        // A list's first click may only bring the panel forward: once more.
        QStringList r;
        for (int i = 0; i < 100 && r.size() != 7; ++i) {
            if (i > 0)
                QThread::msleep(100);
            if (i == 30 && popupName.isEmpty())
                Press(main_, control);
            r = Ask({QStringLiteral("popupitem"), QString::number(item)}, QStringLiteral("popupitem"));
        }
        ASSERT_EQ(r.size(), 7) << control.toStdString() << "\n" << app_->Transcript().toStdString();
        vtest::SyncDisplay();
        vtest::Screenshot(QStringLiteral("root"), shot);
        vtest::Click(r[6], r[2].toInt() + r[4].toInt() / 2, r[3].toInt() + r[5].toInt() / 2);
        Ready();
    }
};

TEST_P(CalendarToolsOnScreen, MonthLanguageAndStyleAreSavedAndUndone) {
    VTEST_REQUIRE_TOOL("python3");
    const QString lang = QLatin1String(GetParam());
    ASSERT_TRUE(SetDefaults({QStringList{QStringLiteral("messages"), QStringLiteral("zuoreminder"), QStringLiteral("0")},
                             QStringList{QStringLiteral("dialogs"), QStringLiteral("creative_mode"), QStringLiteral("0")}}));
    // A new calendar, its calendar page as it comes.
    const QString form = StartANewCalendar(lang);
    ASSERT_FALSE(form.isEmpty()) << app_->Transcript().toStdString();
    Press(form, QStringLiteral("btOK"));
    const QStringList result = app_->WaitLine(QStringLiteral("assistant-result"), 60000);
    ASSERT_GE(result.size(), 4) << app_->Transcript().toStdString();
    ASSERT_EQ(result.mid(1, 3), (QStringList{QStringLiteral("0"), QStringLiteral("03"), QStringLiteral("240")}));
    WaitPageView();
    Ready();
    // Past the cover, onto January.
    if (State().value(4) == u"0")
        Ask({QStringLiteral("next")}, QStringLiteral("spread"));
    Ready();
    // Without the extras the page shows only what is on it.
    vtest::Key(main_, QStringLiteral("ctrl+h"));
    Ready();
    const QStringList calendar =
        Ask({QStringLiteral("element"), QStringLiteral("0"), QStringLiteral("calendar")}, QStringLiteral("element"));
    ASSERT_EQ(calendar.size(), 3);
    ASSERT_GE(calendar[1].toInt(), 0) << "the month page has no calendar\n" << app_->Transcript().toStdString();
    vtest::Click(main_, calendar[1].toInt(), calendar[2].toInt());
    Ready();
    const QString id = SelectedId();
    ASSERT_FALSE(id.isEmpty()) << app_->Transcript().toStdString();
    EXPECT_EQ(Ask({QStringLiteral("grabber")}, QStringLiteral("grabber")).value(1), QString())
        << "the page view keeps the mouse after the click";
    // The tools panel shows its calendar page, the only one for a calendar.
    EXPECT_EQ(Ask({QStringLiteral("tab"), QStringLiteral("Tools/PageControl"), QStringLiteral("4")}, QStringLiteral("tab"))
                  .size(),
              7);
    // Edit and Dates show their whole texts.
    for (const QString &button : {QStringLiteral("Tools/btCalEdit"), QStringLiteral("Tools/btCalDate")}) {
        const QStringList hint = Ask({QStringLiteral("hint"), button}, QStringLiteral("hint"));
        ASSERT_EQ(hint.size(), 6) << button.toStdString() << "\n" << app_->Transcript().toStdString();
        EXPECT_GE(hint[4].toInt(), hint[2].toInt()) << button.toStdString() << ": the text is cut";
    }
    // The library has no contents for the calendar: no Contents tab, while
    // its backgrounds and layouts show.
    const auto libraryTab = [this](int tab) {
        return Ask({QStringLiteral("tab"), QStringLiteral("fmLibrary/PageControl"), QString::number(tab)},
                   QStringLiteral("tab"))
                   .size() == 7;
    };
    EXPECT_FALSE(libraryTab(4)) << "an empty Contents tab";
    EXPECT_TRUE(libraryTab(1));
    EXPECT_TRUE(libraryTab(2));
    vtest::Screenshot(main_, QStringLiteral("calendar-tools-") + lang + QStringLiteral("-0-window"));

    const QString prefix = QStringLiteral("calendar-tools-") + lang + QStringLiteral("-");
    QString before = ShootPage(prefix + QStringLiteral("0-start"));
    // The page view takes the keys again with a click on the calendar.
    const QPoint onCalendar(calendar[1].toInt(), calendar[2].toInt());
    const auto undoRedo = [&](const QString &step) { before = UndoRedo(prefix + step, before, onCalendar); };

    // March: the third month of the list.
    PickFrom(QStringLiteral("cbCalMonth"), QString(), 2, prefix + QStringLiteral("month-list"));
    undoRedo(QStringLiteral("1-march"));
    // A Hebrew window's calendar starts in Hebrew, the sixteenth language of
    // the list: it goes to English, the second; an English one to Hebrew.
    const bool hebrew = lang == u"he";
    PickFrom(QStringLiteral("cbCalLanguage"), QString(), hebrew ? 1 : 15, prefix + QStringLiteral("language-list"));
    undoRedo(QStringLiteral("2-language"));
    // The third demo style, "forest": a dark green band.
    PickFrom(QStringLiteral("sbtCalStyle"), QStringLiteral("ZuLibBrowser"), 2, prefix + QStringLiteral("style-browser"));
    undoRedo(QStringLiteral("3-forest"));
    vtest::Screenshot(main_, prefix + QStringLiteral("window"));

    // The new calendar asks for its name.
    const QString book = inst_.Folder() + QStringLiteral("/Calendar.vbk");
    vtest::Key(main_, QStringLiteral("ctrl+s"));
    const QString save = app_->WaitWindow(QStringLiteral("ZuSaveDialog"), 60000);
    ASSERT_FALSE(save.isEmpty()) << app_->Transcript().toStdString();
    vtest::Key(save, QStringLiteral("ctrl+a"));
    Type(save, book);
    vtest::Key(save, QStringLiteral("Return"));
    Ready();
    const QStringList state = State();
    EXPECT_EQ(state.value(2), QStringLiteral("0")) << "still modified";
    EXPECT_EQ(state.value(7), book);
    const QMap<QString, QString> options = SavedSection(book, QStringLiteral("options"));
    EXPECT_EQ(options.value(QStringLiteral("cal_month")), QStringLiteral("2"));
    EXPECT_EQ(options.value(QStringLiteral("cal_language")), hebrew ? QStringLiteral("409") : QStringLiteral("40D"));
    // The calendar's record names its drawing in the project's folder.
    EXPECT_EQ(SavedSection(book, id).value(QStringLiteral("data")), QStringLiteral("{home}\\") + id);
}

INSTANTIATE_TEST_SUITE_P(Languages, CalendarToolsOnScreen, ::testing::Values("en", "he"));

} // namespace
