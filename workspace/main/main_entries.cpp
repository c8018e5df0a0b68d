#include "workspace/main/main_entries.h"

#include "core/diagnostics/debug_log.h"
#include "editors/image/image_editor.h"
#include "editors/imageinfo/frm_image_info.h"
#include "editors/text/text_editor_entry.h"
#include "orders/flow/order_flow.h"
#include "orders/update/update_check.h"
#include "orders/upload/frm_upload.h"
#include "workspace/main/frm_main.h"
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
    e.UploadOrder = [](const QString &FileName) { return ::UploadOrder(FileName); };
    e.RunOrderFlow = [](TFBEdit &Edit, QWidget *MainWindow) { ::RunOrderFlow(Edit, MainWindow); };
    e.CheckForUpdate = [](int Mode) { return ::CheckForUpdate(Mode); };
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
    e.ShowTemplateSave = [editor](int Group, TTemplateBox &Box) {
        TFBEdit *edit = editor();
        return edit && ::ShowTemplateSave(*edit, Group, Box);
    };
    e.PlaceImageFile = [](const QString &FileName, float X, float Y, float W, float H, quint32 States) {
        if (TfrmMain *main = TfrmMain::Instance())
            main->PlaceImageFile(FileName, nullptr, States, W, H, X, Y);
    };
    // Still to come: the start and quick assistants; the settings dialog,
    // the project check, the preview;
    // the QR code and content save dialogs; CD burning, sharing and the
    // support transfer.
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
