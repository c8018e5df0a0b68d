// The main window's menu handlers (File, Edit, Object, Extras, Order, View,
// Window, Help), their tool buttons, the buttons of the navigation strip and
// the pop-up menu of the selected element.

#include "workspace/main/frm_main.h"

#include "controls/dialogs/zu_dialogs.h"
#include "controls/menus/zu_menu.h"
#include "controls/menus/zu_popup_helpers.h"
#include "controls/progress/progress_window.h"
#include "controls/splitter/splitter_ex.h"
#include "controls/toolbar/zu_toolbar.h"
#include "controls/views/double_page_preview.h"
#include "controls/views/img_view32.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/help.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/url_placeholders.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/startup/environment.h"
#include "core/util/file_utils.h"
#include "core/util/files_ext.h"
#include "core/util/ini_engine.h"
#include "core/util/progress_window.h"
#include "document/editor/fb_edit.h"
#include "document/elements/background_object.h"
#include "document/elements/image_object.h"
#include "document/elements/spine_object.h"
#include "document/elements/text_object.h"
#include "document/files/project_lifecycle.h"
#include "document/model/double_page.h"
#include "editors/magnifier/frm_magnifier.h"
#include "workspace/main/main_entries.h"
#include "workspace/main/main_rules.h"
#include "workspace/splash/splash.h"

#include "ui_frm_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The element pop-up: group 256, flags, image, short-cut; captions from
// TxtPopup in this order.
const std::vector<TZuPopupItemInfo> &ObjectPopupTable() {
    static const std::vector<TZuPopupItemInfo> rows = {
        {256, 0, -1, 0},          // 0 edit
        {256, 0, -1, 0},          // 1 edit the dates
        {256, 0, -1, 0},          // 2 clear
        {256, 0x63, -1, 0},       //   separator
        {256, 0, 5, 0x4058},      // 3 cut (Ctrl+X)
        {256, 0, 6, 0x4043},      // 4 copy (Ctrl+C)
        {256, 0, 7, 0x4056},      // 5 paste (Ctrl+V)
        {256, 0, 8, 0},           // 6 delete
        {256, 0x63, -1, 0},       //   separator
        {256, 0, -1, 0},          // 7 effect
        {256, 8, -1, 0},          // 8 pick up
        {256, 0, -1, 0},          // 9 assign
        {256, 0, -1, 0},          // 10 remove
        {256, 0x73, -1, 0},       //   separator, back
        {256, 0, -1, 0},          // 11 lock
        {256, 0, -1, 0},          // 12 aspect ratio
        {256, 0x63, -1, 0},       //   separator
        {256, 0, -1, 0},          // 13 arrange
        {256, 8, -1, 0x4024},     // 14 to front (Ctrl+Home)
        {256, 0, -1, 0x4023},     // 15 to back (Ctrl+End)
        {256, 0, -1, 0x4026},     // 16 one up (Ctrl+Up)
        {256, 0, -1, 0x4028},     // 17 one down (Ctrl+Down)
        {256, 0x73, -1, 0},       //   separator, back
        {256, 0, -1, 0},          // 18 empty page
        {256, 0, -1, 0},          // 19 empty
        {256, 8, -1, 0},          // 20 both pages
        {256, 0, -1, 0},          // 21 left page
        {256, 0, -1, 0},          // 22 right page
        {256, 0x73, -1, 0},       //   separator, back
        {256, 0, -1, 0},          // 23 image information
        {256, 0, -1, 0},          // 24 check the element
    };
    return rows;
}

enum : int { psDisabled = 32, psHidden = 64, psChecked = 128 };

} // namespace

// ---------------------------------------------------------------------------
// File

void TfrmMain::mnuFileClick(QObject *Sender) {
    if (Sender == ui_->mnuFileNew || Sender == ui_->tbNew) {
        RunStartAssistant(1);
    } else if (Sender == ui_->mnuFileNewFromTemplate || Sender == ui_->tbNewFromTemplate) {
        RunStartAssistant(2);
    } else if (Sender == ui_->mnuFileOpen || Sender == ui_->tbOpen) {
        TZuNewData data;
        OpenProject(data, true);
    } else if (Sender == ui_->mnuFileSave || Sender == ui_->tbSave) {
        SaveProject(2);
    } else if (Sender == ui_->mnuFileSaveAs) {
        SaveProject(1);
    } else if (Sender == ui_->mnuFileBackup) {
        BackupProject();
    } else if (Sender == ui_->mnuFileRestore) {
        RestoreProject();
    } else if (Sender == ui_->mnuFileSettings) {
        ShowSettingsDialog();
    } else if (Sender == ui_->mnuFileExit) {
        close();
    }
}

// ---------------------------------------------------------------------------
// Edit, and the buttons of the navigation strip

void TfrmMain::mnuEditClick(QObject *Sender) { EditCommand(Sender, 13); }

void TfrmMain::NavigationCommand(int Code) { EditCommand(nullptr, Code); }

void TfrmMain::EditCommand(QObject *Sender, int Code) {
    if (!editor_ || editor_->NoProject || editor_->BusyState() != bsIdle)
        return;
    TFBEdit &e = *editor_;
    const bool rtl = RightToLeftLayout();
    const auto is = [Sender](std::initializer_list<QObject *> items) {
        return Sender && std::find(items.begin(), items.end(), Sender) != items.end();
    };
    const auto move = [&e, this](int Step) {
        const int from = e.CurrentSpread;
        const int to = from + Step;
        if (from < 0 || to < 0 || to >= static_cast<int>(e.Spreads.size()))
            return;
        if (navigator_ && navigator_->CellCount() == static_cast<int>(e.Spreads.size()))
            navigator_->MoveThumb(from, to, true);
        else
            e.MoveSpread(from, to);
        e.Navigate(to, true);
    };
    try {
        if (is({ui_->mnuEditUndo, ui_->tbUndo}))
            e.Undo();
        else if (is({ui_->mnuEditRedo, ui_->tbRedo}))
            e.Redo();
        else if (is({ui_->mnuEditEmptyPage, ui_->mnuEditEmptyBoth}) || Code == 0 || Code == 1)
            e.ClearPages(0);
        else if (Sender == ui_->mnuEditEmptyLeft || Code == 2)
            e.ClearPages(1);
        else if (Sender == ui_->mnuEditEmptyRight || Code == 3)
            e.ClearPages(2);
        else if (Sender == ui_->mnuEditNaviFirst || Code == 4)
            rtl ? e.LastSpread() : e.FirstSpread();
        else if (Sender == ui_->mnuEditNaviPrev || Code == 5)
            rtl ? e.NextSpread() : e.PreviousSpread();
        else if (Sender == ui_->mnuEditNaviNext || Code == 6)
            rtl ? e.PreviousSpread() : e.NextSpread();
        else if (Sender == ui_->mnuEditNaviLast || Code == 7)
            rtl ? e.FirstSpread() : e.LastSpread();
        else if (Sender == ui_->mnuEditMoveLeft || Code == 8)
            move(rtl ? 1 : -1);
        else if (Sender == ui_->mnuEditMoveRight || Code == 9)
            move(rtl ? -1 : 1);

        if (Sender == ui_->mnuEditPagesInsert || Code == 10)
            e.AddPages();
        if (Sender == ui_->mnuEditPagesDelete || Code == 11)
            e.DeletePages(true);
        if (auto *item = qobject_cast<QAction *>(Sender); item && MenuTag(item) == 256)
            NavigationSetPageCount(item->property("PageCountIndex").toInt());
        if (is({ui_->mnuEditQuickAssistant, ui_->tbQuickAssistant}))
            RunQuickAssistant();
        if (is({ui_->mnuEditShare, ui_->tbShare}) && EntryAvailable(MainEntries().ShowShareAssistant, "ShowShareAssistant"))
            MainEntries().ShowShareAssistant();
    } catch (const std::exception &ex) {
        DebugLog(QStringLiteral("Edit command: ") + QString::fromLocal8Bit(ex.what()));
        LngMessageDlg(QString::fromLocal8Bit(ex.what()), mtError, MsgButtons({mbOK}), 0);
    }
    UpdateCommands(63);
}

// ---------------------------------------------------------------------------
// Object

void TfrmMain::mnuObjectClick(QObject *Sender) {
    if (!editor_ || editor_->NoProject || !editor_->CreativeMode || editor_->BusyState() != bsIdle)
        return;
    TFBEdit &e = *editor_;
    const auto is = [Sender](std::initializer_list<QObject *> items) {
        return std::find(items.begin(), items.end(), Sender) != items.end();
    };
    const quint32 selected = StateBit(losSelected);
    const auto popupItem = [this](const char *name) -> QObject * {
        return pmnuObjects_->findChild<QAction *>(QLatin1String(name));
    };
    try {
        if (Sender == ui_->mnuObjectEdit) {
            EditObject(e.Selected, 0);
        } else if (is({ui_->mnuObjectCut, ui_->tbObjectCut})) {
            e.CutObject();
        } else if (is({ui_->mnuObjectCopy, ui_->tbObjectCopy})) {
            e.CopyObject();
        } else if (is({ui_->mnuObjectPaste, ui_->tbObjectPaste})) {
            e.PasteObject(true);
        } else if (Sender == ui_->mnuObjectContentCopy) {
            e.CopyObjectContent();
        } else if (Sender == ui_->mnuObjectContentPaste) {
            e.PasteObjectContent();
        } else if (is({ui_->mnuObjectDelete, ui_->tbObjectDelete})) {
            e.DeleteObject(false);
        } else if (Sender == ui_->mnuObjectEffectPickUp) {
            ToolsClickEffectItem(768);
        } else if (Sender == ui_->mnuObjectEffectAssign) {
            ToolsClickEffectItem(769);
        } else if (Sender == ui_->mnuObjectEffectRemove) {
            ToolsDeleteEffect();
        } else if (Sender == ui_->mnuObjectLock) {
            e.SetObjectLocked(ui_->mnuObjectLock->isChecked());
        } else if (Sender == ui_->mnuObjectAspectRatio) {
            e.SetFixedAspectRatio(ui_->mnuObjectAspectRatio->isChecked());
        } else if (Sender == ui_->mnuObjectArrangeToFront) {
            e.ArrangeObject(0);
        } else if (Sender == ui_->mnuObjectArrangeToBack) {
            e.ArrangeObject(1);
        } else if (Sender == ui_->mnuObjectArrangeUp) {
            e.ArrangeObject(2);
        } else if (Sender == ui_->mnuObjectArrangeDown) {
            e.ArrangeObject(3);
        } else if (is({ui_->tbObject, ui_->mnuObjectAddImage, popupItem("pmnuObjectImage")})) {
            e.ObjectAdd(otImage, QString(), -10000, -10000, 130, 90, 0, selected);
        } else if (is({ui_->mnuObjectAddText, popupItem("pmnuObjectText")})) {
            e.ObjectAdd(otText, QString(), -10000, -10000, 80, 30, 0, selected);
        } else if (is({ui_->mnuObjectAddPageNumbers, popupItem("pmnuObjectPageNumbers")})) {
            e.ObjectAddInAllPages(otPageNumber, QString(), -10000, -10000, -9999, -9999, 0, selected);
        } else if (is({ui_->mnuObjectAddQRCode, popupItem("pmnuObjectQRCode")})) {
            const TMainEntries &entries = MainEntries();
            QString picture;
            if (EntryAvailable(entries.ShowQRCode, "ShowQRCode") &&
                EntryAvailable(entries.PlaceImageFile, "PlaceImageFile") && entries.ShowQRCode(picture)) {
                entries.PlaceImageFile(picture, -10000, -10000, 30, 30, selected | StateBit(losFixedAspectRatio));
                QFile::remove(picture);
                LngMessageDlg(Text(QStringLiteral("MsgQRCodeWarning")), mtWarning, MsgButtons({mbOK}), 0);
            }
        } else if (Sender == ui_->mnuObjectImageInfo) {
            auto *image = dynamic_cast<TFBImageObject *>(e.Selected);
            if (image && EntryAvailable(MainEntries().ShowImageInfo, "ShowImageInfo"))
                MainEntries().ShowImageInfo(*image);
        }
    } catch (const std::exception &ex) {
        DebugLog(QStringLiteral("Object command: ") + QString::fromLocal8Bit(ex.what()));
        LngMessageDlg(QString::fromLocal8Bit(ex.what()), mtError, MsgButtons({mbOK}), 0);
    }
    UpdateCommands(4);
    ToolsRefreshPosition();
}

void TfrmMain::EditObject(TFBLayoutObject *Obj, int Mode) {
    if (!editor_ || editor_->NoProject || !Obj)
        return;
    ToolsEditElement(Obj, Mode);
    ui_->Image->setFocus();
    // A drag that the double click began ends here.
    editor_->ViewInputLost();
    AutoSaveCheck();
}

// ---------------------------------------------------------------------------
// The element pop-up

void TfrmMain::BuildObjectPopup() {
    delete objectPopup_;
    objectPopup_ = new TZuPopupMenu(this);
    objectPopup_->setObjectName(QStringLiteral("ObjectPopup"));
    objectPopup_->SetImages(menuImages_);
    BuildPopupMenu(objectPopup_, ObjectPopupTable(), Text(QStringLiteral("TxtPopup")),
                   [this](QAction *Item) { ObjectPopupClick(Item); });
    if (xpMenu_)
        xpMenu_->InitMenu(objectPopup_);
    if (editor_ && !editor_->NoProject)
        editor_->PopupMenu = objectPopup_;
}

std::vector<int> TfrmMain::PopupStates(TFBLayoutObject *Obj, std::vector<int> &Tags) {
    TFBEdit &e = *editor_;
    const auto *spread = dynamic_cast<const TFBDoublePage *>(e.GetCurrentDoublePage());
    const TFBPageOptions options = spread ? spread->GetPageOptions() : 0;
    const int H = !e.CreativeMode || (options & poNoCreativeMode) ? psHidden : 0;
    const int kind = Obj->Ini ? int(Obj->Ini->ObjectType) : int(otUnknown);
    const auto can = [&e, Obj](int action) { return e.CanExecute(action, Obj); };
    const auto disabledUnless = [](bool on) { return on ? 0 : psDisabled; };
    const auto hiddenUnless = [](bool on) { return on ? 0 : psHidden; };
    const auto itemEnabled = [](QAction *a) { return a->isEnabled(); };
    const auto itemVisible = [](QObject *o) {
        if (auto *m = qobject_cast<QMenu *>(o))
            return m->menuAction()->isVisible();
        return qobject_cast<QAction *>(o)->isVisible();
    };
    const bool warning = Obj->Ini && (Obj->Ini->Warnings & ~WarningBit(wlEmpty)) != 0;

    std::vector<int> states;
    const auto add = [&](int item, int state) {
        Tags.push_back(256 + item);
        states.push_back(state);
    };
    const auto emptyItems = [&] {
        add(18, hiddenUnless(itemVisible(ui_->mnuEditEmptyPage)));
        add(19, hiddenUnless(itemVisible(ui_->mnuEditEmpty)));
        add(20, disabledUnless(itemEnabled(ui_->mnuEditEmptyBoth)));
        add(21, disabledUnless(itemEnabled(ui_->mnuEditEmptyLeft)));
        add(22, disabledUnless(itemEnabled(ui_->mnuEditEmptyRight)));
    };
    const int check = hiddenUnless(warning);
    switch (kind) {
    case otBackground:
        add(2, (options & poNoBackgroundEdit ? psHidden : 0) | (Obj->IsEmpty() ? psDisabled : 0));
        add(5, disabledUnless(itemEnabled(ui_->mnuObjectPaste)) | H);
        emptyItems();
        add(24, check);
        break;
    case otSpine:
        add(0, 0);
        add(2, Obj->IsEmpty() ? psDisabled : 0);
        add(5, disabledUnless(itemEnabled(ui_->mnuObjectPaste)) | H);
        emptyItems();
        add(24, check);
        break;
    case otCalendarium: {
        const bool dates = e.StyleIni && e.StyleIni->ReadString(QStringLiteral("controls"), QStringLiteral("dateedit"))
                                                 .trimmed() == QLatin1String("1");
        add(0, 0);
        add(1, hiddenUnless(dates) | H);
        add(13, H);
        add(14, disabledUnless(itemEnabled(ui_->mnuObjectArrangeToFront)) | H);
        add(15, disabledUnless(itemEnabled(ui_->mnuObjectArrangeToBack)) | H);
        add(16, disabledUnless(itemEnabled(ui_->mnuObjectArrangeUp)) | H);
        add(17, disabledUnless(itemEnabled(ui_->mnuObjectArrangeDown)) | H);
        emptyItems();
        break;
    }
    case otPageNumber:
        add(0, 0);
        add(6, 0);
        break;
    default: {
        const int editState = disabledUnless(itemEnabled(ui_->mnuObjectEdit)) | hiddenUnless(itemVisible(ui_->mnuObjectEdit));
        add(0, editState);
        add(2, (Obj->IsEmpty() ? psDisabled : 0) | hiddenUnless(itemVisible(ui_->mnuObjectEdit)));
        add(3, disabledUnless(itemEnabled(ui_->mnuObjectCut)) | H | hiddenUnless(can(2)));
        add(4, disabledUnless(itemEnabled(ui_->mnuObjectCopy)) | H | hiddenUnless(can(1)));
        add(5, disabledUnless(itemEnabled(ui_->mnuObjectPaste)) | H | hiddenUnless(can(3)));
        add(6, H | hiddenUnless(can(4)));
        add(7, 0);
        add(8, disabledUnless(itemEnabled(ui_->mnuObjectEffectPickUp)));
        add(9, disabledUnless(itemEnabled(ui_->mnuObjectEffectAssign)));
        add(10, disabledUnless(itemEnabled(ui_->mnuObjectEffectRemove)));
        add(11, disabledUnless(itemEnabled(ui_->mnuObjectLock)) | H |
                    (ui_->mnuObjectLock->isChecked() ? psChecked : 0));
        add(12, disabledUnless(itemEnabled(ui_->mnuObjectAspectRatio)) | H |
                    (ui_->mnuObjectAspectRatio->isChecked() ? psChecked : 0));
        add(13, H | hiddenUnless(can(7)));
        add(14, disabledUnless(itemEnabled(ui_->mnuObjectArrangeToFront)) | H);
        add(15, disabledUnless(itemEnabled(ui_->mnuObjectArrangeToBack)) | H);
        add(16, disabledUnless(itemEnabled(ui_->mnuObjectArrangeUp)) | H);
        add(17, disabledUnless(itemEnabled(ui_->mnuObjectArrangeDown)) | H);
        emptyItems();
        add(23, disabledUnless(itemEnabled(ui_->mnuObjectImageInfo)) |
                    hiddenUnless(itemVisible(ui_->mnuObjectImageInfo)));
        add(24, check);
        break;
    }
    }
    return states;
}

void TfrmMain::ObjectPopupClick(QObject *Sender) {
    if (!editor_ || !objectPopup_)
        return;
    TFBEdit &e = *editor_;
    if (Sender == objectPopup_) {
        if (e.NoProject || !e.Selected)
            return;
        UpdateCommands(6);
        std::vector<int> tags;
        const std::vector<int> states = PopupStates(e.Selected, tags);
        ApplyPopupItemStates(objectPopup_, tags, states);
        return;
    }
    auto *item = qobject_cast<QAction *>(Sender);
    if (!item || e.NoProject || !e.Selected || e.BusyState() != bsIdle)
        return;
    TFBLayoutObject *sel = e.Selected;
    const auto trigger = [](QAction *a) {
        if (a->isEnabled())
            a->trigger();
    };
    try {
        switch (MenuTag(item) - 256) {
        case 0:
        case 1:
            EditObject(sel, MenuTag(item) - 256);
            break;
        case 2:
            if (auto *bg = dynamic_cast<TFBBackgroundObject *>(sel))
                e.BackgroundCommand(0, QString(), bg);
            else if (auto *image = dynamic_cast<TFBImageObject *>(sel))
                e.ImageCommand(2, QString(), image);
            else if (auto *spine = dynamic_cast<TFBSpineObject *>(sel))
                e.SpineCommand(0, QString(), spine);
            else if (auto *text = dynamic_cast<TFBTextObject *>(sel))
                e.TextCommand(0, QString(), text);
            break;
        case 3: trigger(ui_->mnuObjectCut); break;
        case 4: trigger(ui_->mnuObjectCopy); break;
        case 5: trigger(ui_->mnuObjectPaste); break;
        case 6:
            // A page number is deleted whatever the object menu allows.
            if (sel->Ini && sel->Ini->ObjectType == otPageNumber)
                e.DeleteObject(false, sel);
            else
                trigger(ui_->mnuObjectDelete);
            break;
        case 8: trigger(ui_->mnuObjectEffectPickUp); break;
        case 9: trigger(ui_->mnuObjectEffectAssign); break;
        case 10: trigger(ui_->mnuObjectEffectRemove); break;
        case 11: trigger(ui_->mnuObjectLock); break;
        case 12: trigger(ui_->mnuObjectAspectRatio); break;
        case 14: trigger(ui_->mnuObjectArrangeToFront); break;
        case 15: trigger(ui_->mnuObjectArrangeToBack); break;
        case 16: trigger(ui_->mnuObjectArrangeUp); break;
        case 17: trigger(ui_->mnuObjectArrangeDown); break;
        case 18: trigger(ui_->mnuEditEmptyPage); break;
        case 20: trigger(ui_->mnuEditEmptyBoth); break;
        case 21: trigger(ui_->mnuEditEmptyLeft); break;
        case 22: trigger(ui_->mnuEditEmptyRight); break;
        case 23:
            if (auto *image = dynamic_cast<TFBImageObject *>(sel);
                image && EntryAvailable(MainEntries().ShowImageInfo, "ShowImageInfo"))
                MainEntries().ShowImageInfo(*image);
            break;
        case 24:
            if (EntryAvailable(MainEntries().ShowProjectCheck, "ShowProjectCheck"))
                MainEntries().ShowProjectCheck(4, sel);
            break;
        default:
            break;
        }
    } catch (const std::exception &ex) {
        DebugLog(QStringLiteral("Element pop-up: ") + QString::fromLocal8Bit(ex.what()));
        LngMessageDlg(QString::fromLocal8Bit(ex.what()), mtError, MsgButtons({mbOK}), 0);
    }
    UpdateCommands(6);
}

// ---------------------------------------------------------------------------
// Extras

namespace {

// Removes the snapshots an earlier export left in Folder ("snapshot<n>.jpg"),
// so that the new ones are numbered without gaps; whatever else the folder
// holds may be the user's and stays.
void DeleteEarlierSnapshots(const QString &Folder) {
    static const QRegularExpression written(QStringLiteral("^snapshot[0-9]+\\.jpg$"));
    const QFileInfoList files =
        QDir(Folder).entryInfoList(QDir::Files | QDir::System | QDir::Hidden);
    for (const QFileInfo &file : files)
        if (written.match(file.fileName()).hasMatch())
            DeleteFileWide(file.absoluteFilePath());
}

} // namespace

void TfrmMain::ExportSnapshots(int Kind) {
    TFBEdit &e = *editor_;
    const QString base = QFileInfo(e.FileName).completeBaseName();
    QString folder;
    if (Kind == 2) {
        // Template snapshots go beside the project file: it needs one.
        if (e.FileName.isEmpty()) {
            DebugLog(QStringLiteral("Snapshots for templates need a saved project"));
            return;
        }
        folder = QFileInfo(e.FileName).absolutePath() + QStringLiteral("/snapshots/");
    } else {
        const QString name = base.isEmpty() ? Text(QStringLiteral("TxtUnknown")) : base;
        folder = ExpandPath(QStringLiteral("{_snapshots}")) + QLatin1Char('/') + name +
                 (Kind == 1 ? QStringLiteral(" FlipBook/") : QStringLiteral("/"));
    }
    if (folder.startsWith(QLatin1Char('{')) || !ForceFolder(folder))
        return;
    DeleteEarlierSnapshots(folder);
    const struct {
        const char *caption, *status;
        int width;
        quint32 flags;
        int quality;
    } kinds[] = {{"TxtSnapshots", "TxtSnapshots2", 1500, 1, 100},
                 {"TxtSnapshotsFB", "TxtSnapshots2", 600, 0, 100},
                 {"TxtSnapshotsTemplate", "TxtSnapshots2", 500, 1, 80}};
    const auto &k = kinds[Kind];
    ShowProgressWindow(Text(QLatin1String(k.caption)), Text(QLatin1String(k.status)), nullptr, false);
    try {
        e.ExportSnapshots(folder, k.width, k.flags, nullptr, k.quality);
    } catch (const std::exception &ex) {
        DebugLog(QStringLiteral("Snapshots: ") + QString::fromLocal8Bit(ex.what()));
    }
    FreeProgressWindow();
}

void TfrmMain::ImportProject() {
    QString options;
    if (LngInputDlg(Text(QStringLiteral("TxtImportOptions")), mtConfirmation, MsgButtons({mbOK, mbCancel}), 0,
                    options) != mrOk)
        return;
    TZuNewData data;
    data.Options = options;
    OpenProject(data, true);
}

void TfrmMain::ImportLayout() {
    openDialog_->SetFileName(QString());
    if (!openDialog_->Execute(this))
        return;
    const QString file = openDialog_->FileName();
    QString scale;
    if (LngInputDlg(Text(QStringLiteral("TxtImportScale")), mtConfirmation, MsgButtons({mbOK, mbCancel}), 0, scale) !=
        mrOk)
        return;
    // Scales that are no numbers import nothing.
    const auto parsed = ParseImportScale(scale);
    if (!parsed) {
        DebugLog(QStringLiteral("Import layout: no scale in ") + scale);
        return;
    }
    if (!editor_->ImportObjectFrames(file, parsed->first, parsed->second) && !editor_->LastError.isEmpty())
        LngMessageDlg(editor_->LastError, mtError, MsgButtons({mbOK}), 0);
}

void TfrmMain::mnuExtrasClick(QObject *Sender) {
    if (!editor_ || editor_->BusyState() != bsIdle)
        return;
    if (Sender == ui_->mnuExtraImportProject)
        return ImportProject();
    if (editor_->NoProject)
        return;
    if (Sender == ui_->mnuExtrasCreateSnapshots)
        ExportSnapshots(0);
    else if (Sender == ui_->mnuExtrasCreateSnapshotsFB)
        ExportSnapshots(1);
    else if (Sender == ui_->mnuExtrasCreateSnapshotsTemplate)
        ExportSnapshots(2);
    else if (Sender == ui_->mnuExtrasSaveAsContent) {
        if (EntryAvailable(MainEntries().ShowContentSave, "ShowContentSave") && MainEntries().ShowContentSave())
            LibraryRefresh();
    } else if (Sender == ui_->mnuExtraImportLayout)
        ImportLayout();
}

// ---------------------------------------------------------------------------
// Order

void TfrmMain::OpenProductLink(const QString &Key, const QString &Section, const QStringList &Pairs) {
    const QString link = ReadProductSetting(Key, Section);
    if (link.isEmpty()) {
        DebugLog(QStringLiteral("No address for ") + Key);
        return;
    }
    OpenExpandedUrl(ExpandUrlPlaceholders(link, Pairs));
}

void TfrmMain::mnuOrderClick(QObject *Sender) {
    if (!editor_ || editor_->BusyState() != bsIdle)
        return;
    const TMainEntries &entries = MainEntries();
    if (Sender == ui_->mnuOrderOrder || Sender == ui_->tbOrder) {
        OrderProject();
    } else if (Sender == ui_->mnuOrderCheck) {
        if (!editor_->NoProject && EntryAvailable(entries.ShowProjectCheck, "ShowProjectCheck"))
            entries.ShowProjectCheck(2, nullptr);
    } else if (Sender == ui_->mnuOrderCDBurn) {
        if (EntryAvailable(entries.BurnOrderToCd, "BurnOrderToCd"))
            entries.BurnOrderToCd(QString());
    } else if (Sender == ui_->mnuOrderUpload) {
        if (EntryAvailable(entries.UploadOrder, "UploadOrder"))
            entries.UploadOrder(QString());
    } else if (Sender == ui_->mnuOrderPrice) {
        OpenProductLink(QStringLiteral("pricelink"), QStringLiteral("settings"),
                        {QStringLiteral("pages;") + NavigationPageCountText()});
    }
}

void TfrmMain::OrderProject() {
    if (!editor_ || editor_->NoProject)
        return;
    const TMainEntries &entries = MainEntries();
    if (!EntryAvailable(entries.RunOrderFlow, "RunOrderFlow"))
        return;
    if (editor_->Modified) {
        if (LngMessageDlg(Text(QStringLiteral("MsgOrderSave")), mtConfirmation, MsgButtons({mbOK, mbCancel}), 0) != mrOk)
            return;
        if (SaveProject(2) != spDone)
            return;
    }
    if (!editor_->HasWarnings(WarningBit(wlEmpty))) {
        entries.RunOrderFlow(*editor_, this);
        return;
    }
    if (LngMessageDlgIniCheck(Text(QStringLiteral("MsgOrderError")), mtWarning, MsgButtons({mbOK}), 0, UserSettings(),
                              QStringLiteral("messages"), QStringLiteral("ordercheck"),
                              Text(QStringLiteral("TxtDontShowAgain"))) != mrOk)
        return;
    if (!EntryAvailable(entries.ShowProjectCheck, "ShowProjectCheck") || !entries.ShowProjectCheck(0, nullptr))
        return;
    if (LngConfirmCheckDlg(Text(QStringLiteral("MsgOrderError2")), mtConfirmation, 0,
                           Text(QStringLiteral("TxtConfirmOrder"))))
        entries.RunOrderFlow(*editor_, this);
}

// ---------------------------------------------------------------------------
// View

void TfrmMain::mnuViewClick(QObject *Sender) {
    auto *item = qobject_cast<QAction *>(Sender);
    if (item && !item->isVisible())
        return;
    if (!editor_)
        return;
    const int tag = item ? item->property("Tag").toInt() : 0;
    if (Sender == ui_->mnuViewPreview || Sender == ui_->tbPreview) {
        if (!editor_->NoProject && EntryAvailable(MainEntries().ShowPreview, "ShowPreview"))
            MainEntries().ShowPreview();
    } else if (Sender == ui_->mnuViewExtrasShowHide || (item && tag >= 1 && tag <= 5)) {
        // The item has toggled already.
        if (item->property("RadioBullet").toBool()) {
            item->setProperty("RadioBullet", false);
            item->setIcon(QIcon());
            item->setChecked(true);
            ApplyViewExtras(true);
        } else {
            ApplyViewExtras(tag > 0);
        }
    } else if (Sender == ui_->mnuViewExtrasAll || Sender == ui_->mnuViewExtrasNone) {
        const bool on = Sender == ui_->mnuViewExtrasAll;
        for (QAction *a : {ui_->mnuViewExtrasShowHide, ui_->mnuViewExtrasGrid, ui_->mnuViewExtrasSelection,
                           ui_->mnuViewExtrasObjects, ui_->mnuViewExtrasBleed, ui_->mnuViewExtrasWarnings})
            a->setChecked(on);
        ApplyViewExtras(false);
    } else if (Sender == ui_->mnuViewGridAlign) {
        editor_->Grid->SetAlign(ui_->mnuViewGridAlign->isChecked());
        editor_->UpdateSelectionFrame();
    } else if (Sender == ui_->mnuViewCreativeMode) {
        SetCreativeMode(ui_->mnuViewCreativeMode->isChecked(), false);
    }
    UpdateCommands(18);
}

// ---------------------------------------------------------------------------
// Window

void TfrmMain::mnuWindowClick(QObject *Sender) {
    if (updatingCount_ > 0)
        return;
    ++updatingCount_;
    setUpdatesEnabled(false);
    TSplitterEx *left = ui_->splMain->SplitterHandle(1);
    TSplitterEx *right = ui_->splMain->SplitterHandle(2);
    if (Sender == ui_->mnuWindowMagnifier) {
        if (ui_->mnuWindowMagnifier->isChecked()) {
            if (!magnifier_) {
                magnifier_ = new TfrmMagnifier();
                frmMagnifier = magnifier_;
                connect(magnifier_, &TfrmMagnifier::OnHide, this, &TfrmMain::MagnifierChanged);
            }
            magnifier_->show();
        } else {
            delete magnifier_.data();
        }
    } else if (Sender == ui_->mnuWindowExplorer || (left && Sender == left)) {
        if (Sender == ui_->mnuWindowExplorer) {
            if (left)
                left->SetMaximized(!ui_->mnuWindowExplorer->isChecked());
        } else {
            ui_->mnuWindowExplorer->setChecked(!left->Maximized());
        }
    } else if (Sender == ui_->mnuWindowToolsLib || (right && Sender == right)) {
        if (Sender == ui_->mnuWindowToolsLib) {
            if (right)
                right->SetMaximized(!ui_->mnuWindowToolsLib->isChecked());
        } else {
            ui_->mnuWindowToolsLib->setChecked(!right->Maximized());
        }
    }
    setUpdatesEnabled(true);
    --updatingCount_;
}

// ---------------------------------------------------------------------------
// Help

void TfrmMain::mnuHelpClick(QObject *Sender) {
    const TMainEntries &entries = MainEntries();
    if (Sender == ui_->mnuHelpHelp || Sender == ui_->tbHelp) {
        ShowHelp(QString());
    } else if (Sender == ui_->mnuHelpTutorial) {
        ShowHelp(QStringLiteral("quickstart"));
    } else if (Sender == ui_->mnuHelpEmergency) {
        if (EntryAvailable(entries.ShowEmergencyTransfer, "ShowEmergencyTransfer"))
            entries.ShowEmergencyTransfer();
    } else if (Sender == ui_->mnuHelpUpdate) {
        if (!EntryAvailable(entries.CheckForUpdate, "CheckForUpdate"))
            return;
        if (editor_ && !editor_->NoProject && editor_->Modified &&
            (LngMessageDlg(Text(QStringLiteral("MsgSaveBeforeUpdate")), mtConfirmation, MsgButtons({mbOK, mbCancel}),
                           0) != mrOk ||
             SaveProject(2) != spDone))
            return;
        // An installer was started: the program makes way for it.
        if (entries.CheckForUpdate(1))
            QCoreApplication::exit(0);
    } else if (Sender == ui_->mnuHelpWebsite) {
        const QString home = HomePageAddress();
        if (!home.isEmpty())
            OpenExpandedUrl(home);
    } else if (Sender == ui_->mnuHelpFacebook || Sender == ui_->tbFacebook) {
        OpenProductLink(QStringLiteral("facebook"), QStringLiteral("help"));
    } else if (Sender == ui_->mnuHelpTwitter || Sender == ui_->tbTwitter) {
        OpenProductLink(QStringLiteral("twitter"), QStringLiteral("help"));
    } else if (Sender == ui_->mnuHelpInfo) {
        if (EntryAvailable(entries.ShowAbout, "ShowAbout"))
            entries.ShowAbout();
    } else if (Sender == ui_->imgLogo) {
        OpenProductLink(QStringLiteral("support"), QStringLiteral("help"));
    }
}
