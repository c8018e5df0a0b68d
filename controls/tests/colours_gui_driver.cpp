// Scenes of the colour choosers and the library browser.
//
// Scene "colours" [corner]: a window with a colour button "sbtColor" and a
// button "btBrowse" that opens the library browser on the edition's clip-art
// and page-number libraries; with "corner" both sit in the bottom-right
// corner of the screen.
//
// Reported: first "screen x y w h" (the work area), then "window colours ID";
// "select HEX COUNT" for every OnColorSelect; "popup ID x y w h" when a
// colour pop-up is on screen, "browser ID x y w h" for the browser (then
// "item I REF x y w h" per item) and "window pick ID" for the colour dialog,
// each followed by "child NAME x y w h" lines (screen coordinates); "picked
// REF" after a browser pick.
//
// Commands: "geometry NAME" ("child NAME ..." of a widget of the window),
// "show FLAGS" (ShowColorPopup on sbtColor, answered by "result R #RRGGBB"),
// "pickdialog #RRGGBB" (ShowColorPickDialog, answered by "pickresult R
// #RRGGBB"), "state" (the dialog's HTML field: "state TEXT").

#include "controls/buttons/zu_color_button.h"
#include "controls/colors/zu_color_pick.h"
#include "controls/colors/zu_color_popup.h"
#include "controls/edits/filter_edit.h"
#include "controls/library/zu_lib_browser.h"
#include "controls/tests/edition_gui_driver.h"
#include "tests/support/gui_driver.h"

#include <QApplication>
#include <QListView>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace {

void ReportChild(QWidget *child, const QString &name) {
    if (!child || !child->isVisible())
        return vgui::Report({QStringLiteral("child"), name, QStringLiteral("none")});
    const QPoint at = child->mapToGlobal(QPoint(0, 0));
    vgui::Report({QStringLiteral("child"), name, QString::number(at.x()), QString::number(at.y()),
                  QString::number(child->width()), QString::number(child->height())});
}

// Waits until a pop-up or dialog is exposed, then reports it and its parts
// ("pick" as a "window" line).
void ReportWhenExposed(QWidget *window, const QString &kind, const QStringList &children,
                       std::function<void()> after = {}) {
    auto *timer = new QTimer(qApp);
    QPointer<QWidget> w(window);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, w, kind, children, after] {
        if (!w) {
            timer->deleteLater();
            return;
        }
        if (!w->isVisible() || !w->windowHandle() || !w->windowHandle()->isExposed())
            return;
        timer->deleteLater();
        QTimer::singleShot(80, qApp, [w, kind, children, after] {
            if (!w)
                return;
            if (kind == QLatin1String("pick"))
                vgui::Report({QStringLiteral("window"), kind, QString::number(w->winId())});
            else
                vgui::Report({kind, QString::number(w->winId()), QString::number(w->x()), QString::number(w->y()),
                              QString::number(w->width()), QString::number(w->height())});
            for (const QString &name : children)
                ReportChild(w->findChild<QWidget *>(name), name);
            if (after)
                after();
        });
    });
    timer->start(20);
}

void ReportItems(TZuLibBrowser *b) {
    for (int i = 0; i < b->ItemCount(); ++i) {
        const QRect r = b->ELV->visualRect(b->ELV->model()->index(i, 0));
        const QPoint at = b->ELV->viewport()->mapToGlobal(r.topLeft());
        vgui::Report({QStringLiteral("item"), QString::number(i), b->Item(i)->Reference, QString::number(at.x()),
                      QString::number(at.y()), QString::number(r.width()), QString::number(r.height())});
    }
}

// Watches for the colour pop-up, the browser and the colour dialog.
void WatchChoosers() {
    auto *timer = new QTimer(qApp);
    auto seen = std::make_shared<QPointer<QWidget>>();
    auto seenModal = std::make_shared<QPointer<QWidget>>();
    QObject::connect(timer, &QTimer::timeout, [seen, seenModal] {
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup)
            *seen = nullptr; // the browser is opened again as the same window
        if (popup && popup != *seen && popup->isVisible()) {
            *seen = popup;
            if (qobject_cast<TZuColorPopup *>(popup)) {
                ReportWhenExposed(popup, QStringLiteral("popup"),
                                  {"sbtNoColor", "ColorGridDefault", "ColorGridCustom", "sbtColorPick",
                                   "sbtColorWheel"});
            } else if (auto *browser = qobject_cast<TZuLibBrowser *>(popup)) {
                QPointer<TZuLibBrowser> b(browser);
                ReportWhenExposed(popup, QStringLiteral("browser"), {"ELV"}, [b] {
                    if (b)
                        ReportItems(b);
                });
            }
        }
        auto *pick = qobject_cast<TZuColorPick *>(QApplication::activeModalWidget());
        if (!pick)
            *seenModal = nullptr;
        if (pick && pick != *seenModal) {
            *seenModal = pick;
            ReportWhenExposed(pick, QStringLiteral("pick"),
                              {"ColorWheel", "XShapeOld", "XShapeNew", "editHTMLCode", "sbtColorPick", "btAdd",
                               "btOK", "btCancel", "ColorGridUser"});
        }
    });
    timer->start(20);
}

} // namespace

VGUI_SCENE(colours) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    const bool corner = args.value(0) == QLatin1String("corner");
    auto *form = new QMainWindow;
    form->setObjectName(QStringLiteral("frmColours"));
    form->setWindowTitle(QStringLiteral("Volumbra"));
    form->setAttribute(Qt::WA_DeleteOnClose);
    auto *central = new QWidget(form);
    form->setCentralWidget(central);
    auto *button = new TZuColorButton2(central);
    button->setObjectName(QStringLiteral("sbtColor"));
    button->SetColor(0xFF3366CCu);
    auto *browse = new QPushButton(QStringLiteral("Clip art"), central);
    browse->setObjectName(QStringLiteral("btBrowse"));
    form->resize(240, 120);
    if (corner) {
        button->setGeometry(240 - 44, 120 - 27, 40, 23);
        browse->setGeometry(240 - 44 - 90, 120 - 27, 80, 23);
        // The window's frame ends at the screen's bottom-right corner.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        form->move(screen.right() - 240 - 8, screen.bottom() - 120 - 8);
    } else {
        button->setGeometry(20, 20, 40, 23);
        browse->setGeometry(80, 20, 80, 23);
        form->move(10, 10);
    }

    auto selects = std::make_shared<int>(0);
    QObject::connect(button, &TZuColorButton2::OnColorSelect, [button, selects] {
        vgui::Report({QStringLiteral("select"), AlphaRgbToHex(qAlpha(button->Color()), button->ColorWin()),
                      QString::number(++*selects)});
    });
    auto *browser = new TZuLibBrowser(form);
    browser->Sources = {QStringLiteral("{clipart}/cliparts.lib"), QStringLiteral("{common}/pagenumber.lib")};
    browser->LibraryMode = true;
    QObject::connect(browse, &QPushButton::clicked, [browser, browse] {
        const bool picked = browser->Popup(browse, QPoint(0, browse->height()), 3, 2);
        vgui::Report({QStringLiteral("picked"), picked && browser->PickedItem() ? browser->PickedItem()->Reference
                                                                                 : QStringLiteral("none")});
    });
    vgui::OnCommand([form, button](const QStringList &f) {
        const QString command = f.value(0);
        if (command == QLatin1String("geometry")) {
            ReportChild(form->findChild<QWidget *>(f.value(1)), f.value(1));
        } else if (command == QLatin1String("show")) {
            TColor c = button->ColorWin();
            const bool r = ShowColorPopup(button, c, f.value(1).toInt());
            vgui::Report({QStringLiteral("result"), QString::number(r), RgbToHex(c)});
        } else if (command == QLatin1String("pickdialog")) {
            TColor c = HexToWinColor(f.value(1), 0);
            const bool r = ShowColorPickDialog(c);
            vgui::Report({QStringLiteral("pickresult"), QString::number(r), RgbToHex(c)});
        } else if (command == QLatin1String("state")) {
            auto *pick = qobject_cast<TZuColorPick *>(QApplication::activeModalWidget());
            vgui::Report({QStringLiteral("state"), pick ? pick->editHTMLCode->text() : QStringLiteral("none")});
        }
    });
    WatchChoosers();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    vgui::Report({QStringLiteral("screen"), QString::number(work.x()), QString::number(work.y()),
                  QString::number(work.width()), QString::number(work.height())});
    vgui::ShowAndReport(form, QStringLiteral("colours"));
}
