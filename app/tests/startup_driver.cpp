// The desktop program as a test driver: the same start-up services, and
// each step that shows something written to standard output as one
// tab-separated line:
//   dialog <title> <message> <ltr|rtl>      a message dialog (line breaks as \n)
//   tip <caption>                           a tip window (closed at once)
//   splash                                  the splash was shown
//   mainwindow <title> <ltr|rtl> <File menu> the main window was created
//   idle start-assistant                    the first idle moment, no project
//   idle open <file> <askSave>              the first idle moment opens a project
//   handover <argument>                     a second start handed over
//   open <file> <askSave>                   ... and its project is opened
//   opened <file> <1|0>                     an open has ended (1: it worked)
//   assistant <mode>                        the start assistant was asked (New)
//   pageview <x> <y> <w> <h>                the page view on the screen, once it
//                                           has painted a project just made or
//                                           opened
// With real dialogs (below) also:
//   window <name> <X id>                    the main window ("main"), a modal
//                                           window or a pop-up menu (its object
//                                           name) is shown
//   open <address>                          an address the program opened
// and these commands on standard input:
//   state      "state <open> <modified> <spreads> <current> <elements>
//              <creative> <file>"
//   ready      "ready" once no dialog, pop-up or task of the editor is open
//   pageview   the page view on the screen now (as above)
//   selected   "selected <x> <y> <w> <h>": the selection in the main window
//   geometry <name>   "geometry <name> <x> <y> <w> <h> <X id>": a widget (or
//              a tool bar action's button) of the modal window (else of the
//              main window), in its window; "outer/inner" a widget inside
//              another
//   hint <name>  "hint <name> <hint w> <hint h> <w> <h>": the widget's size
//              hint beside its size (found as for geometry)
//   element <i> [picture|text|calendar]  "element <x> <y>": the centre of
//              the i-th picture or text (or of that kind) of the shown
//              spread in the main window
//   popupitem <i>  "popupitem <i> <x> <y> <w> <h> <X id>": the i-th item of
//              the list in the open pop-up (a library browser), in its window
//   menuitem <name>  "menuitem <name> <x> <y> <w> <h> <X id>": the menu of
//              that name on the menu bar, or the item of that name (or
//              "Tag:<n>", the shown item of that Tag; a submenu by its
//              menu's name) in the open menu, in its window
//   tab <name> <i>   "tab <name> <x> <y> <w> <h> <X id>": the i-th tab of the
//              modal (else the main) window's tab widget of that name
//              ("outer/name" inside another widget)
//   selectedid "selectedid <record id>": the selected element's record
//   browse <folder>  the image browser lists the folder: "listed <count>"
//   listitem <row>   "listitem <x> <y> <w> <h>": a picture of the image
//              browser in the main window
//   libraryitem <tab> <index>  "libraryitem <x> <y> <w> <h>": a cell of a
//              library tab, the tab shown first
//   pictures   "pictures <file name>...": the shown spread's pictures
//   cell <i>   "cell <i> <x> <y> <w> <h>": the navigation strip's cell of
//              spread i in the main window, or "cell <i> none"
//   thumbs <box>  "thumbs <category>:<name>...": the cells of the shown
//              template box of that name (modal window, else main window)
//   thumb <box> <i>  "thumb <i> <x> <y> <w> <h> <X id>": one cell, in its window
//   treeitem <key>  "treeitem <key> <x> <y> <w> <h> <X id> <key> <text>": a
//              tree item of the modal window by its key or text
//   age <s>    the last save lies s seconds further back ("aged")
//   pid        "pid <process id>"
//   modal      "modal <name> <X id>": the open modal window or pop-up
//              (its object name), or "modal none"
//   memory     "memory <MiB>": the process's peak resident memory
//   next       a click on the navigation strip's next spread: "spread
//              <index> <ms> <cpu ms>", the time until the page view has
//              painted it, and the user-interface thread's processor time
//   quit       ends the run at once
//   check      "check <critical> <problems>": the open project check, or
//              "check none"
//   calendar   "calendar <class>:<text>...": the texts that the shown
//              spread's calendars draw, with their style classes
//   clipart <id>  "clipart <style sheets>": the style sheets of the shown
//              spread's clip art of that record
//   text       "text <plain text>": the open text editor's text
//   textcaret <i>  "textcaret <x> <y> <X id>": the place of the i-th
//              character in the open text editor's window
// Environment:
//   VOLUMBRA_DRIVER_ANSWERS      ","-separated answers in order: a button name
//                                ("OK", "Cancel"), "+check" ticks the first check
//                                box; empty or missing: Esc
//   VOLUMBRA_DRIVER_DIALOGS      "real": dialogs and tips stay for the user (a
//                                test that drives the screen); the run then
//                                lasts until the window is closed
//   VOLUMBRA_DRIVER_NO_PRINTER   "1": no printer can be found
//   VOLUMBRA_DRIVER_STAY         "1": after the first idle moment, wait for one
//                                hand-over before ending
//   VOLUMBRA_DRIVER_ASSISTANT    "real": the program's own start assistant
//                                answers (reported as "assistant-result
//                                <action> <product> <format> <options>")
//   VOLUMBRA_DRIVER_SETTING      "section/key=value": a user setting changed at
//                                the first idle moment (not written to disk)
// Unless the real one is asked for, the start assistant answers Cancel at
// start and the demo photo book (six pages of the demo format) for File > New.

#include "app/startup_services.h"
#include "controls/dialogs/lng_message_form.h"
#include "core/environment/settings.h"
#include "core/util/printer_dc.h"
#include "core/util/single_instance.h"
#include "controls/dialogs/frm_tips.h"
#include "controls/templatebox/template_box.h"
#include "controls/views/double_page_preview.h"
#include "controls/views/img_view32.h"
#include "document/editor/fb_edit.h"
#include "document/elements/clipart_object.h"
#include "document/files/project_lifecycle.h"
#include "editors/text/text_editor.h"
#include "editors/text/text_editor_view.h"
#include "tests/support/command_input.h"
#include "tests/support/url_catcher.h"
#include "workspace/main/frm_main.h"
#include "workspace/panels/library/fm_library.h"
#include "controls/templatebox/template_box.h"
#include "workspace/browser/browser_frames.h"
#include "workspace/browser/fm_image_view.h"
#include "workspace/forms/frm_check.h"
#include "workspace/main/main_entries.h"
#include "workspace/assistants/fm_quick_assistant.h"
#include "workspace/assistants/frm_quick_assistant.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QTextCursor>
#include <QTextEdit>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

void Print(const QStringList &fields) {
    QString line = fields.join(QLatin1Char('\t'));
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\\n")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString Direction(Qt::LayoutDirection d) {
    return d == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
}

class TAnsweringHost final : public TMessageDialogHost {
public:
    TAnsweringHost() {
        const QString answers = qEnvironmentVariable("VOLUMBRA_DRIVER_ANSWERS");
        if (!answers.isEmpty())
            answers_ = answers.split(QLatin1Char(','));
    }

    TMessageDialogResult Run(const TMessageDialogRequest &request) override {
        std::unique_ptr<TMessageForm> form = CreateLngMessageDialog(request);
        Print({QStringLiteral("dialog"), form->windowTitle(), form->MessageLabel()->text(),
               Direction(form->layoutDirection())});
        QString answer = answers_.isEmpty() ? QString() : answers_.takeFirst();
        if (answer.endsWith(QLatin1String("+check"))) {
            answer.chop(6);
            if (!form->CheckBoxes().isEmpty())
                form->CheckBoxes().first()->setChecked(true);
        }
        QPushButton *button = answer.isEmpty() ? nullptr : form->findChild<QPushButton *>(answer);
        if (button && button->isEnabled())
            button->click();
        else
            form->reject();
        return form->Result();
    }

private:
    QStringList answers_;
};

// Tips are closed as the user would close them with the button.
void CloseTipsWhenShown() {
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        auto *tip = qobject_cast<TfrmTips *>(QApplication::activeModalWidget());
        if (!tip || tip->property("driverSeen").toBool())
            return;
        tip->setProperty("driverSeen", true);
        Print({QStringLiteral("tip"), tip->windowTitle()});
        QTimer::singleShot(0, tip, [tip] { tip->btClose()->click(); });
    });
    timer->start(20);
}

// The demo photo book as the start assistant fills it for File > New.
int AnswerStartAssistant(TZuNewData &Data, int Mode) {
    Print({QStringLiteral("assistant"), QString::number(Mode)});
    if (Mode == 0)
        return -1;
    Data.ProductCode = QStringLiteral("00");
    Data.Format = 210;
    Data.FormatStr = QStringLiteral("Demo 21 x 21");
    Data.Style = QStringLiteral("default");
    Data.Pages = 6;
    return 0;
}

// The page view's place on the screen, once it has painted a project that
// was just made or opened.
void ReportPageView(TfrmMain *Main) {
    auto pending = std::make_shared<bool>(false);
    // The view may have painted the project before it was announced: ask
    // for one more paint.
    QObject::connect(Main, &TfrmMain::ProjectShown, Main, [Main, pending] {
        *pending = true;
        Main->PageView()->viewport()->update();
    });
    QObject::connect(Main, &TfrmMain::PageViewPainted, Main, [Main, pending] {
        if (!*pending)
            return;
        *pending = false;
        // Once the progress window has gone from the screen.
        auto *wait = new QTimer(Main);
        QObject::connect(wait, &QTimer::timeout, Main, [Main, wait] {
            if (QApplication::activeModalWidget())
                return;
            wait->deleteLater();
            QWidget *view = Main->PageView()->viewport();
            view->repaint();
            const QRect r(view->mapToGlobal(QPoint(0, 0)), view->size());
            Print({QStringLiteral("pageview"), QString::number(r.x()), QString::number(r.y()),
                   QString::number(r.width()), QString::number(r.height())});
        });
        wait->start(50);
    });
}

// Each window as it comes on screen: the main window, then every modal one.
void ReportWindows(TfrmMain *Main) {
    auto *timer = new QTimer(Main);
    auto seen = std::make_shared<QList<QPointer<QWidget>>>();
    QObject::connect(timer, &QTimer::timeout, Main, [Main, seen] {
        QList<QWidget *> candidates{Main};
        if (QWidget *modal = QApplication::activeModalWidget())
            candidates << modal;
        if (QWidget *popup = QApplication::activePopupWidget())
            candidates << popup;
        for (QWidget *w : candidates) {
            if (seen->contains(w) || !w->isVisible() || !w->windowHandle() || !w->windowHandle()->isExposed())
                continue;
            seen->append(w);
            const QString name = w == Main ? QStringLiteral("main") : w->objectName();
            QTimer::singleShot(100, w, [w, name] {
                Print({QStringLiteral("window"), name, QString::number(w->winId())});
            });
        }
    });
    timer->start(20);
}

int Elements(const TFBEdit &E) {
    int n = 0;
    for (const TFBObjectIni *ini : E.AllRecords())
        n += ini->ObjectType == otImage || ini->ObjectType == otText || ini->ObjectType == otClipart ? 1 : 0;
    return n;
}

void Command(TfrmMain *Main, const QStringList &F) {
    TFBEdit *e = Main->Editor();
    const QString c = F.value(0);
    if (c == u"state") {
        Print({QStringLiteral("state"), QString::number(!e->NoProject), QString::number(e->Modified),
               QString::number(e->Spreads.size()), QString::number(e->CurrentSpread), QString::number(Elements(*e)),
               QString::number(e->CreativeMode), e->FileName});
    } else if (c == u"ready") {
        // Once no dialog, pop-up or task is open.
        auto *wait = new QTimer(Main);
        QObject::connect(wait, &QTimer::timeout, Main, [Main, wait] {
            if (QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
                Main->Editor()->BusyState() != 0)
                return;
            wait->deleteLater();
            Print({QStringLiteral("ready")});
        });
        wait->start(50);
    } else if (c == u"pageview") {
        QWidget *view = Main->PageView()->viewport();
        const QRect r(view->mapToGlobal(QPoint(0, 0)), view->size());
        Print({QStringLiteral("pageview"), QString::number(r.x()), QString::number(r.y()), QString::number(r.width()),
               QString::number(r.height())});
    } else if (c == u"selected") {
        QRect r;
        if (e->Selected) {
            const QRect view = e->Selected->GetViewRect(0, false);
            r = QRect(Main->PageView()->viewport()->mapTo(Main, view.topLeft()), view.size());
        }
        Print({QStringLiteral("selected"), QString::number(r.x()), QString::number(r.y()), QString::number(r.width()),
               QString::number(r.height())});
    } else if (c == u"grabber") {
        // The widget that holds the mouse, if any: a click elsewhere would
        // reach it instead.
        const QWidget *grabber = QWidget::mouseGrabber();
        Print({QStringLiteral("grabber"), grabber ? QString::fromLatin1(grabber->metaObject()->className()) : QString()});
    } else if (c == u"selectedid") {
        Print({QStringLiteral("selectedid"), e->Selected && e->Selected->Ini ? e->Selected->Ini->Id : QString()});
    } else if (c == u"element") {
        // The centre of the i-th picture or text of the shown spread, or
        // with "calendar", "picture" or "text" of its i-th of that kind.
        QPoint centre(-1, -1);
        int i = F.value(1).toInt();
        const QString kind = F.value(2);
        for (const TFBObjectIni *ini : e->AllRecords()) {
            const bool counted = kind == u"calendar" ? ini->ObjectType == otCalendarium
                                 : kind == u"picture" ? ini->ObjectType == otImage
                                 : kind == u"text"    ? ini->ObjectType == otText
                                                      : ini->ObjectType == otImage || ini->ObjectType == otText;
            if (!counted)
                continue;
            const TFBLayoutObject *layer = e->FindObjectOnSpread(ini->Id);
            if (layer && i-- == 0) {
                centre = Main->PageView()->viewport()->mapTo(Main, layer->GetViewRect(0, false).center());
                break;
            }
        }
        Print({QStringLiteral("element"), QString::number(centre.x()), QString::number(centre.y())});
    } else if (c == u"popupitem") {
        QWidget *popup = QApplication::activePopupWidget();
        auto *view = popup ? popup->findChild<QAbstractItemView *>() : nullptr;
        const QModelIndex index =
            view && view->model() ? view->model()->index(F.value(1).toInt(), 0) : QModelIndex();
        if (!index.isValid()) {
            Print({QStringLiteral("popupitem"), F.value(1), QStringLiteral("none")});
            return;
        }
        const QRect r = view->visualRect(index).translated(view->viewport()->mapTo(popup, QPoint(0, 0)));
        Print({QStringLiteral("popupitem"), F.value(1), QString::number(r.x()), QString::number(r.y()),
               QString::number(r.width()), QString::number(r.height()), QString::number(popup->winId())});
    } else if (c == u"geometry" || c == u"hint") {
        QWidget *window = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : Main;
        // The shown one of several of the name (the quick assistant's two
        // lists); "outer/inner" names a control inside another (an effect
        // row's); the last name may be a tool bar action: its button.
        QWidget *w = window;
        const QStringList path = F.value(1).split(u'/');
        for (qsizetype i = 0; w && i < path.size(); ++i) {
            QWidget *found = nullptr;
            for (QWidget *c : w->findChildren<QWidget *>(path[i]))
                if (!found || (!found->isVisible() && c->isVisible()))
                    found = c;
            if (!found && i + 1 == path.size())
                for (QAction *a : w->findChildren<QAction *>(path[i]))
                    for (QObject *o : a->associatedObjects())
                        if (auto *b = qobject_cast<QToolButton *>(o); b && b->isVisible())
                            found = b;
            w = found;
        }
        if (!w) {
            Print({c, F.value(1), QStringLiteral("none")});
            return;
        }
        if (c == u"hint") {
            Print({c, F.value(1), QString::number(w->sizeHint().width()), QString::number(w->sizeHint().height()),
                   QString::number(w->width()), QString::number(w->height())});
            return;
        }
        const QPoint at = w->mapTo(window, QPoint(0, 0));
        Print({QStringLiteral("geometry"), F.value(1), QString::number(at.x()), QString::number(at.y()),
               QString::number(w->width()), QString::number(w->height()), QString::number(window->winId())});
    } else if (c == u"tab") {
        // A tab of the named tab widget of the modal window (else the main
        // window), in the window. "outer/name": the tab widget inside
        // another (several share a name).
        QWidget *window = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : Main;
        QObject *in = window;
        const QStringList path = F.value(1).split(u'/');
        for (qsizetype i = 0; in && i + 1 < path.size(); ++i)
            in = in->findChild<QWidget *>(path[i]);
        auto *tabs = in ? in->findChild<QTabWidget *>(path.last()) : nullptr;
        const int i = F.value(2).toInt();
        if (!tabs || i < 0 || i >= tabs->count() || !tabs->isTabVisible(i)) {
            Print({QStringLiteral("tab"), F.value(1), QStringLiteral("none")});
            return;
        }
        QRect r = tabs->tabBar()->tabRect(i);
        r.moveTopLeft(tabs->tabBar()->mapTo(window, r.topLeft()));
        Print({QStringLiteral("tab"), F.value(1), QString::number(r.x()), QString::number(r.y()),
               QString::number(r.width()), QString::number(r.height()), QString::number(window->winId())});
    } else if (c == u"menuitem") {
        // A menu of the menu bar, or an item of the open menu, in its window.
        QRect r;
        QWidget *in = nullptr;
        if (auto *open = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *a : open->actions())
                if (a->objectName() == F.value(1) || (a->menu() && a->menu()->objectName() == F.value(1)) ||
                    (a->isVisible() && F.value(1) == QStringLiteral("Tag:") + a->property("Tag").toString())) {
                    r = open->actionGeometry(a);
                    in = open;
                    break;
                }
        }
        if (!in)
            if (auto *menu = Main->findChild<QMenu *>(F.value(1)))
                if (auto *bar = Main->findChild<QMenuBar *>()) {
                    r = bar->actionGeometry(menu->menuAction());
                    r.translate(bar->mapTo(Main, QPoint(0, 0)));
                    in = Main;
                }
        if (!in || r.isEmpty()) {
            Print({QStringLiteral("menuitem"), F.value(1), QStringLiteral("none")});
            return;
        }
        Print({QStringLiteral("menuitem"), F.value(1), QString::number(r.x()), QString::number(r.y()),
               QString::number(r.width()), QString::number(r.height()), QString::number(in->winId())});
    } else if (c == u"cell") {
        // A cell of the navigation strip, in the main window.
        TFBDoublePagePreview *strip = Main->Navigator();
        TFBDoublePageThumb *cell = strip ? strip->Cell(F.value(1).toInt()) : nullptr;
        if (!cell || !cell->isVisible()) {
            Print({QStringLiteral("cell"), F.value(1), QStringLiteral("none")});
            return;
        }
        const QPoint at = cell->mapTo(Main, QPoint(0, 0));
        Print({QStringLiteral("cell"), F.value(1), QString::number(at.x()), QString::number(at.y()),
               QString::number(cell->width()), QString::number(cell->height())});
    } else if (c == u"thumbs" || c == u"thumb") {
        // The shown template box of the name in the modal window (else the
        // main window): its cells' "<category>:<name>", or one cell's place.
        QWidget *window = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : Main;
        TTemplateBox *box = nullptr;
        for (TTemplateBox *b : window->findChildren<TTemplateBox *>(F.value(1)))
            if (b->isVisible())
                box = b;
        if (c == u"thumbs") {
            QStringList out{QStringLiteral("thumbs")};
            for (int i = 0; box && i < box->CellCount(); ++i) {
                const TZuTemplate *t = box->Cells(i)->Template();
                out << (t ? t->Category + u':' + (t->Name.isEmpty() ? t->BaseName : t->Name) : QStringLiteral("-"));
            }
            Print(out);
            return;
        }
        const TTemplateThumb *cell = box ? box->Cells(F.value(2).toInt()) : nullptr;
        if (!cell) {
            Print({QStringLiteral("thumb"), F.value(2), QStringLiteral("none")});
            return;
        }
        box->ScrollIntoView(cell);
        const QRect v = box->CellViewportRect(cell);
        const QPoint at = box->viewport()->mapTo(window, v.topLeft());
        Print({QStringLiteral("thumb"), F.value(2), QString::number(at.x()), QString::number(at.y()),
               QString::number(v.width()), QString::number(v.height()), QString::number(window->winId())});
    } else if (c == u"treeitem") {
        // An item of the modal window's tree by its key (or text).
        QWidget *window = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : Main;
        for (QTreeWidget *tree : window->findChildren<QTreeWidget *>()) {
            for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                QTreeWidgetItem *item = *it;
                if (item->data(0, Qt::UserRole).toString() != F.value(1) && item->text(0) != F.value(1))
                    continue;
                tree->scrollToItem(item);
                const QRect v = tree->visualItemRect(item);
                const QPoint at = tree->viewport()->mapTo(window, v.topLeft());
                Print({QStringLiteral("treeitem"), F.value(1), QString::number(at.x()), QString::number(at.y()),
                       QString::number(v.width()), QString::number(v.height()), QString::number(window->winId()),
                       item->data(0, Qt::UserRole).toString(), item->text(0)});
                return;
            }
        }
        Print({QStringLiteral("treeitem"), F.value(1), QStringLiteral("none")});
    } else if (c == u"age") {
        e->LastSaveTick -= static_cast<qint64>(F.value(1).toDouble() * 1000);
        Print({QStringLiteral("aged")});
    } else if (c == u"next") {
        // A click on the strip's next cell, until the page view has painted it.
        TFBDoublePagePreview *strip = Main->Navigator();
        const int count = static_cast<int>(e->Spreads.size());
        TFBDoublePageThumb *cell = strip && count > 0 ? strip->Cell((e->CurrentSpread + 1) % count) : nullptr;
        // The processor time of the thread as well: on a busy machine the two
        // tell waiting from working.
        const auto cpuMs = [] {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
        };
        const double cpuStart = cpuMs();
        QElapsedTimer clock;
        clock.start();
        if (cell) {
            const QPointF at(20, 20);
            QMouseEvent press(QEvent::MouseButtonPress, at, cell->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(cell, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, cell->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QCoreApplication::sendEvent(cell, &release);
        }
        Main->PageView()->viewport()->repaint();
        Print({QStringLiteral("spread"), QString::number(e->CurrentSpread),
               QString::number(static_cast<double>(clock.nsecsElapsed()) / 1e6, 'f', 3),
               QString::number(cpuMs() - cpuStart, 'f', 3)});
    } else if (c == u"memory") {
        QFile status(QStringLiteral("/proc/self/status"));
        long kib = 0;
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("VmHWM:"))
                    kib = line.mid(6).trimmed().split(' ').value(0).toLong();
        Print({QStringLiteral("memory"), QString::number(kib / 1024)});
    } else if (c == u"browse") {
        // The image browser lists a folder: "listed <count>".
        TfmImageView *images = ImageViewFrame(*Main);
        if (!images) {
            Print({QStringLiteral("listed"), QStringLiteral("-1")});
            return;
        }
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(images, &TfmImageView::FolderListed, Main, [once](int count) {
            QObject::disconnect(*once);
            Print({QStringLiteral("listed"), QString::number(count)});
        });
        images->ShowFolder(F.value(1));
    } else if (c == u"listitem") {
        // A picture of the image browser in the main window.
        QRect r;
        if (TfmImageView *images = ImageViewFrame(*Main)) {
            QListView *list = images->List();
            const QModelIndex index = list->model()->index(F.value(1).toInt(), 0);
            if (index.isValid()) {
                list->scrollTo(index);
                r = list->visualRect(index);
                r.moveTopLeft(list->viewport()->mapTo(Main, r.topLeft()));
            }
        }
        Print({c, QString::number(r.x()), QString::number(r.y()), QString::number(r.width()),
               QString::number(r.height())});
    } else if (c == u"libraryitem") {
        // A cell of a library tab, shown first: "libraryitem x y w h" in the
        // main window.
        QRect r;
        if (TfmLibrary *library = Main->Library()) {
            const int tab = F.value(1).toInt();
            library->SelectTab(tab);
            TTemplateBox *box = library->Box(tab);
            const int index = F.value(2).toInt();
            if (box && index >= 0 && index < box->CellCount()) {
                r = box->CellViewportRect(box->Cells(index));
                r.moveTopLeft(box->viewport()->mapTo(Main, r.topLeft()));
            }
        }
        Print({c, QString::number(r.x()), QString::number(r.y()), QString::number(r.width()),
               QString::number(r.height())});
    } else if (c == u"pictures") {
        // The file names of the shown spread's pictures.
        QStringList out{QStringLiteral("pictures")};
        for (const TFBObjectIni *ini : e->AllRecords())
            if (ini->ObjectType == otImage && e->FindObjectOnSpread(ini->Id))
                out << QFileInfo(PictureFileOf(*ini)).fileName();
        Print(out);
    } else if (c == u"quick") {
        // The quick assistant's two lists: pictures listed, whether the
        // listing runs, pictures collected.
        auto *form = qobject_cast<TfrmQuickAssistant *>(QApplication::activeModalWidget());
        if (!form) {
            Print({QStringLiteral("quick"), QStringLiteral("none")});
            return;
        }
        Print({QStringLiteral("quick"), QString::number(form->Images()->Count()),
               QString::number(form->Images()->Listing() || form->Images()->PendingThumbnails() > 0),
               QString::number(form->Collection()->Count()), QString::number(form->Page())});
    } else if (c == u"quickturn") {
        // A collected picture's cell and its turn button (1 left, 2 right),
        // in the assistant's window: the button shows while the pointer is
        // over the picture.
        auto *form = qobject_cast<TfrmQuickAssistant *>(QApplication::activeModalWidget());
        TfmQuickAssistant *frame = form ? form->Collection() : nullptr;
        const int row = F.value(1).toInt();
        const QRect button = frame ? frame->TurnButtonRect(row, F.value(2).toInt()) : QRect();
        if (button.isEmpty()) {
            Print({QStringLiteral("quickturn"), QStringLiteral("none")});
            return;
        }
        QWidget *viewport = frame->LV()->viewport();
        const QPoint cell = viewport->mapTo(form, frame->LV()->visualRect(frame->Collection()->index(row)).center());
        const QPoint at = viewport->mapTo(form, button.center());
        Print({QStringLiteral("quickturn"), QString::number(cell.x()), QString::number(cell.y()),
               QString::number(at.x()), QString::number(at.y()), QString::number(form->winId())});
    } else if (c == u"modal") {
        QWidget *open = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                          : QApplication::activeModalWidget();
        if (!open || !open->isVisible())
            Print({QStringLiteral("modal"), QStringLiteral("none")});
        else
            Print({QStringLiteral("modal"), open->objectName().isEmpty() ? QStringLiteral("-") : open->objectName(),
                   QString::number(open->winId())});
    } else if (c == u"pid") {
        Print({QStringLiteral("pid"), QString::number(QCoreApplication::applicationPid())});
    } else if (c == u"check") {
        auto *check = qobject_cast<TfrmCheck *>(QApplication::activeModalWidget());
        if (!check)
            Print({QStringLiteral("check"), QStringLiteral("none")});
        else
            Print({QStringLiteral("check"), QString::number(check->Critical()),
                   QString::number(check->Problems().size())});
    } else if (c == u"calendar") {
        QStringList out{QStringLiteral("calendar")};
        for (const TFBObjectIni *ini : e->AllRecords()) {
            auto *calendar = ini->ObjectType == otCalendarium
                                 ? dynamic_cast<TFBCalendariumObject *>(e->FindObjectOnSpread(ini->Id))
                                 : nullptr;
            if (calendar && calendar->Clipart)
                for (const auto &object : calendar->Clipart->Objects)
                    if (const auto *text = dynamic_cast<const TSVGObjectText *>(object.get()))
                        out << object->StyleClass + u':' + text->Text;
        }
        Print(out);
    } else if (c == u"clipart") {
        // The style sheets of the shown spread's clip art of that record:
        // the drawing's file in the book is encrypted.
        const auto *clip = dynamic_cast<const TFBClipartObject *>(e->FindObjectOnSpread(F.value(1)));
        Print({c, clip && clip->Clipart ? clip->Clipart->GetStyleSheetsText() : QString()});
    } else if (c == u"textcaret" || c == u"text") {
        // The open text editor: the place of a character in its window, or
        // its plain text.
        auto *form = qobject_cast<TfrmTextEditor *>(QApplication::activeModalWidget());
        if (!form) {
            Print({c, QStringLiteral("none")});
        } else if (c == u"text") {
            Print({c, form->Editor()->toPlainText()});
        } else {
            QTextCursor cursor(form->Editor()->document());
            cursor.setPosition(std::clamp(F.value(1).toInt(), 0, form->Editor()->document()->characterCount() - 1));
            const QRect r = form->Editor()->cursorRect(cursor);
            QGraphicsView *view = form->EditorPage()->View();
            const QPoint local =
                view->mapFromScene(form->Editor()->graphicsProxyWidget()->mapToScene(QPointF(r.center())));
            const QPoint p = view->viewport()->mapTo(form, local);
            Print({c, QString::number(p.x()), QString::number(p.y()), QString::number(form->winId())});
        }
    } else if (c == u"quit") {
        QCoreApplication::exit(0);
    }
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariable("VOLUMBRA_DRIVER_NO_PRINTER") == QLatin1String("1"))
        SetLocalPrinters({});
    const bool stay = qEnvironmentVariable("VOLUMBRA_DRIVER_STAY") == QLatin1String("1");
    const bool real = qEnvironmentVariable("VOLUMBRA_DRIVER_DIALOGS") == QLatin1String("real");
    if (qEnvironmentVariable("VOLUMBRA_DRIVER_ASSISTANT") != QLatin1String("real")) {
        MainEntries().ShowStartAssistant = AnswerStartAssistant;
    } else {
        // The program's own assistant, reported as it is asked and answers.
        MainEntries().ShowStartAssistant = [own = MainEntries().ShowStartAssistant](TZuNewData &Data, int Mode) {
            Print({QStringLiteral("assistant"), QString::number(Mode)});
            const int result = own(Data, Mode);
            Print({QStringLiteral("assistant-result"), QString::number(result), Data.ProductCode,
                   QString::number(Data.Format), Data.Options});
            return result;
        };
    }

    TStartupServices services = DesktopStartupServices();
    const auto installUi = services.InstallUserInterface;
    services.InstallUserInterface = [installUi, real] {
        installUi();
        if (real) {
            auto *catcher = new vtest::TUrlCatcher(qApp);
            catcher->OnOpen = [](const QUrl &url) { Print({QStringLiteral("open"), url.toString(QUrl::FullyEncoded)}); };
            return;
        }
        static TAnsweringHost host;
        SetMessageDialogHost(&host);
        CloseTipsWhenShown();
    };
    const auto showSplash = services.ShowSplash;
    services.ShowSplash = [showSplash]() -> QObject * {
        QObject *splash = showSplash();
        if (splash)
            Print({QStringLiteral("splash")});
        return splash;
    };
    const auto createMain = services.CreateMainForm;
    services.CreateMainForm = [createMain, stay, real]() -> std::unique_ptr<QObject> {
        std::unique_ptr<QObject> form = createMain();
        auto *main = qobject_cast<TfrmMain *>(form.get());
        if (!main)
            return form;
        const QMenu *file = main->findChild<QMenu *>(QStringLiteral("mnuFile"));
        Print({QStringLiteral("mainwindow"), main->windowTitle(), Direction(main->layoutDirection()),
               file ? file->title() : QString()});
        ReportPageView(main);
        if (real) {
            ReportWindows(main);
            vtest::ReadCommandLines([main](const QStringList &fields) { Command(main, fields); },
                                    [] { QCoreApplication::exit(0); });
        }
        // The first request comes from the first idle moment, later ones from hand-overs.
        auto idle = std::make_shared<bool>(false);
        const bool ends = !stay && !real;
        QObject::connect(main, &TfrmMain::StartAssistantRequested, main, [ends, idle](int Mode) {
            if (*idle)
                return;
            const QString setting = qEnvironmentVariable("VOLUMBRA_DRIVER_SETTING");
            if (!setting.isEmpty())
                UserIniWriteValue(setting.section(u'/', 0, 0), setting.section(u'/', 1).section(u'=', 0, 0),
                                  setting.section(u'=', 1), false);
            Print({QStringLiteral("idle"), QStringLiteral("start-assistant")});
            *idle = true;
            if (ends && Mode == 0)
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        });
        QObject::connect(main, &TfrmMain::ProjectOpenRequested, main, [idle](const QString &file, bool askSave) {
            Print({*idle ? QStringLiteral("open") : QStringLiteral("idle\topen"), file,
                   askSave ? QStringLiteral("1") : QStringLiteral("0")});
            *idle = true;
        });
        QObject::connect(main, &TfrmMain::ProjectOpened, main, [ends](const QString &file, bool ok) {
            Print({QStringLiteral("opened"), file, ok ? QStringLiteral("1") : QStringLiteral("0")});
            if (ends)
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        });
        if (TSingleInstanceGuard *guard = NamedMutex())
            QObject::connect(guard, &TSingleInstanceGuard::ArgumentReceived, main, [real](const QString &argument) {
                Print({QStringLiteral("handover"), argument});
                if (!real)
                    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            });
        // A test that waits for a hand-over never hangs.
        if (!real)
            QTimer::singleShot(60000, main, [] { QCoreApplication::exit(99); });
        return form;
    };
    return ProgramMain(argc, argv, services);
}
