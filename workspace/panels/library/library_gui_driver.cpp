// The main window of the demo installation with the library panel on the
// demo photo book, driven by commands from the test.

#include "controls/templatebox/template_box.h"
#include "document/elements/object_kinds.h"
#include "document/model/double_page.h"
#include "document/model/object_ini.h"
#include "workspace/panels/library/fm_library.h"
#include "workspace/tests/demo_book_window.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

namespace {

// The background data of each page, joined by "|".
QString Backgrounds(TFBEdit &e) {
    // Collects two entries for each double-page spread, left page then right; any other kind of
    // spread is skipped. A page whose first record is not a background adds an empty entry, so the
    // positions before and after an insert still line up.
    QStringList out;
    for (const auto &spread : e.Spreads)
        if (auto *s = dynamic_cast<TFBDoublePage *>(spread.get()))
            for (const TFBSinglePage *page : {s->Left.get(), s->Right.get()}) {
                // Only the first record of the page is checked for the background.
                const TFBObjectIni *b = page->RecordList().value(0);
                out << (b && b->ObjectType == otBackground ? b->ReadString(QStringLiteral("data")) : QString());
            }
    return out.join(u'|');
}

} // namespace

VGUI_SCENE(library) {
    // Static, so the command handler can reach the window without capturing it; a null window ends
    // the program with exit code 1.
    static TfrmMain *main = DemoBookWindow(12);
    if (!main)
        return QCoreApplication::exit(1);
    main->Editor()->Navigate(1, false);
    vgui::OnCommand([](const QStringList &fields) {
        TfmLibrary *library = main ? main->Library() : nullptr;
        if (!library)
            return;
        const QString command = fields.value(0);
        // Replies "tabs", then a 0 or 1 for each tab index below ltCount, then whether the
        // no-library panel is visible.
        if (command == u"tabs") {
            QStringList shown{QStringLiteral("tabs")};
            for (int t = 0; t < ltCount; ++t)
                shown << QString::number(library->TabShown(t));
            shown << QString::number(library->NoLibraryPanel()->isVisible());
            vgui::Report(shown);
        } else if (command == u"pick") {
            // Selects the first background whose file names fields[1].
            library->SelectTab(ltBackground);
            TTemplateBox *box = library->Box(ltBackground);
            bool found = false;
            // Shows each category in turn so that its cells exist, then searches them; the search
            // stops at the first cell whose template file name contains fields[1].
            for (const auto &[caption, item] : box->CategoryList()) {
                box->ShowCategoryByKey(item->Key, false, QString());
                // The inner loop also stops on found, so a later match in the same category cannot
                // replace the selection.
                for (int i = 0; i < box->CellCount() && !found; ++i)
                    if (box->Cells(i)->Template() && box->Cells(i)->Template()->FileName.contains(fields.value(1))) {
                        box->ScrollIntoView(box->Cells(i));
                        box->Cells(i)->Select(Qt::NoModifier);
                        found = true;
                    }
                if (found)
                    break;
            }
            // The reply is sent even when nothing matched; its second field tells whether insert
            // is now enabled.
            vgui::Report({QStringLiteral("picked"), QString::number(library->Button("tbInsert")->isEnabled())});
        } else if (command == u"insert") {
            // The next modal is announced before the trigger because the dialog runs modally
            // inside trigger(). The zero timer returns from the command handler first, and
            // "inserted" is reported only after the dialog closes.
            vgui::ReportNextModal(QStringLiteral("insert"));
            QTimer::singleShot(0, library, [library] {
                library->Button("tbInsert")->trigger();
                vgui::Report({QStringLiteral("inserted"), Backgrounds(*main->Editor())});
            });
        } else if (command == u"backgrounds") {
            vgui::Report({QStringLiteral("backgrounds"), Backgrounds(*main->Editor())});
        } else if (command == u"close") {
            QCoreApplication::quit();
        }
    });
    vgui::ShowAndReport(main, QStringLiteral("main"));
}
