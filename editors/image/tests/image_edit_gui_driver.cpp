// The image editor on a spread of the demo photo book, in the demo
// installation's environment and language. The page view shows a middle
// spread with one picture (the photograph the test passes, or none for
// "empty"); a double click on it opens the editor as the program does, and
// an applied edit refreshes the picture (picture command 3).
//
//   imageedit <photo|empty> [frame]
//
// A frame name (of the demo library's effects) puts that frame on the picture.
//
// Commands (tab-separated), each answered with one line:
//   element                  the picture's box in the window: "box x y w h"
//   edit                     opens the editor as the double click does
//   where <name> [index]     a control of the editor (a tab of PageControl by
//                            index): "where x y w h" in the editor's window
//                            (empty while the control is hidden)
//   state                    "state <action> <tab> <undo> <w> <h> <crop l t r b>
//                            <help page> <1: takes input, 0: busy>"
//   set <name> <value>       a number field or a combo box of the editor
//   click <name>             a button or a menu item of the editor
//   files                    "files <.image> <.imagex>"
//   progresscancel           the progress window's Cancel: "where x y w h"
//   expect <name>            the next modal window (other than the one now
//                            shown) is reported as <name>; "progress": the
//                            progress window once it shows
// The editor is reported as "window imageedit <id>"; when it ends, "edited
// <1|0>" follows.

#include "controls/progress/progress_window.h"
#include "controls/tests/edition_gui_driver.h"
#include "controls/views/img_view32.h"
#include "core/environment/placeholders.h"
#include "document/editor/fb_edit.h"
#include "document/editor/gui_layers.h"
#include "document/elements/fb_objects.h"
#include "document/elements/image_object.h"
#include "document/model/object_ini.h"
#include "controls/edits/number_edit.h"
#include "editors/image/frm_image_edit.h"
#include "editors/image/image_editor.h"
#include "platform/scanner/tests/sane_test_backend.h"
#include "tests/support/gui_driver.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

TfrmImageEdit *OpenEditor() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<TfrmImageEdit *>(w); form && form->isVisible())
            return form;
    return nullptr;
}

// Reports the next modal window other than the one now shown and the
// editor itself (modal again once a dialog over it closes).
void ExpectModal(const QString &name) {
    QPointer<QWidget> current = QApplication::activeModalWidget();
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, name, current] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w != current && !qobject_cast<TfrmImageEdit *>(w)) {
            timer->stop();
            timer->deleteLater();
            vgui::ReportWhenShown(w, name);
        }
    });
    timer->start(20);
}

// Reports the progress window once one is shown.
void ExpectProgressWindow() {
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (ProgressWindow && ProgressWindow->isVisible()) {
            timer->stop();
            timer->deleteLater();
            vgui::ReportWhenShown(ProgressWindow.data(), QStringLiteral("progress"));
        }
    });
    timer->start(20);
}

QStringList RectFields(const char *first, const QRect &r) {
    return {QLatin1String(first), QString::number(r.x()), QString::number(r.y()), QString::number(r.width()),
            QString::number(r.height())};
}

} // namespace

VGUI_SCENE(imageedit) {
    if (!StartEdition())
        return;
    if (qEnvironmentVariableIsSet("SANE_CONFIG_DIR"))
        vtest::PinSaneTestBackend();
    InitFBObjectsUnit();
    static QTemporaryDir home;
    RegisterVirtualPath(QStringLiteral("home"), home.path(), 0);

    QWidget *window = nullptr;
    TImgView32 *view = PageViewWindow(QStringLiteral("Book"), window);
    TFBEdit *edit = DemoBookEditor(*view, *window, {spCover, spFirst, spMiddle, spLast});
    edit->GuiLayers->Load(*edit->StyleIni);
    edit->NoProject = false;
    edit->Navigate(2);
    edit->SetWorkspaceMode(0);
    edit->SetPaintMode(edit->PaintMode);
    // No selection outlines or warning signs over the picture.
    edit->SetViewExtras(0);
    edit->SetWorkspaceTool(1);

    const QString photo = args.value(0);
    auto *picture = dynamic_cast<TFBImageObject *>(
        edit->ObjectAdd(otImage, photo == u"empty" ? QString() : photo, 60, 110, 90, 60, 0, 0));
    if (!picture) {
        vgui::Report({QStringLiteral("error"), QStringLiteral("picture")});
        return;
    }
    if (const QString frame = args.value(1); !frame.isEmpty()) {
        picture->Properties.MaskFrame.Kind = mfFrame;
        picture->Properties.MaskFrame.Name = frame;
        picture->Rebuild(rbFull | rbFilter);
        picture->Invalidate();
    }
    const QString id = picture->Ini ? picture->Ini->Id : QString();

    edit->OnEditObject = [](TFBEdit &Edit, TFBLayoutObject *Element, int) {
        auto *p = dynamic_cast<TFBImageObject *>(Element);
        if (!p)
            return;
        vgui::ReportNextModal(QStringLiteral("imageedit"));
        TImageEditorContext context;
        context.Parent = QApplication::activeWindow();
        const bool applied = EditImageObject(*p, -1, context);
        if (applied)
            Edit.ImageCommand(3, QString(), p);
        Edit.SetSelectedObject(nullptr);
        vgui::Report({QStringLiteral("edited"), applied ? QStringLiteral("1") : QStringLiteral("0")});
    };

    vgui::OnCommand([=](const QStringList &f) {
        const QString c = f.value(0);
        TFBImageObject *p = dynamic_cast<TFBImageObject *>(edit->FindObjectOnSpread(id));
        TfrmImageEdit *form = OpenEditor();
        if (c == u"element") {
            const QRect box = p ? MakeRect(p->GetAdjustedLocation()) : QRect();
            vgui::Report(RectFields("box", QRect(view->viewport()->mapTo(window, box.topLeft()), box.size())));
        } else if (c == u"edit") {
            QTimer::singleShot(0, qApp, [edit, p] {
                if (edit->OnEditObject)
                    edit->OnEditObject(*edit, p, -1);
            });
            vgui::Report({QStringLiteral("editing")});
        } else if (c == u"expect") {
            if (f.value(1) == u"progress")
                ExpectProgressWindow();
            else
                ExpectModal(f.value(1));
            vgui::Report({QStringLiteral("expecting"), f.value(1)});
        } else if (c == u"progresscancel") {
            // The Cancel button of the progress window, in that window.
            QRect r;
            if (ProgressWindow && ProgressWindow->btCancel)
                r = QRect(ProgressWindow->btCancel->mapTo(ProgressWindow.data(), QPoint(0, 0)),
                          ProgressWindow->btCancel->size());
            vgui::Report(RectFields("where", r));
        } else if (c == u"files") {
            vgui::Report({QStringLiteral("files"), p ? p->HomeFile(QStringLiteral(".image")) : QString(),
                          p ? p->HomeFile(QStringLiteral(".imagex")) : QString()});
        } else if (!form) {
            vgui::Report({QStringLiteral("error"), QStringLiteral("no editor")});
        } else if (c == u"where") {
            QWidget *w = form->findChild<QWidget *>(f.value(1));
            QRect r;
            if (auto *tabs = qobject_cast<QTabWidget *>(w); tabs && f.size() > 2) {
                const QRect tab = tabs->tabBar()->tabRect(f.value(2).toInt());
                r = QRect(tabs->tabBar()->mapTo(form, tab.topLeft()), tab.size());
            } else if (w && w->isVisible()) {
                r = QRect(w->mapTo(form, QPoint(0, 0)), w->size());
            }
            vgui::Report(RectFields("where", r));
        } else if (c == u"state") {
            const TRect32 crop = form->Properties().CropRect;
            vgui::Report({QStringLiteral("state"), QString::number(form->Action()),
                          QString::number(form->findChild<QTabWidget *>(QStringLiteral("PageControl"))->currentIndex()), QString::number(form->UndoState()),
                          QString::number(form->WorkingBitmap().Width()), QString::number(form->WorkingBitmap().Height()),
                          QString::number(crop.Left), QString::number(crop.Top), QString::number(crop.Right),
                          QString::number(crop.Bottom), form->HelpPage(), QString::number(form->isEnabled())});
        } else if (c == u"set") {
            QObject *o = form->findChild<QObject *>(f.value(1));
            if (auto *n = qobject_cast<TZuNumberEdit *>(o))
                n->SetValue(f.value(2).toDouble());
            else if (auto *box = qobject_cast<QComboBox *>(o)) {
                box->setCurrentIndex(f.value(2).toInt());
                emit box->activated(box->currentIndex());
            }
            else if (auto *tabs = qobject_cast<QTabWidget *>(o))
                tabs->setCurrentIndex(f.value(2).toInt());
            QApplication::processEvents();
            vgui::Report({QStringLiteral("set"), f.value(1)});
        } else if (c == u"click") {
            QObject *o = form->findChild<QObject *>(f.value(1));
            vgui::Report({QStringLiteral("clicking"), f.value(1)});
            // Clicks may open windows of their own: after this answer.
            QTimer::singleShot(0, form, [o] {
                if (auto *b = qobject_cast<QAbstractButton *>(o))
                    b->click();
                else if (auto *a = qobject_cast<QAction *>(o))
                    a->trigger();
            });
        } else {
            vgui::Report({QStringLiteral("error"), QStringLiteral("unknown command"), c});
        }
    });
    vgui::ShowAndReport(window, QStringLiteral("book"));
}
