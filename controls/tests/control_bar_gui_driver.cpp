// Scenes of the control set's own controls: the progress window, and a demo
// window with a tool bar from the built strips, a tip of the message bar
// bound to the user settings, an owner-drawn pop-up menu and a collapsible
// splitter.
//
// Commands: "finish" ends a modal progress run with OK; "popup X Y" opens
// the pop-up at (X, Y) of the demo window; "geometry NAME" reports
// "geometry NAME x y w h" of a widget of the window, relative to it.

#include "controls/imagelist/zu_image_list.h"
#include "controls/menus/zu_menu.h"
#include "controls/menus/zu_popup_helpers.h"
#include "controls/panels/zu_panel.h"
#include "controls/progress/progress_window.h"
#include "controls/splitter/splitter_ex.h"
#include "controls/tests/edition_gui_driver.h"
#include "controls/toolbar/zu_toolbar.h"
#include "core/environment/settings.h"
#include "core/i18n/language_source.h"
#include "tests/support/gui_driver.h"

#include <QElapsedTimer>
#include <QApplication>
#include <QMainWindow>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

void ReportResult(const char *what, int value) {
    vgui::Report({QLatin1String(what), QString::number(value)});
}

void ReportGeometry(QWidget *window, const QString &name) {
    auto *w = window->findChild<QWidget *>(name);
    if (!w)
        return vgui::Report({QStringLiteral("geometry"), name, QStringLiteral("none")});
    const QPoint at = w->mapTo(window, QPoint(0, 0));
    vgui::Report({QStringLiteral("geometry"), name, QString::number(at.x()), QString::number(at.y()),
                  QString::number(w->width()), QString::number(w->height())});
}

// A long task's worker: works in steps until the window is cancelled.
void KeepWorking(TProgressWindow *sender, void *, int &step, int &position, int &, quint8 &done) {
    // Until Esc, however fast the steps come on this machine; a minute at most.
    static QElapsedTimer running;
    if (step == 0) {
        // Reported once it has the keyboard, as it has for a user who sees it
        // come up: on a loaded machine the window manager gives it the focus
        // a while after it is shown, and an Esc before that goes elsewhere.
        auto *active = new QTimer(sender);
        QObject::connect(active, &QTimer::timeout, sender, [active, sender] {
            if (!sender->isActiveWindow())
                return;
            active->stop();
            vgui::ReportWhenShown(sender, QStringLiteral("progress"));
        });
        active->start(20);
        running.start();
    }
    position = step % 100;
    sender->SetPosition(position + 1, 50);
    if (sender->Cancelled || running.elapsed() > 60000)
        done = 2;
}

} // namespace

// A modal progress run with a status wider than the bar's minimum; args:
// "cancel" or "nocancel". The run goes on until Cancel or "finish".
VGUI_SCENE(progress) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    const bool canCancel = args.value(0) == QLatin1String("cancel");
    vgui::OnCommand([](const QStringList &fields) {
        if (fields.value(0) == QLatin1String("finish") && ProgressWindow)
            ProgressWindow->Finish();
    });
    const int result = ProgressExecute(
        QStringLiteral("Volumbra"), QStringLiteral("Saving the photo book with all its pictures and texts"), nullptr,
        canCancel, nullptr,
        [](TProgressWindow *sender) {
            vgui::Report({QStringLiteral("bar"), QString::number(sender->ProgressBar->width())});
            vgui::ReportWhenShown(sender, QStringLiteral("progress"));
        },
        [](TProgressWindow *, int &position) { position = (position + 1) % 100; });
    ReportResult("result", result);
    QCoreApplication::quit();
}

// The demo window of the control set in the language of the user settings.
VGUI_SCENE(demo) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    auto *form = new QMainWindow;
    form->setObjectName(QStringLiteral("frmDemo"));
    form->setWindowTitle(QStringLiteral("Volumbra"));
    form->setAttribute(Qt::WA_DeleteOnClose);
    auto *lng = new TLanguageSource(form);
    lng->SetReadLanguageFromIni(true);
    lng->Loaded();
    const bool rtl = lng->IsRightToLeft();
    auto *xp = new TZuMenu(form);
    xp->Loaded();
    xp->SetActive(true);

    auto *central = new QWidget(form);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Tool bar from the main window's strips: 24 px pictures, 33 x 32 buttons.
    auto *images = new TZuImageList(24, 24, form);
    auto *disabledImages = new TZuImageList(24, 24, form);
    LoadImageListPair(images, disabledImages, QStringLiteral("ZU_IL_TOOLBAR"));
    auto *bar = new TZuToolBar(central);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setFixedHeight(36);
    bar->SetButtonWidth(33);
    bar->SetButtonHeight(32);
    bar->SetImages(images);
    bar->SetDisabledImages(disabledImages);
    const struct {
        const char *name;
        int image;
        TZuToolbarButtonStyle style;
        bool enabled;
    } buttons[] = {
        {"tbNew", 0, patbsButton, true},         {"tbOpen", 1, patbsButton, true},
        {"tbSave", 2, patbsButton, false},       {"tbSep1", -1, patbsDivider, true},
        {"tbUndo", 10, patbsButton, true},       {"tbRedo", 11, patbsButton, false},
        {"tbSep2", -1, patbsDivider, true},      {"tbObjectCut", 14, patbsButton, true},
        {"tbObjectCopy", 15, patbsButton, true}, {"tbObjectPaste", 16, patbsButton, true},
        {"tbBlank", -1, patbsButton, false},     {"tbSep3", -1, patbsDivider, true},
        {"tbOrder", 4, patbsButton, true},
    };
    int left = 0;
    for (const auto &b : buttons) {
        auto *button = new TZuToolbarButton(bar);
        button->setObjectName(QLatin1String(b.name));
        button->SetImageIndex(b.image);
        button->SetStyle(b.style);
        button->setEnabled(b.enabled);
        button->move(left, 0);
        left += 40;
    }
    auto *help = new TZuToolbarButton(bar);
    help->setObjectName(QStringLiteral("tbHelp"));
    help->SetImageIndex(9);
    help->SetAlignRight(true);
    help->move(left, 0);
    layout->addWidget(bar);

    // One tip, bound to [messages] spine of the user settings.
    auto *messages = new TZuMessageBarContainer(central);
    messages->setObjectName(QStringLiteral("MessageBar"));
    messages->ButtonHint = QStringLiteral("Close");
    auto *menuImages = new TZuImageList(16, 16, form);
    LoadImageListPair(menuImages, nullptr, QStringLiteral("ZU_IL_STANDARD"));
    LoadImageListPair(menuImages, nullptr, QStringLiteral("ZU_IL_EXTRA"));
    LoadImageListPair(menuImages, nullptr, QStringLiteral("ZU_IL_NAVI"));
    messages->ImageList = menuImages;
    messages->OnClick = [](TZuMessageBar *sender) { vgui::Report({QStringLiteral("tipclick"), sender->Id}); };
    TZuMessageBar *tip = messages->AddMessage(
        GetLngTextW(MainLanguageFile(), CurrentLanguage(), QStringLiteral("frmMain"), QStringLiteral("TxtMsgBarspine")),
        QStringLiteral("messages"), QStringLiteral("spine"), QStringLiteral("tip_spine"), 29, 22);
    if (tip)
        tip->setObjectName(QStringLiteral("tip_spine"));
    vgui::Report({QStringLiteral("tip"), tip ? QStringLiteral("shown") : QStringLiteral("none")});
    layout->addWidget(messages);

    // The work area: a panel that the splitter collapses, and the page.
    auto *splitter = new TZuSplitter(Qt::Horizontal, central);
    splitter->setObjectName(QStringLiteral("Splitter"));
    auto *panel = new TZuPanel(splitter);
    panel->setObjectName(QStringLiteral("panLeft"));
    panel->setMinimumWidth(0);
    auto *page = new TZuPanel(splitter);
    page->setObjectName(QStringLiteral("panPage"));
    QPalette white = page->palette();
    white.setColor(QPalette::Window, Qt::white);
    page->setPalette(white);
    splitter->addWidget(panel);
    splitter->addWidget(page);
    splitter->setSizes({200, 400});
    TSplitterEx *handle = splitter->SplitterHandle(1);
    handle->setObjectName(QStringLiteral("SplitterEx"));
    handle->SetAlign(rtl ? saRight : saLeft);
    QObject::connect(handle, &TSplitterEx::OnMaximize, [] { vgui::Report({QStringLiteral("splitter"), QStringLiteral("maximize")}); });
    QObject::connect(handle, &TSplitterEx::OnRestore, [] { vgui::Report({QStringLiteral("splitter"), QStringLiteral("restore")}); });
    layout->addWidget(splitter, 1);
    form->setCentralWidget(central);

    // The object pop-up of the main window, built from its table.
    auto *popup = new TZuPopupMenu(form);
    popup->setObjectName(QStringLiteral("ObjectPopup"));
    popup->SetImages(menuImages);
    BuildPopupMenu(popup,
                   {{256, 0, -1, 0}, {256, 0x63, -1, 0}, {256, 0, 5, 0x4058}, {256, 0, 6, 0x4043},
                    {256, 0, 7, 0x4056}, {256, 0, 8, 0}, {256, 0x63, -1, 0}, {256, 1, -1, 0}, {256, 0, -1, 0},
                    {256, 8, -1, 0}, {256, 0, -1, 0}, {256, 0x73, -1, 0}, {256, 0, -1, 0}},
                   rtl ? QStringLiteral("עריכה;-;גזירה;העתקה;הדבקה;מחיקה;-;נעילה;סידור;לחזית;לרקע;-;בדיקה")
                       : QStringLiteral("Edit;-;Cut;Copy;Paste;Delete;-;Lock;Arrange;To front;To back;-;Check"),
                   [](QAction *sender) { vgui::Report({QStringLiteral("popupclick"), QString::number(MenuTag(sender))}); });
    xp->InitMenu(popup);
    EnablePopupItem(popup, 260, false); // Delete

    // A tool button runs a long task that Esc cancels.
    QObject::connect(bar->findChild<TZuToolbarButton *>(QStringLiteral("tbOrder")), &TZuToolbarButton::clicked, [] {
        const bool ok = ProgressExecuteLoop(QStringLiteral("Volumbra"), QStringLiteral("Packing the order"), nullptr,
                                            true, nullptr, KeepWorking, nullptr);
        ReportResult("loop", ok ? 1 : 0);
    });

    vgui::OnCommand([form, popup](const QStringList &fields) {
        if (fields.value(0) == QLatin1String("geometry")) {
            ReportGeometry(form, fields.value(1));
        } else if (fields.value(0) == QLatin1String("menuitems")) {
            // How many follow: the menu's own items (a submenu's stay inside it).
            vgui::Report({QStringLiteral("items"), QString::number(popup->actions().size())});
            for (QAction *a : popup->actions()) {
                const QRect r = popup->actionGeometry(a);
                vgui::Report({QStringLiteral("item"), QString::number(MenuTag(a)), QString::number(r.x()),
                              QString::number(r.y()), QString::number(r.width()), QString::number(r.height())});
            }
        } else if (fields.value(0) == QLatin1String("popup")) {
            const QPoint at = form->mapToGlobal(QPoint(fields.value(1).toInt(), fields.value(2).toInt()));
            QTimer::singleShot(0, popup, [popup] { vgui::ReportWhenShown(popup, QStringLiteral("menu")); });
            popup->popup(at);
        }
    });
    const QPalette pal = QApplication::palette();
    vgui::Report({QStringLiteral("palette"), pal.color(QPalette::Button).name(), pal.color(QPalette::Highlight).name(),
                  pal.color(QPalette::Dark).name()});
    form->resize(700, 450);
    vgui::ShowAndReport(form, QStringLiteral("demo"));
}
