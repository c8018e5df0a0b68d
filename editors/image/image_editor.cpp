/*
 * Runs the image editor modally on a picture element and reports whether the edit was applied. The
 * form lives in its own scope, so it is destroyed before pending events run and the end is logged.
 */
#include "editors/image/image_editor.h"

#include "controls/progress/progress_window.h"
#include "core/diagnostics/debug_log.h"
#include "core/util/progress_window.h"
#include "core/util/wait_cursor.h"
#include "editors/image/frm_image_edit.h"

#include <QCoreApplication>
#include <QTabWidget>

#include "ui_frm_image_edit.h"

bool EditImageObject(TFBImageObject &Image, int TabIndex, const TImageEditorContext &Context) {
    DebugLog(QStringLiteral("ImageEditor: Start"));
    // The filters and the scan show the modeless progress window.
    if (!ProgressWindowHost())
        InstallProgressWindowHost();
    bool applied = false;
    {
        TfrmImageEdit form(Context, Context.Parent);
        {
            // The wait cursor lasts only through tab selection and loading, not while the window
            // is open.
            const WaitCursor wait;
            // An out-of-range index, including −1, is ignored and the form keeps the tab it starts
            // on.
            if (TabIndex >= 0 && TabIndex < form.Form()->PageControl->count()) {
                const TImageEditScope guard(form);
                form.Form()->PageControl->setCurrentIndex(TabIndex);
                form.Form()->PageControl->setProperty("shownTab", TabIndex);
            }
            form.InitFromImageObject(Image);
        }
        // OK applies and closes; an apply from the menu counts too.
        applied = form.exec() == QDialog::Accepted || form.Applied();
    }
    QCoreApplication::processEvents();
    DebugLog(QStringLiteral("ImageEditor: End"));
    return applied;
}
