// The editor's workspace on a real page view: a middle spread of the demo
// photo book with the selection frame, for real mouse and keyboard input,
// and the workspace's paint modes, view extras and overlays for
// screenshots. A second small window ("other") can take the focus away.
//
// Commands (tab-separated; each answers with one line):
//   add <image|empty> x y w h        a picture (mm): "added <id>"
//   state <id>                       "state <id> x y w h angle"
//   states <id> <+|-><state number>  sets or clears an element state bit
//   select <id|none>, selected       "selected <id|none>"
//   point x y                        the spread point (mm) in the window's
//                                    pixels: "point <x> <y>"
//   centre <id>                      the element's centre: "point <x> <y>"
//   status                           "status <action level> <key moving>
//                                    <drag action> <pressing> <drag-drop active>"
//   undo                             one undo step: "undone"
//   creative <0|1>, grid <align> <rotation step>, scale <s>, fit
//   pageoption <left|right> <+|-><option bit>
//   background <left|right>          "background <id>"
//   paint <workspace mode> <view extras>
//   overlays                         an overlay entry of every kind and the
//                                    page captions
//   spread <index>
//   other                            shows the other window: "window other <id>"
// Every command that changes what is shown answers after the view was
// painted again.

#include "controls/tests/edition_gui_driver.h"
#include "controls/views/img_view32.h"
#include "core/environment/placeholders.h"
#include "core/util/ini_engine.h"
#include "document/editor/fb_edit.h"
#include "document/editor/gui_layers.h"
#include "document/editor/transformation_layer.h"
#include "document/editor/drag_drop_layer.h"
#include "document/elements/fb_objects.h"
#include "document/model/double_page.h"
#include "document/model/single_page.h"
#include "tests/support/gui_driver.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QString N(double v) { return QString::number(v, 'f', 3); }

// A photo of four colour fields, small enough to carry a resolution warning.
QString MakePhoto(const QString &Folder, int Index) {
    QImage img(160, 120, QImage::Format_RGB32);
    const QRgb c[4] = {qRgb(200, 40, 40), qRgb(40, 160, 60), qRgb(40, 60, 200), qRgb(230, 200, 40)};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, c[(x * 2 / img.width()) + 2 * (y * 2 / img.height())]);
    const QString f = Folder + QStringLiteral("/photo%1.jpg").arg(Index);
    img.save(f, "JPEG", 90);
    return f;
}

} // namespace

VGUI_SCENE(workspace) {
    if (!StartEdition())
        return;
    InitFBObjectsUnit();
    static QTemporaryDir home;
    RegisterVirtualPath(QStringLiteral("home"), home.path(), 0);

    QWidget *window = nullptr;
    TImgView32 *view = PageViewWindow(QStringLiteral("Workspace"), window);
    TFBEdit *edit = DemoBookEditor(*view, *window, {spCover, spFirst, spMiddle, spMiddle, spLast});
    TImage32 &image = view->Image();
    edit->GuiLayers->Load(*edit->StyleIni);
    edit->NoProject = false;
    edit->Navigate(2);
    edit->SetWorkspaceMode(0);
    edit->SetPaintMode(edit->PaintMode);
    edit->SetViewExtras(31);
    edit->SetWorkspaceTool(1);
    // As the main window sets it from the user settings.
    edit->Grid->SetSize(10);
    edit->Grid->SetColor(0x801D3557);
    edit->Grid->SetAlign(false);
    view->setFocus();

    // The window that takes the focus away in the middle of a drag.
    auto *other = new QLineEdit;
    other->setWindowTitle(QStringLiteral("Other"));
    other->resize(200, 40);
    other->move(1050, 900);
    QObject::connect(window, &QObject::destroyed, other, &QObject::deleteLater);

    const auto windowPoint = [view, window](QPointF Control) {
        const QPoint p = view->viewport()->mapTo(window, Control.toPoint());
        return QStringList{QStringLiteral("point"), QString::number(p.x()), QString::number(p.y())};
    };
    const auto repainted = [view] {
        view->viewport()->repaint();
        QApplication::processEvents();
    };
    const auto page = [edit](const QString &Side) -> TFBSinglePage * {
        auto *s = dynamic_cast<TFBDoublePage *>(edit->GetCurrentDoublePage());
        return s ? (Side == u"right" ? s->Right.get() : s->Left.get()) : nullptr;
    };
    const auto setBit = [](const QString &Change, quint32 &Set) {
        const quint32 bit = 1u << Change.mid(1).toInt();
        Set = Change.startsWith(u'-') ? Set & ~bit : Set | bit;
    };

    TImage32 *img = &image;
    vgui::OnCommand([=](const QStringList &f) {
        static int photos = 0;
        const QString c = f.value(0);
        const auto num = [&f](int i) { return f.value(i).toFloat(); };
        if (c == u"add") {
            const QString file = f.value(1) == u"image" ? MakePhoto(home.path(), ++photos) : QString();
            TFBLayoutObject *e = edit->ObjectAdd(otImage, file, num(2), num(3), num(4), num(5), 0, 0);
            repainted();
            vgui::Report({QStringLiteral("added"), e && e->Ini ? e->Ini->Id : QString()});
        } else if (c == u"state") {
            const TFBLayoutObject *e = edit->FindObjectOnSpread(f.value(1));
            if (!e)
                vgui::Report({QStringLiteral("state"), QStringLiteral("missing")});
            else
                vgui::Report({QStringLiteral("state"), f.value(1), N(e->X), N(e->Y), N(e->Width), N(e->Height),
                              N(e->Angle)});
        } else if (c == u"states") {
            if (TFBLayoutObject *e = edit->FindObjectOnSpread(f.value(1))) {
                quint32 s = e->States;
                setBit(f.value(2), s);
                e->SetStates(static_cast<TFBLayoutObjectStates>(s));
                edit->UpdateSelectionFrame();
            }
            repainted();
            vgui::Report({QStringLiteral("states")});
        } else if (c == u"select") {
            edit->SetSelectedObject(f.value(1) == u"none" ? nullptr : edit->FindObjectOnSpread(f.value(1)));
            repainted();
            vgui::Report({QStringLiteral("selected"), f.value(1)});
        } else if (c == u"selected") {
            const TFBLayoutObject *s = edit->Selected;
            vgui::Report({QStringLiteral("selected"), s && s->Ini ? s->Ini->Id : QStringLiteral("none")});
        } else if (c == u"point") {
            const QPointF p(ViewPx(f.value(1).toDouble()), ViewPx(f.value(2).toDouble()));
            vgui::Report(windowPoint(img->Layers().LocalToViewport(p, true)));
        } else if (c == u"centre") {
            const TFBLayoutObject *e = edit->FindObjectOnSpread(f.value(1));
            vgui::Report(windowPoint(e ? e->GetAdjustedLocation().center() : QPointF(-1, -1)));
        } else if (c == u"status") {
            const TFBDragDropLayer *d = edit->DragDrop();
            const TFBTransformationLayer *frame = edit->SelectionFrame();
            vgui::Report({QStringLiteral("status"), QString::number(edit->ActionLevel()),
                          QString::number(edit->KeyMoving), QString::number(frame && frame->DragStage == 2),
                          QString::number(edit->Pressing), QString::number(d && d->Active())});
        } else if (c == u"undo") {
            edit->Undo();
            repainted();
            vgui::Report({QStringLiteral("undone")});
        } else if (c == u"creative") {
            edit->SetCreativeMode(f.value(1) == u"1");
            repainted();
            vgui::Report({QStringLiteral("creative")});
        } else if (c == u"grid") {
            edit->Grid->SetAlign(f.value(1) == u"1");
            edit->Grid->SetRotationSnap(f.value(2).toInt());
            edit->UpdateSelectionFrame();
            vgui::Report({QStringLiteral("grid")});
        } else if (c == u"scale") {
            img->SetScale(f.value(1).toDouble());
            img->SetScrollPos(QPoint(0, 0));
            repainted();
            vgui::Report({QStringLiteral("scale"), N(img->ScaleX())});
        } else if (c == u"pageoption") {
            if (TFBSinglePage *p = page(f.value(1))) {
                quint32 o = p->EffectiveOptions;
                setBit(f.value(2), o);
                p->EffectiveOptions = static_cast<TFBPageOptions>(o);
            }
            vgui::Report({QStringLiteral("pageoption")});
        } else if (c == u"background") {
            TFBSinglePage *p = page(f.value(1));
            const TFBLayoutObject *bg = p ? p->GetBackground() : nullptr;
            vgui::Report({QStringLiteral("background"), bg && bg->Ini ? bg->Ini->Id : QString()});
        } else if (c == u"freepoint") {
            // A point of the page where nothing but its background lies.
            TFBSinglePage *p = page(f.value(1));
            const TFBLayoutObject *bg = p ? p->GetBackground() : nullptr;
            QPointF found(-1, -1);
            if (bg) {
                const QRectF r = bg->PageViewRect();
                for (double fy = 0.9; fy > 0.1 && found.x() < 0; fy -= 0.05)
                    for (double fx = 0.9; fx > 0.1 && found.x() < 0; fx -= 0.05) {
                        const QPoint at = QPointF(r.left() + r.width() * fx, r.top() + r.height() * fy).toPoint();
                        if (edit->ObjectAtPos(at.x(), at.y(), false) == bg &&
                            at.x() < view->viewport()->width() && at.y() < view->viewport()->height())
                            found = at;
                    }
            }
            vgui::Report(windowPoint(found));
        } else if (c == u"rotatepoint") {
            // Out from the frame's top-right corner to where it turns.
            const TFBTransformationLayer *frame = edit->SelectionFrame();
            const TFBLayoutObject *e = edit->Selected;
            QPointF found(-1, -1);
            if (frame && e) {
                const QPointF corner = e->GetAdjustedLocation().topRight();
                int first = 0, last = 0;
                for (int d = 1; d < 60; ++d)
                    if (frame->GetHitCode(int(corner.x()) + d, int(corner.y()) - d) == rdsRotate) {
                        first = first ? first : d;
                        last = d;
                    }
                const int d = (first + last) / 2;
                if (first)
                    found = QPointF(int(corner.x()) + d, int(corner.y()) - d);
            }
            vgui::Report(windowPoint(found));
        } else if (c == u"paint") {
            edit->SetWorkspaceMode(static_cast<quint8>(f.value(1).toInt()));
            edit->SetPaintMode(edit->PaintMode);
            edit->SetViewExtras(static_cast<quint8>(f.value(2).toInt()));
            repainted();
            vgui::Report({QStringLiteral("painted")});
        } else if (c == u"overlays") {
            const QString clip = home.path() + QStringLiteral("/stamp.clp");
            QFile file(clip);
            if (file.open(QIODevice::WriteOnly))
                file.write("<?xml version=\"1.0\"?>\n<svg width=\"10\" height=\"10\">"
                           "<circle cx=\"5\" cy=\"5\" r=\"4.5\" fill=\"#E63946\" stroke=\"#1D3557\"/></svg>\n");
            file.close();
            const QStringList entries = {
                QStringLiteral("filledrect;area;all;1;20;20;80;40;#C0A8DADC"),
                QStringLiteral("rect;safety;all;1;10;10;596;296;2;#FF1D3557"),
                QStringLiteral("line;fold;all;1;303;0;303;306;3;#FFE63946"),
                QStringLiteral("image;logo;all;1;{data}/splash.jpg;20;230;90;60;200;0"),
                QStringLiteral("clipart;stamp;all;1;%1;520;20;60;60").arg(clip),
                QStringLiteral("text;label;all;1;DejaVu Sans;8;1;5;#FF1D3557;0;20;70;120;20"),
            };
            QString text = QStringLiteral("[layers]\ncount=%1\nannotation=1\n").arg(entries.size());
            for (int i = 0; i < entries.size(); ++i)
                text += QString::number(i) + u'=' + entries[i] + u'\n';
            edit->GuiLayers->Load(*TZuMemIniFile::FromText(text));
            edit->GuiLayers->Annotation = 1;
            if (edit->GuiLayers->GuiTexts.isEmpty())
                edit->GuiLayers->GuiTexts = QStringList{QStringLiteral("Overlay text")};
            edit->SetPaintMode(edit->PaintMode);
            repainted();
            vgui::Report({QStringLiteral("overlays"), QString::number(edit->GuiLayers->Entries().size())});
        } else if (c == u"fit") {
            // The spread fitted into the window as it is now on screen.
            if (auto *s = dynamic_cast<TFBDoublePage *>(edit->GetCurrentDoublePage())) {
                const float w = edit->WorkspaceWidthMM;
                edit->WorkspaceWidthMM = 0;
                edit->SetWorkspaceSize(50, 60, s->Height, w);
            }
            repainted();
            vgui::Report({QStringLiteral("scale"), N(img->ScaleX())});
        } else if (c == u"other") {
            vgui::ShowAndReport(other, QStringLiteral("other"));
        } else if (c == u"spread") {
            edit->Navigate(f.value(1).toInt());
            repainted();
            vgui::Report({QStringLiteral("spread"), QString::number(edit->CurrentSpread)});
        }
    });
    vgui::ShowAndReport(window, QStringLiteral("workspace"));
}
