// The template manager as a real window on the demo photo book's layouts,
// driven by commands from the test and by keys.

#include "controls/templatebox/template_box.h"
#include "controls/tests/edition_gui_driver.h"
#include "core/environment/placeholders.h"
#include "document/editor/fb_edit.h"
#include "document/elements/fb_objects.h"
#include "document/files/project_lifecycle.h"
#include "platform/graphics32/image32.h"
#include "tests/support/gui_driver.h"
#include "workspace/templates/frm_template_manager.h"
#include "workspace/templates/task_band.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Searches only the children of the top-level group items for one whose Qt::UserRole data equals
// the key, and returns the first match. The group items themselves are never matched, and no match
// gives null.
QTreeWidgetItem *ItemOf(TfrmTemplateManager &m, const QString &key) {
    QTreeWidget *band = m.TaskBand();
    for (int g = 0; g < band->topLevelItemCount(); ++g)
        for (int i = 0; i < band->topLevelItem(g)->childCount(); ++i)
            if (band->topLevelItem(g)->child(i)->data(0, Qt::UserRole).toString() == key)
                return band->topLevelItem(g)->child(i);
    return nullptr;
}

// A null item gives an empty key, so a report line keeps its field count even when nothing is
// current.
QString KeyOf(const QTreeWidgetItem *item) { return item ? item->data(0, Qt::UserRole).toString() : QString(); }

} // namespace

// Args: "seed" first writes the user's categories "A" and "B".
VGUI_SCENE(manager) {
    // A failed start ends the driver with exit code 1, which the test sees when it finishes the
    // program.
    if (!StartEdition())
        return QCoreApplication::exit(1);
    // Paired with DoneFBObjectsUnit in the closing single-shot, which runs after the editor built
    // here is deleted.
    InitFBObjectsUnit();
    auto *bookView = new TImage32;
    bookView->SetViewportSize(QSize(1000, 700));
    // Nothing owns the editor or its view; both are deleted by hand once the manager has closed,
    // the editor first.
    auto *edit = new TFBEdit(bookView, &bookView->Layers());
    edit->LoadSettings();
    TZuNewData d;
    d.ProductCode = QStringLiteral("00");
    d.Format = 210;
    d.FormatStr = QStringLiteral("Demo 21 x 21");
    d.Style = QStringLiteral("default");
    d.Pages = 12;
    // A book that cannot be created is reported as "error book" with the editor's last error, and
    // the driver exits with 1.
    if (!edit->NewProject(d)) {
        vgui::Report({QStringLiteral("error"), QStringLiteral("book"), edit->LastError});
        return QCoreApplication::exit(1);
    }
    // The layout descriptor's path is sent back with "closed", so the test can read what the
    // manager wrote.
    const QString descriptor = ExpandPath(QStringLiteral("{_layout}/default.data"));
    // With "seed", the descriptor is written before the manager opens, so the manager starts with
    // the two user categories A and B.
    if (args.value(0) == u"seed") {
        QDir().mkpath(QFileInfo(descriptor).absolutePath());
        QFile f(descriptor);
        if (f.open(QIODevice::WriteOnly))
            f.write("[common]\nversion=1\ntype=customtemplates\n[categories]\ncount=2\n"
                    "0=A;1;0;Holidays\n1=B;1;0;Family\n");
    }

    // The command handler captures nothing and reaches the form through this static pointer.
    // QPointer becomes null when the form is destroyed, so commands that arrive after it closes
    // are ignored.
    static QPointer<TfrmTemplateManager> form;
    vgui::OnCommand([](const QStringList &fields) {
        if (!form)
            return;
        TfrmTemplateManager &m = *form;
        const QString command = fields.value(0);
        TTemplateBox *box = m.TemplateBox();
        // Selects the category by key and reports the current item's key with the template box's
        // cell count, which is the number of templates that category shows.
        if (command == u"focus") {
            m.activateWindow();
            m.TaskBand()->setFocus();
            m.TaskBand()->setCurrentItem(ItemOf(m, fields.value(1)));
            vgui::Report({QStringLiteral("focused"), KeyOf(m.TaskBand()->currentItem()),
                          QString::number(box->CellCount())});
        } else if (command == u"new") {
            m.NewCategory();
            vgui::Report({QStringLiteral("new"), KeyOf(m.TaskBand()->currentItem())});
        } else if (command == u"rename") {
            // As the in-place editor ends.
            if (QTreeWidgetItem *item = m.TaskBand()->currentItem()) {
                // The open editor is closed before the text is set. The reported name is read back
                // from the current item.
                m.TaskBand()->closePersistentEditor(item);
                item->setText(0, fields.value(1));
            }
            vgui::Report({QStringLiteral("renamed"), m.TaskBand()->currentItem()->text(0)});
        } else if (command == u"drop") {
            // Imitates a drop of every cell by calling the band's drop handler directly. The count
            // is reported on the next event-loop turn, with the box as context, so work queued by
            // the drop runs first.
            box->Selection().SelectAll();
            m.TaskBand()->OnDragDrop(ItemOf(m, fields.value(1)));
            QTimer::singleShot(0, box, [box] { vgui::Report({QStringLiteral("dropped"), QString::number(box->CellCount())}); });
        } else if (command == u"hidefirst") {
            // Only the first cell is selected, so ToggleHidden acts on that cell alone. The report
            // is 1 when that cell is disabled afterwards; an empty box reports 0.
            box->Selection().SelectNone();
            if (box->CellCount() > 0)
                box->Cells(0)->Select(Qt::NoModifier);
            m.ToggleHidden();
            vgui::Report({QStringLiteral("hidden"), QString::number(box->CellCount() > 0 && !box->Cells(0)->IsEnabled())});
        } else if (command == u"at") {
            // Where a thing stands in the manager window: "item <key>",
            // "cell <index>" or "widget <objectName>".
            const QString what = fields.value(1), which = fields.value(2);
            // When nothing is found, r stays an empty QRect, and the report is centre 0 0 with
            // size 0 0.
            QRect r;
            if (what == u"item") {
                if (QTreeWidgetItem *item = ItemOf(m, which)) {
                    // The item is scrolled into view before its rectangle is taken, and viewport
                    // coordinates are mapped into the form's coordinates.
                    m.TaskBand()->scrollToItem(item);
                    const QRect v = m.TaskBand()->visualItemRect(item);
                    r = QRect(m.TaskBand()->viewport()->mapTo(&m, v.topLeft()), v.size());
                }
            } else if (what == u"cell") {
                if (const TTemplateThumb *cell = box->Cells(which.toInt())) {
                    const QRect v = box->CellViewportRect(cell);
                    r = QRect(box->viewport()->mapTo(&m, v.topLeft()), v.size());
                }
            } else if (auto *w = m.findChild<QWidget *>(which); w && w->isVisible()) {
                r = QRect(w->mapTo(&m, QPoint(0, 0)), w->size());
            }
            vgui::Report({QStringLiteral("at"), QString::number(r.center().x()), QString::number(r.center().y()),
                          QString::number(r.width()), QString::number(r.height())});
        } else if (command == u"cells") {
            // Each cell is reported as two digits, Selected then IsEnabled. For example, "10" is a
            // selected, disabled cell.
            QStringList shown{QStringLiteral("cells")};
            for (int i = 0; i < box->CellCount(); ++i)
                shown << QString::number(box->Cells(i)->Selected()) + QString::number(box->Cells(i)->IsEnabled());
            vgui::Report(shown);
        } else if (command == u"download") {
            // The tool bar's download: the lab's page in the browser window,
            // reported as "browser"; "downloaded" once it closed.
            vgui::ReportNextModal(QStringLiteral("browser"), [](QWidget *) {});
            QTimer::singleShot(0, [] {
                if (form)
                    form->OpenDownloadPage();
                vgui::Report({QStringLiteral("downloaded")});
            });
        } else if (command == u"state") {
            // The third top-level group is the one listed. With fewer groups it is null, and only
            // "end" is sent. Each "item" line carries the key, 1 or 0 for checked, and the text.
            QTreeWidgetItem *layouts = m.TaskBand()->topLevelItem(2);
            for (int i = 0; layouts && i < layouts->childCount(); ++i) {
                const QTreeWidgetItem *item = layouts->child(i);
                vgui::Report({QStringLiteral("item"), KeyOf(item),
                              QString::number(item->checkState(0) == Qt::Checked), item->text(0)});
            }
            vgui::Report({QStringLiteral("end")});
        }
    });
    // Keeps the manager form, reported as "manager", for the command handler.
    vgui::ReportNextModal(QStringLiteral("manager"), [](QWidget *w) { form = qobject_cast<TfrmTemplateManager *>(w); });
    // Runs once the event loop has started. After ShowTemplateManager returns, "closed" carries
    // the descriptor path, and everything is torn down before the application quits.
    QTimer::singleShot(0, [edit, bookView, descriptor] {
        ShowTemplateManager(*edit, 2);
        vgui::Report({QStringLiteral("closed"), descriptor});
        delete edit;
        delete bookView;
        DoneFBObjectsUnit();
        QCoreApplication::quit();
    });
}
