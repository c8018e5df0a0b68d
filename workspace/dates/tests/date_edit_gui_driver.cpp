// The date table editor on a table the test names.
//
//   dateedit <table.dbf>
//
// Commands: "focus" reports the class of the focused widget and, for a
// text box, its text ("focus", class, text); "geometry <objectName>" reports the control's rectangle in the
// window ("geometry", name, x, y, w, h); "closed <0|1>" once the editor is
// gone, 1 after OK.

#include "controls/tests/edition_gui_driver.h"
#include "tests/support/gui_driver.h"
#include "workspace/dates/frm_date_edit.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

VGUI_SCENE(dateedit) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    vgui::OnCommand([](const QStringList &f) {
        if (f.value(0) == QLatin1String("focus")) {
            QWidget *focus = QApplication::focusWidget();
            const auto *text = qobject_cast<QPlainTextEdit *>(focus);
            return vgui::Report({QStringLiteral("focus"),
                                 focus ? QString::fromLatin1(focus->metaObject()->className()) : QString(),
                                 text ? text->toPlainText() : QString()});
        }
        QWidget *w = QApplication::activeModalWidget();
        if (!w || f.value(0) != QLatin1String("geometry"))
            return;
        auto *c = w->findChild<QWidget *>(f.value(1));
        if (!c)
            return vgui::Report({QStringLiteral("geometry"), f.value(1)});
        const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
        vgui::Report({QStringLiteral("geometry"), f.value(1), QString::number(r.x()), QString::number(r.y()),
                      QString::number(r.width()), QString::number(r.height())});
    });
    const QString table = args.value(0);
    QTimer::singleShot(0, qApp, [table] {
        vgui::ReportNextModal(QStringLiteral("dateedit"));
        const bool ok = ShowDateEdit(table);
        vgui::Report({QStringLiteral("closed"), ok ? QStringLiteral("1") : QStringLiteral("0")});
        QCoreApplication::quit();
    });
}
