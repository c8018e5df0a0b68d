// The main window of the demo installation on the demo photo book, for the
// tools panel's effect rows and menu, pictures placed at the default place
// and camera photographs, driven by commands.

#include "controls/buttons/zu_buttons.h"
#include "controls/menus/zu_menu.h"
#include "controls/templatebox/template_box.h"
#include "controls/thumbnails/image_list_model.h"
#include "document/elements/image_object.h"
#include "document/elements/layout_effect.h"
#include "document/elements/layout_object.h"
#include "document/model/object_ini.h"
#include "workspace/browser/browser_frames.h"
#include "workspace/browser/explorer_tree.h"
#include "workspace/browser/fm_explorer.h"
#include "workspace/browser/fm_image_view.h"
#include "workspace/panels/library/fm_library.h"
#include "workspace/tests/demo_book_window.h"
#include "workspace/tools/fm_effect.h"
#include "workspace/tools/fm_tools.h"

#include <QTabWidget>
#include <QTimer>

namespace {

TfmTools *Tools(TfrmMain &Main) { return Main.findChild<TfmTools *>(QStringLiteral("Tools")); }

// The tools of the selected element on its effects page.
void ShowEffects(TfrmMain &Main) {
    TfmTools *tools = Tools(Main);
    tools->UpdateFromSelection();
    if (auto *pages = tools->findChild<QTabWidget *>(QStringLiteral("PageControl")))
        pages->setCurrentIndex(tpEffects);
}

QString Point(const QWidget *w, int x, int y) {
    const QPoint at = w->mapTo(w->window(), QPoint(x, y));
    return QString::number(at.x()) + u'\t' + QString::number(at.y());
}

} // namespace

VGUI_SCENE(panels) {
    static TfrmMain *main = DemoBookWindow(12);
    if (!main)
        return QCoreApplication::exit(1);
    main->Editor()->Navigate(2, false);
    vgui::OnCommand([](const QStringList &fields) {
        TFBEdit *e = main ? main->Editor() : nullptr;
        if (!e)
            return;
        const QString command = fields.value(0);
        if (command == u"place") {
            // As a double click on a listed picture places it.
            main->PlaceImageFile(fields.value(1), nullptr, StateBit(losSelected), -9999, -9999, -10000, -10000);
            auto *image = dynamic_cast<TFBImageObject *>(e->Selected);
            const auto *spread = image ? image->Ini->Page : nullptr;
            vgui::Report({QStringLiteral("placed"), image ? image->Ini->Id : QString(),
                          spread ? QString::number(image->X, 'f', 1) : QString(),
                          image ? QString::number(image->Width, 'f', 1) : QString(),
                          image ? QString::number(image->Height, 'f', 1) : QString(),
                          image ? image->Properties.CornerOrder : QString()});
        } else if (command == u"effect") {
            // A frame from the demo effects on the selected element.
            if (e->Selected)
                e->ObjectCommand(3, QStringLiteral("{effect}/effects.lib|framedshadow"), e->Selected);
            ShowEffects(*main);
            TfmEffect *row = Tools(*main)->EffectRow(3);
            vgui::Report({QStringLiteral("effect"), QString::number(row && row->Effect ? 1 : 0)});
        } else if (command == u"turnbutton") {
            // Where the frame row's turn button is, in the window.
            TfmEffect *row = Tools(*main)->EffectRow(3);
            auto *b = row ? row->findChild<QWidget *>(QStringLiteral("sbtRotateMirror")) : nullptr;
            if (!b || b->isHidden())
                return vgui::Report({QStringLiteral("turnat")});
            vgui::Report({QStringLiteral("turnat"), Point(b, b->width() / 2, b->height() / 2)});
        } else if (command == u"menuwatch") {
            QMenu *menu = Tools(*main)->EffectMenu();
            QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
                QTimer::singleShot(0, menu, [menu] { vgui::ReportWhenShown(menu, QStringLiteral("effectmenu")); });
            }, Qt::SingleShotConnection);
            vgui::Report({QStringLiteral("watching")});
        } else if (command == u"reopen") {
            // Saved and opened again; the element selected by its id.
            const QString id = e->Selected && e->Selected->Ini ? e->Selected->Ini->Id : QString();
            const int spread = e->CurrentSpread;
            TZuNewData d;
            d.FileName = fields.value(1);
            const bool ok = e->Save(d.FileName, QString(), QString()) && main->OpenProject(d, false);
            e = main->Editor();
            e->Navigate(spread, false);
            e->SetSelectedObject(e->FindObjectOnSpread(id));
            ShowEffects(*main);
            TfmEffect *row = Tools(*main)->EffectRow(3);
            const auto *chooser = row ? row->findChild<TZuDropDownButtonEx *>(QStringLiteral("sbtEffect")) : nullptr;
            vgui::Report({QStringLiteral("reopened"), QString::number(ok),
                          QString::number(row && row->Effect && row->Effect->Preview ? 1 : 0),
                          QString::number(chooser ? chooser->MainButton()->Preview().isNull() ? 0 : 1 : 0)});
        } else if (command == u"browse") {
            if (TfmExplorer *explorer = ExplorerFrame(*main))
                explorer->Tree()->BrowseTo(fields.value(1));
            vgui::Report({QStringLiteral("browsing")});
        } else if (command == u"thumbs") {
            // The image browser's pictures and how many show their thumbnail.
            int shown = 0, count = 0;
            if (TfmImageView *images = ImageViewFrame(*main)) {
                count = images->Model()->Count();
                for (int i = 0; i < count; ++i)
                    shown += images->Model()->Item(i).Thumb.isNull() ? 0 : 1;
            }
            vgui::Report({QStringLiteral("thumbs"), QString::number(count), QString::number(shown)});
        } else if (command == u"clipart") {
            // The first clip art in the preview: where it is drawn in the panel.
            TfmImageView *images = ImageViewFrame(*main);
            images->findChild<QTabWidget *>(QStringLiteral("PageControl"))->setCurrentIndex(1);
            TTemplateBox *box = images->ClipartBox();
            if (box->CellCount() > 0)
                box->Cells(0)->Select(Qt::NoModifier);
            images->RefreshPreview();
            const QRect drawn = images->Preview()->DrawnRect();
            vgui::Report({QStringLiteral("clipart"), QString::number(drawn.width()), QString::number(drawn.height()),
                          QString::number(images->Preview()->width()), QString::number(images->Preview()->height())});
        } else if (command == u"library") {
            main->Library()->SelectTab(ltBackground);
            vgui::Report({QStringLiteral("library")});
        } else if (command == u"close") {
            QCoreApplication::quit();
        }
    });
    vgui::ShowAndReport(main, QStringLiteral("main"));
}
