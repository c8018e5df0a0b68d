/*
 * Sets up the program's start-up environment for a driver scene and builds the two pieces most
 * scenes share: a window filled by a page view, and a book editor drawing into that view.
 * StartEdition must succeed before the other two are used, because the editor reads settings,
 * formats and styles from that environment. PageViewWindow hands back both the view and, through
 * its reference argument, the window. DemoBookEditor takes that view and window, and the window's
 * destruction deletes the editor.
 */
#include "controls/tests/edition_gui_driver.h"

#include "controls/i18n/form_language.h"
#include "controls/progress/progress_window.h"
#include "controls/views/img_view32.h"
#include "core/startup/environment.h"
#include "document/editor/fb_edit.h"
#include "tests/support/gui_driver.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>

bool StartEdition() {
    // Both calls must succeed, the one with true first; on failure the scene sees false after an
    // "error environment" report.
    if (!InitEnvironment(true) || !InitEnvironment(false)) {
        vgui::Report({QStringLiteral("error"), QStringLiteral("environment")});
        return false;
    }
    InstallWidgetLanguageSupport();
    InstallProgressWindowHost();
    // The environment is released when the application is about to quit, after the scene's windows
    // have run.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { ReleaseEnvironment(); });
    return true;
}

TImgView32 *PageViewWindow(const QString &Title, QWidget *&Window) {
    Window = new QWidget;
    Window->setWindowTitle(Title);
    Window->setLayoutDirection(RightToLeftLayout() ? Qt::RightToLeft : Qt::LeftToRight);
    auto *layout = new QVBoxLayout(Window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new TImgView32(Window);
    layout->addWidget(view);
    Window->resize(1100, 640);
    TImage32 &image = view->Image();
    image.Color = 0xFF8A9199;
    // The paint stages are replaced with three: clear the buffer, draw the bitmap, then only the
    // visible layers.
    image.PaintStages().Clear();
    image.PaintStages().Add(PST_CLEAR_BUFFER);
    image.PaintStages().Add(PST_DRAW_BITMAP);
    image.PaintStages().Add(PST_DRAW_LAYERS, LOB_VISIBLE);
    image.StagesChanged();
    return view;
}

TFBEdit *DemoBookEditor(TImgView32 &View, QWidget &Window, std::initializer_list<int> Parts) {
    TImage32 &image = View.Image();
    auto *edit = new TFBEdit(&image, &image.Layers());
    // The editor lives as long as Window; callers must not delete it themselves.
    QObject::connect(&Window, &QObject::destroyed, [edit] { delete edit; });
    edit->LoadSettings();
    edit->ProductNumber = 0;
    edit->FormatNumber = 210;
    edit->StyleName = QStringLiteral("default");
    edit->RegisterLibraryFolders();
    edit->ReadBookFormat();
    int pages = 0;
    edit->LoadStyle(edit->StyleName, pages);
    edit->SetProjectDefaults();
    for (const int part : Parts)
        edit->AddSpread(static_cast<int>(edit->Spreads.size()), part);
    return edit;
}
