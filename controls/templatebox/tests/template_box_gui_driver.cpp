// A template box on screen as the library panel fills it: the demo photo
// book's backgrounds from its style's source list, the user's own folder and
// the user's customisation, a category combo box above it and a drop target
// beside it. Everything the box raises is reported.
//
// Commands: "cells" reports "cells <pictures pending> <i>:<x>:<y> ..." (the
// window coordinates of the centres of the visible cells); "all" shows
// every category; "scroll" reports the vertical scroll position; "combo" and
// "target" report where those widgets stand.

#include "controls/templatebox/template_box.h"
#include "controls/tests/edition_gui_driver.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/util/file_utils.h"
#include "core/util/files_ext.h"
#include "tests/support/gui_driver.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// What the editor registers for a format: {lib}, the group folders, the
// style, and the user's folders of the same groups.
void RegisterFormatFolders(const QString &product, const QString &format) {
    // The shipped format folder lies under {libroot} and the user's folder of the same format
    // under {_libroot}. Both must already be registered, and only the user's group folders are
    // created on demand.
    const QString base = ExpandPath(QStringLiteral("{libroot}/")) + product + u'/' + format;
    const QString user = ExpandPath(QStringLiteral("{_libroot}/")) + product + u'/' + format;
    RegisterVirtualPath(QStringLiteral("lib"), base, 0);
    for (const char *group : {"cover", "background", "layout", "content"}) {
        RegisterVirtualPath(QLatin1String(group), base + u'/' + QLatin1String(group), 0);
        RegisterVirtualPath(u'_' + QLatin1String(group), user + u'/' + QLatin1String(group), vpCreate);
    }
    // The box reads the style's source lists through {style}.
    RegisterVirtualPath(QStringLiteral("styledir"), base + QStringLiteral("/style"), 0);
    RegisterVirtualPath(QStringLiteral("style"), base + QStringLiteral("/style/default.data"), 0);
}

// The user saved a background of their own and hid one of the shipped ones.
void MakeUserState() {
    // Runs after RegisterFormatFolders, since it expands {background} and {_background}.
    const QString shipped = ExpandPath(QStringLiteral("{background}/"));
    const QString mine = ExpandPath(QStringLiteral("{_background}/"));
    for (const char *ext : {".data", ".thumb"})
        QFile::copy(shipped + QStringLiteral("forest") + QLatin1String(ext),
                    mine + QStringLiteral("my_forest") + QLatin1String(ext));
    // No categories of its own. my_forest goes into $ enabled, and the shipped sky is disabled
    // there.
    WriteFileAtomically(mine + QStringLiteral("default.data"),
                        "[categories]\r\ncount=0\r\n[templates]\r\nmy_forest=$;1\r\nsky=$;0\r\n");
}

// A label that accepts only template drags and reports, on a drop, the name of each dragged
// template.
class TDropTarget : public QLabel {
public:
    TDropTarget() : QLabel(QStringLiteral("Drop here")) {
        setObjectName(QStringLiteral("droptarget"));
        setAcceptDrops(true);
        setAlignment(Qt::AlignCenter);
        setFrameShape(QFrame::Box);
        setMinimumSize(140, 140);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override {
        if (event->mimeData()->hasFormat(QLatin1String(kTemplateMimeType)))
            event->acceptProposedAction();
    }
    // Move events reach the label only after dragEnterEvent accepted the template format, so no
    // further check is needed here.
    void dragMoveEvent(QDragMoveEvent *event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent *event) override {
        QStringList fields{QStringLiteral("drop")};
        for (const TDraggedTemplate &t : ReadTemplateDragData(event->mimeData()->data(QLatin1String(kTemplateMimeType))))
            fields << (t.Library ? t.EntryName : QFileInfo(t.FileName).completeBaseName());
        vgui::Report(fields);
        event->acceptProposedAction();
    }
};

// The comma-joined Index of each selected cell, in selection order; empty when nothing is
// selected.
QString SelectedIndices(TTemplateBox *box) {
    QStringList out;
    for (int i = 0; i < box->Selection().Count(); ++i)
        out << QString::number(box->Selection().Items(i)->Index());
    return out.join(u',');
}

} // namespace

VGUI_SCENE(templatebox) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    RegisterFormatFolders(QStringLiteral("00"), QStringLiteral("210"));
    MakeUserState();

    auto *window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Backgrounds"));
    auto *combo = new QComboBox;
    auto *box = new TTemplateBox;
    box->setObjectName(QStringLiteral("templatebox"));
    auto *target = new TDropTarget;
    auto *column = new QVBoxLayout;
    column->addWidget(combo);
    column->addWidget(box, 1);
    auto *row = new QHBoxLayout(window);
    row->addLayout(column);
    row->addWidget(target);
    // The size leaves the box room for a few cells, so the scroll command has something to report.
    window->resize(380, 320);

    auto *menu = new QMenu(window);
    menu->addAction(QStringLiteral("Insert"));
    menu->addAction(QStringLiteral("Delete"));
    QObject::connect(menu, &QMenu::aboutToShow, [menu] {
        // Reports the object named by the menu's PopupComponent property, or "-" when that
        // property holds none.
        auto *component = menu->property("PopupComponent").value<QObject *>();
        vgui::Report({QStringLiteral("menu"), component ? component->objectName() : QStringLiteral("-")});
        vgui::ReportWhenShown(menu, QStringLiteral("menu"));
    });
    box->SetPopupMenu(menu);
    box->SetMultiSelect(true);
    box->SetLanguageIndex(GetLanguageIndex());
    box->SetTemplateWidthMM(216);
    box->SetTemplateHeightMM(303);
    // Every event the box raises is reported, so a script can check the order in which they
    // arrive.
    box->OnSelectTemplate = [](TTemplateBox *b) { vgui::Report({QStringLiteral("select"), SelectedIndices(b)}); };
    box->OnDblClick = [](TTemplateBox *) { vgui::Report({QStringLiteral("dblclick")}); };
    box->OnStartDrag = [](TTemplateBox *, QDrag *) { vgui::Report({QStringLiteral("startdrag")}); };
    box->OnEndDrag = [](TTemplateBox *, QObject *to, const QPoint &) {
        vgui::Report({QStringLiteral("enddrag"), to ? to->objectName() : QStringLiteral("-")});
    };

    // Same loading order as the library panel: shipped list, user's folder, then the customisation
    // inside one update.
    box->BeginUpdate();
    box->LoadFromList(QStringLiteral("{background}"), QStringLiteral("{style}"), QString(),
                      QStringLiteral("background"), QStringLiteral("background"));
    box->LoadFolder(QStringLiteral("{_background}"), QStringLiteral("background"), QString(), true);
    box->LoadCustomisation(QStringLiteral("{_background}/default.data"));
    box->EndUpdate(false);
    // Each combo item carries its category item, and show maps it back to the box's category index
    // through IndexOf.
    box->FillCategoryList(combo, true);
    const auto show = [box, combo](int i) {
        auto *item = combo->itemData(i).value<TTemplateCategoryItem *>();
        box->ShowCategory(box->Categories().IndexOf(item), true, QString());
        vgui::Report({QStringLiteral("shown"), combo->itemText(i), QString::number(box->CellCount())});
    };
    QObject::connect(combo, &QComboBox::currentIndexChanged, show);
    // Shown and reported by hand once, so that the script sees the first category and its cell
    // count at start.
    show(0);

    vgui::OnCommand([box, combo, window](const QStringList &fields) {
        if (fields.value(0) == QLatin1String("cells")) {
            // The first field is the count of pictures still pending, so a script can wait for it
            // to reach 0.
            QStringList line{QStringLiteral("cells"), QString::number(box->PendingPictures())};
            for (int i = 0; i < box->CellCount(); ++i) {
                const QRect r = box->CellViewportRect(box->Cells(i));
                // Cells scrolled outside the viewport are skipped, so every reported point can be
                // clicked.
                if (!box->viewport()->rect().intersects(r))
                    continue;
                const QPoint at = box->viewport()->mapTo(window, r.center());
                line << QStringLiteral("%1:%2:%3").arg(i).arg(at.x()).arg(at.y());
            }
            vgui::Report(line);
        } else if (fields.value(0) == QLatin1String("all")) {
            box->ShowCategory(-1, true, QString());
            vgui::Report({QStringLiteral("shown"), QStringLiteral("all"), QString::number(box->CellCount())});
        } else if (fields.value(0) == QLatin1String("scroll")) {
            vgui::Report({QStringLiteral("scroll"), QString::number(box->verticalScrollBar()->value())});
        } else if (fields.value(0) == QLatin1String("combo")) {
            const QPoint at = combo->mapTo(window, combo->rect().center());
            vgui::Report({QStringLiteral("combo"), QString::number(at.x()), QString::number(at.y())});
        } else if (fields.value(0) == QLatin1String("target")) {
            // The label's geometry is relative to its parent, the window, so its centre is already
            // in window coordinates.
            const QPoint at = window->findChild<QLabel *>(QStringLiteral("droptarget"))->geometry().center();
            vgui::Report({QStringLiteral("target"), QString::number(at.x()), QString::number(at.y())});
        }
    });
    vgui::ShowAndReport(window, QStringLiteral("templatebox"));
}
