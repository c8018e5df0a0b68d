#pragma once
// The main window of the demo installation on a new demo photo book, for
// the scenes of the workspace's GUI driver.

#include "controls/tests/edition_gui_driver.h"
#include "document/editor/fb_edit.h"
#include "document/elements/fb_objects.h"
#include "tests/support/gui_driver.h"
#include "workspace/main/frm_main.h"
#include "workspace/tests/demo_book.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>

// The window of a book of Pages pages, 1200 × 800, not yet shown; it goes
// before the environment, however the driver ends. Null when the program's
// environment or the book could not start (the book's failure is reported
// as "error book").
inline TfrmMain *DemoBookWindow(int Pages) {
    static std::unique_ptr<TfrmMain> main;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        if (main) {
            main.reset();
            DoneFBObjectsUnit();
        }
    });
    if (!StartEdition())
        return nullptr;
    // The new book's progress window closes before the main window shows:
    // that last window closing must not end the driver.
    qApp->setQuitOnLastWindowClosed(false);
    InitFBObjectsUnit();
    main = TfrmMain::Create();
    if (!main)
        return nullptr;
    main->resize(1200, 800);
    TZuNewData d = wtest::DemoBookData(Pages);
    if (!main->NewProject(d)) {
        vgui::Report({QStringLiteral("error"), QStringLiteral("book")});
        return nullptr;
    }
    return main.get();
}
