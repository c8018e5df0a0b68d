// The main window's project commands: new, open, save, save as, backup,
// restore and auto-save, the start and quick assistants, each long step under
// the modal progress window with the editor reporting its progress to it.

#include "workspace/main/frm_main.h"

#include "controls/dialogs/frm_tips.h"
#include "controls/dialogs/zu_dialogs.h"
#include "controls/progress/progress_window.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/folders.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/url_placeholders.h"
#include "core/formats/archive_inspection.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/startup/environment.h"
#include "document/editor/auto_fill.h"
#include "document/editor/fb_edit.h"
#include "document/files/project_lifecycle.h"
#include "workspace/main/main_entries.h"
#include "workspace/main/main_rules.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

// The editor reports its progress to the progress window only while a
// project task runs, however the task ends.
class TProgressBinding {
public:
    // The editor's callback also receives a project, which is dropped here; only the percentage is
    // passed on to Report.
    TProgressBinding(TFBEdit &Edit, std::function<void(int)> Report) : edit_(Edit) {
        edit_.OnProgress = [report = std::move(Report)](TZuProject &, int Percent) { report(Percent); };
    }
    // Copying is deleted, so exactly one binding clears the callback, and it does so on every way
    // out of the task, including exceptions.
    ~TProgressBinding() { edit_.OnProgress = nullptr; }
    TProgressBinding(const TProgressBinding &) = delete;
    TProgressBinding &operator=(const TProgressBinding &) = delete;

private:
    TFBEdit &edit_;
};

// The hourglass over the whole program while a save runs.
class THourglass {
public:
    THourglass() {
        // Pending events are handled first, so the window can repaint before the wait cursor is
        // set and the save blocks.
        QCoreApplication::processEvents();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~THourglass() { QApplication::restoreOverrideCursor(); }
    THourglass(const THourglass &) = delete;
    THourglass &operator=(const THourglass &) = delete;
};

// The archive kind of a file; -1 for an archive that cannot be read (the
// editor tells why when it tries).
int ArchiveVersionOf(const QString &File) {
    try {
        // Any std::exception from reading the archive header is logged and turned into -1. The
        // open is then left to the editor, which reports the actual error.
        return GetArchiveVersion(File);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("OpenProject: ") + QString::fromLocal8Bit(e.what()));
        return -1;
    }
}

// A file that is no project at all (or none at all) is refused before the
// open project is closed for it, in the editor's words; true when refused.
bool RefusedAsNoProject(const QString &File, int Version) {
    // Only kArchiveNone is refused here. -1 and every other version go through to loading.
    if (Version != kArchiveNone)
        return false;
    // The message differs between a file that exists but is no project and a name with no file
    // behind it.
    const QString key = QFileInfo::exists(File) ? QStringLiteral("MsgNotAProject")
                                                : QStringLiteral("MsgProjectMissing");
    LngMessageDlg(ObjectsTextFmt(key, {QFileInfo(File).fileName()}), mtError, MsgButtons({mbOK}),
                  0);
    return true;
}

QString FolderWithSlash(const QString &File) {
    // absolutePath ends in a slash only for a root. For example, "/a/b.zpf" gives "/a/" and
    // "/x.zpf" gives "/", not "//".
    QString folder = QFileInfo(File).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

bool TfrmMain::RunProjectTask(const QString &Caption, const QString &Status,
                              const std::function<int(int Step)> &Step) {
    // The binding lives for the whole loop, so the editor's progress reaches the window only while
    // this task runs.
    TProgressBinding binding(*editor_, [this](int Percent) { EditorProgress(Percent); });
    // Step answers 0 to go on, 1 failed, 2 finished; an exception fails it.
    const TProgressWorker worker = [&Step](TProgressWindow *, void *, int &StepIndex, int &Position, int &,
                                           quint8 &Done) {
        try {
            // Step's answer is used directly as Done: 0 goes on, 1 fails, 2 finishes. The loop's
            // result is what RunProjectTask returns.
            Done = static_cast<quint8>(Step(StepIndex));
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("Project task: ") + QString::fromLocal8Bit(e.what()));
            Done = 1;
        }
        // Unless the step failed, the bar is raised to at least StepIndex × 10 + 90. Step 0 gives
        // 90 and step 1 gives 100, and an editor report above that value is kept.
        if (Done != 1)
            Position = std::max(Position, StepIndex * 10 + 90);
    };
    return ProgressExecuteLoop(Text(Caption), Text(Status), nullptr, false, nullptr, worker, nullptr);
}

void TfrmMain::ShowOpenError(bool GaveUp) {
    // A file refused before the open book was given up for it leaves the
    // book as it was; after that, nothing half-loaded stays on screen.
    if (GaveUp)
        ShowEmptyWorkspace();
    ShowEditorError(QStringLiteral("MsgOpenError"));
}

bool TfrmMain::LoadInto(const TZuNewData &Data, bool &GaveUp) {
    GaveUp = false;
    // The editor calls this only once it has given up the open project. It sets GaveUp for
    // ShowOpenError and puts the workspace into mode 5.
    return editor_->LoadProject(Data, [this, &GaveUp] {
        GaveUp = true;
        editor_->SetWorkspaceMode(5);
    });
}

void TfrmMain::ShowEditorError(const QString &FallbackKey) {
    // The editor's own error text is preferred. The fallback key is used only when LastError is
    // empty.
    const QString text = editor_->LastError.isEmpty() ? Text(FallbackKey) : editor_->LastError;
    LngMessageDlg(text, mtError, MsgButtons({mbOK}), 0);
}

bool TfrmMain::SaveWithData(const QString &FileName, const QString &Options, const QString &Comment) {
    bool saved = false;
    TProgressBinding binding(*editor_, [this](int Percent) { EditorProgress(Percent); });
    // This is a single-step worker: the whole save runs in the first call, and Done is 2 on
    // success or 1 on failure or an exception.
    const TProgressWorker worker = [&](TProgressWindow *, void *, int &, int &, int &, quint8 &Done) {
        try {
            saved = editor_->Save(FileName, Options, Comment);
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("Save: ") + QString::fromLocal8Bit(e.what()));
            saved = false;
        }
        Done = saved ? 2 : 1;
    };
    ProgressExecuteLoop(Text(QStringLiteral("TxtSavePhotobook")), Text(QStringLiteral("TxtSavePhotobook2")), nullptr,
                        false, nullptr, worker, nullptr);
    // The result comes from saved, which the worker set by reference, not from the progress loop's
    // return value.
    return saved;
}

bool TfrmMain::ChooseSaveFile(QString &FileName, QString &Options, QString &Comment) {
    TFBEdit &e = *editor_;
    const QString ext = ProjectExtension();
    ForceProjectsFolder();
    saveDialog_->SetHideArchive(false);
    saveDialog_->SetComment(e.FileTitle);
    saveDialog_->SetAsArchive(false);
    saveDialog_->SetInitialDir(ExpandPath(QStringLiteral("{_projects}")));
    // An unnamed project is offered a name made of the "unknown" text plus the project extension.
    saveDialog_->SetFileName(e.FileName.isEmpty() ? Text(QStringLiteral("TxtUnknown")) + ext
                                                  : QFileInfo(e.FileName).fileName());
    if (!saveDialog_->Execute(this))
        return false;
    const QString chosen = saveDialog_->FileName();
    // WithProjectExtension may change the typed name, so the file that will actually be written
    // can differ from the one the dialog confirmed.
    FileName = WithProjectExtension(chosen, ext);
    // The dialog asked about the name as typed; the project's extension
    // may name another file that exists.
    if (FileName != chosen && QFileInfo::exists(FileName) &&
        LngMessageDlg(FillTextArgs(Text(QStringLiteral("MsgFileExists")), {QFileInfo(FileName).fileName()}),
                      mtConfirmation, MsgButtons({mbYes, mbNo}), 0) != mrYes)
        return false;
    // Only the archive choice produces the "ver2a" option. Otherwise the options are empty.
    Options = saveDialog_->AsArchive() ? QStringLiteral("ver2a") : QString();
    Comment = saveDialog_->Comment();
    return true;
}

// Mode 0 asks before saving and saves only a modified project. Mode 1 always asks for a file. Mode
// 2 saves silently when the project is modified. A "No" answer in mode 0 returns spDeclined, which
// callers treat as going on without saving.
int TfrmMain::SaveProject(int Mode) {
    if (!editor_)
        return spDone;
    TFBEdit &e = *editor_;
    // Without a project there is nothing to save (an empty editor would be
    // written as a project).
    if (e.NoProject)
        return spDone;
    if (Mode == 0 && !e.Modified)
        return spDone;
    bool confirmed = false;
    if (Mode == 0) {
        const int answer =
            LngMessageDlg(Text(QStringLiteral("MsgSaving")), mtWarning, MsgButtons({mbYes, mbNo, mbCancel}), 0);
        if (answer == mrNo)
            return spDeclined;
        if (answer != mrYes)
            return spCancelled;
        confirmed = true;
    }
    QString file, options, comment;
    // A named project keeps its stored file, options and title, except in mode 1, which always
    // chooses again.
    if (!e.FileName.isEmpty() && Mode != 1) {
        file = e.FileName;
        options = e.SaveOptions;
        comment = e.FileTitle;
    } else {
        if (!ChooseSaveFile(file, options, comment))
            return spCancelled;
        confirmed = true;
    }
    int result = spDone;
    // In mode 2 with a named, modified project, nothing was confirmed but the project is still
    // saved. In mode 1 an unmodified project is saved too, because choosing a file counts as
    // confirmation. Any other mode saves nothing.
    if ((Mode == 2 && e.Modified) || ((Mode == 0 || Mode == 1) && confirmed)) {
        bool saved = false;
        {
            THourglass hourglass;
            saved = SaveWithData(file, options, comment);
        }
        if (saved) {
            // Only a successful save records the file as the last project and shows the reminder
            // tip.
            UserIniWriteValue(QStringLiteral("common"), QStringLiteral("lastproject"), file, true);
            ShowTip(5, QStringLiteral("tip_zuoreminder"), QStringLiteral("messages"), QStringLiteral("zuoreminder"));
        } else {
            ShowEditorError(QStringLiteral("MsgSaveError"));
            result = spFailed;
        }
    }
    UpdateCommands(63);
    UpdateStatus(25);
    return result;
}

bool TfrmMain::NewProject(TZuNewData &Data) {
    const int saved = SaveProject(0);
    // A declined save still goes on, so the unsaved changes are dropped. A cancelled or failed
    // save keeps the open project.
    if (saved == spCancelled || saved == spFailed)
        return false;
    const bool ok = RunProjectTask(QStringLiteral("TxtNewPhotobook"), QStringLiteral("TxtNewPhotobook2"), [&](int Step) {
        if (Step == 0) {
            // Step 0 creates the project, and step 1 rebuilds the menus and finishes the task.
            editor_->SetWorkspaceMode(5);
            return editor_->NewProject(Data) ? 0 : 1;
        }
        RebuildMenus();
        return 2;
    });
    if (!ok) {
        // The editor has closed the open book.
        ShowEmptyWorkspace();
        ShowEditorError(QStringLiteral("MsgNewError"));
    }
    return ok;
}

bool TfrmMain::OpenProject(TZuNewData &Data, bool AskSave) {
    // Each path out of this method goes through finish, so every ProjectOpenRequested is followed
    // by exactly one ProjectOpened carrying the final result.
    emit ProjectOpenRequested(Data.FileName, AskSave);
    bool result = false;
    const auto finish = [this, &Data, &result] {
        emit ProjectOpened(Data.FileName, result);
        return result;
    };
    if (AskSave) {
        const int saved = SaveProject(0);
        // Saving is offered before the file is chosen or checked, so a file refused later still
        // leaves the current project as it was.
        if (saved == spCancelled || saved == spFailed)
            return finish();
    }
    if (Data.FileName.isEmpty()) {
        openDialog_->SetFileName(QString());
        openDialog_->SetInitialDir(ExpandPath(QStringLiteral("{_projects}")));
        if (!openDialog_->Execute(this))
            return finish();
        Data.FileName = openDialog_->FileName();
    }
    const int version = ArchiveVersionOf(Data.FileName);
    // V1 archives and archives of the old order kind are refused with their own message before any
    // loading starts.
    if (version == kArchiveV1 || version == kArchiveOrderOld) {
        LngMessageDlg(Text(QStringLiteral("MsgUnsupportedV1")), mtError, MsgButtons({mbOK}), 0);
        return finish();
    }
    if (RefusedAsNoProject(Data.FileName, version))
        return finish();
    bool gaveUp = false;
    const bool ok =
        RunProjectTask(QStringLiteral("TxtOpenPhotobook"), QStringLiteral("TxtOpenPhotobook2"), [&](int Step) {
            if (Step == 0)
                return LoadInto(Data, gaveUp) ? 0 : 1;
            RebuildMenus();
            // A template package opened as a new project is not the project
            // to continue: its first save would overwrite the package.
            if (Data.Action != naAsTemplate)
                UserIniWriteValue(QStringLiteral("common"), QStringLiteral("lastproject"), Data.FileName, true);
            return 2;
        });
    if (!ok) {
        ShowOpenError(gaveUp);
        return finish();
    }
    // For a template with product code "03", calendar command 0 is run with Data.Options once the
    // project has loaded.
    if (Data.Action == naAsTemplate && Data.ProductCode == QLatin1String("03"))
        editor_->CalendarCommand(0, Data.Options, nullptr);
    result = true;
    // A failed auto-fill turns the result to false even though the project has opened. A cancelled
    // quick assistant leaves the result true.
    if (Data.AutoFill) {
        if (EntryAvailable(MainEntries().ShowQuickAssistant, "ShowQuickAssistant") &&
            MainEntries().ShowQuickAssistant(Data.AutoFillData) && !RunAutoFill(Data.AutoFillData)) {
            LngMessageDlg(Text(QStringLiteral("MsgAutoFillError")), mtError, MsgButtons({mbOK}), 0);
            result = false;
        }
        // The auto-fill data is cleared whether or not the auto-fill ran, so a reused Data does
        // not run it again.
        Data.AutoFillData = TZuAutoFillData();
    }
    return finish();
}

bool TfrmMain::RunAutoFill(TZuAutoFillData &Data) {
    // Auto-fill is a single step that finishes the task or fails it.
    return RunProjectTask(QStringLiteral("TxtAutoFillPhotobook"), QStringLiteral("TxtAutoFillPhotobook2"),
                          [&](int) { return editor_->AutoFill(Data) ? 2 : 1; });
}

void TfrmMain::BackupProject() {
    TFBEdit &e = *editor_;
    // Saving a backup does not ask about unsaved changes and does not change the project's own
    // file name, options or modified state as shown here.
    if (e.NoProject)
        return;
    const QString ext = ProjectExtension();
    saveDialog_->SetHideArchive(true);
    saveDialog_->SetAsArchive(false);
    saveDialog_->SetComment(e.FileTitle);
    saveDialog_->SetInitialDir(UserIniReadWideString(QStringLiteral("common"), QStringLiteral("backup")));
    // The proposed name is built from the backup text, the project's file name or the "unknown"
    // text, the current date and time, and the project extension.
    saveDialog_->SetFileName(BackupFileName(Text(QStringLiteral("TxtBackup")), e.FileName,
                                            Text(QStringLiteral("TxtUnknown")), QDateTime::currentDateTime(), ext));
    if (!saveDialog_->Execute(this))
        return;
    const QString file = WithProjectExtension(saveDialog_->FileName(), ext);
    bool saved = false;
    try {
        THourglass hourglass;
        // The "ver2a;export" options are fixed for every backup, whatever the project's own save
        // options are.
        saved = SaveWithData(file, QStringLiteral("ver2a;export"), saveDialog_->Comment());
    } catch (const std::exception &ex) {
        DebugLog(QStringLiteral("Backup: ") + QString::fromLocal8Bit(ex.what()));
    }
    if (!saved)
        ShowEditorError(QStringLiteral("MsgSaveError"));
    // The chosen folder is remembered even when the save failed, and the next backup or restore
    // dialog starts there.
    UserIniWriteValue(QStringLiteral("common"), QStringLiteral("backup"), FolderWithSlash(file), true);
    UpdateCommands(63);
    UpdateStatus(25);
}

void TfrmMain::RestoreProject() {
    // Restoring opens the file as the current project, so unsaved changes are dealt with first,
    // exactly as for opening a project.
    const int saved = SaveProject(0);
    if (saved == spCancelled || saved == spFailed)
        return;
    openDialog_->SetFileName(QString());
    openDialog_->SetInitialDir(UserIniReadWideString(QStringLiteral("common"), QStringLiteral("backup")));
    if (!openDialog_->Execute(this))
        return;
    TZuNewData data;
    data.FileName = openDialog_->FileName();
    // The folder is remembered as soon as a file is chosen, before the file is checked.
    UserIniWriteValue(QStringLiteral("common"), QStringLiteral("backup"), FolderWithSlash(data.FileName), true);
    // Unlike OpenProject, no older archive versions are refused here. Only a file that is no
    // project is turned away.
    if (RefusedAsNoProject(data.FileName, ArchiveVersionOf(data.FileName)))
        return;
    bool gaveUp = false;
    const bool ok =
        RunProjectTask(QStringLiteral("TxtOpenPhotobook"), QStringLiteral("TxtOpenPhotobook2"), [&](int Step) {
            if (Step == 0)
                return LoadInto(data, gaveUp) ? 0 : 1;
            RebuildMenus();
            UserIniWriteValue(QStringLiteral("common"), QStringLiteral("lastproject"), data.FileName, true);
            return 2;
        });
    if (!ok)
        ShowOpenError(gaveUp);
}

void TfrmMain::AutoSaveCheck() {
    if (!editor_)
        return;
    TFBEdit &e = *editor_;
    if (e.NoProject || !e.Modified || !e.IsAutoSaveDue())
        return;
    // An empty option means the user has not been asked yet about auto-saving this project.
    if (e.GetProjectOption(QStringLiteral("autosave")).isEmpty()) {
        const int answer =
            LngMessageDlg(Text(QStringLiteral("MsgAutoSave")), mtConfirmation, MsgButtons({mbOK, mbCancel}), 0);
        // Asked once per project: the option is saved with it.
        e.SetProjectOption(QStringLiteral("autosave"), QStringLiteral("1"));
        if (answer != mrOk) {
            // Refusing sets the auto-save interval to 0, and the option is already set, so this
            // project is not asked again.
            e.SetAutoSaveInterval(0, false);
            return;
        }
    }
    // After a cancelled file choice for an unnamed project, the last-save time is set to now, so
    // the check does not open the save dialog again at once.
    if (SaveProject(2) == spCancelled) // an unnamed project whose name was not given
        e.LastSaveTick = TFBEdit::TickCount();
}

void TfrmMain::RunStartAssistant(int Mode) {
    emit StartAssistantRequested(Mode);
    if (!EntryAvailable(MainEntries().ShowStartAssistant, "ShowStartAssistant"))
        return;
    TZuNewData data;
    // The assistant's answer picks the action: 0 creates a new project, 1 and 2 open the file the
    // assistant put in data, and 3 reopens the last project recorded in the settings. Any other
    // answer does nothing.
    switch (MainEntries().ShowStartAssistant(data, Mode)) {
    case 0:
        NewProject(data);
        break;
    case 1:
    case 2:
        OpenProject(data, true);
        break;
    case 3:
        data.FileName = UserIniReadWideString(QStringLiteral("common"), QStringLiteral("lastproject"));
        OpenProject(data, true);
        break;
    default:
        break;
    }
}

bool TfrmMain::RunQuickAssistant() {
    if (!editor_ || editor_->NoProject || !EntryAvailable(MainEntries().ShowQuickAssistant, "ShowQuickAssistant"))
        return false;
    TZuAutoFillData data;
    // The first page is at least 1, even when the editor reports no current page (0 or less).
    data.FirstPage = std::max(1, editor_->GetCurrentPageNumber(0));
    data.LastPage = editor_->GetPageCount();
    data.PageCount = data.LastPage;
    data.PictureFolder = ExplorerFolder();
    bool result = true;
    // A cancelled quick assistant counts as success. Only a failed auto-fill returns false.
    if (MainEntries().ShowQuickAssistant(data) && !RunAutoFill(data)) {
        LngMessageDlg(Text(QStringLiteral("MsgAutoFillError")), mtError, MsgButtons({mbOK}), 0);
        result = false;
    }
    return result;
}

void TfrmMain::ShowCreativeModeTip() {
    // The tip is shown only while the creativemode flag is set in the messages section.
    if (!UserIniReadBool(QStringLiteral("messages"), QStringLiteral("creativemode")))
        return;
    bool checked = false;
    if (!ShowTipChecked(1, QStringLiteral("tip_creativemode"), checked))
        return;
    // Once the tip has been answered, the flag is cleared so the tip is not shown again. The box's
    // state is stored and, if it is checked, applied at once.
    UserIniWriteValue(QStringLiteral("messages"), QStringLiteral("creativemode"), 0, false);
    UserIniWriteValue(QStringLiteral("dialogs"), QStringLiteral("creative_mode"), checked, true);
    if (checked)
        SetCreativeMode(true, false);
}

void TfrmMain::ShowSettingsDialog() {
    // Settings are applied only when the settings dialog reports true.
    if (EntryAvailable(MainEntries().ShowSettings, "ShowSettings") && MainEntries().ShowSettings(-1))
        ApplySettings(false);
}
