// Scenes of the tip window and the hover speed button.

#include "controls/buttons/tnt_speed_button_ex.h"
#include "controls/dialogs/frm_tips.h"
#include "controls/dialogs/html_info_viewer.h"
#include "controls/tests/edition_gui_driver.h"
#include "tests/support/gui_driver.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Scenes of the GUI driver for the tip window and a hover button. The two tip scenes start the
// edition, record the URLs that get opened and ask for the next modal "tip" window to report its
// layout. They then call the tip function and report its result before quitting. The layout line
// is built from the buttons' rectangles and the first link's cursor rectangle, all in the window's
// coordinates.
void AddRect(QStringList &fields, const QString &name, const QRect &r) {
    // Adds five fields: the name, then x, y, width and height.
    fields << name << QString::number(r.x()) << QString::number(r.y()) << QString::number(r.width())
           << QString::number(r.height());
}

// Walks every fragment of every block and returns the position of the first one formatted as an
// anchor, or -1 when the page has no link.
int FirstAnchor(const QTextDocument *doc) {
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                return it.fragment().position();
    return -1;
}

// Where the test clicks, in the window's coordinates: one line "layout"
// followed by name, x, y, width and height of the buttons and the page's
// first link.
void ReportTipLayout(QWidget *window) {
    auto *form = qobject_cast<TfrmTips *>(window);
    // Any window other than the tip form reports nothing.
    if (!form)
        return;
    QStringList fields{QStringLiteral("layout")};
    for (QWidget *w : {static_cast<QWidget *>(form->btClose()), static_cast<QWidget *>(form->chkbCheck())})
        AddRect(fields, w->objectName(), QRect(w->mapTo(form, QPoint(0, 0)), w->size()));
    THtmlInfoViewer *viewer = form->Viewer();
    if (const int anchor = FirstAnchor(viewer->document()); anchor >= 0) {
        QTextCursor c(viewer->document());
        // The cursor goes just after the link's first character, so its rectangle lies on the
        // link's text.
        c.setPosition(anchor + 1);
        const QRect r = viewer->cursorRect(c);
        // The cursor rectangle is in viewport coordinates and has to be mapped into the form's.
        AddRect(fields, QStringLiteral("link"), QRect(viewer->viewport()->mapTo(form, r.topLeft()), r.size()));
    }
    vgui::Report(fields);
}

} // namespace

// ShowTip(kind, name, section, key); reports the result.
VGUI_SCENE(tip) {
    // Without an edition the scene ends with exit code 1.
    if (!StartEdition())
        return QCoreApplication::exit(1);
    vgui::RecordOpenedUrls();
    // This is set up before the tip is shown, so its window is caught when it opens.
    vgui::ReportNextModal(QStringLiteral("tip"), ReportTipLayout);
    const bool shown = ShowTip(args.value(0).toInt(), args.value(1), args.value(2), args.value(3));
    vgui::Report({QStringLiteral("result"), QString::number(shown)});
    QCoreApplication::quit();
}

// ShowTipChecked(kind, name, checked); reports the result and the box.
VGUI_SCENE(tipchecked) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    vgui::RecordOpenedUrls();
    vgui::ReportNextModal(QStringLiteral("tip"), ReportTipLayout);
    // Any value other than "1" starts the box unticked.
    bool checked = args.value(2) == QLatin1String("1");
    const bool shown = ShowTipChecked(args.value(0).toInt(), args.value(1), checked);
    // The box is reported as it stands after the call.
    vgui::Report({QStringLiteral("result"), QString::number(shown), QString::number(checked)});
    QCoreApplication::quit();
}

// A hover speed button that reports the mouse coming and going.
VGUI_SCENE(speedbutton) {
    auto *window = new QWidget;
    // The window is deleted when it closes.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(200, 120);
    auto *button = new TTntSpeedButtonEx(window);
    button->setObjectName(QStringLiteral("btHover"));
    button->setText(QStringLiteral("Photo book"));
    button->setGeometry(40, 40, 120, 40);
    QObject::connect(button, &TTntSpeedButtonEx::OnEnter, [button](QObject *sender) {
        // The button's under-mouse flag is read at the moment the signal fires.
        vgui::Report({QStringLiteral("enter"), sender->objectName(), QString::number(button->underMouse())});
    });
    QObject::connect(button, &TTntSpeedButtonEx::OnExit, [button](QObject *sender) {
        vgui::Report({QStringLiteral("exit"), sender->objectName(), QString::number(button->underMouse())});
    });
    vgui::ShowAndReport(window, QStringLiteral("speedbutton"));
}
