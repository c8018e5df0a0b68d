// Scenes of the style editor and the alignment drop-down on the demo
// installation.
//
// Scene "styleeditor MODES OUT [REPAINT [DRAWING]]": the style editor on the
// edition's example card (entry "card" of {clipart}/cliparts.lib) or on
// DRAWING (a clip-art file, placeholders expanded). Reports "window styleeditor ID"
// once it shows, "styles CLASS NAMES VALUES" for every value the tree
// applies (names and values joined by ","), and when it closes "result 0|1"
// (the text it returned is written to OUT; with REPAINT that text, read
// again, is painted on the checkerboard at the last preview's size into
// that PNG) and "closed".
// Commands, answered with screen coordinates:
//   "form"                  "form x y w h" of the editor's client area
//   "child NAME"            "child NAME x y w h" (a widget of the editor or of
//                           the open pop-up; "child NAME none" when hidden)
//   "cell CLASS PROPERTY"   "cell CLASS PROPERTY x y w h" of the value cell
//   "colour TEXT"           "colour TEXT x y w h" of a colour list row
//   "value CLASS PROPERTY"  "value CLASS PROPERTY VALUE" in the working copy
//   "tab I"                 shows page I, "tab I"
//   "editing"               "editing 0|1"
//   "popup"                 "popup x y w h" of the open pop-up window, or "popup none"
//   "preview FILE"          the preview's buffer as a PNG, "preview FILE"
//
// Scene "alignment MEASURE X Y ALIGNMENT": a window with an alignment
// drop-down ("cbAlignment") over a page of 210 x 297 mm. Reports "window
// alignment ID", "changing" while the pop-up changes things and "closed A X
// Y" after it closed with a change. Commands: "child NAME" as above (of the
// window or the pop-up), "handle N" ("handle N x y", the sketch's handle on
// the left page), "fields" ("fields XTEXT XENABLED YTEXT YENABLED"),
// "state" ("state A X Y" of the edit).

#include "controls/edits/zu_spin_edit.h"
#include "controls/misc/page_alignment.h"
#include "controls/tests/edition_gui_driver.h"
#include "controls/views/img_view32.h"
#include "core/environment/placeholders.h"
#include "core/startup/environment.h"
#include "core/util/errors.h"
#include "core/util/numbers.h"
#include "core/util/units.h"
#include "editors/style/alignment_edit.h"
#include "editors/style/frm_style_editor.h"
#include "editors/style/style_property_tree.h"
#include "editors/style/style_values.h"
#include "graphics/imaging/bitmap_helpers.h"
#include "graphics/script/zu_svg.h"
#include "tests/support/gui_driver.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace ZuStyleEditor;

namespace {

QString Num(double v) { return FloatToStrDot(v); }

QStringList RectFields(const QRect &r) {
    return {QString::number(r.x()), QString::number(r.y()), QString::number(r.width()), QString::number(r.height())};
}

QRect ScreenRect(const QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

void ReportChild(QWidget *window, const QString &name) {
    QWidget *w = window ? window->findChild<QWidget *>(name) : nullptr;
    if (!w && QApplication::activePopupWidget())
        w = QApplication::activePopupWidget()->findChild<QWidget *>(name);
    if (!w || !w->isVisible())
        return vgui::Report({QStringLiteral("child"), name, QStringLiteral("none")});
    vgui::Report(QStringList{QStringLiteral("child"), name} + RectFields(ScreenRect(w)));
}

QSize &PreviewSize() {
    static QSize size;
    return size;
}

TfrmStyleEditor *Editor() { return qobject_cast<TfrmStyleEditor *>(QApplication::activeModalWidget()); }

// The value that applies: the last item of that name.
QString ClassValue(TSVGImage *svg, const QString &cls, const QString &name) {
    QString v;
    if (const TSVGStyleSheet *sheet = svg ? svg->FindStyleSheet(cls) : nullptr)
        for (const TSVGStyleSheetItem &item : sheet->Items)
            if (item.Name == name)
                v = item.Value;
    return v;
}

void StyleCommand(const QStringList &f) {
    TfrmStyleEditor *form = Editor();
    if (!form)
        return;
    const QString what = f.value(0);
    if (what == QLatin1String("form")) {
        vgui::Report(QStringList{QStringLiteral("form")} + RectFields(ScreenRect(form)));
    } else if (what == QLatin1String("child")) {
        ReportChild(form, f.value(1));
    } else if (what == QLatin1String("cell")) {
        TZuStyleTreeModel *m = form->StyleEditor->Model();
        const QModelIndex cell = m->IndexOf(m->FindProperty(f.value(1), f.value(2)), 1);
        if (!cell.isValid())
            return vgui::Report({QStringLiteral("cell"), f.value(1), f.value(2), QStringLiteral("none")});
        form->StyleEditor->scrollTo(cell);
        const QRect r = form->StyleEditor->visualRect(cell);
        vgui::Report(QStringList{QStringLiteral("cell"), f.value(1), f.value(2)} +
                     RectFields(QRect(form->StyleEditor->viewport()->mapToGlobal(r.topLeft()), r.size())));
    } else if (what == QLatin1String("colour")) {
        QListWidget *list = form->lbColors;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().compare(f.value(1), Qt::CaseInsensitive) == 0) {
                list->scrollToItem(list->item(i));
                const QRect r = list->visualItemRect(list->item(i));
                return vgui::Report(QStringList{QStringLiteral("colour"), f.value(1)} +
                                    RectFields(QRect(list->viewport()->mapToGlobal(r.topLeft()), r.size())));
            }
        vgui::Report({QStringLiteral("colour"), f.value(1), QStringLiteral("none")});
    } else if (what == QLatin1String("value")) {
        vgui::Report({QStringLiteral("value"), f.value(1), f.value(2), ClassValue(form->WorkingCopy(), f.value(1), f.value(2))});
    } else if (what == QLatin1String("tab")) {
        form->PageControl->setCurrentIndex(f.value(1).toInt());
        QTimer::singleShot(100, qApp, [i = f.value(1)] { vgui::Report({QStringLiteral("tab"), i}); });
    } else if (what == QLatin1String("editing")) {
        vgui::Report({QStringLiteral("editing"), QString::number(form->StyleEditor->IsEditing())});
    } else if (what == QLatin1String("popup")) {
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup)
            return vgui::Report({QStringLiteral("popup"), QStringLiteral("none")});
        vgui::Report(QStringList{QStringLiteral("popup")} + RectFields(popup->geometry()));
    } else if (what == QLatin1String("preview")) {
        TImage32 &view = form->Image->Image();
        view.UpdateBuffer();
        view.Buffer().Image().save(f.value(1));
        PreviewSize() = view.Buffer().Image().size();
        vgui::Report({QStringLiteral("preview"), f.value(1)});
    }
}

} // namespace

VGUI_SCENE(styleeditor) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    static TZuClipart drawing;
    try {
        if (args.value(3).isEmpty())
            drawing.LoadFromLibrary(ExpandPath(QStringLiteral("{clipart}/cliparts.lib")), QStringLiteral("card"));
        else
            drawing.LoadFromFile(ExpandPath(args.value(3)));
        if (drawing.IsEmpty())
            throw EZuError(QStringLiteral("no drawing to edit"));
    } catch (const EZuError &e) {
        vgui::Report({QStringLiteral("error"), e.Message()});
        return QCoreApplication::exit(1);
    }
    const TZuStyleEditorModes modes = TZuStyleEditorModes::fromInt(args.value(0, QStringLiteral("31")).toInt());
    const QString out = args.value(1);
    const QString repaint = args.value(2);
    vgui::OnCommand(StyleCommand);
    QTimer::singleShot(0, qApp, [modes, out, repaint] {
        vgui::ReportNextModal(QStringLiteral("styleeditor"), [](QWidget *w) {
            auto *form = qobject_cast<TfrmStyleEditor *>(w);
            if (!form)
                return;
            QObject::connect(form->StyleEditor, &TZuStyleEditor::OnStylesChanged, form,
                             [](TSVGStyleSheet *item, const QStringList &names, const QStringList &values) {
                                 vgui::Report({QStringLiteral("styles"), item->Name, names.join(u','), values.join(u',')});
                             });
        });
        QByteArray text;
        const bool changed = ShowStyleEditor(QStringLiteral("Style editor"), drawing, text, modes);
        QFile result(out);
        if (!out.isEmpty() && result.open(QIODevice::WriteOnly))
            result.write(text);
        result.close();
        if (!repaint.isEmpty() && !text.isEmpty() && PreviewSize().isValid()) {
            TZuSvg again;
            QBuffer buffer(&text);
            buffer.open(QIODevice::ReadOnly);
            again.LoadFromStream(buffer);
            Bitmap32 painted(PreviewSize().width(), PreviewSize().height());
            CheckerboardFill(painted, 0xFFFFFFFFu, 0xFFCCCCCCu, 3);
            again.PaintToBitmap32(painted, painted.BoundsRect(), true);
            painted.Image().save(repaint);
        }
        vgui::Report({QStringLiteral("result"), QString::number(changed)});
        vgui::Report({QStringLiteral("closed")});
        QCoreApplication::quit();
    });
}

VGUI_SCENE(alignment) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    CurrentMeasure = args.value(0, QStringLiteral("1")).toInt();
    auto *window = new QWidget;
    window->setObjectName(QStringLiteral("alignmentWindow"));
    window->setLayoutDirection(RightToLeftLayout() ? Qt::RightToLeft : Qt::LeftToRight);
    window->resize(320, 240);
    auto *edit = new TZuAlignmentEdit(window);
    edit->setObjectName(QStringLiteral("cbAlignment"));
    edit->setGeometry(40, 20, 220, 24);
    for (int i = 0; i < 8; ++i)
        edit->addItem(QStringLiteral("%1").arg(i));
    edit->WidthMM = 210;
    edit->HeightMM = 297;
    double x = 0, y = 0;
    ParseFloatDot(args.value(1, QStringLiteral("0")), x);
    ParseFloatDot(args.value(2, QStringLiteral("0")), y);
    edit->SetDistanceX(x);
    edit->SetDistanceY(y);
    edit->SetAlignment(args.value(3, QStringLiteral("0")).toInt());
    QObject::connect(edit, &TZuAlignmentEdit::OnAlignmentChange, [] { vgui::Report({QStringLiteral("changing")}); });
    QObject::connect(edit, &TZuAlignmentEdit::OnCloseDropDown, [edit] {
        vgui::Report({QStringLiteral("closed"), QString::number(edit->Alignment()), Num(edit->DistanceX()),
                      Num(edit->DistanceY())});
    });
    vgui::OnCommand([window, edit](const QStringList &f) {
        const QString what = f.value(0);
        TZuAlignmentPopup *popup = edit->DropDown();
        if (what == QLatin1String("child")) {
            ReportChild(popup ? static_cast<QWidget *>(popup) : window, f.value(1));
        } else if (what == QLatin1String("handle") && popup) {
            TZuPageAlignment *sketch = popup->PageAlignment;
            const QPoint p = sketch->SpreadOrigin() + sketch->HandleCentre(f.value(1).toInt(), false);
            const QPoint g = sketch->mapToGlobal(p);
            vgui::Report({QStringLiteral("handle"), f.value(1), QString::number(g.x()), QString::number(g.y())});
        } else if (what == QLatin1String("fields") && popup) {
            vgui::Report({QStringLiteral("fields"), popup->seditX->text(), QString::number(popup->seditX->isEnabled()),
                          popup->seditY->text(), QString::number(popup->seditY->isEnabled())});
        } else if (what == QLatin1String("state")) {
            vgui::Report({QStringLiteral("state"), QString::number(edit->Alignment()), Num(edit->DistanceX()),
                          Num(edit->DistanceY())});
        }
    });
    vgui::ShowAndReport(window, QStringLiteral("alignment"));
}
