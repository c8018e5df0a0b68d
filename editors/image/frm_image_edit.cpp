/*
 * The image editor dialog keeps one working bitmap and a picture record (crop, colours,
 * sharpening, toning, aspect-ratio lock) and edits them for a book's picture element or for a new
 * picture from a file, a scanner or the clipboard. Every way in ends in SetProperties, which
 * writes the record into the controls, rebuilds the preview and crop frame, and refreshes the
 * tabs, status bar and commands. One undo step is kept: RecordUndo stores the bitmap and record,
 * and UndoRedo swaps them with the current ones, so undoState_ moves between 1 (undo possible) and
 * 2 (redo possible). A modal action begun by SetAction locks the rest of its tab until EndAction
 * runs its callback; while it runs, closing, changing tabs and most commands are refused or asked
 * about. Results go to the element through ApplyToObject, or through RenderResult to a file or the
 * clipboard.
 */
#include "editors/image/frm_image_edit.h"

#include "controls/dialogs/html_info_viewer.h"
#include "controls/dialogs/key_preview.h"
#include "controls/dialogs/zu_dialogs.h"
#include "controls/imagelist/zu_image_list.h"
#include "controls/layout/control_layout.h"
#include "controls/menus/zu_menu.h"
#include "controls/progress/progress_window.h"
#include "controls/splitter/splitter_ex.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/help.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/url_placeholders.h"
#include "core/formats/bitmap_storage.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/startup/environment.h"
#include "core/util/clipboard.h"
#include "core/util/file_utils.h"
#include "core/util/numbers.h"
#include "core/util/wait_cursor.h"
#include "document/editor/fb_edit.h"
#include "document/elements/image_object.h"
#include "document/model/object_ini.h"
#include "editors/image/frm_scan_source.h"
#include "editors/image/image_edit_model.h"
#include "editors/image/image_scan.h"
#include "editors/magnifier/frm_magnifier.h"
#include "graphics/imaging/bitmap_helpers.h"
#include "graphics/imaging/image_orientation.h"
#include "graphics/imaging/image_tools.h"
#include "platform/codecs/image_limits.h"
#include "platform/scanner/sane_scanner.h"
#include "ui_frm_image_edit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QUrl>

#include <cmath>

namespace {

// Settings section under which LoadSettings and SaveSettings keep the last folder, both splitters,
// the active tab and the save dialog's file type.
const QString kSection = QStringLiteral("imageeditor");

// The help pages of the five tabs, in tab order.
const QStringList kTabPages = {QStringLiteral("ie_size"), QStringLiteral("ie_rotatemirror"),
                               QStringLiteral("ie_colors"), QStringLiteral("ie_optimize"),
                               QStringLiteral("ie_effects")};

// Index of the tool bar's and the menus' pictures in the editor's lists
// (ZU_IL_STANDARD, then ZU_IL_IMAGEEDIT from 14, then ZU_IL_EXTRA).
enum : int {
    // These numbers index images_ and disabledImages_, which FormCreate fills strip by strip, so
    // they hold only while the strips keep their order and sizes; StatusBarDrawPanel takes the
    // four status icons from here.
    iiOpen = 14, iiScan = 15, iiPaste = 16, iiSave = 17, iiRotationStatus = 18, iiSizeStatus = 19,
    iiUndo = 20, iiRedo = 21, iiScaleStatus = 22, iiCropStatus = 23, iiMagnifier = 24, iiHelp = 25,
    iiSelectAll = 26, iiCopy = 27,
};

// One panel of the status bar, drawn by the form.
class TStatusPanel : public QWidget {
public:
    // The minimum height of 18 leaves room for the 16-pixel icon that StatusBarDrawPanel centres
    // vertically; the width is the caller's, one of FormCreate's three panel widths.
    TStatusPanel(QWidget *parent, std::function<void(QPainter &, const QRect &)> draw, int width)
        : QWidget(parent), draw_(std::move(draw)) {
        setMinimumWidth(width);
        setMinimumHeight(18);
    }

protected:
    // The panel paints nothing of its own: it hands its painter and whole rectangle to the form's
    // callback, which reads the text of its panel index.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        draw_(p, rect());
    }

private:
    // The form's drawing function, bound to this panel's index when FormCreate creates it.
    std::function<void(QPainter &, const QRect &)> draw_;
};

// The controls of a tab that actions enable and disable: the fields,
// buttons, boxes and labels, not the parts inside them.
QList<QWidget *> TabControls(QWidget *tab) {
    // findChildren searches all descendants, so the widgets composite controls are built from
    // appear too; only labels, buttons, line edits and combo boxes are kept, and of those only
    // ones with no line edit or combo box between them and the tab.
    QList<QWidget *> out;
    for (QWidget *w : tab->findChildren<QWidget *>()) {
        // Any other kind of widget, such as a group box or a plain container, is skipped;
        // disabling it would disable everything inside it, including controls a running action
        // keeps enabled.
        if (!qobject_cast<QLabel *>(w) && !qobject_cast<QAbstractButton *>(w) && !qobject_cast<QLineEdit *>(w) &&
            !qobject_cast<QComboBox *>(w))
            continue;
        bool inner = false;
        // The walk stops at the tab, so a combo box placed directly on the tab is kept while, for
        // example, the line edit inside an editable combo box is dropped, its parent being the
        // combo box.
        for (QWidget *p = w->parentWidget(); p && p != tab; p = p->parentWidget())
            if (qobject_cast<QLineEdit *>(p) || qobject_cast<QComboBox *>(p))
                inner = true;
        if (!inner)
            out << w;
    }
    return out;
}

// Starting folder of the save dialog when no remembered folder exists; when the platform reports
// no pictures location the empty result falls back to the home folder.
QString PicturesFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return pictures.isEmpty() ? QDir::homePath() : pictures;
}

// The extension as the editor writes it: one of its own list, whole.
bool IsEditorExtension(const QString &fileName) {
    // Lower-cased so "Photo.PNG" is tested as "png"; a name with no suffix is refused before the
    // list is searched.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext.isEmpty())
        return false;
    // The editor's list is split at dots with empty parts dropped, and contains() compares whole
    // entries, so a suffix that only begins an entry, such as "jp", does not match.
    return ImageEditorExtensions().split(u'.', Qt::SkipEmptyParts).contains(ext);
}

} // namespace

// --- Set-up ------------------------------------------------------------------------

TfrmImageEdit::TfrmImageEdit(const TImageEditorContext &Context, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TfrmImageEdit>()), context_(Context) {
    // The form's widgets must exist before CreateMenus puts their actions into menus, and lng_
    // before FormCreate, which reads texts and asks it for Chinese and right-to-left languages.
    ui_->setupUi(this);
    // A dialog class shown as a normal top-level window with title, system menu, minimise,
    // maximise and close buttons.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    CreateMenus();
    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();
    FormCreate();
}

// FormDestroy runs in the destructor's body, while ui_ and the bitmaps still exist, since
// SaveSettings reads the splitters, panels and tab control.
TfrmImageEdit::~TfrmImageEdit() { FormDestroy(); }

// The menu bar goes into the dialog's own layout, so the form's layout must exist here, which
// setupUi in the constructor provides.
void TfrmImageEdit::CreateMenus() {
    mainMenu_ = new QMenuBar(this);
    mainMenu_->setObjectName(QStringLiteral("MainMenu"));
    layout()->setMenuBar(mainMenu_);
    // A null entry in the list becomes a separator, so the menus below mark their groups with
    // nullptr.
    const auto menu = [this](const char *name, const char *title, const QList<QAction *> &items) {
        QMenu *m = mainMenu_->addMenu(QString::fromLatin1(title));
        m->setObjectName(QLatin1String(name));
        for (QAction *a : items) {
            if (a)
                m->addAction(a);
            else
                m->addSeparator();
        }
        return m;
    };
    Ui::TfrmImageEdit &u = *ui_;
    menu("mnuFile", "&File",
         {u.mnuFileOpen, u.mnuFileScan, u.mnuFileClipboard, nullptr, u.mnuFileSave, nullptr, u.mnuFileApply,
          u.mnuFileCancel});
    menu("mnuEdit", "&Edit",
         {u.mnuEditUndo, u.mnuEditRedo, u.mnuEditReset, nullptr, u.mnuEditSelectAll, u.mnuEditSelectAR,
          u.mnuEditLockAR, nullptr, u.mnuEditClipboardCopy});
    menu("mnuWindow", "&Window", {u.mnuWindowMagnifier, u.mnuWindowTools, u.mnuWindowTips});
    menu("mnuHelp", "&Help", {u.mnuHelpIndex});
    // Context menu for the picture, shown on right click (ConnectControls); ShowActionControls
    // later shows either its Apply and Cancel entries or the others by their tags.
    pmnuTools_ = new QMenu(this);
    pmnuTools_->setObjectName(QStringLiteral("pmnuTools"));
    for (QAction *a : {u.pmnuToolsSelectAll, u.pmnuToolsSelectAR, u.pmnuToolsLockAR, u.pmnuToolsReset,
                       u.pmnuToolsClipboard, u.pmnuToolsApply, u.pmnuToolsCancel})
        pmnuTools_->addAction(a);
}

// Runs once from the constructor; the numbered steps are in an order that matters: the image lists
// before the icons, the bitmaps before the view, and LoadSettings before loading_ is cleared.
void TfrmImageEdit::FormCreate() {
    Ui::TfrmImageEdit &u = *ui_;
    // 1. Menus drawn as the program draws them; no action yet.
    menuStyle_ = new TZuMenu(this);
    menuStyle_->setObjectName(QStringLiteral("ZuMenu"));
    menuStyle_->Loaded();
    menuStyle_->InitMenu(mainMenu_);
    menuStyle_->InitMenu(pmnuTools_);
    // No modal action runs at start, so UpdateCommands, FormCloseQuery and PageControlChanging
    // treat the form as idle.
    action_ = maNone;
    // Indexed with value() later, so a tab index beyond the list yields an empty page name instead
    // of a failure.
    helpPages_ = kTabPages;

    // 2. The auto-correction modes.
    u.cbColorAutoCorrect->clear();
    // The items come from one language text separated by semicolons; GetProperties stores the
    // selected index as ColourMode and ControlsFromProperties selects by it, so item order is the
    // stored value.
    u.cbColorAutoCorrect->addItems(Text(QStringLiteral("TxtAutoCorrection")).split(u';'));
    // An item whose text is exactly "-" is drawn as a horizontal line across the middle of its row
    // instead of as text.
    u.cbColorAutoCorrect->SetOnDrawItem([](TZuComboBox *sender, QPainter &painter, int index, const QRect &rect,
                                           QStyle::State state, bool) {
        const QString item = sender->itemText(index);
        const QPalette pal = sender->palette();
        if (item == QLatin1String("-")) {
            painter.fillRect(rect, pal.color(QPalette::Base));
            painter.setPen(pal.color(QPalette::Mid));
            painter.drawLine(rect.left(), rect.center().y(), rect.right(), rect.center().y());
            return;
        }
        const bool selected = state & QStyle::State_Selected;
        painter.fillRect(rect, pal.color(selected ? QPalette::Highlight : QPalette::Base));
        painter.setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, item);
    });
    // The first mode is shown until a record sets another.
    u.cbColorAutoCorrect->setCurrentIndex(0);

    // 3. The pictures of the menus, the tool bar and the status bar.
    images_ = CreateImageList(16, 16);
    disabledImages_ = CreateImageList(16, 16);
    for (const char *strip : {"ZU_IL_STANDARD", "ZU_IL_IMAGEEDIT", "ZU_IL_EXTRA"})
        LoadImageListPair(images_.get(), disabledImages_.get(), QLatin1String(strip));
    u.ToolBar->SetImages(images_.get());
    u.ToolBar->SetDisabledImages(disabledImages_.get());
    const std::pair<QAction *, int> icons[] = {
        {u.mnuFileOpen, iiOpen},           {u.mnuFileScan, iiScan},           {u.mnuFileClipboard, iiPaste},
        {u.mnuFileSave, iiSave},           {u.mnuEditUndo, iiUndo},           {u.mnuEditRedo, iiRedo},
        {u.mnuEditSelectAll, iiSelectAll}, {u.pmnuToolsSelectAll, iiSelectAll}, {u.mnuEditClipboardCopy, iiCopy},
        {u.pmnuToolsClipboard, iiCopy},    {u.mnuWindowMagnifier, iiMagnifier}, {u.mnuHelpIndex, iiHelp},
    };
    // Each action gets a normal pixmap and a disabled one from the same index, so greyed menu
    // items show the strip's own disabled drawing.
    for (const auto &[action, index] : icons) {
        QIcon icon(QPixmap::fromImage(images_->GetBitmap(index)));
        icon.addPixmap(QPixmap::fromImage(disabledImages_->GetBitmap(index)), QIcon::Disabled);
        action->setIcon(icon);
    }
    // Each tool button's index comes from its "ImageIndex" property; a button without that
    // property gets index 0.
    for (TZuToolButton *b : {u.tbOpen, u.tbScan, u.tbClipboard, u.tbSave, u.tbUndo, u.tbRedo, u.tbMagnifier, u.tbHelp})
        b->SetImageIndex(b->property("ImageIndex").toInt());
    // Checkable so the button can show whether the magnifier window is open; mnuWindowClick reads
    // and sets this state.
    u.tbMagnifier->setCheckable(true);
    // Each rotate and mirror button takes its own glyph, 0 to 4, from the same strip.
    for (const auto &[button, index] : std::initializer_list<std::pair<QToolButton *, int>>{
             {u.sbtRotateLeft, 0}, {u.sbtRotate180, 1}, {u.sbtRotateRight, 2}, {u.sbtMirrorHorz, 3}, {u.sbtMirrorVert, 4}})
        LoadButtonGlyphs(QStringLiteral("ZU_IL_MIRRORROTATE"), {button}, {index});
    LoadButtonGlyphs(QStringLiteral("ZU_IL_ASPECTRATIO"), {u.sbtCropApply}, {0});
    // The picture and the tools take the height; the status bar keeps one line.
    u.StatusBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Only when the form's layout is a box layout can it give the main splitter the spare height.
    if (auto *box = qobject_cast<QBoxLayout *>(layout()))
        box->setStretchFactor(u.splMain, 1);
    auto *panels = u.StatusBar;
    // Fixed minimum widths of the three panels; the middle one gets stretch 1 and takes the rest
    // of the bar.
    const int panelWidths[3] = {260, 300, 90};
    for (int i = 0; i < 3; ++i) {
        // Each panel captures its own index, so panel 0 draws status_[0], panel 1 status_[1],
        // panel 2 status_[2].
        auto *panel = new TStatusPanel(
            panels, [this, i](QPainter &p, const QRect &r) { StatusBarDrawPanel(p, i, r); }, panelWidths[i]);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panels->addWidget(panel, i == 1 ? 1 : 0);
    }
    ScaleStatusPanels(panels);

    // 4. The clipboard's changes enable or disable pasting.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app->clipboard(), &QClipboard::dataChanged, this, &TfrmImageEdit::UpdateCommands);

    // 5. The bitmaps.
    working_ = std::make_unique<Bitmap32>();
    undoStore_ = std::make_unique<TZuBitmapStorage>(TZuBitmapStorage::smMemory);
    resetStore_ = std::make_unique<TZuBitmapStorage>(TZuBitmapStorage::smFile);

    // 6. OK and Cancel 75 pixels wide at 96 dots per inch.
    const int buttonWidth = qRound(75 * logicalDpiX() / 96.0);
    u.btApply->setFixedWidth(buttonWidth);
    u.btCancel->setFixedWidth(buttonWidth);
    u.btApply->SetAlignRight(true);
    u.btCancel->SetAlignRight(true);
    u.ToolBar->Loaded();
    // Runs after the buttons and tool bar are set up, so the mirrored layout includes them.
    MirrorForRightToLeft();

    // 7. Chinese texts need the system's font.
    if (lng_->IsChinese()) {
        for (QWidget *w : {static_cast<QWidget *>(u.panAction), static_cast<QWidget *>(u.PageControl)})
            w->setFont(QApplication::font());
    }

    // Ranges and starting values are set before ConnectControls, so setting these values calls no
    // change handlers.
    SetupControlRanges();
    ConnectControls();

    // The view: the preview centred, its own paint stages.
    TImage32 &view = View();
    // The preview is resized into the view and centred, without scroll bars; the view's paint
    // stages and resizes are routed to the form.
    u.Image->SetScrollBars(false);
    view.SetScaleMode(TScaleMode::smResize);
    view.SetCentered(true);
    view.Color = 0xFFC0C0C0;
    view.OnPaintStage = [this](TImage32 &, Bitmap32 &buffer, int index) { ImagePaintStage(buffer, index); };
    view.OnResize = [this](TImage32 &) { ImageResize(); };
    u.splView->setStretchFactor(0, 1);
    u.splView->setStretchFactor(1, 0);
    u.splMain->setStretchFactor(0, 1);
    u.splMain->setStretchFactor(1, 0);
    // Maximising or restoring either splitter calls mnuWindowClick with the splitter as sender,
    // which matches no branch there, so only its closing step runs and sets the Tools and Tips
    // checks from the splitters.
    if (TSplitterEx *bottom = SplitterBottom()) {
        bottom->setObjectName(QStringLiteral("SplitterBottom"));
        bottom->SetAlign(saBottom);
        connect(bottom, &TSplitterEx::OnMaximize, this, [this, bottom] { mnuWindowClick(bottom); });
        connect(bottom, &TSplitterEx::OnRestore, this, [this, bottom] { mnuWindowClick(bottom); });
    }
    if (TSplitterEx *right = SplitterRight()) {
        right->setObjectName(QStringLiteral("SplitterRight"));
        right->SetAlign(saRight);
        connect(right, &TSplitterEx::OnMaximize, this, [this, right] { mnuWindowClick(right); });
        connect(right, &TSplitterEx::OnRestore, this, [this, right] { mnuWindowClick(right); });
    }
    // Default height of the tools pane, used unless LoadSettings reads a stored size between 1 and
    // 9999.
    bottomHeight_ = u.panTools->sizeHint().height();

    // 8. Near the screen's size; the normal paint stages; the settings.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // Placed 40 pixels inside the screen's free area and 80 pixels smaller, but at least 640 ×
        // 480: a free area of 1920 × 1040 gives 1840 × 960 at (40, 40).
        const QRect s = screen->availableGeometry();
        setGeometry(s.left() + 40, s.top() + 40, std::max(640, s.width() - 80), std::max(480, s.height() - 80));
    }
    SetPaintStages(pmNormal);
    ShowActionControls(false);
    LoadSettings();
    // Cleared only after LoadSettings, so the tab handler, CropChanged and SetProperties skip
    // their reactions to changes made while setting up.
    loading_ = false;
    UpdateCommands();
}

// Each row gives a field's minimum, maximum, step, decimals, unit text and starting value; crop
// and resample sizes start at 32 pixels, their minimum.
void TfrmImageEdit::SetupControlRanges() {
    Ui::TfrmImageEdit &u = *ui_;
    struct Range {
        TZuNumberEdit *edit;
        double minimum, maximum, increment;
        int decimals;
        const char *suffix;
        double value;
    };
    const Range ranges[] = {
        {u.seditCropLeft, 0, 9999, 1, 0, " px", 0},           {u.seditCropTop, 0, 9999, 1, 0, " px", 0},
        {u.seditCropWidth, 32, 12000, 1, 0, " px", 32},       {u.seditCropHeight, 32, 12000, 1, 0, " px", 32},
        {u.seditResampleWidth, 32, 12000, 1, 0, " px", 32},   {u.seditResampleHeight, 32, 12000, 1, 0, " px", 32},
        {u.seditFRotate, -180, 180, 1, 0, " \u00B0", 0},      {u.seditFRotateFine, -5, 5, 0.01, 2, " \u00B0", 0},
        {u.seditBrightness, -100, 100, 1, 0, " %", 0},        {u.seditContrast, -100, 100, 1, 0, " %", 0},
        {u.seditGamma, 0.1, 4.99, 0.1, 2, "", 1},             {u.seditR, -100, 100, 1, 0, " %", 0},
        {u.seditG, -100, 100, 1, 0, " %", 0},                 {u.seditB, -100, 100, 1, 0, " %", 0},
        {u.seditH, -180, 180, 1, 0, " %", 0},                 {u.seditS, -100, 100, 1, 0, " %", 0},
        {u.seditL, -100, 100, 1, 0, " %", 0},                 {u.seditSharpness, 0, 10, 1, 0, "", 0},
        {u.seditDespeckleSize, 0, 10, 1, 0, "", 0},           {u.seditNoiseSize, 0, 30, 1, 0, "", 0},
    };
    for (const Range &r : ranges) {
        // Any field with decimals holds floating-point values: fine rotation keeps two decimals
        // and moves in steps of 0.01; gamma also keeps two decimals.
        const bool fraction = r.decimals > 0;
        r.edit->SetValueType(fraction ? vtFloat : vtInteger);
        // The two field classes name their decimals setter differently, so each is cast for; a
        // field of neither class keeps its default decimals.
        if (auto *slider = qobject_cast<TJvxSliderSpinEdit *>(r.edit))
            slider->SetDecimals(r.decimals);
        else if (auto *spin = qobject_cast<TZuSpinEdit *>(r.edit))
            spin->SetDecimal(r.decimals);
        r.edit->SetMinValue(r.minimum);
        r.edit->SetMaxValue(r.maximum);
        r.edit->SetIncrement(r.increment);
        r.edit->SetValueAdd(QString::fromUtf8(r.suffix));
        r.edit->SetValue(r.value);
    }
    // Slider only: no typing, no spin buttons.
    for (TJvxSliderSpinEdit *e : {u.seditSharpness, u.seditDespeckleSize, u.seditNoiseSize}) {
        e->SetOptions(sseoNoSpinButtons);
        e->SetEditorEnabled(false);
    }
    // The gamma field stays hidden but is still set by ControlsFromProperties and read by
    // GetProperties, so the record's gamma passes through unchanged, starting at 1.
    u.seditGamma->setVisible(false);
    u.labGamma->setVisible(false);
}

// Most handlers receive the control or action that fired, so one click function per menu tells its
// sources apart by comparing pointers.
void TfrmImageEdit::ConnectControls() {
    Ui::TfrmImageEdit &u = *ui_;
    // Menus, tool bar and buttons.
    for (QAction *a : {u.mnuFileOpen, u.mnuFileScan, u.mnuFileClipboard, u.mnuFileSave, u.mnuFileApply, u.mnuFileCancel})
        connect(a, &QAction::triggered, this, [this, a] { mnuFileClick(a); });
    for (QAction *a : {u.mnuEditUndo, u.mnuEditRedo, u.mnuEditReset, u.mnuEditSelectAll, u.mnuEditSelectAR,
                       u.mnuEditLockAR, u.mnuEditClipboardCopy, u.pmnuToolsSelectAll, u.pmnuToolsSelectAR,
                       u.pmnuToolsLockAR, u.pmnuToolsReset, u.pmnuToolsClipboard})
        connect(a, &QAction::triggered, this, [this, a] { mnuEditClick(a); });
    for (QAction *a : {u.mnuWindowMagnifier, u.mnuWindowTools, u.mnuWindowTips})
        connect(a, &QAction::triggered, this, [this, a] { mnuWindowClick(a); });
    connect(u.mnuHelpIndex, &QAction::triggered, this, &TfrmImageEdit::mnuHelpClick);
    for (QAction *a : {u.pmnuToolsApply, u.pmnuToolsCancel})
        connect(a, &QAction::triggered, this, [this, a] { ActionClick(a); });
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(u.tbOpen), static_cast<QAbstractButton *>(u.tbScan),
                               static_cast<QAbstractButton *>(u.tbClipboard), static_cast<QAbstractButton *>(u.tbSave),
                               static_cast<QAbstractButton *>(u.btApply)})
        connect(b, &QAbstractButton::clicked, this, [this, b] { mnuFileClick(b); });
    // The Cancel button is passed as the Cancel menu action because mnuFileClick tests for
    // mnuFileCancel and not for btCancel.
    connect(u.btCancel, &QAbstractButton::clicked, this, [this] { mnuFileClick(ui_->mnuFileCancel); });
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(u.tbUndo), static_cast<QAbstractButton *>(u.tbRedo),
                               static_cast<QAbstractButton *>(u.btActionUndo), static_cast<QAbstractButton *>(u.btActionRedo),
                               static_cast<QAbstractButton *>(u.btActionReset)})
        connect(b, &QAbstractButton::clicked, this, [this, b] { mnuEditClick(b); });
    connect(u.tbMagnifier, &QAbstractButton::clicked, this, [this] { mnuWindowClick(ui_->tbMagnifier); });
    connect(u.tbHelp, &QAbstractButton::clicked, this, &TfrmImageEdit::mnuHelpClick);
    for (QAbstractButton *b : {u.btActionApply, u.btActionCancel})
        connect(b, &QAbstractButton::clicked, this, [this, b] { ActionClick(b); });
    connect(u.Viewer, &QTextBrowser::anchorClicked, this, &TfrmImageEdit::ViewerHotSpotClick);
    // The picture widget's context menu requests pop up the tools menu at the click, mapped to
    // screen coordinates.
    connect(u.Image, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmnuTools_->popup(ui_->Image->mapToGlobal(at)); });

    // Tabs.
    connect(u.PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (guard_ || loading_) {
            return;
        }
        if (!PageControlChanging(index))
            return;
        PageControlChange(index);
    });

    // Size.
    for (TZuSpinEdit *e : {u.seditCropLeft, u.seditCropTop, u.seditCropWidth, u.seditCropHeight})
        connect(e, &TZuNumberEdit::OnChange, this, [this, e] { SizeClick(e); });
    connect(u.sbtCropApply, &QAbstractButton::clicked, this, [this] { SizeClick(ui_->sbtCropApply); });
    connect(u.cbResample, &TZuComboBox::OnChange, this, [this] { SizeClick(ui_->cbResample); });
    for (TZuSpinEdit *e : {u.seditResampleWidth, u.seditResampleHeight})
        connect(e, &TZuNumberEdit::OnChange, this, [this, e] { SizeClick(e); });
    connect(u.sbtResampleApply, &QAbstractButton::clicked, this, [this] { SizeClick(ui_->sbtResampleApply); });

    // Rotate and mirror.
    for (QToolButton *b : {u.sbtRotateLeft, u.sbtRotate180, u.sbtRotateRight, u.sbtMirrorHorz, u.sbtMirrorVert})
        connect(b, &QAbstractButton::clicked, this, [this, b] { RotateClick(b); });
    // Rotation is updated both on every value change and when a spin ends, for the coarse and the
    // fine field alike.
    for (TJvxSliderSpinEdit *e : {u.seditFRotate, u.seditFRotateFine}) {
        connect(e, &TZuNumberEdit::OnChange, this, [this, e] { RotationChange(e); });
        connect(e, &TJvxSliderSpinEdit::OnAfterSpin, this, [this, e] { RotationChange(e); });
    }
    connect(u.chkbFFit, &QAbstractButton::clicked, this, [this] { RotationChange(ui_->chkbFFit); });

    // Colour.
    for (TJvxSliderSpinEdit *e : {u.seditBrightness, u.seditContrast, u.seditGamma, u.seditR, u.seditG, u.seditB,
                                  u.seditH, u.seditS, u.seditL}) {
        // Each colour field calls ColorChange with true when a spin begins and with false on each
        // change and when the spin ends.
        connect(e, &TJvxSliderSpinEdit::OnBeforeSpin, this, [this, e] { ColorChange(e, true); });
        connect(e, &TZuNumberEdit::OnChange, this, [this, e] { ColorChange(e, false); });
        connect(e, &TJvxSliderSpinEdit::OnAfterSpin, this, [this, e] { ColorChange(e, false); });
    }
    connect(u.cbColorAutoCorrect, &TZuComboBox::OnChange, this, &TfrmImageEdit::ColorClick);

    // Optimise.
    for (TJvxSliderSpinEdit *e : {u.seditSharpness, u.seditDespeckleSize, u.seditNoiseSize}) {
        connect(e, &TJvxSliderSpinEdit::OnBeforeSpin, this, [this, e] { OptimizeClick(e, true); });
        connect(e, &TZuNumberEdit::OnChange, this, [this, e] { OptimizeClick(e, false); });
        connect(e, &TJvxSliderSpinEdit::OnAfterSpin, this, [this, e] { OptimizeClick(e, false); });
    }
    connect(u.sbtRedEye, &QAbstractButton::clicked, this, [this] { OptimizeClick(ui_->sbtRedEye, false); });

    // Effects.
    for (QToolButton *b : {u.sbtToningGray, u.sbtToningSepia, u.sbtToningBrown, u.sbtToningCold})
        connect(b, &QAbstractButton::clicked, this, [this, b] { EffectClick(b); });

    // Key preview: Escape reaches the form from every control of its own
    // window (a slider's open track bar is a window of its own and takes
    // Escape itself).
    InstallKeyPreview(*this, [this](int Key) {
        if (Key != Qt::Key_Escape)
            return false;
        reject();
        return true;
    });
}

void TfrmImageEdit::MirrorForRightToLeft() {
    // Only a right-to-left language changes anything; otherwise the layout keeps its left-to-right
    // direction.
    if (!lng_->IsRightToLeft())
        return;
    // Layouts mirror themselves; the tool bar keeps its order, OK and Cancel
    // at its far end.
    setLayoutDirection(Qt::RightToLeft);
    ui_->ToolBar->setProperty("keepLeftToRight", true);
}


void TfrmImageEdit::FormDestroy() {
    // The magnifier is held through a guarded pointer, so it is deleted here only while it still
    // exists.
    if (magnifier_)
        delete magnifier_.data();
    // Settings are saved before the crop frame goes, since SaveSettings needs HasPicture and the
    // panels.
    SaveSettings();
    // Layers leave the view before it goes.
    toolLayer_.reset();
}

// --- Settings ----------------------------------------------------------------------

void TfrmImageEdit::LoadSettings() {
    // The last folder is read as stored; an empty or vanished folder is handled when the save
    // dialog opens.
    Ui::TfrmImageEdit &u = *ui_;
    lastFolder_ = UserIniReadWideString(kSection, QStringLiteral("directory"));
    // A value "shown;size" counts only when both parts parse; the size is taken only between 1 and
    // 9999. "0;250" hides the pane and remembers 250; "x;250" changes nothing.
    const auto pair = [](const QString &key, int &shown, int &size) {
        const QStringList v = UserIniReadString(kSection, key).split(u';');
        qint32 a = 0, b = 0;
        if (v.size() == 2 && ParseIntText(v[0], a) && ParseIntText(v[1], b)) {
            shown = a;
            if (b > 0 && b < 10000)
                size = b;
        }
    };
    int bottomShown = 1, rightShown = 1;
    pair(QStringLiteral("splitter_bottom"), bottomShown, bottomHeight_);
    pair(QStringLiteral("splitter_right"), rightShown, rightWidth_);
    // The picture gets the rest of the height or width, at least 1 pixel, so a form smaller than
    // the stored size still gives both panes a size.
    u.splView->setSizes({std::max(1, height() - bottomHeight_), bottomHeight_});
    u.splMain->setSizes({std::max(1, width() - rightWidth_), rightWidth_});
    // A stored 0 maximises the splitter, which hides that pane; the Tools and Tips checks below
    // show the same state.
    if (TSplitterEx *s = SplitterBottom(); s && bottomShown == 0)
        s->SetMaximized(true);
    if (TSplitterEx *s = SplitterRight(); s && rightShown == 0)
        s->SetMaximized(true);
    u.mnuWindowTools->setChecked(bottomShown != 0);
    u.mnuWindowTips->setChecked(rightShown != 0);
    // The tab is clamped to the existing tabs and set under the guard, so no tab-change handling
    // runs; "shownTab" then records it as the last accepted tab.
    const int tab = UserIniReadInteger(kSection, QStringLiteral("activetab"));
    {
        const TImageEditScope guard(*this);
        u.PageControl->setCurrentIndex(std::clamp(tab, 0, u.PageControl->count() - 1));
    }
    u.PageControl->setProperty("shownTab", u.PageControl->currentIndex());
    // Only the save dialog's four file types, 1 to 4, are taken; anything else, including a
    // missing value, selects the first.
    const int filter = UserIniReadInteger(kSection, QStringLiteral("imageformat"));
    saveFilterIndex_ = filter >= 1 && filter <= 4 ? filter : 1;
}

void TfrmImageEdit::SaveSettings() {
    // Nothing is written when no picture was loaded or when the user's setting for saving dialog
    // layouts is off.
    if (!HasPicture() || !UserIniReadBool(QStringLiteral("settings"), QStringLiteral("savedialogs")))
        return;
    Ui::TfrmImageEdit &u = *ui_;
    const TSplitterEx *bottom = SplitterBottom(), *right = SplitterRight();
    // A hidden pane is stored with the size it had before it was hidden, not its current collapsed
    // size; either size is written as at least 1.
    const int bottomSize = bottom && bottom->Maximized() ? bottom->RememberedSize() : u.panTools->height();
    const int rightSize = right && right->Maximized() ? right->RememberedSize() : u.panBrowser->width();
    UserIniWriteValue(kSection, QStringLiteral("directory"), lastFolder_, false);
    // Written as "0;size" for a hidden pane and "1;size" for a shown one, the form LoadSettings
    // reads back.
    UserIniWriteValue(kSection, QStringLiteral("splitter_bottom"),
                      FormatText(u"%d;%d", {bottom && bottom->Maximized() ? 0 : 1, std::max(1, bottomSize)}), false);
    UserIniWriteValue(kSection, QStringLiteral("splitter_right"),
                      FormatText(u"%d;%d", {right && right->Maximized() ? 0 : 1, std::max(1, rightSize)}), false);
    UserIniWriteValue(kSection, QStringLiteral("activetab"), u.PageControl->currentIndex(), false);
    UserIniWriteValue(kSection, QStringLiteral("imageformat"), saveFilterIndex_, true);
}

// --- Small helpers ------------------------------------------------------------------

QString TfrmImageEdit::Text(const QString &Key) const { return lng_->GetTextW(Key); }

// A language text shown by key with a single OK button; the dialog type sets its kind (error,
// warning).
void TfrmImageEdit::ShowMessage(const QString &Key, int DialogType) {
    LngMessageDlg(Text(Key), DialogType, MsgButtons({mbOK}), 0);
}

// Handle 1 is the one between the two panes of each splitter: picture above tools, and picture
// beside the help pane.
TSplitterEx *TfrmImageEdit::SplitterBottom() const { return ui_->splView->SplitterHandle(1); }
TSplitterEx *TfrmImageEdit::SplitterRight() const { return ui_->splMain->SplitterHandle(1); }

TImage32 &TfrmImageEdit::View() { return ui_->Image->Image(); }
// True only when a bitmap exists and holds a picture; almost every command and SaveSettings depend
// on it.
bool TfrmImageEdit::HasPicture() const { return working_ && !working_->Empty(); }
// The size after the element's orientation, from the record; it differs from WorkingSize, the
// bitmap's own size, when the picture is a quarter turn from upright.
QSize TfrmImageEdit::ShownSize() const { return QSize(props_.SourceWidth, props_.SourceHeight); }
QSize TfrmImageEdit::WorkingSize() const { return working_ ? QSize(working_->Width(), working_->Height()) : QSize(); }

// The crop, red-eye or rotation layer changed: the status texts and commands follow it.
void TfrmImageEdit::ToolLayerChanged() {
    UpdateStatus();
    UpdateCommands();
}

// The rectangles are kept even while loading; only the status refresh waits until setting up is
// done.
void TfrmImageEdit::CropChanged(const TRect32 &crop, const TRect32 &display) {
    props_.CropRect = crop;
    props_.MaskRect = display;
    if (loading_)
        return;
    UpdateStatus();
}

// --- The element and new pictures -------------------------------------------------------

void TfrmImageEdit::InitFromImageObject(TFBImageObject &Image) {
    // The element is kept by pointer for ApplyToObject and aspect-ratio selection; the caller
    // keeps it alive while the form runs.
    image_ = &Image;
    DebugLog(QStringLiteral("ImageEditor: InitImage-AImageObject (") + (Image.Ini ? Image.Ini->Id : QString()) +
             u')');
    // A new session starts without undo, and the reset copy is emptied first so that a picture
    // that fails to load leaves no earlier picture to reset to.
    undoState_ = 0;
    working_->SetEmpty();
    resetStore_->Assign(static_cast<const Bitmap32 *>(nullptr));
    if (!Image.IsEmpty()) {
        try {
            // The element's own pixels become both the working bitmap and the reset copy; a failed
            // load or an exception leaves the editor empty, and SetProperties then shows the
            // assistant page.
            if (Image.LoadRawBitmap(working_.get()))
                resetStore_->Assign(working_.get());
            else
                working_->SetEmpty();
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("ImageEditor: the picture cannot be held (") + QString::fromUtf8(e.what()) + u')');
            working_->SetEmpty();
        }
    }
    // Defaults first, then the element's properties over them, then the sizes of the bitmap that
    // was really loaded.
    TFBImageProperties p = DefaultPictureSettings();
    CopyImageProperties(p, Image.Properties);
    p.Width = working_->Width();
    p.Height = working_->Height();
    // For a quarter turn the shown size swaps the bitmap's sides: a 4000 × 3000 bitmap gives a
    // source of 3000 × 4000.
    const bool turned = IsQuarterTurned(p.CornerOrder);
    p.SourceWidth = turned ? p.Height : p.Width;
    p.SourceHeight = turned ? p.Width : p.Height;
    // The part the element shows; one that does not fit means the whole picture.
    const TRect32 shown = Image.Properties.MaskRect;
    // With that 3000 × 4000 source, a shown part of (0, 0, 3200, 4000) has Right 3200 > 3000, so
    // the crop falls back to the whole picture (0, 0, 3000, 4000).
    const bool fits = !shown.IsEmpty() && shown.Left >= 0 && shown.Top >= 0 && shown.Right <= p.SourceWidth &&
                      shown.Bottom <= p.SourceHeight;
    p.CropRect = fits ? shown : TRect32{0, 0, p.SourceWidth, p.SourceHeight};
    // The pixels are still the element's own, so nothing is marked edited; ExtraFlag, which the
    // aspect-ratio lock shows and toggles, starts as the inverse of the element's fit-to-size.
    p.EditedFlag = false;
    p.ExtraFlag = !Image.Properties.FitToSize;
    // Marks the pixels as coming from the element, so Reset leaves EditedFlag false unless pixels
    // were applied since.
    newSource_ = false;
    SetProperties(p);
}

bool TfrmImageEdit::AskNewImage() {
    // With nothing loaded nothing can be lost, so no question is asked; otherwise only OK lets a
    // new picture replace the current one.
    if (!HasPicture())
        return true;
    return LngMessageDlg(Text(QStringLiteral("MsgNewImage")), mtConfirmation, MsgButtons({mbOK, mbCancel}), 0) ==
           mrOk;
}

void TfrmImageEdit::TakeNewPicture(Bitmap32 &Picture) {
    // The new picture is drawn opaque and with full alpha, whatever the source bitmap's settings.
    working_->Assign(Picture);
    working_->DrawMode = TDrawMode::dmOpaque;
    working_->MasterAlpha = 255;
    resetStore_->Assign(working_.get());
    TFBImageProperties p = DefaultPictureSettings();
    p.Width = p.SourceWidth = working_->Width();
    p.Height = p.SourceHeight = working_->Height();
    // A new picture is upright with the whole picture selected; it is marked edited because its
    // pixels differ from any the element holds, and the lock keeps the menu's current state.
    p.CornerOrder = QStringLiteral("0123");
    p.CropRect = {0, 0, p.Width, p.Height};
    p.EditedFlag = true;
    p.ExtraFlag = ui_->mnuEditLockAR->isChecked();
    // Undo from a previous picture does not apply to the new one.
    undoState_ = 0;
    newSource_ = true;
    SetProperties(p);
}

namespace {

// A picture file decoded, passed through a PNG in the working folder as the
// editor keeps new pictures, and loaded. False for a file that does not read
// or a picture beyond the size limit.
bool LoadPictureFile(const QString &FileName, Bitmap32 &Picture) {
    QImage decoded;
    if (!LoadGPImageFile(FileName, decoded) || decoded.isNull() ||
        !CheckImageSize(decoded.width(), decoded.height(), nullptr))
        return false;
    // A fixed name in the working folder; the Remove helper deletes the file on every way out of
    // this function, an exception included.
    const QString temp = ExpandPath(QStringLiteral("{wtmp}/image.png"));
    struct Remove {
        QString file;
        ~Remove() { QFile::remove(file); }
    } remove{temp};
    if (!SaveGPBitmap(decoded, temp, 0, QStringLiteral("png")))
        return false;
    // The decoded copy is released before the PNG is loaded, so both are not held at the same
    // time.
    decoded = QImage();
    // Loaded with the nearest-pixel filter; a load that gives an empty bitmap counts as failure.
    return LoadBitmap32FromFileSafe(temp, Picture, TStretchFilter::sfNearest) && !Picture.Empty();
}

} // namespace

bool TfrmImageEdit::InitFromFile(const QString &FileName) {
    DebugLog(QStringLiteral("ImageEditor: InitImage-AFileName (") + FileName + u')');
    // The wait cursor's scope ends before any message box, so the message does not appear under a
    // busy cursor.
    Bitmap32 picture;
    {
        const WaitCursor wait;
        try {
            if (!LoadPictureFile(FileName, picture))
                picture.SetEmpty();
        } catch (const std::bad_alloc &) {
            picture.SetEmpty();
        }
    }
    if (picture.Empty()) {
        ShowMessage(QStringLiteral("MsgImageInvalid"), mtError);
        return false;
    }
    TakeNewPicture(picture);
    return true;
}

bool TfrmImageEdit::InitFromPicture(const QImage &Picture) {
    // The size limit is checked before the conversion, so a picture too large never gets
    // converted; only a conversion that fails or runs out of memory is reported as lack of memory.
    if (Picture.isNull() || !CheckImageSize(Picture.width(), Picture.height(), nullptr)) {
        ShowMessage(QStringLiteral("MsgImageInvalid"), mtError);
        return false;
    }
    Bitmap32 picture;
    try {
        picture.Assign(Picture);
    } catch (const std::bad_alloc &) {
        picture.SetEmpty();
    }
    if (picture.Empty()) {
        ShowMessage(QStringLiteral("MsgNotEnoughMemory"), mtError);
        return false;
    }
    TakeNewPicture(picture);
    return true;
}

bool TfrmImageEdit::InitFromClipboard() {
    DebugLog(QStringLiteral("ImageEditor: InitImage-AClipBoard"));
    const WaitCursor wait;
    QImage picture;
    // Without a QGuiApplication the picture stays null, and InitFromPicture reports it as invalid.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        picture = app->clipboard()->image();
    return InitFromPicture(picture);
}

// Returns false without a message when the user cancels the choice of source; only scan or load
// failures show MsgScanError.
bool TfrmImageEdit::InitFromScanner() {
    TSaneScanRequest request;
    if (!SelectScanSource(this, request))
        return false;
    // Pending events are processed after the source dialog closes and before the scan begins.
    QCoreApplication::processEvents();
    // Scans go to a fixed file in the working folder, removed on every way out of this function.
    const QString file = ExpandPath(QStringLiteral("{wtmp}/scan.bmp"));
    struct Remove {
        QString file;
        ~Remove() { QFile::remove(file); }
    } remove{file};
    QString error;
    bool ok = false;
    {
        const TImageEditBusy busy(this);
        // The error text is only logged; the user sees the general scan error.
        ok = ScanToFile(request, file, Text(QStringLiteral("TxtScan")), Text(QStringLiteral("TxtScanning")), &error);
    }
    Bitmap32 picture;
    if (ok) {
        const WaitCursor wait;
        try {
            ok = LoadPictureFile(file, picture);
        } catch (const std::bad_alloc &) {
            ok = false;
            error = QStringLiteral("not enough memory");
        }
    }
    if (!ok) {
        DebugLog(QStringLiteral("ImageEditor: the scan failed (") + error + u')');
        ShowMessage(QStringLiteral("MsgScanError"), mtError);
        return false;
    }
    TakeNewPicture(picture);
    // Scanned pictures get OptimizeScan after they become the working picture, which files and
    // pastes do not.
    OptimizeScan();
    return true;
}

// --- The record and the controls ----------------------------------------------------------

void TfrmImageEdit::ControlsFromProperties(const TFBImageProperties &P) {
    Ui::TfrmImageEdit &u = *ui_;
    // Every control is set under the guard, so their change handlers do not react to values the
    // record supplies.
    const TImageEditScope guard(*this);
    u.seditBrightness->SetValue(P.Brightness);
    u.seditContrast->SetValue(P.Contrast);
    // The record keeps gamma times 100: 150 shows as 1.50.
    u.seditGamma->SetValue(P.Gamma / 100.0);
    u.seditR->SetValue(P.Red);
    u.seditG->SetValue(P.Green);
    u.seditB->SetValue(P.Blue);
    u.seditH->SetValue(P.Hue);
    u.seditS->SetValue(P.Saturation);
    u.seditL->SetValue(P.Lightness);
    // A stored mode beyond the combo box's items selects the last item, and a negative one the
    // first.
    u.cbColorAutoCorrect->setCurrentIndex(std::clamp(int(P.ColourMode), 0, u.cbColorAutoCorrect->count() - 1));
    u.seditSharpness->SetValue(P.Sharpen);
    SetToningButtons(P.Toning);
    // The lock is shown only with a picture, matching UpdateCommands.
    u.mnuEditLockAR->setChecked(HasPicture() && P.ExtraFlag);
    u.pmnuToolsLockAR->setChecked(HasPicture() && P.ExtraFlag);
}

TFBImageProperties TfrmImageEdit::GetProperties() const {
    const Ui::TfrmImageEdit &u = *ui_;
    // Starts from the stored record, so crop, sizes, orientation and flags carry over; only the
    // fields the controls edit are read back.
    TFBImageProperties p = props_;
    // Round half to even: 2.5 becomes 2 and 3.5 becomes 4.
    const auto whole = [](const TZuNumberEdit *e) { return RoundHalfEvenInt(e->GetValue()); };
    p.Brightness = whole(u.seditBrightness);
    p.Contrast = whole(u.seditContrast);
    // Gamma 1.27 becomes 127, the scale ControlsFromProperties divides by.
    p.Gamma = RoundHalfEvenInt(u.seditGamma->GetValue() * 100);
    p.Red = whole(u.seditR);
    p.Green = whole(u.seditG);
    p.Blue = whole(u.seditB);
    p.Hue = whole(u.seditH);
    p.Saturation = whole(u.seditS);
    p.Lightness = whole(u.seditL);
    p.ColourMode = quint8(std::max(0, u.cbColorAutoCorrect->currentIndex()));
    p.Sharpen = whole(u.seditSharpness);
    // Checked in this order, so if more than one toning button were checked, the first wins; none
    // checked means no toning.
    p.Toning = u.sbtToningGray->isChecked()    ? tnGrey
               : u.sbtToningSepia->isChecked() ? tnSepia
               : u.sbtToningBrown->isChecked() ? tnBrown
               : u.sbtToningCold->isChecked()  ? tnCold
                                               : tnNone;
    return p;
}

void TfrmImageEdit::SetToningButtons(int Toning) {
    Ui::TfrmImageEdit &u = *ui_;
    // At most one button ends up checked; any value that is none of the four, tnNone included,
    // clears them all.
    const TImageEditScope guard(*this);
    u.sbtToningGray->setChecked(Toning == tnGrey);
    u.sbtToningSepia->setChecked(Toning == tnSepia);
    u.sbtToningBrown->setChecked(Toning == tnBrown);
    u.sbtToningCold->setChecked(Toning == tnCold);
}

void TfrmImageEdit::SetProperties(const TFBImageProperties &Props) {
    Ui::TfrmImageEdit &u = *ui_;
    props_ = Props;
    ControlsFromProperties(props_);
    // The old frame belongs to the old picture: it must not write its place
    // into the new record while the preview changes.
    toolLayer_.reset();
    // Without a picture the view and the help pane's splitter are hidden and the assistant page
    // offers the ways to get a picture.
    if (!HasPicture()) {
        SetToolLayer(tlNone);
        u.splView->setVisible(false);
        if (TSplitterEx *right = SplitterRight())
            right->setVisible(false);
        ShowHelpPage(QStringLiteral("ie_assistant"));
    } else {
        u.splView->setVisible(true);
        if (TSplitterEx *right = SplitterRight()) {
            right->setVisible(true);
            // The help pane's stored width is reapplied only when the pane is not hidden.
            if (!right->Maximized())
                u.splMain->setSizes({std::max(1, u.splMain->width() - rightWidth_), rightWidth_});
        }
        // The preview must exist before the crop frame is placed on it.
        RebuildPreview();
        SetToolLayer(tlCrop);
        ShowHelpPage(helpPages_.value(u.PageControl->currentIndex()));
    }
    FillResampleList();
    EnableTabControls();
    UpdateStatus();
    UpdateCommands();
    // Only a picture loaded after set-up is checked against the resample limit; SizeCheck warns
    // and switches to the size tab.
    if (HasPicture() && !loading_)
        SizeCheck();
}

void TfrmImageEdit::EnableTabControls() {
    // Enables or disables every tab's controls as a whole, which also lifts the per-control
    // disabling SetAction applied to the current tab.
    const bool picture = HasPicture();
    ui_->PageControl->setEnabled(picture);
    for (int i = 0; i < ui_->PageControl->count(); ++i)
        for (QWidget *w : TabControls(ui_->PageControl->widget(i)))
            w->setEnabled(picture);
}

// --- Undo and reset -----------------------------------------------------------------------

void TfrmImageEdit::RecordUndo() {
    // An empty picture is stored as an emptied storage, which UndoRedo then treats as "no
    // picture".
    undoStore_->Assign(working_.get());
    if (working_->Empty())
        undoStore_->Assign(static_cast<const Bitmap32 *>(nullptr));
    // The record as shown before the change (a button or box the user just
    // changed already shows the new value).
    undoProps_ = props_;
    // State 1 enables Undo and disables Redo in UpdateCommands.
    undoState_ = 1;
}

void TfrmImageEdit::UndoRedo() {
    if (undoState_ == 0)
        return;
    DebugLog(QStringLiteral("ImageEditor: UndoRedo"));
    // The current bitmap goes into a fresh storage that then replaces the undo store, so the two
    // pictures swap places; the record swaps the same way.
    auto swapped = std::make_unique<TZuBitmapStorage>(TZuBitmapStorage::smMemory);
    swapped->Assign(working_.get());
    // Taken from the controls, not from props_, so values shown in the fields go into the swap as
    // well.
    const TFBImageProperties current = GetProperties();
    if (undoStore_->Empty())
        working_->SetEmpty();
    else
        undoStore_->AssignTo(*working_);
    undoStore_ = std::move(swapped);
    const TFBImageProperties back = undoProps_;
    undoProps_ = current;
    // Each swap toggles between 1 (undo available) and 2 (redo available); the value is restored
    // after SetProperties, so the refresh below shows the right command.
    undoState_ = undoState_ == 1 ? 2 : 1;
    const int state = undoState_;
    SetProperties(back);
    undoState_ = state;
    UpdateCommands();
}

void TfrmImageEdit::Reset(bool Ask) {
    DebugLog(QStringLiteral("ImageEditor: Reset"));
    // Asking is optional; only OK goes on.
    if (Ask && LngMessageDlg(Text(QStringLiteral("MsgReset")), mtConfirmation, MsgButtons({mbOK, mbCancel}), 0) != mrOk)
        return;
    // The reset is recorded first, so Undo brings back the state before it.
    RecordUndo();
    TFBImageProperties p = DefaultPictureSettings();
    if (resetStore_->Empty())
        working_->SetEmpty();
    else
        resetStore_->AssignTo(*working_);
    p.Width = p.SourceWidth = working_->Width();
    p.Height = p.SourceHeight = working_->Height();
    p.CornerOrder = QStringLiteral("0123");
    p.CropRect = {0, 0, p.Width, p.Height};
    // The reset picture differs from the element's pixels when the picture is new or edited pixels
    // were applied, so it is then marked edited; the lock keeps its current state.
    p.EditedFlag = newSource_ || pixelsApplied_;
    p.ExtraFlag = props_.ExtraFlag;
    SetProperties(p);
}

// --- Modal actions -------------------------------------------------------------------------

void TfrmImageEdit::SetAction(int Action, std::function<void(bool Apply)> End) {
    Ui::TfrmImageEdit &u = *ui_;
    // The callback is kept until EndAction runs it once, with true to apply and false to cancel.
    action_ = Action;
    endAction_ = std::move(End);
    // On the current tab only controls tagged with this action or with 99 stay enabled; every
    // other one is disabled until EndAction.
    for (QWidget *w : TabControls(u.PageControl->currentWidget())) {
        const int tag = MenuTag(w);
        w->setEnabled(tag == Action || tag == 99);
    }
    ShowActionControls(true);
    UpdateCommands();
}

void TfrmImageEdit::ShowActionControls(bool Running) {
    Ui::TfrmImageEdit &u = *ui_;
    // The action's own Apply and Cancel only while it runs; undo and redo otherwise.
    u.btActionApply->setVisible(Running);
    u.btActionCancel->setVisible(Running);
    u.btActionUndo->setVisible(!Running);
    u.btActionRedo->setVisible(!Running);
    if (TSplitterEx *s = SplitterBottom())
        s->setEnabled(!Running);
    u.btApply->setEnabled(!Running);
    u.btCancel->setEnabled(!Running);
    for (QAction *a : pmnuTools_->actions())
        a->setVisible(MenuTag(a) == (Running ? 1 : 0));
}

void TfrmImageEdit::EndAction(bool Apply) {
    // Nothing happens when no action runs, so a second call cannot run the callback again.
    if (action_ == maNone)
        return;
    Ui::TfrmImageEdit &u = *ui_;
    // The callback is taken out and cleared before it runs, so it runs at most once, even if it
    // leads to EndAction again.
    auto end = std::move(endAction_);
    endAction_ = nullptr;
    if (end)
        end(Apply);
    action_ = maNone;
    ShowActionControls(false);
    EnableTabControls();
    ShowHelpPage(helpPages_.value(u.PageControl->currentIndex()));
    UpdateStatus();
    UpdateCommands();
}

void TfrmImageEdit::ActionClick(QObject *Sender) {
    // Apply from the action's button or the popup menu applies; every other sender cancels.
    EndAction(Sender == ui_->btActionApply || Sender == ui_->pmnuToolsApply);
}

bool TfrmImageEdit::PageControlChanging(int NewIndex) {
    // The focus moves to the picture first, so a field being typed into is left before any
    // question.
    ui_->Image->setFocus();
    if (action_ == maNone)
        return true;
    // OK applies the running action and Ignore discards it, both then switching to the new tab;
    // Cancel stays on the action's tab.
    const int answer = LngMessageDlgCaptions(Text(QStringLiteral("MsgFilterApply")), mtConfirmation,
                                             MsgButtons({mbOK, mbCancel, mbIgnore}), 0,
                                             Text(QStringLiteral("TxtApplyButtons")));
    if (answer == mrOk || answer == mrIgnore) {
        // The tab control already shows the new tab; the old one is put back, under the guard, so
        // the action ends on its own tab.
        const int old = ui_->PageControl->property("shownTab").toInt();
        {
            // End the action on its own tab, then go on to the new one.
            const TImageEditScope guard(*this);
            ui_->PageControl->setCurrentIndex(old);
        }
        EndAction(answer == mrOk);
        const TImageEditScope guard(*this);
        ui_->PageControl->setCurrentIndex(NewIndex);
        return true;
    }
    const TImageEditScope guard(*this);
    // Cancel returns to the last accepted tab, and false keeps PageControlChange from running.
    ui_->PageControl->setCurrentIndex(ui_->PageControl->property("shownTab").toInt());
    return false;
}

void TfrmImageEdit::PageControlChange(int Index) {
    // "shownTab" is the last accepted tab, the one PageControlChanging returns to.
    ui_->PageControl->setProperty("shownTab", Index);
    ShowHelpPage(helpPages_.value(Index));
    ui_->Image->setFocus();
}

// --- Closing ---------------------------------------------------------------------------

bool TfrmImageEdit::FormCloseQuery() {
    // Closing is refused while an action runs; the user must apply or cancel it first.
    if (action_ == maNone)
        return true;
    ShowMessage(QStringLiteral("MsgFilterActive"), mtWarning);
    return false;
}

void TfrmImageEdit::done(int result) {
    // Covers accept, reject and Escape, all of which pass through done().
    if (!FormCloseQuery())
        return;
    QDialog::done(result);
}

void TfrmImageEdit::closeEvent(QCloseEvent *event) {
    // Covers the window's close button, which does not pass through done().
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// --- Apply, save and copy ------------------------------------------------------------------

bool TfrmImageEdit::SizeCheck() {
    // The working bitmap must pass the resample limit; otherwise the size tab is shown, under the
    // guard, and the user is warned with the limit filled into both places of the text.
    const int limit = ImageResampleLimit();
    if (PassesResampleLimit(working_->Width(), working_->Height(), limit))
        return true;
    {
        const TImageEditScope guard(*this);
        ui_->PageControl->setCurrentWidget(ui_->tsSize);
        ui_->PageControl->setProperty("shownTab", ui_->PageControl->currentIndex());
    }
    const QString n = QString::number(limit);
    LngMessageDlg(FillTextArgs(Text(QStringLiteral("MsgImageTooBig")), {n, n}, u"dsDS"), mtWarning,
                  MsgButtons({mbOK}), 0);
    return false;
}

bool TfrmImageEdit::ApplyToObject() {
    // Without an element (a session fed only from a file, scanner or clipboard) nothing is applied
    // and false is returned.
    if (!image_ || !SizeCheck())
        return false;
    TFBImageProperties p = GetProperties();
    const WaitCursor wait;
    try {
        // The element takes the working bitmap with the record; any failure is logged and reported
        // as a save error, and the form stays open.
        image_->ApplyImageEdit(*working_, p, true);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("ImageEditor: the picture cannot be applied (") + QString::fromUtf8(e.what()) + u')');
        ShowMessage(QStringLiteral("MsgSaveError"), mtError);
        return false;
    }
    // The element keeps the pixels now; a later apply writes them only when they change again.
    props_.EditedFlag = false;
    if (p.EditedFlag) {
        // The step kept for undo or redo and the picture as loaded are no
        // longer the element's pixels: going back to them changes its pixels.
        undoProps_.EditedFlag = true;
        pixelsApplied_ = true;
    }
    // Records that the element was changed at least once in this session.
    applied_ = true;
    return true;
}

QImage TfrmImageEdit::RenderResult() {
    if (!HasPicture())
        return {};
    const TFBImageProperties p = GetProperties();
    // The picture as the record shows it: the crop in the bitmap's own orientation, the record's
    // edits applied.
    QImage result = ShownPicture(*working_, GetOrientedCropRect(p).ToQRect(), p);
    // A null result is turned into bad_alloc, so each caller's exception handler reports it.
    if (result.isNull())
        throw std::bad_alloc();
    return result;
}

bool TfrmImageEdit::SaveResult(const QString &FileName) {
    DebugLog(QStringLiteral("ImageEditor: Save"));
    // An extension outside the editor's list is refused before anything is rendered and reported
    // as a save error.
    bool ok = IsEditorExtension(FileName);
    if (ok) {
        const WaitCursor wait;
        try {
            const QImage result = RenderResult();
            ok = !result.isNull() && SaveBitmapViaGdiPlus(result, FileName, 90);
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("ImageEditor: the picture cannot be saved (") + QString::fromUtf8(e.what()) + u')');
            ok = false;
        }
    }
    if (!ok) {
        ShowMessage(QStringLiteral("MsgSaveError"), mtError);
        return false;
    }
    // The folder is remembered only after a successful save, for the next save dialog and the
    // settings.
    lastFolder_ = QFileInfo(FileName).absolutePath();
    return true;
}

void TfrmImageEdit::CopyResultToClipboard() {
    DebugLog(QStringLiteral("ImageEditor: Copy To Clipboard"));
    const WaitCursor wait;
    try {
        // Rendering and copying share one handler; every failure, not only lack of memory, is
        // reported as not enough memory.
        const QImage result = RenderResult();
        auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        if (!result.isNull() && app)
            app->clipboard()->setImage(result);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("ImageEditor: the picture cannot be copied (") + QString::fromUtf8(e.what()) + u')');
        ShowMessage(QStringLiteral("MsgNotEnoughMemory"), mtError);
    }
}

// --- Help pane -------------------------------------------------------------------------

QString TfrmImageEdit::AssistantPage(const QString &Html) const {
    QString html = Html;
    // Both buttons' images come from the "pixi" folder under the data's language folder.
    const QString root = FolderAddress(ExpandPath(QStringLiteral("{data}/lang")));
    // An enabled button links its image: with a scanner available, the first token becomes a
    // "button:scan" link around ie_btn_scan1.gif; without one, it becomes the unlinked
    // ie_btn_scan0.gif.
    const auto button = [&](const QString &link, const QString &name, bool on) {
        const QString image = QStringLiteral("<img src=\"%1/pixi/%2%3.gif\" width=\"60\" height=\"60\" border=\"0\" alt=\"\">")
                                  .arg(root, name, on ? QStringLiteral("1") : QStringLiteral("0"));
        return on ? QStringLiteral("<a href=\"%1\" hidefocus=\"true\">%2</a>").arg(link, image) : image;
    };
    const auto replaceFirst = [&](const QString &token, const QString &value) {
        // Only the first token is replaced, found without regard to case; a page without it stays
        // as it is.
        const qsizetype at = html.indexOf(token, 0, Qt::CaseInsensitive);
        if (at >= 0)
            html.replace(at, token.size(), value);
    };
    replaceFirst(QStringLiteral("{l1}"), button(QStringLiteral("button:scan"), QStringLiteral("ie_btn_scan"),
                                                SaneAvailable()));
    replaceFirst(QStringLiteral("{l2}"), button(QStringLiteral("button:clipboard"), QStringLiteral("ie_btn_clipboard"),
                                                ClipboardHasBitmap()));
    return html;
}

void TfrmImageEdit::ShowHelpPage(const QString &Name) {
    // The name is kept even when its page cannot be read.
    helpPage_ = Name;
    const QString folder = GetLanguageDataFolder();
    const QString root = FolderAddress(ExpandPath(QStringLiteral("{data}/lang")));
    // "{root}" in the page is replaced by the data's language folder, so pages can address shared
    // images.
    const std::optional<QString> page = ReadHtmlPage(folder + Name + QStringLiteral(".html"), {{QStringLiteral("{root}"), root}});
    const bool assistant = Name == QLatin1String("ie_assistant");
    // The assistant page is shown without scroll bars; the tabs' help pages get them as needed.
    ui_->Viewer->setVerticalScrollBarPolicy(assistant ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    ui_->Viewer->setHorizontalScrollBarPolicy(assistant ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // A page that cannot be read leaves the pane empty.
    ui_->Viewer->SetPage(page ? (assistant ? AssistantPage(*page) : *page) : QString(), folder);
}

void TfrmImageEdit::ViewerHotSpotClick(const QUrl &Link) {
    // Links are trimmed and lower-cased, so "Button:Scan" also works; only the "button:" scheme is
    // handled, other links are ignored.
    const QString link = Link.toString().trimmed().toLower();
    if (!link.startsWith(QLatin1String("button:")))
        return;
    // Seven is the length of "button:", leaving the command word.
    const QString word = link.mid(7);
    if (word == QLatin1String("open"))
        mnuFileClick(ui_->mnuFileOpen);
    else if (word == QLatin1String("scan"))
        mnuFileClick(ui_->mnuFileScan);
    else if (word == QLatin1String("clipboard"))
        mnuFileClick(ui_->mnuFileClipboard);
}

// --- Commands and status ------------------------------------------------------------------

void TfrmImageEdit::UpdateCommands() {
    // The clipboard signal is connected in FormCreate before working_ exists, and may arrive
    // before it.
    if (!ui_ || !working_)
        return;
    Ui::TfrmImageEdit &u = *ui_;
    const bool busy = action_ != maNone, empty = !HasPicture();
    // Idle means no action runs and a picture is loaded; most commands need both, opening and
    // cancelling need only the first.
    const bool idle = !busy && !empty;
    u.mnuFileOpen->setEnabled(!busy);
    u.mnuFileScan->setEnabled(!busy && SaneAvailable());
    u.mnuFileClipboard->setEnabled(!busy && ClipboardHasBitmap());
    for (QAction *a : {u.mnuFileSave, u.mnuFileApply, u.mnuEditSelectAll, u.mnuEditSelectAR, u.mnuEditLockAR,
                       u.mnuEditReset, u.mnuWindowMagnifier, u.mnuEditClipboardCopy, u.mnuWindowTools,
                       u.mnuWindowTips, u.pmnuToolsSelectAll, u.pmnuToolsSelectAR, u.pmnuToolsLockAR, u.pmnuToolsReset,
                       u.pmnuToolsClipboard})
        a->setEnabled(idle);
    u.mnuFileCancel->setEnabled(!busy);
    // Undo needs state 1 and Redo state 2; state 0, no recorded step, disables both.
    u.mnuEditUndo->setEnabled(idle && undoState_ == 1);
    u.mnuEditRedo->setEnabled(idle && undoState_ == 2);
    // Tool bar and buttons copy their menu actions' states, so the menus are set first.
    u.tbOpen->setEnabled(u.mnuFileOpen->isEnabled());
    u.tbScan->setEnabled(u.mnuFileScan->isEnabled());
    u.tbClipboard->setEnabled(u.mnuFileClipboard->isEnabled());
    u.tbSave->setEnabled(u.mnuFileSave->isEnabled());
    u.tbUndo->setEnabled(u.mnuEditUndo->isEnabled());
    u.tbRedo->setEnabled(u.mnuEditRedo->isEnabled());
    u.tbMagnifier->setEnabled(u.mnuWindowMagnifier->isEnabled());
    u.btApply->setEnabled(u.mnuFileApply->isEnabled());
    u.btCancel->setEnabled(!busy);
    u.btActionUndo->setEnabled(u.mnuEditUndo->isEnabled());
    u.btActionRedo->setEnabled(u.mnuEditRedo->isEnabled());
    u.btActionReset->setEnabled(idle);
    // The lock checks always follow the record, also after a toggle from the menu.
    const bool locked = !empty && props_.ExtraFlag;
    u.mnuEditLockAR->setChecked(locked);
    u.pmnuToolsLockAR->setChecked(locked);
    if (!busy && !empty) {
        const QSize shown = ShownSize();
        // Crop apply is enabled only when the fields' size differs from the shown size; the
        // resample fields can be typed in only while the list's last entry is selected.
        const int w = RoundHalfEvenInt(u.seditCropWidth->GetValue()), h = RoundHalfEvenInt(u.seditCropHeight->GetValue());
        u.sbtCropApply->setEnabled(w != shown.width() || h != shown.height());
        const bool free = u.cbResample->currentIndex() == u.cbResample->count() - 1 && u.cbResample->count() > 0;
        u.seditResampleWidth->setEnabled(free);
        u.seditResampleHeight->setEnabled(free);
    }
}

// Any panel index outside 0 to 2 gives an empty text, which StatusBarDrawPanel draws as nothing.
QString TfrmImageEdit::StatusText(int Panel) const { return Panel >= 0 && Panel < 3 ? status_[Panel] : QString(); }

void TfrmImageEdit::UpdateStatus() {
    Ui::TfrmImageEdit &u = *ui_;
    // Every text is cleared first, so without a picture all three panels stay empty.
    for (QString &s : status_)
        s.clear();
    if (HasPicture()) {
        const QSize shown = ShownSize();
        status_[2] = ScaleStatusText(View().GetBitmapRect().width(), shown.width());
        if (toolKind_ == tlCrop) {
            const TRect32 &c = props_.CropRect;
            status_[0] = CropStatusText(c, shown.width(), shown.height());
            // The crop fields are updated under the guard, so setting them does not call SizeClick
            // again.
            const TImageEditScope guard(*this);
            // The field being typed into keeps its text until it is left.
            const std::pair<TZuSpinEdit *, int> fields[] = {{u.seditCropLeft, c.Left},
                                                            {u.seditCropTop, c.Top},
                                                            {u.seditCropWidth, c.Right - c.Left},
                                                            {u.seditCropHeight, c.Bottom - c.Top}};
            for (const auto &[field, value] : fields)
                if (!field->hasFocus())
                    field->SetValue(value);
        } else if (toolKind_ == tlRedEye) {
            if (const ImageEdit::TRubberBandToolLayer *layer = FrameLayer()) {
                const QRectF r = layer->PictureRect();
                // The picture rectangle is rounded, and one is taken off right and bottom for
                // QRect's inclusive corners: 10.4 to 50.6 gives columns 10 to 50.
                status_[0] = RedEyeStatusText(QRect(QPoint(int(std::lround(r.left())), int(std::lround(r.top()))),
                                                    QPoint(int(std::lround(r.right())) - 1, int(std::lround(r.bottom())) - 1)));
            }
        } else if (toolKind_ == tlRotation) {
            if (const ImageEdit::TRotationLayer *layer = RotationLayer())
                status_[0] = PointStatusText(layer->GuidePoint());
        }
        status_[1] = SizeStatusText(shown.width(), shown.height(), context_.Measure, EditSettings().PrintResDpi,
                                    context_.MeasureUnit);
    }
    u.StatusBar->update();
    // The panels are separate widgets, so each is repainted, not just the bar.
    for (QWidget *panel : u.StatusBar->findChildren<QWidget *>())
        panel->update();
    // Commands follow the status, since the crop apply button depends on the fields just set.
    UpdateCommands();
}

void TfrmImageEdit::StatusBarDrawPanel(QPainter &Painter, int Panel, const QRect &Rect) {
    const QString text = StatusText(Panel);
    if (text.isEmpty())
        return;
    // Panel 0 shows the rotation icon with the rotation tool and the crop icon otherwise; panel 1
    // the size icon, panel 2 the scale icon.
    const int icon = Panel == 0 ? (toolKind_ == tlRotation ? iiRotationStatus : iiCropStatus)
                     : Panel == 1 ? iiSizeStatus
                                  : iiScaleStatus;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QImage picture = images_ ? images_->GetBitmap(icon) : QImage();
    // The 16-pixel icon is centred vertically: in a 22-pixel panel its top is 3 pixels down.
    const int top = Rect.top() + (Rect.height() - 16) / 2;
    if (!picture.isNull())
        Painter.drawImage(rtl ? Rect.right() - 18 : Rect.left() + 2, top, picture);
    const QRect textRect = rtl ? Rect.adjusted(0, 0, -22, 0) : Rect.adjusted(22, 0, 0, 0);
    Painter.setPen(palette().color(QPalette::WindowText));
    // Coordinates and sizes read left to right in every language.
    Painter.setLayoutDirection(Qt::LeftToRight);
    Painter.drawText(textRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute |
                                   Qt::TextSingleLine,
                     text);
}

// --- Menu handlers ---------------------------------------------------------------------

void TfrmImageEdit::mnuFileClick(QObject *Sender) {
    Ui::TfrmImageEdit &u = *ui_;
    // Opening, scanning and pasting are refused while an action runs, and ask first before
    // replacing a loaded picture.
    if (Sender == u.mnuFileOpen || Sender == u.tbOpen) {
        if (action_ != maNone)
            return;
        DebugLog(QStringLiteral("ImageEditor: Open"));
        if (!AskNewImage())
            return;
        TZuImageOpenDialog dialog(this);
        dialog.SetFileName(QString());
        if (dialog.Execute(this))
            InitFromFile(dialog.FileName());
    } else if (Sender == u.mnuFileScan || Sender == u.tbScan) {
        // Scanning also needs a scanner to be available.
        if (action_ != maNone || !SaneAvailable())
            return;
        DebugLog(QStringLiteral("ImageEditor: Scan"));
        if (AskNewImage())
            InitFromScanner();
    } else if (Sender == u.mnuFileClipboard || Sender == u.tbClipboard) {
        if (action_ != maNone)
            return;
        DebugLog(QStringLiteral("ImageEditor: Paste"));
        if (AskNewImage())
            InitFromClipboard();
    } else if (Sender == u.mnuFileSave || Sender == u.tbSave) {
        if (!HasPicture() || action_ != maNone)
            return;
        TZuSaveDialog dialog(this);
        dialog.SetOptions(ofOldStyleDialog | ofOverwritePrompt);
        dialog.SetFilter(QStringLiteral("BMP (*.BMP)|*.bmp|JPEG (*.JPG;*.JPE;*.JPEG)|*.jpg;*.jpe;*.jpeg|"
                                        "PNG (*.PNG)|*.png|TIF (*.TIF;*.TIFF)|*.tif;*.tiff"));
        // The dialog starts with the remembered file type and, when it still exists, the
        // remembered folder; the type picked is remembered even when saving then fails.
        dialog.SetFilterIndex(saveFilterIndex_);
        dialog.SetDefaultExt(QStringLiteral("bmp"));
        dialog.SetInitialDir(!lastFolder_.isEmpty() && QFileInfo(lastFolder_).isDir() ? lastFolder_
                                                                                       : PicturesFolder());
        dialog.SetFileName(QString());
        if (dialog.Execute(this)) {
            saveFilterIndex_ = dialog.FilterIndex();
            SaveResult(dialog.FileName());
        }
    } else if (Sender == u.btApply) {
        // The OK button closes the form only when applying succeeds; the menu's Apply applies and
        // keeps the form open.
        if (ApplyToObject())
            accept();
    } else if (Sender == u.mnuFileApply) {
        ApplyToObject();
    } else if (Sender == u.mnuFileCancel) {
        reject();
    }
    UpdateCommands();
}

void TfrmImageEdit::mnuEditClick(QObject *Sender) {
    Ui::TfrmImageEdit &u = *ui_;
    if (Sender == u.mnuEditUndo || Sender == u.mnuEditRedo || Sender == u.tbUndo || Sender == u.tbRedo ||
        Sender == u.btActionUndo || Sender == u.btActionRedo) {
        // Undo, redo and reset act only with a picture and no running action; Reset asks first.
        if (action_ == maNone && HasPicture())
            UndoRedo();
    } else if (Sender == u.mnuEditReset || Sender == u.pmnuToolsReset || Sender == u.btActionReset) {
        if (action_ == maNone && HasPicture())
            Reset(true);
    } else if (Sender == u.mnuEditSelectAll || Sender == u.pmnuToolsSelectAll) {
        DebugLog(QStringLiteral("ImageEditor: SelectAll"));
        if (auto *layer = FrameLayer(); layer && toolKind_ == tlCrop) {
            // Select all sets the frame to the whole shown picture; it only works with the crop
            // tool.
            layer->SetPictureRect(QRectF(0, 0, ShownSize().width(), ShownSize().height()));
            RenderPreview();
        }
    } else if (Sender == u.mnuEditSelectAR || Sender == u.pmnuToolsSelectAR) {
        DebugLog(QStringLiteral("ImageEditor: SelectAR"));
        if (auto *layer = FrameLayer(); layer && toolKind_ == tlCrop && image_) {
            // The frame takes the element's aspect ratio within the shown picture, so this needs
            // an element.
            const TRect32 r = AspectRatioCrop(image_->Width, image_->Height, ShownSize().width(), ShownSize().height());
            layer->SetPictureRect(QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)));
            RenderPreview();
        }
    } else if (Sender == u.mnuEditLockAR || Sender == u.pmnuToolsLockAR) {
        DebugLog(QStringLiteral("ImageEditor: Lock AspectRatio"));
        // The lock is kept in the record; with it on, the frame loses its side handles, keeping
        // only centre, corners and frame.
        props_.ExtraFlag = !props_.ExtraFlag;
        if (auto *layer = FrameLayer(); layer && toolKind_ == tlCrop) {
            layer->SetAspectRatioLocked(props_.ExtraFlag);
            layer->SetHandles(ImageEdit::hsCentre | ImageEdit::hsCorners | ImageEdit::hsFrame |
                              (props_.ExtraFlag ? 0u : unsigned(ImageEdit::hsSides)));
        }
        // The view is redrawn whether or not a crop frame exists.
        View().Changed();
    } else if (Sender == u.mnuEditClipboardCopy || Sender == u.pmnuToolsClipboard) {
        if (HasPicture() && action_ == maNone)
            CopyResultToClipboard();
    }
    UpdateStatus();
}

void TfrmImageEdit::SyncMagnifier(bool Show) {
    Ui::TfrmImageEdit &u = *ui_;
    if (Show) {
        // One magnifier window is created when none exists and reused after; magnifier_ tracks it,
        // so FormDestroy can delete it.
        if (!frmMagnifier)
            frmMagnifier = new TfrmMagnifier(nullptr);
        magnifier_ = frmMagnifier;
        // One connection however often it is shown (a member: a lambda
        // cannot be unique).
        connect(frmMagnifier, &TfrmMagnifier::OnHide, this, &TfrmImageEdit::MagnifierHidden, Qt::UniqueConnection);
        frmMagnifier->show();
        frmMagnifier->raise();
    } else if (frmMagnifier) {
        // Hiding the magnifier deletes its window; the next show creates a new one.
        delete frmMagnifier;
    }
    // The checks are set under the guard, so setting them does not lead back into mnuWindowClick.
    const TImageEditScope guard(*this);
    u.mnuWindowMagnifier->setChecked(Show);
    u.tbMagnifier->setChecked(Show);
}

// A hidden magnifier reaches mnuWindowClick with no sender, which only clears the checks and
// forgets the window.
void TfrmImageEdit::MagnifierHidden() { mnuWindowClick(nullptr); }

void TfrmImageEdit::mnuWindowClick(QObject *Sender) {
    Ui::TfrmImageEdit &u = *ui_;
    // A call while the guard is set, such as one caused by the form's own check changes, does
    // nothing.
    if (guard_)
        return;
    const TImageEditScope guard(*this);
    if (Sender == nullptr) {
        // The magnifier was hidden.
        u.mnuWindowMagnifier->setChecked(false);
        u.tbMagnifier->setChecked(false);
        magnifier_ = nullptr;
    } else if (Sender == u.mnuWindowMagnifier || Sender == u.tbMagnifier) {
        // The sender's own check state decides; the other control is set to match by
        // SyncMagnifier.
        const bool show = Sender == u.tbMagnifier ? u.tbMagnifier->isChecked() : u.mnuWindowMagnifier->isChecked();
        // The guard is lowered for SyncMagnifier and raised again afterwards, so it runs with the
        // count that held outside this handler.
        --guard_;
        SyncMagnifier(show);
        ++guard_;
    } else if (Sender == u.mnuWindowTools) {
        // Tools and Tips hide their pane by maximising its splitter, so an unchecked item
        // maximises it.
        if (TSplitterEx *s = SplitterBottom())
            s->SetMaximized(!u.mnuWindowTools->isChecked());
    } else if (Sender == u.mnuWindowTips) {
        if (TSplitterEx *s = SplitterRight())
            s->SetMaximized(!u.mnuWindowTips->isChecked());
    }
    // Every call, the splitters' own maximise and restore signals included, ends by setting the
    // Tools and Tips checks from the splitters' real state.
    if (const TSplitterEx *s = SplitterBottom())
        u.mnuWindowTools->setChecked(!s->Maximized());
    if (const TSplitterEx *s = SplitterRight())
        u.mnuWindowTips->setChecked(!s->Maximized());
}

// Opens the program's help at the image editor topic.
void TfrmImageEdit::mnuHelpClick() { ShowHelp(QStringLiteral("imageeditor")); }
