// The explorer panel above the image browser on the demo photo book, as
// the main window's left column holds them, driven by commands.

#include "controls/tests/edition_gui_driver.h"
#include "controls/menus/zu_menu.h"
#include "controls/menus/zu_popup_helpers.h"
#include "controls/thumbnails/image_list_model.h"
#include "controls/thumbnails/thumbnail_album.h"
#include "core/environment/placeholders.h"
#include "document/editor/fb_edit.h"
#include "document/elements/fb_objects.h"
#include "document/files/project_lifecycle.h"
#include "orders/browser/frm_browser.h"
#include "platform/graphics32/image32.h"
#include "tests/support/gui_driver.h"
#include "workspace/browser/explorer_tree.h"
#include "workspace/browser/fm_explorer.h"
#include "workspace/browser/fm_image_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {

// Counts regular files only, so subfolders in the favourites folder are left out, and a folder
// that does not exist gives 0.
int FilesIn(const QString &folder) { return int(QDir(folder).entryList(QDir::Files).size()); }

// The process's peak resident memory in KiB, from the kernel's own count.
QString PeakMemoryKiB() {
    // The count comes from the kernel's status file for this process; where that file can't be
    // opened, the reply is empty.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A line reads like "VmHWM:   123456 kB". Dropping the six-character key, trimming and
    // splitting on spaces leaves "123456" as the first field, and that is returned.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return QString::fromLatin1(line.mid(6).trimmed().split(' ').value(0));
    return {};
}

// Counts the listed pictures whose Used flag is set. The "insert" reply pairs this count with the
// total, so a test can see how many pictures got their ticks.
int UsedCount(TfmImageView &v) {
    int used = 0;
    for (int i = 0; i < v.Model()->Count(); ++i)
        used += v.Model()->Item(i).Used ? 1 : 0;
    return used;
}

} // namespace

VGUI_SCENE(browser) {
    // Without a working edition the scene exits with code 1 and shows nothing.
    if (!StartEdition())
        return QCoreApplication::exit(1);
    InitFBObjectsUnit();
    // The book's editor draws into an off-screen 1000 x 700 TImage32 that is never put in the
    // window. It is only handed to the image browser through Setup, so "insert" has a book to
    // fill.
    auto *bookView = new TImage32;
    bookView->SetViewportSize(QSize(1000, 700));
    auto *edit = new TFBEdit(bookView, &bookView->Layers());
    edit->LoadSettings();
    TZuNewData d;
    d.ProductCode = QStringLiteral("00");
    d.Format = 210;
    d.FormatStr = QStringLiteral("Demo 21 x 21");
    d.Style = QStringLiteral("default");
    d.Pages = 12;
    // On failure the editor's LastError goes out as an "error" line before the exit.
    if (!edit->NewProject(d)) {
        vgui::Report({QStringLiteral("error"), QStringLiteral("book"), edit->LastError});
        return QCoreApplication::exit(1);
    }
    auto *window = new QWidget;
    window->setWindowTitle(QStringLiteral("browser"));
    window->resize(320, 720);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Vertical, window);
    layout->addWidget(split);
    // Static QPointers let the capture-less lambdas below reach both panels. A QPointer turns null
    // if its widget is deleted, which the command handler checks before every command.
    static QPointer<TfmExplorer> explorer = new TfmExplorer(split);
    static QPointer<TfmImageView> images = new TfmImageView(split);
    split->addWidget(explorer);
    split->addWidget(images);
    split->setSizes({260, 460});
    images->Setup(edit, QStringLiteral(".jpg.jpeg.jpe.png"), true);
    QObject::connect(images, &TfmImageView::FolderListed,
                     [](int count) {
                         // Only the folders the test chose; the start folder is listed too.
                         if (images->property("reporting").toBool())
                             vgui::Report({QStringLiteral("listed"), QString::number(count)});
                     });
    QObject::connect(images, &TfmImageView::PreviewShown, [](const QString &file) {
        if (images->property("reporting").toBool())
            vgui::Report({QStringLiteral("preview"), QFileInfo(file).fileName()});
    });
    QObject::connect(images, &TfmImageView::ThumbnailsDone, [] {
        // "done" counts every ThumbnailsDone, including those before reporting starts. This lets
        // "ping" report it, and a test can compare the count before and after a folder loads.
        images->setProperty("done", images->property("done").toInt() + 1);
        if (!images->property("reporting").toBool())
            return;
        // Counts pictures whose thumbnail is not null. The last field is 1 when this folder's
        // album file exists in the {_cache} disk cache, else 0.
        int loaded = 0;
        for (int i = 0; i < images->Model()->Count(); ++i)
            loaded += images->Model()->Item(i).Thumb.isNull() ? 0 : 1;
        const QString album = TThumbnailAlbum::AlbumFileName(ExpandPath(QStringLiteral("{_cache}")), images->Folder());
        vgui::Report({QStringLiteral("thumbs"), QString::number(loaded), QString::number(QFileInfo::exists(album))});
    });
    // The items a drop-down shows, told once its own handler has chosen them.
    QObject::connect(images->Menu(), &QMenu::aboutToShow, [] {
        QStringList shown{QStringLiteral("menu")};
        for (const QAction *a : images->Menu()->actions())
            if (a->isVisible() && !a->isSeparator())
                shown << QString::number(MenuTag(a));
        vgui::Report(shown);
        // Posted with a zero timer, so it runs after aboutToShow returns and the menu is on its
        // way to the screen.
        QTimer::singleShot(0, images, [] { vgui::ReportWhenShown(images->Menu(), QStringLiteral("popup")); });
    });
    explorer->Setup(
        [](const QString &folder) {
            // Only a folder different from the shown one is listed again, and nothing happens once
            // the image view is gone.
            if (images && folder != images->Folder())
                images->ShowFolder(folder);
        },
        true);
    vgui::OnCommand([edit](const QStringList &fields) {
        if (!explorer || !images)
            return;
        const QString command = fields.value(0);
        // Set on every command, so the signal handlers above stay silent until the first command
        // and report from then on.
        images->setProperty("reporting", true);
        if (command == u"sample") {
            // Only starts the browse; the listing and thumbnails arrive later as "listed" and
            // "thumbs" lines from the handlers above.
            explorer->Tree()->BrowseTo(ExpandPath(QStringLiteral("{data}/photos")));
        } else if (command == u"browse") {
            explorer->Tree()->BrowseTo(fields.value(1));
        } else if (command == u"favorite") {
            explorer->tbFavoriteClick();
            // Replies with the files in the favourites folder and the favourites node's children,
            // or -1 when the tree has no such node.
            vgui::Report({QStringLiteral("favorites"), QString::number(FilesIn(ExpandPath(QStringLiteral("{_favorites}")))),
                          explorer->Tree()->FavoritesNode()
                              ? QString::number(explorer->Tree()->FavoritesNode()->childCount())
                              : QStringLiteral("-1")});
        } else if (command == u"focusfavorite") {
            QTreeWidgetItem *fav = explorer->Tree()->FavoritesNode();
            // Only with at least one favourite does the first become current with the keyboard
            // focus, ready for F2 or Delete. The reply is the explorer's current folder either
            // way.
            if (fav && fav->childCount() > 0) {
                explorer->Tree()->setFocus();
                explorer->Tree()->setCurrentItem(fav->child(0));
            }
            vgui::Report({QStringLiteral("focused"), explorer->CurrentFolder()});
        } else if (command == u"count") {
            vgui::Report({QStringLiteral("favorites"), QString::number(FilesIn(ExpandPath(QStringLiteral("{_favorites}")))),
                          QString::number(explorer->Tree()->FavoritesNode()->childCount())});
        } else if (command == u"insert") {
            // Replies with the result as 1 or 0, the pictures now marked used, and the total
            // listed.
            const bool ok = images->InsertImages(false, false);
            vgui::Report({QStringLiteral("inserted"), QString::number(ok), QString::number(UsedCount(*images)),
                          QString::number(images->Model()->Count())});
        } else if (command == u"select") {
            // The row comes from the second field; a missing or non-numeric field becomes 0
            // through toInt.
            images->NavigateTo(fields.value(1).toInt());
            QString file;
            images->GetFocusedItem(file);
            vgui::Report({QStringLiteral("selected"), QFileInfo(file).fileName()});
        } else if (command == u"listfocus") {
            // The list takes the keys with its first picture current; the names in list order.
            images->activateWindow();
            images->List()->setFocus();
            images->NavigateTo(0);
            QStringList names{QStringLiteral("order")};
            for (const QString &file : images->ListedFiles(false))
                names << QFileInfo(file).fileName();
            vgui::Report(names);
        } else if (command == u"previewed") {
            // The second field is 1 once the preview holds a decoded image, else 0.
            vgui::Report({QStringLiteral("previewed"), QFileInfo(images->Preview()->FileName()).fileName(),
                          QString::number(images->Preview()->Image().isNull() ? 0 : 1)});
        } else if (command == u"ping") {
            // Answered by the event loop: the window is not held by the loading.
            int loaded = 0;
            for (int i = 0; i < images->Model()->Count(); ++i)
                loaded += images->Model()->Item(i).Thumb.isNull() ? 0 : 1;
            // Fields after "pong": listing flag, thumbnails pending, pictures listed, thumbnails
            // loaded, and the ThumbnailsDone count.
            vgui::Report({QStringLiteral("pong"), QString::number(images->Listing() ? 1 : 0),
                          QString::number(images->PendingThumbnails()), QString::number(images->Model()->Count()),
                          QString::number(loaded), QString::number(images->property("done").toInt())});
        } else if (command == u"memory") {
            vgui::Report({QStringLiteral("memory"), PeakMemoryKiB()});
        } else if (command == u"favfiles") {
            const QDir dir(ExpandPath(QStringLiteral("{_favorites}")));
            QStringList files{QStringLiteral("favfiles")};
            for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
                files << dir.filePath(name);
            vgui::Report(files);
        } else if (command == u"arrow") {
            // Where a tool button's menu opens, in the window: the arrow at
            // the trailing end of a split button, else its middle.
            auto *b = images->findChild<QToolButton *>(fields.value(1));
            if (!b)
                return;
            const bool split = b->popupMode() == QToolButton::MenuButtonPopup;
            // For a 40-pixel-wide split button, x is 34 left to right and 5 right to left; for a
            // plain button it is 20. y is always the middle.
            const int x = !split ? b->width() / 2 : b->isRightToLeft() ? 5 : b->width() - 6;
            const QPoint at = b->mapTo(b->window(), QPoint(x, b->height() / 2));
            vgui::Report({QStringLiteral("arrowat"), QString::number(at.x()), QString::number(at.y())});
        } else if (command == u"listat") {
            // The middle of the first picture's cell, in the window.
            QListView *lv = images->List();
            // The first row of the list's own model; a test right-clicks here to open the list's
            // menu.
            const QRect cell = lv->visualRect(lv->model()->index(0, 0));
            const QPoint at = lv->viewport()->mapTo(lv->window(), cell.center());
            vgui::Report({QStringLiteral("listat"), QString::number(at.x()), QString::number(at.y())});
        } else if (command == u"download") {
            // The browser window as "download", then "view <x> <y> <w> <h>":
            // its page, in the window; "downloaded" once it is gone.
            vgui::ReportNextModal(QStringLiteral("download"), [](QWidget *w) {
                const auto *form = qobject_cast<TfrmBrowser *>(w);
                // Only a TfrmBrowser gets its "view" line; any other modal window is ignored.
                if (!form)
                    return;
                const QWebEngineView *page = form->Browser();
                const QPoint at = page->mapTo(w, QPoint(0, 0));
                vgui::Report({QStringLiteral("view"), QString::number(at.x()), QString::number(at.y()),
                              QString::number(page->width()), QString::number(page->height())});
            });
            // Run from the event loop, so this command handler returns before tbDownloadClick
            // starts. "downloaded" follows only when that call returns.
            QTimer::singleShot(0, explorer, [] {
                explorer->tbDownloadClick();
                vgui::Report({QStringLiteral("downloaded")});
            });
        } else if (command == u"quit") {
            // Only saves both panels' settings; nothing here ends the process.
            explorer->SaveSettings();
            images->SaveSettings();
        }
        (void)edit;
    });
    // The test waits for the "browser" window this reports before sending commands.
    vgui::ShowAndReport(window, QStringLiteral("browser"));
}
