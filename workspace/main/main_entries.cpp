#include "workspace/main/main_entries.h"

#include "core/diagnostics/debug_log.h"
#include "document/editor/fb_edit.h"
#include "editors/image/image_editor.h"
#include "editors/imageinfo/frm_image_info.h"
#include "editors/text/spell_check.h"
#include "editors/text/text_editor_entry.h"
#include "orders/cdburn/frm_cd_burn.h"
#include "orders/flow/order_flow.h"
#include "orders/share/frm_share_assistant.h"
#include "orders/support/frm_emergency.h"
#include "orders/update/update_check.h"
#include "orders/upload/frm_upload.h"
#include "workspace/assistants/frm_assistant.h"
#include "workspace/assistants/frm_quick_assistant.h"
#include "workspace/browser/browser_frames.h"
#include "workspace/browser/fm_image_view.h"
#include "workspace/browser/frm_select_directory.h"
#include "workspace/dates/frm_date_edit.h"
#include "workspace/forms/frm_check.h"
#include "workspace/forms/frm_content_save.h"
#include "workspace/forms/frm_preview.h"
#include "workspace/forms/frm_qr_code.h"
#include "workspace/forms/frm_settings.h"
#include "workspace/main/frm_main.h"
#include "workspace/panels/library/fm_library.h"
#include "workspace/splash/splash.h"
#include "workspace/templates/frm_template_insert.h"
#include "workspace/templates/frm_template_manager.h"
#include "workspace/templates/frm_template_save.h"

#include <QSet>

namespace {

// The forms that are part of the program. Each line names the form's own
// entry point; a form that joins the program adds its line here.
TMainEntries MakeEntries() {
    TMainEntries e;
    e.ShowStartAssistant = [](TZuNewData &Data, int Mode) { return ::ShowStartAssistant(Data, Mode); };
    e.UploadOrder = [](const QString &FileName) { return ::UploadOrder(FileName); };
    e.RunOrderFlow = [](TFBEdit &Edit, QWidget *MainWindow) { ::RunOrderFlow(Edit, MainWindow); };
    e.CheckForUpdate = [](int Mode) { return ::CheckForUpdate(Mode); };
    e.ShowEmergencyTransfer = [] { ::ShowEmergencyTransfer(); };
    e.HasCdWriter = [] { return ::HasCdWriter(); };
    e.BurnOrderToCd = [](const QString &FileName) { ::BurnOrderToCd(FileName); };
    e.ShowAbout = [] { ::ShowAbout(); };
    e.ShowImageInfo = [](TFBImageObject &Image) { ::ShowImageInfo(Image); };
    e.EditImageObject = [](TFBImageObject &Image, QWidget *Parent) {
        TImageEditorContext context;
        context.Parent = Parent;
        return ::EditImageObject(Image, -1, context);
    };
    e.EditTextObject = [](TFBEdit &Edit, TFBTextObject *Text, QWidget *Parent) {
        return ::EditTextObject(Edit, Text, Parent);
    };
    e.EditSpineText = [](TFBEdit &Edit, TFBSpineObject *Spine, QWidget *Parent) {
        return ::EditSpineText(Edit, Spine, Parent);
    };
    e.ShowQRCode = [](QString &PictureFile) { return ::ShowQRCode(PictureFile); };
    // The template dialogs work on the main window's open project.
    const auto editor = []() -> TFBEdit * { return TfrmMain::Instance() ? TfrmMain::Instance()->Editor() : nullptr; };
    e.ShowTemplateManager = [editor](int GroupIndex) {
        TFBEdit *edit = editor();
        return edit && ::ShowTemplateManager(*edit, GroupIndex);
    };
    e.AskTemplateInsert = [editor](const QString &Caption, const TZuTemplate &Template, TZuAutoFillData &Data) {
        TFBEdit *edit = editor();
        return edit && ::AskTemplateInsert(*edit, Caption, Template, Data);
    };
    e.ShowQuickAssistant = [editor](TZuAutoFillData &Data) {
        TFBEdit *edit = editor();
        return edit && ::ShowQuickAssistant(*edit, Data);
    };
    e.ShowTemplateSave = [editor](int Group, TTemplateBox &Box) {
        TFBEdit *edit = editor();
        return edit && ::ShowTemplateSave(*edit, Group, Box);
    };
    e.ShowShareAssistant = [editor] {
        if (TFBEdit *edit = editor())
            ::ShowShareAssistant(*edit);
    };
    e.ShowContentSave = [editor] {
        TFBEdit *edit = editor();
        TfmLibrary *library = TfrmMain::Instance() ? TfrmMain::Instance()->Library() : nullptr;
        if (!edit || !library || !::ShowContentSave(*edit, *library->Box(ltContent)))
            return false;
        library->Reload(true);
        return true;
    };
    e.ShowSettings = [](int OnlyPage) { return ::ShowSettings(OnlyPage, TfrmMain::Instance()); };
    e.ShowDateEdit = [](const QString &FileName) { return ::ShowDateEdit(FileName); };
    // The spelling page serves the text editor's spelling options.
    SetSpellOptionsHook([](QWidget *Parent) { return ::ShowSettings(spSpellCheck, Parent); });
    // The check of a spread (mode 3) is the current spread's.
    e.ShowProjectCheck = [editor](int Mode, TFBLayoutObject *Element) {
        TFBEdit *edit = editor();
        return !edit || ::ShowProjectCheck(*edit, Mode, edit->CurrentSpread, Element, TfrmMain::Instance());
    };
    e.ShowPreview = [editor] {
        if (TFBEdit *edit = editor())
            ::ShowPreview(*edit, TfrmMain::Instance());
    };
    e.InsertImages = [](bool SelectedOnly, bool Ask) {
        TfmImageView *images = TfrmMain::Instance() ? ImageViewFrame(*TfrmMain::Instance()) : nullptr;
        return images && images->InsertImages(SelectedOnly, Ask);
    };
    e.InsertImageFiles = [](const QStringList &Files) {
        if (TfmImageView *images = TfrmMain::Instance() ? ImageViewFrame(*TfrmMain::Instance()) : nullptr)
            images->InsertImageFiles(Files);
    };
    e.SelectFolder = [](const QString &Caption, const QString &Text, QString &Folder) {
        return ::SelectFolder(Caption, Text, Folder, TfrmMain::Instance());
    };
    e.PlaceImageFile = [](const QString &FileName, float X, float Y, float W, float H, quint32 States) {
        if (TfrmMain *main = TfrmMain::Instance())
            main->PlaceImageFile(FileName, nullptr, States, W, H, X, Y);
    };
    // Still to come: the quick assistant.
    return e;
}

} // namespace

TMainEntries &MainEntries() {
    static TMainEntries entries = MakeEntries();
    return entries;
}

bool LogMissingEntry(bool Present, const char *Name) {
    if (Present)
        return true;
    static QSet<QString> logged;
    const QString name = QLatin1String(Name);
    if (!logged.contains(name)) {
        logged.insert(name);
        DebugLog(name + QStringLiteral(" is not available"));
    }
    return false;
}
