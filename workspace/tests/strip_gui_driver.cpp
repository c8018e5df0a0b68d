// The main window of the demo installation at its smallest size (800 × 560)
// on a book of many spreads, for the strip below the page: which controls
// of its bar show and which the options menu offers, and where the current
// spread's cell is. Argument: the spread shown when the window opens.
// Commands:
//   "bar"     "bar COUNT", then one "control NAME SHOWN OFFERED X Y W H" per
//             control of the bar (SHOWN: whole on the bar, inside the window
//             and clear of the others; OFFERED: the options menu holds it;
//             the rectangle in the window)
//   "strip"   "strip CURRENT SELECTED FRAMED INVIEW X Y W H HIGHLIGHT WIDTH
//             HEIGHT": the editor's spread, the strip's selection, whether
//             the current spread's cell is the framed one and lies whole in
//             the strip's view, that cell in the window, the frame's colour
//             and the window's size
//   "options" drops the options menu as its button does (reported as the
//             window "options"); "item TAG" then says where the menu's item
//             of that tag is ("item TAG X Y", no place when it is not shown),
//             "item pages" where its page counts are (the submenu, once
//             open, is the window "pages") and "item N count" where the
//             count N is in them (its question is the window "confirm")
//   "pagecount" "pagecount N": the book's pages

#include "controls/menus/zu_menu.h"
#include "controls/menus/zu_popup_helpers.h"
#include "controls/toolbar/zu_toolbar.h"
#include "controls/views/double_page_preview.h"
#include "core/util/colors.h"
#include "workspace/panels/fm_navigation.h"
#include "workspace/tests/demo_book_window.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace {

QRect InWindow(const QWidget *w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

QString Rect(const QRect &r) {
    return QStringLiteral("%1\t%2\t%3\t%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// What the options menu offers in place of a control of the bar.
bool Offered(TfmNavigation &N, const QWidget *Control) {
    QMenu *popup = N.Popup();
    N.PreparePopup(false);
    const auto shown = [](const QAction *a) { return a && a->isVisible(); };
    const QString name = Control->objectName();
    static const char *const kButtons[] = {"tbFirst", "tbPrev", "tbNext", "tbLast",
                                           "tbMoveLeft", "tbMoveRight", "tbAdd", "tbDelete"};
    for (int i = 0; i < 8; ++i)
        if (name == QLatin1String(kButtons[i])) {
            QAction *item = FindPopupItemByTag(popup, 260 + i);
            return shown(item) && item->isEnabled() == Control->isEnabled();
        }
    if (name == u"labPage") {
        const auto *caption = popup->findChild<QAction *>(QStringLiteral("miCaption"));
        return shown(caption) && caption->text() == static_cast<const QLabel *>(Control)->text();
    }
    if (name == u"labPages" || name == u"cbPages") {
        const auto *pages = popup->findChild<QMenu *>(QStringLiteral("pmnuPages"));
        return pages && shown(pages->menuAction()) && pages->actions().size() == N.PageCountBox()->count();
    }
    return false;
}

} // namespace

VGUI_SCENE(strip) {
    static TfrmMain *main = DemoBookWindow(40);
    if (!main)
        return QCoreApplication::exit(1);
    main->resize(800, 560);
    const int count = static_cast<int>(main->Editor()->Spreads.size());
    main->Editor()->Navigate(args.value(0) == u"middle" ? count / 2 : args.value(0).toInt(), true);
    vgui::OnCommand([](const QStringList &fields) {
        TfmNavigation *n = main ? main->Navigation() : nullptr;
        if (!n)
            return;
        const QString command = fields.value(0);
        auto *bar = n->findChild<TZuToolBar *>(QStringLiteral("ToolBar"));
        if (command == u"bar") {
            const QList<QWidget *> controls = bar->Order();
            const QRect barRect = InWindow(bar);
            const QRect window = main->rect();
            QList<QWidget *> listed;
            for (QWidget *w : controls)
                if (!w->isHidden() && !w->objectName().startsWith(u"tbSep") && w->objectName() != u"tbDiv")
                    listed << w;
            vgui::Report({QStringLiteral("bar"), QString::number(listed.size())});
            for (QWidget *w : listed) {
                const QRect r = InWindow(w);
                bool clear = true;
                for (QWidget *other : controls)
                    if (other != w && !other->isHidden() && InWindow(other).intersects(r) &&
                        InWindow(other).intersects(barRect))
                        clear = false;
                const bool shown = barRect.contains(r) && window.contains(r) && clear && !bar->IsOverflowed(w);
                vgui::Report({QStringLiteral("control"), w->objectName(), QString::number(shown),
                              QString::number(Offered(*n, w)), Rect(r)});
            }
        } else if (command == u"strip") {
            TFBDoublePagePreview *strip = n->Navigator();
            const int current = main->Editor()->CurrentSpread;
            const TFBDoublePageThumb *cell = strip->Cell(current);
            const QRect view = InWindow(strip->viewport());
            const QRect at = cell ? InWindow(cell) : QRect();
            vgui::Report({QStringLiteral("strip"), QString::number(current), QString::number(strip->SelectedIndex()),
                          QString::number(cell && strip->SelectedCell() == cell),
                          QString::number(cell && cell->isVisible() && view.contains(at)), Rect(at),
                          QColor(WinColorToRgb(static_cast<TColor>(0x8000000Du))).name(),
                          QString::number(main->width()), QString::number(main->height())});
        } else if (command == u"options") {
            QMenu *popup = n->Popup();
            QObject::connect(popup, &QMenu::aboutToShow, popup, [popup] {
                QTimer::singleShot(0, popup, [popup] { vgui::ReportWhenShown(popup, QStringLiteral("options")); });
            }, Qt::SingleShotConnection);
            // As a click on the button: the menu's own loop runs after this command.
            QTimer::singleShot(0, n, [n] { n->Button("tbOptions")->Click(); });
        } else if (command == u"item") {
            // An item of the options menu by its tag, or of its page counts by its text.
            QMenu *popup = n->Popup();
            QMenu *pages = popup->findChild<QMenu *>(QStringLiteral("pmnuPages"));
            const QString what = fields.value(1);
            QMenu *menu = fields.value(2) == u"count" ? pages : popup;
            QAction *item = nullptr;
            if (what == u"pages") {
                item = pages->menuAction();
                QObject::connect(pages, &QMenu::aboutToShow, pages, [pages] {
                    QTimer::singleShot(0, pages, [pages] { vgui::ReportWhenShown(pages, QStringLiteral("pages")); });
                }, Qt::SingleShotConnection);
            } else if (menu == pages) {
                for (QAction *a : pages->actions())
                    if (a->text() == what)
                        item = a;
                // The question that the count asks before it changes the book.
                vgui::ReportNextModal(QStringLiteral("confirm"));
            } else {
                item = FindPopupItemByTag(popup, what.toInt());
            }
            if (!item || !item->isVisible() || !menu->isVisible())
                return vgui::Report({QStringLiteral("item"), what});
            const QPoint c = menu->actionGeometry(item).center();
            vgui::Report({QStringLiteral("item"), what, QString::number(c.x()), QString::number(c.y())});
        } else if (command == u"pagecount") {
            vgui::Report({QStringLiteral("pagecount"), QString::number(main->Editor()->GetPageCount())});
        } else if (command == u"close") {
            QCoreApplication::quit();
        }
    });
    vgui::ShowAndReport(main, QStringLiteral("main"));
}
