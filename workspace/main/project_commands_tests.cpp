// New, open, save, backup, restore and auto-save of the main window, with
// the file dialogs answered as a user would and the archives judged by
// unzip.

#include "controls/imagelist/zu_image_list.h"
#include "controls/templatebox/template_box.h"
#include "controls/toolbar/zu_toolbar.h"
#include "core/formats/archive_inspection.h"
#include "document/model/object_ini.h"
#include "platform/zip/zip_archive.h"
#include "workspace/main/status_panels.h"
#include "workspace/panels/fm_navigation.h"
#include "workspace/panels/library/fm_library.h"
#include "workspace/tests/main_window_fixture.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QRandomGenerator>

namespace {

class ProjectCommands : public wtest::MainWindowTest {
protected:
    void PrepareSettings(TZuMemIniFile &Ini) override {
        // The reminder after saving is a tip of its own test.
        Ini.WriteString(QStringLiteral("messages"), QStringLiteral("zuoreminder"), QStringLiteral("0"));
    }
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        HandleModals();
    }
    QString Projects(const QString &Name) const { return Path(QStringLiteral("Projects/") + Name); }
    // A book with an element, so that there is something to save.
    void Book() {
        ASSERT_TRUE(NewBook());
        E().Navigate(2);
        ASSERT_NE(E().ObjectAdd(otText, QString(), -10000, -10000, 80, 30, 0, 0), nullptr);
    }
    bool CloseAccepted() {
        QCloseEvent close;
        QCoreApplication::sendEvent(main_.get(), &close);
        return close.isAccepted();
    }
    // A copy of the single archive From whose project index is Index.
    void WithIndex(const QString &From, const QString &To, const QByteArray &Index) {
        ASSERT_TRUE(QFile::copy(From, To));
        ZipArchive zip(To, ZipArchive::OpenMode::Modify);
        zip.AddData(Index, QStringLiteral("project.dat"), ProjectArchivePassword());
        zip.Commit();
    }
    static QByteArray IndexOf(const QString &Archive) {
        ZipArchive zip(Archive, ZipArchive::OpenMode::Read);
        return zip.ReadEntry(zip.FindEntry(QStringLiteral("project.dat")), ProjectArchivePassword());
    }
    // The library's template tabs that show, by number.
    QList<int> LibraryTabs() {
        QList<int> shown;
        for (int tab : {ltCover, ltBackground, ltLayout, ltEffect})
            if (M().Library()->TabShown(tab) && M().Library()->NoLibraryPanel()->isHidden())
                shown << tab;
        return shown;
    }
};

// Saving a new book asks for its name and saves it under the project
// extension; unzip checks the archive with the program's password.
TEST_F(ProjectCommands, SaveAsksTheNameOfANewBook) {
    VTEST_REQUIRE_TOOL("unzip");
    Book();
    fileAnswers << Projects(QStringLiteral("Holiday.txt"));
    EXPECT_EQ(M().SaveProject(2), spDone);
    EXPECT_EQ(proposed, QStringList{QStringLiteral("Untitled.vbk")});
    const QString saved = Projects(QStringLiteral("Holiday.vbk"));
    ASSERT_TRUE(QFileInfo::exists(saved)) << E().FileName.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Projects(QStringLiteral("Holiday.txt"))));
    EXPECT_FALSE(E().Modified);
    EXPECT_EQ(E().FileName, saved);
    EXPECT_EQ(UserIniReadWideString(QStringLiteral("common"), QStringLiteral("lastproject")), saved);
    EXPECT_FALSE(A("mnuFileSave")->isEnabled());
    const vtest::ToolResult t =
        vtest::RunToolWithBytes({"unzip", "-t", "-P", ProjectArchivePassword(), QFile::encodeName(saved)});
    EXPECT_EQ(t.exitCode, 0) << t.out.toStdString();
    EXPECT_TRUE(t.out.contains("project.dat")) << t.out.toStdString();

    // Save as with the archive choice writes the single archive.
    asArchive = true;
    fileAnswers << Projects(QStringLiteral("Holiday single.vbk"));
    EXPECT_EQ(M().SaveProject(1), spDone);
    EXPECT_EQ(E().SaveOptions, QStringLiteral("ver2a"));
    EXPECT_EQ(GetArchiveVersion(Projects(QStringLiteral("Holiday single.vbk"))), kArchiveProjectV5);
}

// The project extension may name a file that the dialog did not ask about.
TEST_F(ProjectCommands, ReplacedExtensionAsksBeforeOverwriting) {
    Book();
    vtest::WriteFileBytes(Projects(QStringLiteral("Trip.vbk")), "someone else's book");
    fileAnswers << Projects(QStringLiteral("Trip.txt"));
    dialogs_.answers = {mrNo};
    EXPECT_EQ(M().SaveProject(2), spCancelled);
    EXPECT_EQ(vtest::ReadFileBytes(Projects(QStringLiteral("Trip.vbk"))), QByteArray("someone else's book"));
    ASSERT_EQ(dialogs_.shown.size(), 1);
    EXPECT_TRUE(dialogs_.shown[0].contains(QStringLiteral("Trip.vbk"))) << dialogs_.shown[0].toStdString();
    EXPECT_TRUE(E().Modified);
}

// A save the editor refuses for a reason of its own shows that reason.
TEST_F(ProjectCommands, ARefusedSaveShowsTheEditorsReason) {
    Book();
    // A folder of the split form's name that is not the book's.
    vtest::WriteFileBytes(Projects(QStringLiteral("Trip Files/notes.txt")), "someone else's notes");
    fileAnswers << Projects(QStringLiteral("Trip.vbk"));
    dialogs_.answers = {mrOk};
    EXPECT_EQ(M().SaveProject(2), spFailed);
    ASSERT_EQ(dialogs_.shown.size(), 1);
    EXPECT_EQ(dialogs_.shown[0], E().LastError);
    EXPECT_EQ(E().LastError, ObjectsText(QStringLiteral("MsgForeignProjectFiles")));
    EXPECT_FALSE(QFileInfo::exists(Projects(QStringLiteral("Trip.vbk"))));
    EXPECT_TRUE(E().Modified);
}

TEST_F(ProjectCommands, ClosingAsksAboutAChangedBook) {
    Book();
    dialogs_.answers = {mrCancel};
    EXPECT_FALSE(CloseAccepted());
    dialogs_.answers = {mrNo};
    EXPECT_TRUE(CloseAccepted());
    EXPECT_EQ(dialogs_.shown.size(), 2);
    EXPECT_TRUE(fileAnswers.isEmpty() && proposed.isEmpty()); // nothing was saved
}

// A save that fails keeps the window open and the book modified; nothing
// half-written is left.
TEST_F(ProjectCommands, FailedSaveStopsClosingLikeCancel) {
    Book();
    // A file where the folder should be: nothing can be written there.
    vtest::WriteFileBytes(Path(QStringLiteral("afile")), "x");
    E().FileName = Path(QStringLiteral("afile/Book.vbk"));
    dialogs_.answers = {mrYes, mrOk};
    EXPECT_FALSE(CloseAccepted());
    ASSERT_EQ(dialogs_.shown.size(), 2);
    EXPECT_EQ(dialogs_.shown[1], M().Text(QStringLiteral("MsgSaveError")));
    EXPECT_TRUE(E().Modified);
    EXPECT_EQ(vtest::ReadFileBytes(Path(QStringLiteral("afile"))), QByteArray("x"));
    // New and Open stop there too.
    dialogs_.answers = {mrYes, mrOk};
    TZuNewData book = DemoBook();
    EXPECT_FALSE(M().NewProject(book));
    EXPECT_FALSE(E().NoProject);
    EXPECT_EQ(E().FileName, Path(QStringLiteral("afile/Book.vbk")));
}

TEST_F(ProjectCommands, SaveCommandsNeedABook) {
    EXPECT_EQ(M().SaveProject(2), spDone);
    EXPECT_EQ(M().SaveProject(1), spDone);
    M().BackupProject();
    EXPECT_TRUE(proposed.isEmpty());
    EXPECT_TRUE(dialogs_.shown.isEmpty());
}

// Opening: archives of the first format and unversioned order archives are
// refused before anything is opened; a file found unfit only after the
// open book went leaves an empty workspace with the reason.
TEST_F(ProjectCommands, OpenRefusesWhatItCannotOpen) {
    const QString emptyTitle = M().windowTitle();
    Book();
    fileAnswers << Projects(QStringLiteral("Kept.vbk"));
    ASSERT_EQ(M().SaveProject(2), spDone);

    {
        ZipArchive first(Path(QStringLiteral("first.vbk")), ZipArchive::OpenMode::Create);
        first.AddData("[common]\r\n", QStringLiteral("project.dat"), QByteArray());
        first.Commit();
        ZipArchive order(Path(QStringLiteral("order.vbk")), ZipArchive::OpenMode::Create);
        order.AddData("order", QStringLiteral("order.xml"), QByteArray());
        order.SetComment("not one of ours");
        order.Commit();
    }
    for (const char *name : {"first.vbk", "order.vbk"}) {
        SCOPED_TRACE(name);
        dialogs_.shown.clear();
        TZuNewData data;
        data.FileName = Path(QLatin1String(name));
        EXPECT_FALSE(M().OpenProject(data, true));
        EXPECT_EQ(dialogs_.shown, QStringList{M().Text(QStringLiteral("MsgUnsupportedV1"))});
        EXPECT_EQ(E().FileName, Projects(QStringLiteral("Kept.vbk")));
        EXPECT_FALSE(E().NoProject);
    }

    // A page with more elements than a book holds is found only while the
    // book opens, after the open book went: the window is left empty, the
    // library without the closed book's tabs and templates.
    asArchive = true;
    fileAnswers << Projects(QStringLiteral("Single.vbk"));
    ASSERT_EQ(M().SaveProject(1), spDone);
    ASSERT_FALSE(LibraryTabs().isEmpty());
    QByteArray crowded = IndexOf(Projects(QStringLiteral("Single.vbk")));
    for (int i = 0; i <= kMaxPageRecords; ++i)
        crowded += QStringLiteral("[4;shp;%1]\r\nposition=60;60;20;10;0\r\n").arg(i + 1, 32, 16, QLatin1Char('0')).toLatin1();
    WithIndex(Projects(QStringLiteral("Single.vbk")), Path(QStringLiteral("crowded.vbk")), crowded);
    dialogs_.shown.clear();
    TZuNewData data;
    data.FileName = Path(QStringLiteral("crowded.vbk"));
    EXPECT_FALSE(M().OpenProject(data, true));
    EXPECT_EQ(dialogs_.shown, QStringList{ObjectsTextFmt(QStringLiteral("MsgTooManyElements"),
                                                         {QStringLiteral("crowded.vbk"), kMaxPageRecords})});
    EXPECT_TRUE(E().NoProject);
    EXPECT_TRUE(E().Spreads.empty());
    EXPECT_FALSE(A("mnuFileSaveAs")->isEnabled());
    // The window shows the empty workspace, not the book that went.
    EXPECT_EQ(M().windowTitle(), emptyTitle);
    EXPECT_TRUE(M().StatusPanel(4)->Text().isEmpty());
    EXPECT_EQ(M().Navigation()->PageCountBox()->count(), 0);
    EXPECT_FALSE(M().Navigation()->Button("tbAdd")->isEnabled());
    EXPECT_EQ(LibraryTabs(), QList<int>{});
    for (int tab = 0; tab < ltCount; ++tab) {
        EXPECT_EQ(M().Library()->Box(tab)->CellCount(), 0) << tab;
        EXPECT_EQ(M().Library()->Combo(tab)->count(), 0) << tab;
    }
}

// A file that is no project, no file, or a damaged project is read whole
// and refused before the open book is closed for it: open, restore and a
// hand-over keep the book as it was, changes, files and library included.
TEST_F(ProjectCommands, RefusedFilesLeaveTheOpenBook) {
    Book();
    asArchive = true;
    fileAnswers << Projects(QStringLiteral("Kept.vbk"));
    ASSERT_EQ(M().SaveProject(2), spDone);
    const QString kept = Projects(QStringLiteral("Kept.vbk"));
    const QByteArray bytes = vtest::ReadFileBytes(kept);
    // The largest entry, damaged in its middle.
    ZipEntry largest;
    {
        ZipArchive zip(kept, ZipArchive::OpenMode::Read);
        for (const ZipEntry &e : zip.Entries())
            if (e.compressedSize > largest.compressedSize)
                largest = e;
    }
    ASSERT_GT(largest.compressedSize, 1000);
    auto damaged = vtest::CutShortCopies(bytes);
    damaged.emplace_back(QStringLiteral("crc"),
                         vtest::WithEntryByteChanged(bytes, largest.name.toUtf8(), largest.compressedSize / 2));
    for (const auto &[name, copy] : damaged) {
        ASSERT_FALSE(copy.isEmpty()) << name.toStdString();
        vtest::WriteFileBytes(Path(name + QStringLiteral(".vbk")), copy);
    }
    QByteArray garbled(2000, Qt::Uninitialized);
    QRandomGenerator noise(7);
    for (char &c : garbled)
        c = char(noise.generate());
    WithIndex(kept, Path(QStringLiteral("garbled.vbk")), garbled);
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    ASSERT_TRUE(photo.save(Path(QStringLiteral("photo.vbk")), "JPEG"));

    ASSERT_NE(E().ObjectAdd(otText, QString(), 50, 50, 40, 20, 0, 0), nullptr);
    const int spreads = static_cast<int>(E().Spreads.size());
    const int current = E().CurrentSpread;
    const QString title = M().windowTitle();
    const QList<int> tabs = LibraryTabs();
    ASSERT_FALSE(tabs.isEmpty());
    const qint64 files = vtest::BytesIn(ExpandPath(QStringLiteral("{_tmp}")));
    const QString damagedSaid = QStringLiteral("The project “%1” is damaged and cannot be opened.");
    enum { Open, Restore, HandOver };
    const struct {
        const char *file;
        int how;
        QString said;
    } cases[] = {
        {"photo.vbk", Open, QStringLiteral("“photo.vbk” is not a project file and cannot be opened.")},
        {"gone.vbk", Open, QStringLiteral("The project “gone.vbk” was not found.")},
        {"photo.vbk", Restore, QStringLiteral("“photo.vbk” is not a project file and cannot be opened.")},
        {"cut30k.vbk", Open, damagedSaid.arg(QStringLiteral("cut30k.vbk"))},
        {"cuthalf.vbk", Open, damagedSaid.arg(QStringLiteral("cuthalf.vbk"))},
        {"nodirectory.vbk", Open, damagedSaid.arg(QStringLiteral("nodirectory.vbk"))},
        {"noend.vbk", Open, damagedSaid.arg(QStringLiteral("noend.vbk"))},
        {"crc.vbk", Open, damagedSaid.arg(QStringLiteral("crc.vbk"))},
        {"garbled.vbk", Open, damagedSaid.arg(QStringLiteral("garbled.vbk"))},
        {"cut30k.vbk", Restore, damagedSaid.arg(QStringLiteral("cut30k.vbk"))},
        {"crc.vbk", HandOver, damagedSaid.arg(QStringLiteral("crc.vbk"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.how);
        dialogs_.shown.clear();
        dialogs_.answers = {mrNo}; // the changed book is not saved first
        const QString file = Path(QLatin1String(c.file));
        if (c.how == Restore) {
            fileAnswers << file;
            M().RestoreProject();
        } else if (c.how == HandOver) {
            M().WMCopyData(file);
        } else {
            TZuNewData data;
            data.FileName = file;
            EXPECT_FALSE(M().OpenProject(data, true));
        }
        EXPECT_EQ(dialogs_.shown.size(), 2);
        EXPECT_EQ(dialogs_.shown.value(1), c.said);
        EXPECT_FALSE(E().NoProject);
        EXPECT_EQ(static_cast<int>(E().Spreads.size()), spreads);
        EXPECT_EQ(E().CurrentSpread, current);
        EXPECT_EQ(E().FileName, kept);
        EXPECT_TRUE(E().Modified);
        EXPECT_EQ(M().windowTitle(), title);
        EXPECT_TRUE(A("mnuFileSaveAs")->isEnabled());
        EXPECT_EQ(LibraryTabs(), tabs);
        EXPECT_EQ(vtest::BytesIn(ExpandPath(QStringLiteral("{_tmp}"))), files);
    }
    // The book kept is whole: saved, it opens again.
    EXPECT_EQ(M().SaveProject(2), spDone);
    dialogs_.shown.clear();
    TZuNewData again;
    again.FileName = kept;
    EXPECT_TRUE(M().OpenProject(again, true));
    EXPECT_TRUE(dialogs_.shown.isEmpty());
    EXPECT_EQ(static_cast<int>(E().Spreads.size()), spreads);
}

TEST_F(ProjectCommands, OpenedBookIsTheSavedOne) {
    Book();
    fileAnswers << Projects(QStringLiteral("Again.vbk"));
    ASSERT_EQ(M().SaveProject(2), spDone);
    const int spreads = static_cast<int>(E().Spreads.size());
    TZuNewData book = DemoBook(10);
    ASSERT_TRUE(M().NewProject(book));
    fileAnswers << Projects(QStringLiteral("Again.vbk"));
    dialogs_.answers = {mrNo};
    TZuNewData open;
    QList<bool> opened;
    QObject::connect(main_.get(), &TfrmMain::ProjectOpened, [&opened](const QString &, bool Ok) { opened << Ok; });
    EXPECT_TRUE(M().OpenProject(open, true));
    EXPECT_EQ(static_cast<int>(E().Spreads.size()), spreads);
    EXPECT_EQ(E().FileName, Projects(QStringLiteral("Again.vbk")));
    EXPECT_EQ(opened, QList<bool>{true});
    EXPECT_TRUE(M().windowTitle().endsWith(QStringLiteral(" - Again.vbk")));
}

// The backup keeps the project's own name and state; restoring a damaged
// backup leaves the book as a refused open does.
TEST_F(ProjectCommands, BackupAndRestore) {
    Book();
    fileAnswers << Projects(QStringLiteral("Holiday.vbk"));
    ASSERT_EQ(M().SaveProject(2), spDone);
    E().ObjectAdd(otText, QString(), 50, 50, 40, 20, 0, 0);
    ASSERT_TRUE(E().Modified);
    QDir().mkpath(Path(QStringLiteral("backups")));
    UserIniWriteValue(QStringLiteral("common"), QStringLiteral("backup"), Path(QStringLiteral("backups/")), false);
    fileAnswers << Path(QStringLiteral("backups/copy.vbk"));
    M().BackupProject();
    ASSERT_EQ(proposed.size(), 2);
    EXPECT_TRUE(proposed[1].startsWith(QStringLiteral("Backup-Holiday ("))) << proposed[1].toStdString();
    EXPECT_TRUE(proposed[1].endsWith(QStringLiteral(").vbk")));
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("backups/copy.vbk"))));
    EXPECT_EQ(E().FileName, Projects(QStringLiteral("Holiday.vbk")));
    EXPECT_TRUE(E().Modified);
    EXPECT_EQ(UserIniReadWideString(QStringLiteral("common"), QStringLiteral("backup")),
              QFileInfo(Path(QStringLiteral("backups/copy.vbk"))).absolutePath() + QLatin1Char('/'));

    vtest::WriteFileBytes(Path(QStringLiteral("backups/broken.vbk")), "PK\x03\x04 not really");
    dialogs_.answers = {mrNo};
    fileAnswers << Path(QStringLiteral("backups/broken.vbk"));
    M().RestoreProject();
    EXPECT_FALSE(E().NoProject);
    EXPECT_EQ(E().FileName, Projects(QStringLiteral("Holiday.vbk")));
    EXPECT_EQ(dialogs_.shown.value(1),
              ObjectsTextFmt(QStringLiteral("MsgProjectDamaged"), {QStringLiteral("broken.vbk")}));

    // The book kept is still the changed one: the next restore asks first.
    EXPECT_TRUE(E().Modified);
    dialogs_.shown.clear();
    dialogs_.answers = {mrNo};
    fileAnswers << Path(QStringLiteral("backups/copy.vbk"));
    M().RestoreProject();
    EXPECT_FALSE(E().NoProject);
    EXPECT_EQ(E().FileName, Path(QStringLiteral("backups/copy.vbk")));
    EXPECT_EQ(dialogs_.shown, QStringList{M().Text(QStringLiteral("MsgSaving"))});
}

TEST_F(ProjectCommands, AutoSaveAsksOncePerBook) {
    Book();
    fileAnswers << Projects(QStringLiteral("Auto.vbk"));
    ASSERT_EQ(M().SaveProject(2), spDone);
    E().SetAutoSaveInterval(1, false);
    E().ObjectAdd(otText, QString(), 50, 50, 40, 20, 0, 0);
    // Not yet due.
    M().AutoSaveCheck();
    EXPECT_TRUE(dialogs_.shown.isEmpty());
    E().LastSaveTick -= 61000;
    dialogs_.answers = {mrOk};
    M().AutoSaveCheck();
    EXPECT_EQ(dialogs_.shown, QStringList{M().Text(QStringLiteral("MsgAutoSave"))});
    EXPECT_FALSE(E().Modified);
    EXPECT_EQ(E().GetProjectOption(QStringLiteral("autosave")), QStringLiteral("1"));
    // The option went into the saved book: the next save asks nothing.
    E().ObjectAdd(otText, QString(), 60, 60, 40, 20, 0, 0);
    E().LastSaveTick -= 61000;
    M().AutoSaveCheck();
    EXPECT_EQ(dialogs_.shown.size(), 1);
    EXPECT_FALSE(E().Modified);
}

TEST_F(ProjectCommands, AutoSaveCancelledStopsForTheRun) {
    Book();
    E().SetAutoSaveInterval(1, false);
    E().LastSaveTick -= 61000;
    dialogs_.answers = {mrCancel};
    M().AutoSaveCheck();
    EXPECT_EQ(E().AutoSaveInterval, 0);
    EXPECT_TRUE(E().Modified);
    EXPECT_TRUE(proposed.isEmpty());
}

// An unnamed book whose name was not given waits a whole interval again.
TEST_F(ProjectCommands, AutoSaveOfAnUnnamedBookWaitsAfterCancel) {
    Book();
    E().SetProjectOption(QStringLiteral("autosave"), QStringLiteral("1"));
    E().SetAutoSaveInterval(1, false);
    E().LastSaveTick -= 61000;
    M().AutoSaveCheck();
    EXPECT_EQ(proposed.size(), 1);
    EXPECT_FALSE(E().IsAutoSaveDue());
    M().AutoSaveCheck();
    EXPECT_EQ(proposed.size(), 1);
}

// The reminder after a save is a tip that can be switched off.
TEST_F(ProjectCommands, ReminderFollowsASuccessfulSave) {
    UserIniWriteValue(QStringLiteral("messages"), QStringLiteral("zuoreminder"), 1, false);
    Book();
    fileAnswers << Projects(QStringLiteral("Remind.vbk"));
    ASSERT_EQ(M().SaveProject(2), spDone);
    EXPECT_EQ(tips, QStringList{QStringLiteral("Project saved")});
}

// Hand-overs: only existing project files open, and not while the editor
// works; then they wait.
TEST_F(ProjectCommands, HandOverWaitsForTheEditor) {
    QStringList requested;
    QObject::connect(main_.get(), &TfrmMain::ProjectOpenRequested,
                     [&requested](const QString &File, bool) { requested << File; });
    M().WMCopyData(Path(QStringLiteral("missing.vbk")));
    EXPECT_TRUE(requested.isEmpty());
    vtest::WriteFileBytes(Path(QStringLiteral("notes.txt")), "x");
    M().WMCopyData(Path(QStringLiteral("notes.txt")));
    EXPECT_TRUE(requested.isEmpty());

    vtest::WriteFileBytes(Path(QStringLiteral("Other.vbk")), "not a book");
    E().SetBusyState(bsSaving);
    M().WMCopyData(Path(QStringLiteral("Other.vbk")));
    WaitFor(nullptr, 300);
    EXPECT_TRUE(requested.isEmpty());
    E().SetBusyState(bsIdle);
    dialogs_.answers = {mrOk};
    EXPECT_TRUE(WaitFor([&requested] { return !requested.isEmpty(); }, 5000));
    EXPECT_EQ(requested, QStringList{Path(QStringLiteral("Other.vbk"))});
}

TEST_F(ProjectCommands, FirstIdleOpensOnlyProjectFiles) {
    QDir().mkpath(Path(QStringLiteral("Folder.vbk")));
    vtest::WriteFileBytes(Path(QStringLiteral("Broken.VBK")), "not a book");
    const struct {
        QString argument;
        bool opens;
    } cases[] = {{Path(QStringLiteral("Folder.vbk")), false},
                 {QStringLiteral("/nowhere/x.vbk"), false},
                 {Path(QStringLiteral("Broken.VBK")), true}};
    for (const auto &c : cases) {
        main_ = TfrmMain::Create();
        HandleModals();
        SetCommandLineArguments({c.argument});
        int assistant = 0, open = 0;
        QObject::connect(main_.get(), &TfrmMain::StartAssistantRequested, [&assistant](int) { ++assistant; });
        QObject::connect(main_.get(), &TfrmMain::ProjectOpenRequested, [&open](const QString &, bool) { ++open; });
        M().FirstIdle();
        EXPECT_EQ(open, c.opens ? 1 : 0);
        EXPECT_EQ(assistant, c.opens ? 0 : 1);
        EXPECT_TRUE(M().FirstIdleDone());
    }
    SetCommandLineArguments({});
}

} // namespace
