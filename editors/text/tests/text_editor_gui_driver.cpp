// The text editor on the demo project, in the demo installation's
// environment: argument "english", "hebrew" (the demo book's text elements
// of the first middle spread) or "spine". The editor opens at once and
// reports "window texteditor"; every modal window after it (messages,
// spelling) reports "modal <object name> <X id>". When the editor closes:
// "result <ok> <rtf file> <plain text> <vertical alignment> <warnings>
// <options>". Commands:
//   child <name>     a control of the active modal window: its place there
//   state            the editor's text, selection, alignment, zoom, box, lines
//   caret <n>        the screen point (window coordinates) of character n
//   popup            the visible entries of the open pop-up menu
//   popupitem <i>    the screen rectangle of its i-th visible entry
//   templaterow <i>  the screen rectangle of a row of the open template list
//   node <text>      the place (window coordinates) of the text database's
//                    first node whose caption holds the text
//   render           the element's spread as a JPEG and the box in it
//   undo             the project editor's undo, then the element's text
//   again            the editor once more on the element

#include "controls/tests/edition_gui_driver.h"
#include "controls/menus/zu_menu.h"
#include "controls/imagelist/zu_image_list.h"
#include "controls/toolbar/zu_toolbar.h"
#include "core/environment/placeholders.h"
#include "core/startup/environment.h"
#include "document/editor/fb_edit.h"
#include "document/elements/fb_objects.h"
#include "document/files/project_lifecycle.h"
#include "document/elements/spine_object.h"
#include "document/elements/text_object.h"
#include "document/model/double_page.h"
#include "document/model/object_ini.h"
#include "editors/text/format_template_box.h"
#include "editors/text/format_templates.h"
#include "editors/text/text_database_panel.h"
#include "editors/text/text_editor.h"
#include "editors/text/text_editor_entry.h"
#include "editors/text/text_editor_view.h"
#include "graphics/richtext/rtf_io.h"
#include "tests/support/gui_driver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTreeView>
#include <QDateTime>
#include <QFile>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QRegularExpression>
#include <QTimer>

namespace {

QString Num(double v) { return QString::number(v); }
// Paragraph separators become newlines, and every newline becomes the two characters backslash and
// n, so multi-line text fits in one report field. For example, "a\nb" is reported as a\nb with a
// literal backslash.
QString Escaped(QString text) {
    return text.replace(QChar::ParagraphSeparator, QLatin1Char('\n')).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

// The RTF string is handed to the reader as Latin-1 bytes.
QString PlainOf(const QString &rtf) {
    QTextDocument doc;
    ReadRtf(rtf.toLatin1(), doc);
    return doc.toPlainText();
}

// Holds the state shared by the scene, the editor runs and the command handler. spread defaults to
// 2, id names the chosen element, and lastModal holds the object name the modal watcher saw last.
struct TScene {
    TImage32 *image = nullptr;
    TFBEdit *edit = nullptr;
    int spread = 2;
    QString id;
    bool spine = false;
    QTemporaryDir out;
    QString lastModal;
};

// A function-local static created on first use that lives to program exit. This is why aboutToQuit
// deletes the project and image explicitly before the environment goes.
TScene &Scene() {
    static TScene s;
    return s;
}

// Navigates to the scene's spread on every call before looking the element up by id, and returns
// null when no object there has that id.
TFBLayoutObject *Element() {
    TScene &s = Scene();
    s.edit->Navigate(s.spread, false);
    return s.edit->FindObjectOnSpread(s.id);
}

// The next modal is announced as the editor before it opens. EditTextObject or EditSpineText
// return only after the editor closes, and the element is then looked up again, so the report
// describes the object on the spread after the edit.
void RunEditor() {
    vgui::ReportNextModal(QStringLiteral("texteditor"));
    TScene &s = Scene();
    TFBLayoutObject *element = Element();
    bool ok = false;
    if (auto *t = dynamic_cast<TFBTextObject *>(element))
        ok = EditTextObject(*s.edit, t, nullptr);
    else if (auto *sp = dynamic_cast<TFBSpineObject *>(element))
        ok = EditSpineText(*s.edit, sp, nullptr);
    element = Element();
    QString text, file;
    int valign = -1, options = 0;
    quint32 warnings = 0;
    // A spine element has no vertical alignment, so valign stays -1 for it.
    if (auto *t = dynamic_cast<TFBTextObject *>(element)) {
        text = t->Text;
        valign = t->VerticalAlignment;
        options = t->Options;
    } else if (auto *sp = dynamic_cast<TFBSpineObject *>(element)) {
        text = sp->Text;
        options = sp->Options;
    }
    if (element && element->Ini)
        warnings = element->Ini->Warnings;
    // The file name carries the current time in milliseconds, and the text is written as Latin-1,
    // as PlainOf reads it.
    file = s.out.filePath(QStringLiteral("sent%1.rtf").arg(QDateTime::currentMSecsSinceEpoch()));
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toLatin1());
    f.close();
    vgui::Report({QStringLiteral("result"), Num(ok), file, Escaped(PlainOf(text)), Num(valign), Num(warnings),
                  Num(options)});
}

// Reports each laid-out line of each block, trimmed and joined with '|'. The box is given in form
// coordinates: the editor page's origin mapped into the form plus the box's own offset.
void ReportState(TfrmTextEditor &form) {
    TRichEdit *editor = form.Editor();
    const QTextCursor c = editor->textCursor();
    QStringList lines;
    for (QTextBlock b = editor->document()->begin(); b.isValid(); b = b.next())
        for (int i = 0; b.layout() && i < b.layout()->lineCount(); ++i) {
            const QTextLine l = b.layout()->lineAt(i);
            lines << b.text().mid(l.textStart(), l.textLength()).trimmed();
        }
    const QTextBlock block = c.block();
    const QTextCharFormat f = c.charFormat();
    const QRectF box = form.EditorPage()->BoxRect();
    const QPoint at = form.EditorPage()->mapTo(&form, QPoint(0, 0));
    vgui::Report({QStringLiteral("state"), Escaped(editor->toPlainText()), Escaped(c.selectedText()),
                  Num(TemplateAlignmentCode(block.blockFormat().alignment(), block.textDirection())),
                  Num(form.Button(QStringLiteral("tbBold"))->Down()), f.fontFamilies().toStringList().value(0),
                  Num(form.EditorPage()->Zoom()), Num(at.x() + box.left()), Num(at.y() + box.top()), Num(box.width()),
                  Num(box.height()), lines.join(QLatin1Char('|'))});
}

} // namespace

VGUI_SCENE(texteditor) {
    // The project goes before the environment it stands on.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        delete Scene().edit;
        Scene().edit = nullptr;
        delete Scene().image;
        Scene().image = nullptr;
    });
    if (!StartEdition())
        return QCoreApplication::exit(1);
    // Between two editing runs no window is open.
    qApp->setQuitOnLastWindowClosed(false);
    InitFBObjectsUnit();
    TScene &s = Scene();
    s.image = new TImage32;
    s.image->SetViewportSize(QSize(1000, 700));
    s.edit = new TFBEdit(s.image, &s.image->Layers());
    s.edit->LoadSettings();
    TZuNewData open;
    open.FileName = ExpandPath(QStringLiteral("{data}/projects/Demo book.vbk"));
    if (!s.edit->LoadProject(open)) {
        vgui::Report({QStringLiteral("error"), QStringLiteral("project"), s.edit->LastError});
        return QCoreApplication::exit(1);
    }
    const QString which = args.value(0);
    s.spine = which == u"spine";
    // The spine element is looked for on spread 0; text elements are looked for on spread 2.
    s.spread = s.spine ? 0 : 2;
    s.edit->Navigate(s.spread, false);
    const auto *spread = dynamic_cast<const TFBDoublePage *>(s.edit->Spreads.at(static_cast<size_t>(s.spread)).get());
    // The element by its text: the Hebrew one holds right-to-left letters.
    for (const TFBSinglePage *page : {spread->Left.get(), spread->Right.get()}) {
        if (!page)
            continue;
        for (const auto &r : page->Records) {
            // Only the first matching record is kept. With "hebrew", the element's plain text must
            // hold a Hebrew letter. With any other argument, it must hold none, and empty texts
            // are skipped.
            bool wanted = r->ObjectType == otSpine;
            if (!s.spine) {
                const auto *t = dynamic_cast<const TFBTextObject *>(r->Layer.get());
                const QString plain = t ? PlainOf(t->Text) : QString();
                const bool hebrew = plain.contains(QRegularExpression(QStringLiteral("[\\x{05D0}-\\x{05EA}]")));
                wanted = r->ObjectType == otText && !plain.isEmpty() && hebrew == (which == u"hebrew");
            }
            if (wanted && s.id.isEmpty())
                s.id = r->Id;
        }
    }
    if (s.id.isEmpty()) {
        vgui::Report({QStringLiteral("error"), QStringLiteral("element")});
        return QCoreApplication::exit(1);
    }
    // Modal windows after the editor: their names.
    auto *watch = new QTimer(qApp);
    watch->setInterval(50);
    // Polls every 50 ms and reports only when the active modal's object name changes. The editor
    // itself is not reported. Because the name resets to empty when no modal is open, the same
    // dialog opening twice is reported twice.
    QObject::connect(watch, &QTimer::timeout, [] {
        QWidget *m = QApplication::activeModalWidget();
        const QString name = m ? m->objectName() : QString();
        if (name == Scene().lastModal)
            return;
        Scene().lastModal = name;
        if (m && !qobject_cast<TfrmTextEditor *>(m))
            vgui::ReportWhenShown(m, QStringLiteral("modal ") + name);
    });
    watch->start();

    vgui::OnCommand([](const QStringList &f) {
        // The editor is the active modal widget or, failing that, a visible top-level editor; when
        // several are visible, the last one listed wins.
        QWidget *modal = QApplication::activeModalWidget();
        auto *form = qobject_cast<TfrmTextEditor *>(modal);
        if (!form)
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *e = qobject_cast<TfrmTextEditor *>(w); e && e->isVisible())
                    form = e;
        const QString cmd = f.value(0);
        if (cmd == u"child") {
            QWidget *w = modal ? modal->findChild<QWidget *>(f.value(1)) : nullptr;
            // An unknown control is answered with just its name and no coordinates.
            if (!w)
                return vgui::Report({QStringLiteral("child"), f.value(1)});
            const QPoint p = w->mapTo(modal, QPoint(0, 0));
            vgui::Report({QStringLiteral("child"), f.value(1), Num(p.x()), Num(p.y()), Num(w->width()), Num(w->height())});
        } else if (cmd == u"state" && form) {
            ReportState(*form);
        } else if (cmd == u"caret" && form) {
            QTextCursor c(form->Editor()->document());
            // The position is clamped to 0..characterCount-1. The cursor rectangle's centre goes
            // from the editor widget through its graphics proxy into the scene, then into the view
            // and finally to form coordinates.
            c.setPosition(std::clamp(f.value(1).toInt(), 0, form->Editor()->document()->characterCount() - 1));
            const QRect r = form->Editor()->cursorRect(c);
            QGraphicsView *view = form->EditorPage()->View();
            const QPoint local = view->mapFromScene(
                form->Editor()->graphicsProxyWidget()->mapToScene(QPointF(r.center())));
            const QPoint p = view->viewport()->mapTo(form, local);
            vgui::Report({QStringLiteral("caret"), Num(p.x()), Num(p.y())});
        } else if (cmd == u"popup" && form) {
            QStringList entries;
            for (QAction *a : form->PopupMenu()->actions())
                if (a->isVisible() && !a->isSeparator())
                    entries << QString::number(MenuTag(a)) + u':' + (a->data().toString().isEmpty() ? a->text() : a->data().toString());
            vgui::Report({QStringLiteral("popup"), Num(form->PopupMenu()->isVisible()), entries.join(QLatin1Char('|'))});
        } else if (cmd == u"popupitem" && form) {
            int i = f.value(1).toInt();
            for (QAction *a : form->PopupMenu()->actions())
                if (a->isVisible() && !a->isSeparator() && i-- == 0) {
                    const QRect r = form->PopupMenu()->actionGeometry(a);
                    const QPoint g = form->PopupMenu()->mapToGlobal(r.topLeft());
                    return vgui::Report({QStringLiteral("popupitem"), Num(g.x()), Num(g.y()), Num(r.width()),
                                         Num(r.height())});
                }
            vgui::Report({QStringLiteral("popupitem")});
        } else if (cmd == u"templaterow" && form) {
            QAbstractItemView *view = form->cbFormatTemplates()->view();
            // Gives the row's rectangle in global screen coordinates; the template list is
            // expected to be open.
            const QRect r = view->visualRect(form->cbFormatTemplates()->model()->index(f.value(1).toInt(), 0));
            const QPoint g = view->viewport()->mapToGlobal(r.topLeft());
            vgui::Report({QStringLiteral("templaterow"), Num(g.x()), Num(g.y()), Num(r.width()), Num(r.height())});
        } else if (cmd == u"node" && form) {
            QTreeView *tree = form->TextDatabasePanel()->VST();
            // Finds the first node, at any depth, whose display text contains the argument. Its
            // parents are expanded and the node is scrolled into view so that visualRect gives a
            // real rectangle.
            const QModelIndexList hits = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, f.value(1), 1,
                                                               Qt::MatchContains | Qt::MatchRecursive);
            if (hits.isEmpty())
                return vgui::Report({QStringLiteral("node")});
            for (QModelIndex p = hits.first().parent(); p.isValid(); p = p.parent())
                tree->expand(p);
            tree->scrollTo(hits.first());
            const QRect r = tree->visualRect(hits.first());
            const QPoint p = tree->viewport()->mapTo(form, r.topLeft());
            vgui::Report({QStringLiteral("node"), Num(p.x()), Num(p.y()), Num(r.width()), Num(r.height())});
        } else if (cmd == u"render") {
            TScene &s = Scene();
            TFBLayoutObject *e = Element();
            const auto *sp = dynamic_cast<const TFBDoublePage *>(s.edit->Spreads.at(static_cast<size_t>(s.spread)).get());
            const QList<int> subset{s.spread};
            // The spread is exported 2400 pixels wide, so k turns the spread's width units into
            // pixels. The element's X and Y are its centre, and its page offset places it on the
            // spread. For example, with a spread Width of 480, k is 5, and an element at X 100
            // with Width 40 and offset 0 starts at pixel 400. floor and ceil make the box cover
            // every pixel the element touches.
            const int width = 2400;
            if (!e || !sp ||
                !s.edit->ExportSnapshots(s.out.path(), width, TFBEdit::esNoScaling | TFBEdit::esWithBleed, &subset, 95))
                return vgui::Report({QStringLiteral("render")});
            const double k = width / static_cast<double>(sp->Width);
            const QRectF box(e->GetPageOffset() + e->X - e->Width / 2, e->Y - e->Height / 2, e->Width, e->Height);
            vgui::Report({QStringLiteral("render"), s.out.filePath(QStringLiteral("snapshot0.jpg")),
                          Num(std::floor(box.left() * k)), Num(std::floor(box.top() * k)), Num(std::ceil(box.width() * k)),
                          Num(std::ceil(box.height() * k))});
        } else if (cmd == u"dictionary" && form) {
            // The dictionary menu's entry of that name, as a click chooses it.
            const QStringList names = form->SpellLanguageMenu()->property("spellDictionaries").toStringList();
            for (QAction *a : form->SpellLanguageMenu()->actions())
                if (names.value(a->data().toInt()) == f.value(1))
                    a->trigger();
            // The name is reported whether or not an entry matched.
            vgui::Report({QStringLiteral("dictionary"), f.value(1)});
        } else if (cmd == u"undo") {
            // Runs the project editor's undo, then reports the element's plain text and its
            // vertical alignment (-1 when it is not a text element).
            Scene().edit->Undo();
            TFBLayoutObject *e = Element();
            auto *t = dynamic_cast<TFBTextObject *>(e);
            vgui::Report({QStringLiteral("undo"), Escaped(PlainOf(t ? t->Text : QString())),
                          Num(t ? t->VerticalAlignment : -1)});
        } else if (cmd == u"again") {
            // Posted rather than called, so the command handler returns before the modal editor's
            // event loop starts.
            QTimer::singleShot(0, qApp, RunEditor);
        }
    });
    // The first run waits until the application's event loop is running.
    QTimer::singleShot(0, qApp, RunEditor);
}
