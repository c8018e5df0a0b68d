// Scenes of the format templates dialog, the template box and the spelling
// dialog on the demo installation, for the tests that drive them on the
// test display.

#include "controls/tests/edition_gui_driver.h"
#include "core/environment/placeholders.h"
#include "editors/text/format_template_box.h"
#include "editors/text/format_templates_edit.h"
#include "editors/text/spell_check.h"
#include "editors/text/spell_dialog.h"
#include "tests/support/gui_driver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QString Num(int v) { return QString::number(v); }

void ReportRect(const QString &kind, const QString &name, const QRect &r) {
    vgui::Report({kind, name, Num(r.x()), Num(r.y()), Num(r.width()), Num(r.height())});
}

// "child <name>": the named control's place in its window.
void ReportChild(const QString &name) {
    QWidget *window = QApplication::activeModalWidget();
    QWidget *w = window ? window->findChild<QWidget *>(name) : nullptr;
    if (!w)
        return vgui::Report({QStringLiteral("child"), name});
    ReportRect(QStringLiteral("child"), name, QRect(w->mapTo(window, QPoint(0, 0)), w->size()));
}

QString Escaped(QString text) { return text.replace(QLatin1Char('\n'), QStringLiteral("\\n")); }

} // namespace

// The format templates dialog on the user's templates. Commands: "cell row
// column" (its place in the window), "child name", "state" (focused row,
// whether a cell is edited, the rows' style bits). Reports "result" and
// the stored entries when it closes.
VGUI_SCENE(templates) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    vgui::OnCommand([](const QStringList &f) {
        auto *dialog = qobject_cast<TfrmFormatTemplatesEdit *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        QTreeView *tree = dialog->VST();
        if (f.value(0) == QLatin1String("cell")) {
            const QRect r = tree->visualRect(dialog->Model()->index(f.value(1).toInt(), f.value(2).toInt()));
            ReportRect(QStringLiteral("cell"), f.value(1) + QLatin1Char(',') + f.value(2),
                       QRect(tree->viewport()->mapTo(dialog, r.topLeft()), r.size()));
        } else if (f.value(0) == QLatin1String("child")) {
            ReportChild(f.value(1));
        } else if (f.value(0) == QLatin1String("state")) {
            QStringList styles;
            for (const TFormatTemplate &t : dialog->Model()->Templates)
                styles << Num(t.Style);
            vgui::Report({QStringLiteral("state"), Num(dialog->FocusedRow()),
                          Num(tree->indexWidget(tree->currentIndex()) != nullptr), styles.join(QLatin1Char(','))});
        }
    });
    QTimer::singleShot(0, qApp, [] {
        vgui::ReportNextModal(QStringLiteral("templates"));
        const bool ok = ShowFormatTemplatesEditor(nullptr);
        vgui::Report({QStringLiteral("result"), Num(ok), ReadFormatTemplateEntries().join(QLatin1Char('|'))});
        QCoreApplication::quit();
    });
}

// The template box above a rich edit. "open" drops its list down (reported
// as "list" once shown), "row i" gives a row's place on the screen; a
// choice reports "chosen" with the index and the editor's format.
VGUI_SCENE(box) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    auto *form = new QWidget;
    form->setWindowTitle(QStringLiteral("Template box"));
    form->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(form);
    auto *box = new TFormatTemplateBox(form);
    box->setObjectName(QStringLiteral("cbFormatTemplates"));
    auto *edit = new QTextEdit(form);
    edit->setPlainText(QStringLiteral("Text"));
    layout->addWidget(box);
    layout->addWidget(edit);
    box->LoadTemplates();
    box->BindEditor(edit);
    box->setCurrentIndex(0);
    form->setGeometry(40, 40, 320, 200);
    QObject::connect(box, &TFormatTemplateBox::TemplateChosen, [edit](int i) {
        vgui::Report({QStringLiteral("chosen"), Num(i), CurrentFormatText(edit)});
    });
    vgui::ShowAndReport(form, QStringLiteral("form"));
    vgui::OnCommand([box](const QStringList &f) {
        if (f.value(0) == QLatin1String("open")) {
            box->showPopup();
            vgui::ReportWhenShown(box->view()->window(), QStringLiteral("list"));
        } else if (f.value(0) == QLatin1String("row")) {
            QAbstractItemView *view = box->view();
            const QRect r = view->visualRect(box->model()->index(f.value(1).toInt(), 0));
            ReportRect(QStringLiteral("row"), f.value(1), QRect(view->viewport()->mapToGlobal(r.topLeft()), r.size()));
        }
    });
}

// The spelling dialog over an English and Hebrew text. Commands: "child
// name", "state" (word, repeated, edit mode, the enabled buttons). Reports
// "result", whether it met an error, the text and the user's words after
// the run.
VGUI_SCENE(spelling) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    auto *form = new QWidget;
    form->setWindowTitle(QStringLiteral("Host"));
    auto *edit = new QTextEdit(form);
    edit->setPlainText(QStringLiteral("A hosue is qwxzv and zzyzx.\nThe the end of \u05E9\u05DC\u05D5\u05DE\u05D5\u05DEx."));
    // Every run starts without words of the user's.
    QFile::remove(ExpandPath(QStringLiteral("{_data}/spellcheck.adu")));
    auto *spell = new TSpellCheck(form, edit);
    spell->SetDictionaries({QStringLiteral("american"), QStringLiteral("hebrew")});
    form->setGeometry(20, 20, 300, 120);
    form->show();
    vgui::OnCommand([](const QStringList &f) {
        auto *dialog = qobject_cast<TfrmSpellDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (f.value(0) == QLatin1String("child")) {
            ReportChild(f.value(1));
        } else if (f.value(0) == QLatin1String("state")) {
            QStringList enabled;
            for (const char *name : {"btIgnore", "btIgnoreAll", "btChange", "btChangeAll", "btAdd", "btAutoCorrect",
                                     "btUndo", "btOptions"})
                if (dialog->Button(name)->isEnabled())
                    enabled << QLatin1String(name);
            vgui::Report({QStringLiteral("state"), dialog->Word, Num(dialog->Repeated), Num(dialog->EditMode),
                          enabled.join(QLatin1Char(','))});
        }
    });
    QTimer::singleShot(0, qApp, [form, edit, spell] {
        vgui::ReportNextModal(QStringLiteral("spelling"));
        const bool met = spell->CheckText();
        QFile words(ExpandPath(QStringLiteral("{_data}/spellcheck.adu")));
        const QString added = words.open(QIODevice::ReadOnly) ? QString::fromUtf8(words.readAll()) : QString();
        vgui::Report({QStringLiteral("result"), Num(met), Escaped(edit->toPlainText()), Escaped(added)});
        delete form;
        QCoreApplication::quit();
    });
}
