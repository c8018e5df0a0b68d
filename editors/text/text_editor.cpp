/*
 * Implements the rich-text editor dialog for text and spine elements. FormCreate builds it once:
 * tool bars from the button tables and a combined image list, the status bar, the pop-up menu,
 * language, spelling, format templates and the text database panel, and then connects the
 * commands. Ready is set last, so the state updates do nothing while the form is being built.
 * LoadTextElement or LoadSpineElement fills the editor, SizeForm places the window and the panel,
 * and WidthSetup zooms the page to the box. Updating is set while the form writes its controls
 * from the selection, so the controls' signals do not write formats back into the text.
 */
#include "editors/text/text_editor.h"

#include "controls/combos/zu_font_combo_box.h"
#include "controls/imagelist/zu_image_list.h"
#include "controls/menus/zu_menu.h"
#include "controls/menus/zu_popup_helpers.h"
#include "controls/splitter/splitter_ex.h"
#include "controls/toolbar/zu_toolbar.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/i18n/language_source.h"
#include "core/startup/environment.h"
#include "core/util/codepage.h"
#include "core/util/colors.h"
#include "core/util/files_ext.h"
#include "core/util/printer_dc.h"
#include "document/elements/rtf_render.h"
#include "document/elements/spine_object.h"
#include "document/elements/text_object.h"
#include "document/model/object_ini.h"
#include "editors/text/find_replace.h"
#include "editors/text/format_template_box.h"
#include "editors/text/format_templates.h"
#include "editors/text/rs_ruler.h"
#include "editors/text/spell_check.h"
#include "editors/text/text_database.h"
#include "editors/text/text_database_panel.h"
#include "editors/text/text_editor_view.h"
#include "graphics/richtext/rtf_io.h"
#include "ui_text_editor.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextList>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace {

// Pictures of the tool bars: offsets into the lists made of the three strips.
enum TStrip { stStandard, stTextEdit, stFormat, stOwn };

// Strip picks which loaded picture strip Frame counts in, and a Frame of -1 makes a divider
// instead of a button. A non-zero Group makes the button part of a group whose buttons cannot all
// be up at once; Check makes it a toggle.
struct TButtonDef {
    const char *Name;
    TStrip Strip;
    int Frame; // -1: a divider
    bool Check;
    int Group;
};

// The two pictures the form draws itself sit at the end of the lists.
constexpr int kOwnColor = 0;
constexpr int kOwnWindowColor = 1;

// Buttons of the upper bar, created in this order. The window-colour button uses one of the two
// pictures the form draws, not a strip frame.
const TButtonDef kToolBar[] = {
    {"tbNew", stTextEdit, 0, false, 0},       {"tbOpen", stTextEdit, 1, false, 0},
    {"tbSave", stTextEdit, 2, false, 0},      {"tbSaveDatabase", stTextEdit, 3, false, 0},
    {"divFile", stTextEdit, -1, false, 0},    {"tbUndo", stTextEdit, 4, false, 0},
    {"tbRedo", stTextEdit, 5, false, 0},      {"divUndo", stTextEdit, -1, false, 0},
    {"tbCut", stStandard, 5, false, 0},       {"tbCopy", stStandard, 6, false, 0},
    {"tbPaste", stStandard, 7, false, 0},     {"divClipboard", stTextEdit, -1, false, 0},
    {"tbFind", stTextEdit, 9, false, 0},      {"tbReplace", stTextEdit, 10, false, 0},
    {"divFind", stTextEdit, -1, false, 0},    {"tbSpellCheck", stTextEdit, 11, false, 0},
    {"tbTextDatabase", stTextEdit, 12, false, 0}, {"tbWindowColor", stOwn, kOwnWindowColor, false, 0},
};

// Buttons of the formatting bar, added after the templates and fonts. Group 1 holds the four
// horizontal alignments and group 2 the three vertical ones.
const TButtonDef kToolBar1Buttons[] = {
    {"tbBold", stFormat, 0, true, 0},          {"tbItalic", stFormat, 1, true, 0},
    {"tbUnderline", stFormat, 2, true, 0},     {"divStyle", stFormat, -1, false, 0},
    {"tbColor", stOwn, kOwnColor, false, 0},   {"tbBackColor", stOwn, kOwnColor, false, 0},
    {"divColor", stFormat, -1, false, 0},      {"tbBullet", stTextEdit, 13, true, 0},
    {"divBullet", stFormat, -1, false, 0},     {"tbAlignLeft", stFormat, 4, true, 1},
    {"tbAlignCenter", stFormat, 5, true, 1},   {"tbAlignRight", stFormat, 6, true, 1},
    {"tbAlignJustify", stTextEdit, 16, true, 1}, {"divVertical", stFormat, -1, false, 0},
    {"tbAlignTop", stFormat, 10, true, 2},     {"tbAlignMiddle", stFormat, 11, true, 2},
    {"tbAlignBottom", stFormat, 12, true, 2},
};

// Menu entries and the tool buttons that follow them.
const std::pair<const char *, const char *> kFollowers[] = {
    {"mnuFileNew", "tbNew"},           {"mnuFileOpen", "tbOpen"},     {"mnuFileSave", "tbSave"},
    {"mnuFileSaveDatabase", "tbSaveDatabase"}, {"mnuEditUndo", "tbUndo"}, {"mnuEditRedo", "tbRedo"},
    {"mnuEditCut", "tbCut"},           {"mnuEditCopy", "tbCopy"},     {"mnuEditPaste", "tbPaste"},
    {"mnuEditFind", "tbFind"},         {"mnuEditReplace", "tbReplace"}, {"mnuExtrasSpellCheck", "tbSpellCheck"},
    {"mnuExtrasTextDB", "tbTextDatabase"}, {"mnuExtrasWindowColor", "tbWindowColor"},
    {"mnuEditAddTemplate", "tbAddTemplate"}, {"mnuEditTemplates", "tbEditTemplates"},
};

// Tags of the pop-up menu (group plus index; separators group + 99).
enum TPopupTag {
    // The 256 group holds the editing and spelling items, 512 the database items and 768 the
    // suggestions. A separator's tag is its group plus 99.
    ptIgnore = 256, ptAdd = 257, ptSpellCheck = 258, ptCut = 259, ptCopy = 260, ptPaste = 261,
    ptDelete = 262, ptSelectAll = 263, ptSpellSeparator = 256 + 99, ptInsertText = 512, ptDeleteText = 513,
    ptSuggestion = 768, ptSuggestionSeparator = 768 + 99,
};

// Scales a length given at 96 dpi to the widget's logical dpi; for example, 110 px at 144 dpi
// becomes 165.
int Scaled(int px, const QWidget *w) { return static_cast<int>(std::lround(px * w->logicalDpiX() / 96.0)); }

// A format without a brush has no colour of its own, so the palette's text colour stands in for
// comparison and display.
QColor ColorOf(const QTextCharFormat &f, const QColor &automatic) {
    return f.foreground().style() == Qt::NoBrush ? automatic : f.foreground().color();
}

// An empty or missing family means the document's default font is in effect.
QString FamilyOf(const QTextCharFormat &f, const QFont &fallback) {
    const QStringList families = f.fontFamilies().toStringList();
    return families.isEmpty() || families.first().isEmpty() ? fallback.family() : families.first();
}

// A point size of 0 means the format sets no size, so the default font's size is used.
qreal SizeOf(const QTextCharFormat &f, const QFont &fallback) {
    return f.fontPointSize() > 0 ? f.fontPointSize() : fallback.pointSizeF();
}

// A 16 x 16 picture on the key colour, for the masked lists.
constexpr QRgb kKey = 0xFFFF00FF;
// The picture is filled entirely with the key colour, so a masked list treats all of it as
// transparent until something is drawn on it.
QImage KeyedPicture() {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(kKey);
    return img;
}

} // namespace

// Text that is not a number gives 24; numbers are clamped to 1–256. For example, "0" gives 1,
// "300" gives 256 and "" gives 24.
int TextEditorFontSize(const QString &Text) {
    bool ok = false;
    const int v = Text.trimmed().toInt(&ok);
    if (!ok)
        return 24;
    return std::clamp(v, 1, 256);
}

// Example: BarRight 500, BoxPixels 400, SplitterWidth 10 on a 1280-pixel width. w = max(564, 442)
// = 564, n = min(636, 240) = 240, Notebook = 236 and width = 804. On an 800-pixel width, n = 156
// and n − 4 is under 160, so Notebook is 0 and the form is 564 wide. The height is two thirds of
// the width, cut to the available height, and the form is centred.
TTextEditorGeometry TextEditorFormGeometry(int BarRight, int BoxPixels, int SplitterWidth, const QRect &Available) {
    TTextEditorGeometry g;
    const int w = std::max(BarRight + 64, BoxPixels + SplitterWidth + 32);
    const int n = std::min(Available.width() - w - 80, 240);
    g.Notebook = n - 4 >= 160 ? n - 4 : 0;
    // A form larger than the screen would hide its OK button: the zoom fits
    // the box into what is left.
    const int width = std::min(w + (g.Notebook > 0 ? n : 0), Available.width());
    const int height = std::min(width * 2 / 3, Available.height());
    g.Form = QRect(Available.x() + (Available.width() - width) / 2, Available.y() + (Available.height() - height) / 2,
                   width, height);
    return g;
}

// ---------------------------------------------------------------------------

TfrmTextEditor::TfrmTextEditor(std::shared_ptr<const TPrinterDC> Device, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TfrmTextEditor>()), device_(std::move(Device)) {
    FormCreate();
}

// The splitters are stored only when the user's "savedialogs" setting is on. The panel is detached
// before the database is destroyed because it holds a raw pointer to it and shows its model. Files
// left in {wtmp}/text are removed at the end.
TfrmTextEditor::~TfrmTextEditor() {
    if (find_)
        find_->hide();
    if (UserSettings() && UserIniReadBool(QStringLiteral("settings"), QStringLiteral("savedialogs")))
        StoreSplitters();
    // The panel and the checker let go of the edit and the tables first.
    TextDatabasePanel()->SetDatabase(nullptr, nullptr);
    database_.reset();
    delete spell_;
    spell_ = nullptr;
    DeleteFilesByExt(ExpandPath(QStringLiteral("{wtmp}/text")), {QStringLiteral(".*")});
}

TRichEdit *TfrmTextEditor::Editor() const { return ui_->EditorPage->Editor(); }
TTextEditorView *TfrmTextEditor::EditorPage() const { return ui_->EditorPage; }
TRsRuler *TfrmTextEditor::Ruler() const { return ui_->Ruler; }
TZuToolBar *TfrmTextEditor::ToolBar() const { return ui_->ToolBar; }
TZuToolBar *TfrmTextEditor::ToolBar1() const { return ui_->ToolBar1; }
TfmTextDatabase *TfrmTextEditor::TextDatabasePanel() const { return ui_->TextDatabase; }
QWidget *TfrmTextEditor::Notebook() const { return ui_->Notebook; }
QMenu *TfrmTextEditor::SpellLanguageMenu() const { return ui_->mnuExtrasSpellLng; }
QLabel *TfrmTextEditor::StatusPanel(int Index) const { return Index == 0 ? status0_ : status1_; }

TZuToolbarButton *TfrmTextEditor::Button(const QString &Name) const {
    return findChild<TZuToolbarButton *>(Name);
}

QAction *TfrmTextEditor::Action(const QString &Name) const { return findChild<QAction *>(Name); }

QString TfrmTextEditor::Text(const char *Key) const { return lng_->GetTextW(QLatin1String(Key)); }

// The order matters: BuildToolBars creates the combo boxes and buttons that the following steps
// look up by name, and ConnectCommands comes after every control it connects.
void TfrmTextEditor::FormCreate() {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    ui_->layMain->setMenuBar(ui_->MainMenu);
    // The page takes the height; the status bar keeps one line.
    ui_->layMain->setStretchFactor(ui_->Splitter1, 1);
    ui_->StatusBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    TRichEdit *editor = Editor();
    if (device_)
        ui_->EditorPage->SetDevice(device_);

    // The allowed fonts, the default one and the sizes.
    ReadProductList(QStringLiteral("fonts"), Fonts);
    // The default font comes from the product setting, else the first allowed font, else Qt's
    // default family.
    defaultFont_ = ReadProductSetting(QStringLiteral("default"), QStringLiteral("fonts"), Fonts.value(0, QFont().family()));
    editor->setFont(QFont(defaultFont_, 12));
    // The sizes list is separated by ';'. Empty entries are dropped and each entry is trimmed.
    FontSizes = ReadProductSetting(QStringLiteral("sizes"), QStringLiteral("fonts")).split(u';', Qt::SkipEmptyParts);
    for (QString &s : FontSizes)
        s = s.trimmed();

    BuildToolBars();
    cbFont_->SetFilter(Fonts);
    cbFont_->SetUseFonts(ReadProductSetting(QStringLiteral("ttfpreview"), QStringLiteral("fonts")) != u"0");
    cbFont_->SetFontName(defaultFont_);
    cbFontSize_->addItems(FontSizes);
    cbFontSize_->setEditText(QString());
    const double dpiScale = logicalDpiX() / 96.0;
    // The font list's drop-down is as wide as both boxes together, scaled by the screen's dpi.
    cbFont_->view()->setMinimumWidth(static_cast<int>((cbFont_->width() + cbFontSize_->width()) * dpiScale));
    if (ReadProductSetting(QStringLiteral("notextjustify"), QStringLiteral("engine")) == u"1")
        Button(QStringLiteral("tbAlignJustify"))->hide();
    // The background-colour button is created but always hidden here.
    Button(QStringLiteral("tbBackColor"))->hide();

    // Status bar: caret position, insert or overwrite.
    status0_ = new QLabel(ui_->StatusBar);
    status0_->setObjectName(QStringLiteral("StatusBarPanel0"));
    status1_ = new QLabel(ui_->StatusBar);
    status1_->setObjectName(QStringLiteral("StatusBarPanel1"));
    status0_->setMinimumWidth(Scaled(110, this));
    ui_->StatusBar->addWidget(status0_);
    ui_->StatusBar->addWidget(status1_);

    popup_ = new TZuPopupMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu"));
    // The pop-up menu draws its items from the same picture list as the tool bars.
    static_cast<TZuPopupMenu *>(popup_)->SetImages(images_);

    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();
    // The pop-up's direction follows the language or the layout setting, while the splitter handle
    // follows the widget's actual layout direction.
    const bool rtl = lng_->IsRightToLeft() || RightToLeftLayout();
    // The collapsible panel is on the screen's right, or its left when mirrored.
    if (TSplitterEx *handle = ui_->Splitter1->SplitterHandle(1))
        handle->SetAlign(layoutDirection() == Qt::RightToLeft ? saLeft : saRight);

    menuStyle_ = new TZuMenu(this);
    menuStyle_->Loaded();
    menuStyle_->SetActive(true);

    BuildPopup();
    popup_->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    menuStyle_->InitMenu(popup_);

    // Commands follow the clipboard.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &TfrmTextEditor::UpdateCommandStates);

    // Spelling, templates and the database are set up before ConnectCommands, which reaches the
    // controls they create and show.
    SetupSpelling();
    cbFormatTemplates_->LoadTemplates();
    cbFormatTemplates_->BindEditor(editor);
    SetupDatabase();
    TextDatabasePanel()->Preview()->document()->setDocumentMargin(2);

    ConnectCommands();
    connect(ui_->EditorPage, &TTextEditorView::Resized, this, &TfrmTextEditor::WidthSetup);
    ApplyWindowColor();
    ui_->ToolBar->Loaded();
    ui_->ToolBar1->Loaded();
    // Until now, EditorSelectionChange and UpdateCommandStates have returned at once, so signals
    // raised during construction touched no half-built control.
    Ready = true;
}

void TfrmTextEditor::BuildToolBars() {
    images_ = new TZuImageList(16, 16, this);
    disabledImages_ = new TZuImageList(16, 16, this);
    // base[] holds the index where each strip starts in the combined list. The standard strip
    // starts at 0, and each later start is the count reached before that strip is loaded.
    int base[4] = {0, 0, 0, 0};
    LoadImageListPair(images_, disabledImages_, QStringLiteral("ZU_IL_STANDARD"));
    base[stTextEdit] = standardImages_ = images_->Count();
    LoadImageListPair(images_, disabledImages_, QStringLiteral("ZU_IL_TEXTEDIT"));
    base[stFormat] = formatImages_ = images_->Count();
    LoadImageListPair(images_, disabledImages_, QStringLiteral("ZU_IL_FORMATTEMPLATE"));
    // Missing strips must not shift the rest: the lists are padded.
    while (disabledImages_->Count() < images_->Count())
        disabledImages_->AddMasked(KeyedPicture(), kKey);
    // The two pictures the form draws go last. SetColorPicture and SetWindowColorPicture find them
    // at Count() − 2, so nothing may be added after them.
    base[stOwn] = images_->Count();
    for (int i = 0; i < 2; ++i) {
        images_->AddMasked(KeyedPicture(), kKey);
        disabledImages_->AddMasked(KeyedPicture(), kKey);
    }

    const auto setUp = [this](TZuToolBar *bar) {
        bar->SetButtonWidth(23);
        bar->SetButtonHeight(22);
        bar->SetImages(images_);
        bar->SetDisabledImages(disabledImages_);
    };
    setUp(ui_->ToolBar);
    setUp(ui_->ToolBar1);
    // Dividers are 8 pixels wide and buttons 23. A grouped button gets allow-all-up turned off.
    const auto addButton = [&](TZuToolBar *bar, const TButtonDef &d) {
        auto *b = new TZuToolbarButton(bar);
        b->setObjectName(QLatin1String(d.Name));
        if (d.Frame < 0) {
            b->SetStyle(patbsDivider);
            b->resize(8, 22);
            return b;
        }
        b->SetImageIndex(base[d.Strip] + d.Frame);
        if (d.Check)
            b->SetStyle(patbsCheck);
        if (d.Group) {
            b->SetGroupIndex(d.Group);
            b->SetAllowAllUp(false);
        }
        b->resize(23, 22);
        return b;
    };
    for (const TButtonDef &d : kToolBar)
        addButton(ui_->ToolBar, d);
    // OK and Cancel at the right end: the first placed goes rightmost.
    for (const char *name : {"btCancel", "btOK"}) {
        auto *b = new TZuToolBarStandardButton(ui_->ToolBar);
        b->setObjectName(QLatin1String(name));
        // name + 2 skips the "bt" prefix, so the captions are "Cancel" and "OK".
        b->setText(QLatin1String(name + 2));
        b->SetAlignRight(true);
        b->setAutoDefault(false);
        b->resize(Scaled(75, this), 22);
    }

    cbFormatTemplates_ = new TFormatTemplateBox(ui_->ToolBar1);
    cbFormatTemplates_->setObjectName(QStringLiteral("cbFormatTemplates"));
    cbFormatTemplates_->resize(Scaled(150, this), 22);
    for (const TButtonDef &d : {TButtonDef{"tbAddTemplate", stTextEdit, 14, false, 0},
                                TButtonDef{"tbEditTemplates", stTextEdit, 15, false, 0},
                                TButtonDef{"divTemplates", stFormat, -1, false, 0}})
        addButton(ui_->ToolBar1, d);
    cbFont_ = new TZuFontComboBox(ui_->ToolBar1);
    cbFont_->setObjectName(QStringLiteral("cbFont"));
    cbFont_->resize(Scaled(140, this), 22);
    cbFontSize_ = new QComboBox(ui_->ToolBar1);
    cbFontSize_->setObjectName(QStringLiteral("cbFontSize"));
    cbFontSize_->setEditable(true);
    cbFontSize_->setInsertPolicy(QComboBox::NoInsert);
    cbFontSize_->resize(Scaled(52, this), 22);
    // Digits only, at most three.
    cbFontSize_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), cbFontSize_));
    // The filter lets Enter in the size box apply the typed size (see eventFilter), since
    // activated does not fire for typed text.
    cbFontSize_->lineEdit()->installEventFilter(this);
    addButton(ui_->ToolBar1, TButtonDef{"divFont", stFormat, -1, false, 0});
    for (const TButtonDef &d : kToolBar1Buttons)
        addButton(ui_->ToolBar1, d);
    // The colour button starts with a known black picture, and the window-colour button with the
    // state a click would bring.
    SetColorPicture(true, Qt::black);
    SetWindowColorPicture();
}

void TfrmTextEditor::BuildPopup() {
    // Ten items in the 256 group, two of them separators, and two in the 512 group. The picture
    // numbers 5 to 8 count in the standard strip, whose 5, 6 and 7 are also used by tbCut, tbCopy
    // and tbPaste.
    const std::vector<TZuPopupItemInfo> items = {
        {256, 0, -1, 0}, {256, 0, -1, 0},         {256, kPopupSeparator, -1, 0}, {256, 0, -1, 0},
        {256, kPopupSeparator, -1, 0}, {256, 0, 5, 0}, {256, 0, 6, 0},      {256, 0, 7, 0},
        {256, 0, 8, 0},   {256, 0, -1, 0},         {512, 0, -1, 0},          {512, 0, -1, 0},
    };
    BuildPopupMenu(popup_, items, Text("TxtPopup"), [this](QAction *item) { PopupClick(item); });
}

void TfrmTextEditor::SetupSpelling() {
    // With spelling switched off by the product, the whole Extras menu is hidden and spell_ stays
    // null, which the loaders check before using it.
    if (ReadProductSetting(QStringLiteral("nospellcheck"), QStringLiteral("engine")) == u"1") {
        ui_->mnuExtras->menuAction()->setEnabled(false);
        ui_->mnuExtras->menuAction()->setVisible(false);
        Button(QStringLiteral("tbSpellCheck"))->hide();
        return;
    }
    spell_ = new TSpellCheck(this, Editor());
    const QStringList names = OfferedSpellDictionaries();
    // Dictionaries keeps the offered dictionary names as one ';'-separated string.
    Dictionaries = names.join(u';');
    BuildSpellLanguageMenu(ui_->mnuExtrasSpellLng, spell_, names, Text("TxtSpellDicFiles"), CurrentLanguage());
    ApplySpellLanguageMenu(ui_->mnuExtrasSpellLng, spell_);
    menuStyle_->InitMenu(ui_->mnuExtrasSpellLng);
    // Without a registered options page, the options entry stays disabled and a line is written to
    // the debug log.
    if (!HasSpellOptionsHook()) {
        // The settings dialog registers its spelling page when it is there.
        DebugLog(QStringLiteral("TextEditor: no spelling options page to open"));
        ui_->mnuExtrasSpellOptions->setEnabled(false);
    }
}

void TfrmTextEditor::SetupDatabase() {
    // The menu entry and button only stand in for the panel.
    ui_->mnuExtrasTextDB->setVisible(false);
    Button(QStringLiteral("tbTextDatabase"))->hide();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    database_ = std::make_unique<TTextDatabase>();
    QString error;
    // databaseReady_ is read again by SizeForm to decide whether the notebook and the
    // save-to-database commands show.
    databaseReady_ = database_->SetupFromFolders(Text("TxtTextDatabase"), &error);
    QApplication::restoreOverrideCursor();
    if (!databaseReady_) {
        DebugLog(QStringLiteral("TextEditor: text database not available: ") + error);
        // On failure the database is freed before the panel ever gets it, so the panel is left
        // with no database.
        database_.reset();
        ui_->Notebook->hide();
        return;
    }
    TextDatabasePanel()->SetDatabase(database_.get(), Editor());
    // After an insertion from the panel, the keyboard focus goes back to the editor.
    connect(TextDatabasePanel(), &TfmTextDatabase::TextInserted, ui_->EditorPage, &TTextEditorView::FocusEditor);
    QTreeView *tree = TextDatabasePanel()->VST();
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The tree's context menu uses the same pop-up as the editor, but with true as the last
    // argument, where the editor's menu passes false.
    connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint &pos) {
        ShowPopup(pos, tree->viewport()->mapToGlobal(pos), true);
    });
}

void TfrmTextEditor::ConnectCommands() {
    TRichEdit *editor = Editor();
    // A name with no action is skipped without error.
    const auto on = [this](const char *name, void (TfrmTextEditor::*slot)()) {
        if (QAction *a = Action(QLatin1String(name)))
            connect(a, &QAction::triggered, this, slot);
    };
    on("mnuFileNew", &TfrmTextEditor::mnuFileNewClick);
    on("mnuFileOpen", &TfrmTextEditor::mnuFileOpenClick);
    on("mnuFileSave", &TfrmTextEditor::mnuFileSaveClick);
    on("mnuFileSaveDatabase", &TfrmTextEditor::mnuFileSaveDatabaseClick);
    on("mnuFileOK", &TfrmTextEditor::btOKClick);
    on("mnuFileCancel", &TfrmTextEditor::btCancelClick);
    on("mnuEditUndo", &TfrmTextEditor::mnuEditUndoClick);
    on("mnuEditRedo", &TfrmTextEditor::mnuEditRedoClick);
    on("mnuEditCut", &TfrmTextEditor::mnuEditCutClick);
    on("mnuEditCopy", &TfrmTextEditor::mnuEditCopyClick);
    on("mnuEditPaste", &TfrmTextEditor::Paste);
    on("mnuEditDelete", &TfrmTextEditor::mnuEditDeleteClick);
    on("mnuEditSelectAll", &TfrmTextEditor::mnuEditSelectAllClick);
    on("mnuEditFind", &TfrmTextEditor::mnuEditFindClick);
    on("mnuEditFindNext", &TfrmTextEditor::mnuEditFindNextClick);
    on("mnuEditReplace", &TfrmTextEditor::mnuEditReplaceClick);
    on("mnuEditAddTemplate", &TfrmTextEditor::mnuEditAddTemplateClick);
    on("mnuEditTemplates", &TfrmTextEditor::mnuEditTemplatesClick);
    on("mnuExtrasSpellCheck", &TfrmTextEditor::mnuExtrasSpellCheckClick);
    on("mnuExtrasSpellOptions", &TfrmTextEditor::mnuExtrasSpellOptionsClick);
    on("mnuExtrasWordCount", &TfrmTextEditor::mnuExtrasWordCountClick);
    on("mnuExtrasWindowColor", &TfrmTextEditor::mnuExtrasWindowColorClick);
    on("mnuHelpIndex", &TfrmTextEditor::mnuHelpIndexClick);
    // The database entry has nothing to do while the panel is there.
    // Buttons run their menu entries.
    for (const auto &[menu, button] : kFollowers) {
        TZuToolbarButton *b = Button(QLatin1String(button));
        QAction *a = Action(QLatin1String(menu));
        if (b && a)
            connect(b, &TZuToolbarButton::clicked, a, &QAction::trigger);
    }
    connect(findChild<QPushButton *>(QStringLiteral("btOK")), &QPushButton::clicked, this, &TfrmTextEditor::btOKClick);
    connect(findChild<QPushButton *>(QStringLiteral("btCancel")), &QPushButton::clicked, this,
            &TfrmTextEditor::btCancelClick);

    // Formatting.
    connect(Button(QStringLiteral("tbBold")), &TZuToolbarButton::clicked, this, [this] { ToggleStyle(1); });
    connect(Button(QStringLiteral("tbItalic")), &TZuToolbarButton::clicked, this, [this] { ToggleStyle(2); });
    connect(Button(QStringLiteral("tbUnderline")), &TZuToolbarButton::clicked, this, [this] { ToggleStyle(4); });
    connect(Button(QStringLiteral("tbColor")), &TZuToolbarButton::clicked, this, &TfrmTextEditor::tbColorClick);
    connect(Button(QStringLiteral("tbBullet")), &TZuToolbarButton::clicked, this,
            [this] { SetBullet(!Editor()->textCursor().currentList()); });
    const char *alignments[] = {"tbAlignLeft", "tbAlignCenter", "tbAlignRight", "tbAlignJustify"};
    for (int i = 0; i < 4; ++i)
        connect(Button(QLatin1String(alignments[i])), &TZuToolbarButton::clicked, this, [this, i] { SetAlignment(i); });
    const char *vertical[] = {"tbAlignTop", "tbAlignMiddle", "tbAlignBottom"};
    for (int i = 0; i < 3; ++i)
        connect(Button(QLatin1String(vertical[i])), &TZuToolbarButton::clicked, this,
                [this, i] { SetVerticalAlignment(i); });
    // The rich edit's keys for character and paragraph formats.
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_B), [this] { ToggleStyle(1); }},
        {QKeySequence(Qt::CTRL | Qt::Key_I), [this] { ToggleStyle(2); }},
        {QKeySequence(Qt::CTRL | Qt::Key_U), [this] { ToggleStyle(4); }},
        {QKeySequence(Qt::CTRL | Qt::Key_L), [this] { SetAlignment(0); }},
        {QKeySequence(Qt::CTRL | Qt::Key_E), [this] { SetAlignment(1); }},
        {QKeySequence(Qt::CTRL | Qt::Key_R), [this] { SetAlignment(2); }},
        {QKeySequence(Qt::CTRL | Qt::Key_J), [this] {
             // Ctrl+J justifies only while the justify button is not hidden by the "notextjustify"
             // setting. isVisibleTo checks against the tool bar, so this holds even before the
             // form is shown.
             if (Button(QStringLiteral("tbAlignJustify"))->isVisibleTo(ToolBar1()))
                 SetAlignment(3);
         }},
    };
    for (const auto &[key, run] : keys) {
        auto *s = new QShortcut(key, this);
        connect(s, &QShortcut::activated, this, run);
    }
    connect(cbFont_, &TZuFontComboBox::OnClick, this, [this] {
        // ShowSelectionFormat sets the font name while Updating is set, so that change is not
        // applied back. An empty name, after a mixed selection, applies nothing.
        if (Updating || cbFont_->FontName().isEmpty())
            return;
        QTextCharFormat f;
        f.setFontFamilies({cbFont_->FontName()});
        MergeCharFormat(f);
    });
    // activated fires only for a choice from the list; typed sizes go through eventFilter.
    connect(cbFontSize_, &QComboBox::activated, this, [this](int) { ApplyFontSizeText(cbFontSize_->currentText()); });
    connect(cbFormatTemplates_, &TFormatTemplateBox::TemplateChosen, this, [this] {
        ui_->EditorPage->FocusEditor();
        EditorSelectionChange();
    });
    connect(Button(QStringLiteral("tbAddTemplate")), &TZuToolbarButton::clicked, this,
            &TfrmTextEditor::mnuEditAddTemplateClick);
    connect(Button(QStringLiteral("tbEditTemplates")), &TZuToolbarButton::clicked, this,
            &TfrmTextEditor::mnuEditTemplatesClick);

    // The editor.
    connect(editor, &QTextEdit::cursorPositionChanged, this, &TfrmTextEditor::EditorSelectionChange);
    connect(editor, &QTextEdit::selectionChanged, this, &TfrmTextEditor::EditorSelectionChange);
    connect(editor, &QTextEdit::currentCharFormatChanged, this, &TfrmTextEditor::EditorSelectionChange);
    connect(editor, &QTextEdit::textChanged, this, &TfrmTextEditor::UpdateCommandStates);
    connect(editor->document(), &QTextDocument::undoAvailable, this, &TfrmTextEditor::UpdateCommandStates);
    connect(editor->document(), &QTextDocument::redoAvailable, this, &TfrmTextEditor::UpdateCommandStates);
    connect(editor, &TRichEdit::PasteRequested, this, &TfrmTextEditor::Paste);
    connect(editor, &TRichEdit::InsertKeyPressed, this, &TfrmTextEditor::UpdateStatusBar);
    connect(editor, &TRichEdit::ContextMenuAt, this,
            [this](const QPoint &pos, const QPoint &global) { ShowPopup(pos, global, false); });
}

// ---------------------------------------------------------------------------
// Loading

void TfrmTextEditor::ClearText() {
    TRichEdit *editor = Editor();
    // The cleared document takes the editor's own font and the layout direction of the program's
    // setting. setBlockCharFormat lets the empty first paragraph keep that font.
    editor->clear();
    editor->setReadOnly(false);
    QTextCharFormat f;
    f.setFontFamilies({editor->font().family()});
    f.setFontPointSize(editor->font().pointSizeF());
    QTextCursor c(editor->document());
    QTextBlockFormat b;
    b.setLayoutDirection(RightToLeftLayout() ? Qt::RightToLeft : Qt::LeftToRight);
    c.setBlockFormat(b);
    c.setBlockCharFormat(f);
    editor->setTextCursor(c);
    editor->setCurrentCharFormat(f);
}

void TfrmTextEditor::ApplySimpleFormat(const TZuSimpleText &Format) {
    QTextCharFormat f;
    if (!Format.FontName.isEmpty())
        f.setFontFamilies({Format.FontName});
    // A size of 0 or less gives 12 points.
    f.setFontPointSize(Format.Size > 0 ? Format.Size : 12);
    f.setFontWeight(Format.Style & 1 ? QFont::Bold : QFont::Normal);
    f.setFontItalic(Format.Style & 2);
    f.setFontUnderline(Format.Style & 4);
    // A colour with a high byte is automatic.
    if ((static_cast<quint32>(Format.Color) & 0xFF000000u) == 0)
        f.setForeground(QColor::fromRgb(WinColorToRgb(Format.Color)));
    const bool rtl = RightToLeftLayout();
    const int a = Format.Alignment;
    // In right-to-left layout, left and right are swapped: code 0 becomes 2 and 2 becomes 0, while
    // centre (1) and justify (3) stay as they are.
    const int code = rtl && (a == 0 || a == 2) ? 2 - a : a;
    QTextCursor c(Editor()->document());
    // The whole document is selected so the format covers every paragraph. The block character
    // format covers empty paragraphs, and the editor's current format covers what is typed next.
    c.select(QTextCursor::Document);
    c.mergeCharFormat(f);
    QTextBlockFormat b;
    b.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    b.setAlignment(TemplateAlignmentFlags(code));
    c.mergeBlockFormat(b);
    c.mergeBlockCharFormat(f);
    Editor()->mergeCurrentCharFormat(f);
}

void TfrmTextEditor::LoadRtf(const QByteArray &Rtf) {
    QTextDocument *doc = Editor()->document();
    if (!ReadRtf(Rtf, *doc))
        DebugLog(QStringLiteral("TextEditor: the text was read only in part"));
    // A paragraph whose text is deleted keeps the format its text began
    // with, as the typing that follows does (not the editor's own font).
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (const QTextBlock::iterator first = b.begin(); !first.atEnd())
            QTextCursor(b).setBlockCharFormat(first.fragment().charFormat());
}

void TfrmTextEditor::LoadTextElement(const TFBTextObject &Text) {
    DebugLog(QStringLiteral("TextEditor: InitDialog (Text: ") +
             (Text.Ini ? Text.Ini->Prefix() + u';' + Text.Ini->Id : QString()) + u')');
    IsSpine = false;
    BoxWidth = Text.Width;
    TextOptions = Text.Options;
    // Both flags stay set while loading, so editor signals do not update controls half-way. The
    // single EditorSelectionChange at the end does it once.
    Loading = Updating = true;
    if (Text.IsEmpty()) {
        if (cbFormatTemplates_->TemplateCount() > 0)
            cbFormatTemplates_->setCurrentIndex(0);
        ClearText();
        ApplySimpleFormat(Text.SimpleFormat);
    } else if (Text.TextType == u"simple") {
        TRTFData data;
        data.Kind = QStringLiteral("simple");
        data.Text = Text.Text;
        data.Format = Text.SimpleFormat;
        PrepareRtfData(data);
        LoadRtf(data.Rtf);
    } else {
        // Other text types hold RTF in the string, which is converted to 8-bit bytes for the
        // reader.
        LoadRtf(WideToAnsi(Text.Text.trimmed()));
    }
    // Out-of-range values from the element are clamped to top (0) … bottom (2).
    VerticalAlignment = std::clamp<int>(Text.VerticalAlignment, 0, 2);
    Loading = Updating = false;
    if (spell_)
        ApplySpellLanguageMenu(ui_->mnuExtrasSpellLng, spell_);
    // Called after Updating is cleared, because SetVerticalAlignment does nothing while Updating
    // is set.
    SetVerticalAlignment(VerticalAlignment);
    ApplyWindowColor();
    // Clearing the modified flag makes the load not count as an edit. UpdateCommandStates enables
    // undo and redo only for a modified document.
    Editor()->document()->setModified(false);
    Editor()->moveCursor(QTextCursor::End);
    EditorSelectionChange();
}

void TfrmTextEditor::LoadSpineElement(const TFBSpineObject &Spine) {
    DebugLog(QStringLiteral("TextEditor: InitDialog (Spine: ") +
             (Spine.Ini ? Spine.Ini->Prefix() + u';' + Spine.Ini->Id : QString()) + u')');
    IsSpine = true;
    BoxWidth = Spine.TextLength;
    TextOptions = Spine.Options;
    Loading = Updating = true;
    // An empty spine takes the first format template if there is one, else the element's simple
    // format.
    if (Spine.Text.isEmpty()) {
        ClearText();
        if (cbFormatTemplates_->TemplateCount() > 0) {
            cbFormatTemplates_->setCurrentIndex(0);
            ApplyFormatTemplate(Editor(), cbFormatTemplates_->Template(0));
            // The empty paragraph keeps it when the caret moves.
            QTextCursor(Editor()->document()).mergeBlockCharFormat(Editor()->currentCharFormat());
        } else {
            // No templates: the project's default format stays.
            ApplySimpleFormat(Spine.SimpleFormat);
        }
    } else {
        LoadRtf(WideToAnsi(Spine.Text.trimmed()));
    }
    Loading = Updating = false;
    if (spell_)
        ApplySpellLanguageMenu(ui_->mnuExtrasSpellLng, spell_);
    // Spines have no vertical alignment, so those buttons and their divider are hidden, and the
    // bar is arranged again to close the gap.
    for (const char *name : {"tbAlignTop", "tbAlignMiddle", "tbAlignBottom", "divVertical"})
        Button(QLatin1String(name))->hide();
    ui_->ToolBar1->ArrangeButtons();
    ApplyWindowColor();
    Editor()->document()->setModified(false);
    Editor()->moveCursor(QTextCursor::End);
    EditorSelectionChange();
}

// ---------------------------------------------------------------------------
// Size, splitters, width

void TfrmTextEditor::SizeForm(const QRect &Available) {
    ui_->ToolBar1->ArrangeButtons();
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    // Without a valid rectangle or any screen, a 1024×768 area is assumed.
    const QRect available = Available.isValid() ? Available : s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    // The window manager's frame comes on top of the client area.
    const QRect client = available.adjusted(4, 28, -4, -4);
    // Pixels = dpi × BoxWidth / 25.4, reading BoxWidth as millimetres. For example, 100 at 96 dpi
    // is 378 pixels.
    const int boxPixels = static_cast<int>(std::lround(ui_->EditorPage->ScreenDpi() * BoxWidth / 25.4));
    const QWidget *bottom = Button(QStringLiteral("tbAlignBottom"));
    // The right edge of tbAlignBottom is the right end of the formatting bar's buttons, which the
    // form must be wide enough to show.
    const int barRight = bottom->geometry().right();
    // Our page has a scroll bar of its own beside the box.
    const int bar = ui_->EditorPage->ScrollBar()->sizeHint().width();
    const TTextEditorGeometry g =
        TextEditorFormGeometry(barRight, boxPixels, ui_->Splitter1->handleWidth() + bar, client);
    setGeometry(g.Form);
    // The splitters are set on the laid-out form.
    ui_->layMain->activate();
    const bool textdb = ReadProductSetting(QStringLiteral("textdb")) == u"1";
    // The panel shows only when the database opened, the product's "textdb" setting is "1", and
    // the geometry left room for it.
    const bool notebook = databaseReady_ && textdb && g.Notebook > 0;
    ui_->Notebook->setVisible(notebook);
    if (notebook)
        ui_->Splitter1->setSizes({g.Form.width() - g.Notebook, g.Notebook});
    // The stored sizes are restored after the computed ones, so the user's last layout wins.
    RestoreSplitters();
    // The database commands follow the panel.
    const bool shown = databaseReady_ && textdb;
    ui_->mnuFileSaveDatabase->setVisible(shown);
    Button(QStringLiteral("tbSaveDatabase"))->setVisible(shown);
    ui_->ToolBar->ArrangeButtons();
}

namespace {

// "%d;%d": shown (1) or collapsed, and the size.
void ParseSplitterValue(const QString &value, bool &shown, int &size) {
    // For example, "1;240" gives shown and 240, and "0;abc" gives collapsed and −1. A missing or
    // negative size is −1 and leaves the splitter as it is.
    shown = value.section(u';', 0, 0).trimmed() == u"1";
    bool ok = false;
    size = value.section(u';', 1, 1).trimmed().toInt(&ok);
    if (!ok || size < 0)
        size = -1;
}

// Only a TZuSplitter has the collapsible handle; any other splitter gives null and is skipped by
// the callers.
TSplitterEx *HandleOf(QSplitter *splitter) {
    if (auto *z = qobject_cast<TZuSplitter *>(splitter))
        return z->SplitterHandle(1);
    return nullptr;
}

} // namespace

void TfrmTextEditor::RestoreSplitters() {
    if (!UserSettings())
        return;
    const struct {
        QSplitter *splitter;
        const char *key;
    } splitters[] = {{ui_->Splitter1, "splitter1"},
                     {TextDatabasePanel()->findChild<QSplitter *>(QStringLiteral("Splitter2")), "splitter2"}};
    for (const auto &s : splitters) {
        TSplitterEx *handle = HandleOf(s.splitter);
        if (!handle)
            continue;
        bool shown = false;
        int size = -1;
        ParseSplitterValue(UserIniReadString(QStringLiteral("texteditor"), QLatin1String(s.key)), shown, size);
        // A collapsed panel is restored at its stored size and then collapsed, so it returns at
        // that size when opened again.
        if (size > 0)
            handle->ResizeNeighbour(size);
        handle->SetMaximized(!shown);
    }
}

void TfrmTextEditor::StoreSplitters() {
    // A panel not shown (no room, no database) keeps what was stored.
    if (ui_->Notebook->isHidden())
        return;
    const struct {
        QSplitter *splitter;
        const char *key;
    } splitters[] = {{ui_->Splitter1, "splitter1"},
                     {TextDatabasePanel()->findChild<QSplitter *>(QStringLiteral("Splitter2")), "splitter2"}};
    for (const auto &s : splitters) {
        TSplitterEx *handle = HandleOf(s.splitter);
        if (!handle)
            continue;
        const bool shown = !handle->Maximized();
        // A collapsed panel stores its remembered size when there is one; otherwise the current
        // neighbour size is stored. For example, "0;240" means collapsed and 240 wide when opened
        // again.
        const int size = shown || handle->RememberedSize() < 0 ? handle->NeighbourSize() : handle->RememberedSize();
        UserIniWriteValue(QStringLiteral("texteditor"), QLatin1String(s.key),
                          QString::number(shown ? 1 : 0) + u';' + QString::number(size), true);
    }
}

void TfrmTextEditor::WidthSetup() {
    TTextEditorView *page = ui_->EditorPage;
    // Without user settings, measure 1 is used.
    const int measure = UserSettings() ? UserIniReadInteger(QStringLiteral("settings"), QStringLiteral("measure")) : 1;
    ui_->Ruler->SetUnit(RulerUnitForMeasure(measure));
    const double dpi = page->ScreenDpi();
    // The ruler and the page get the same dpi, zoom and box width, so the ruler's marks line up
    // with the box.
    const TTextZoom z = ComputeTextZoom(BoxWidth, dpi, page->Available());
    ui_->Ruler->SetDpi(dpi);
    ui_->Ruler->SetZeroPosition(kTextBoxInset);
    ui_->Ruler->SetScale(z.Zoom);
    ui_->Ruler->SetBoxWidth(BoxWidth);
    page->SetBoxWidth(BoxWidth);
    page->SetZoom(z.Zoom);
    // A narrow panel is no use; one the user collapsed stays.
    TSplitterEx *handle = ui_->Splitter1->SplitterHandle(1);
    // A panel narrower than 160 pixels is hidden. One the user collapsed is left alone, and
    // nothing is hidden before the form is visible, while widths are not final.
    if (ui_->Notebook->isVisible() && ui_->Notebook->width() < 160 && !(handle && handle->Maximized()) &&
        isVisible())
        ui_->Notebook->hide();
}

void TfrmTextEditor::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Sizes are final only once the dialog is shown, so the zoom is computed here.
    WidthSetup();
    UpdateStatusBar();
    Editor()->moveCursor(QTextCursor::Start);
    UpdateCommandStates();
    ui_->EditorPage->FocusEditor();
    // The frame is known now: keep the whole window on the screen.
    QTimer::singleShot(0, this, [this] {
        const QScreen *s = screen();
        if (!s)
            return;
        const QRect available = s->availableGeometry();
        const QRect frame = frameGeometry();
        if (available.contains(frame))
            return;
        const QMargins m(geometry().left() - frame.left(), geometry().top() - frame.top(),
                         frame.right() - geometry().right(), frame.bottom() - geometry().bottom());
        const QRect fit = available.marginsRemoved(m);
        resize(std::min(width(), fit.width()), std::min(height(), fit.height()));
        move(available.x() + (available.width() - frameGeometry().width()) / 2,
             available.y() + (available.height() - frameGeometry().height()) / 2);
    });
}

// ---------------------------------------------------------------------------
// Selection and formats

void TfrmTextEditor::EditorSelectionChange() {
    // Does nothing during construction and while the form is writing its own controls or loading.
    if (!Ready || Updating)
        return;
    ShowSelectionFormat();
    cbFormatTemplates_->SelectMatching();
    UpdateStatusBar();
    UpdateCommandStates();
}

void TfrmTextEditor::ShowSelectionFormat() {
    TRichEdit *editor = Editor();
    const QTextCursor cursor = editor->textCursor();
    const QFont fallback = editor->document()->defaultFont();
    const QColor automatic = editor->palette().color(QPalette::Text);
    // The formats over the selection, or the one typed next.
    std::vector<QTextCharFormat> formats;
    // Without a selection, the controls show the format that typing will use.
    if (!cursor.hasSelection()) {
        formats.push_back(editor->currentCharFormat());
    } else {
        const int start = cursor.selectionStart(), end = cursor.selectionEnd();
        for (QTextBlock b = editor->document()->findBlock(start); b.isValid() && b.position() < end; b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment fr = it.fragment();
                // A fragment counts only if it overlaps the selection; one that ends exactly at
                // the selection start does not.
                if (fr.position() + fr.length() > start && fr.position() < end)
                    formats.push_back(fr.charFormat());
            }
        // A selection that covers only paragraph boundaries has no fragments, so the typing format
        // stands in.
        if (formats.empty())
            formats.push_back(editor->currentCharFormat());
    }
    const QTextCharFormat &first = formats.front();
    // The same* flags stay true only when every format equals the first. Bold, italic and
    // underline stay true only when every fragment has them.
    bool sameFamily = true, sameSize = true, sameColor = true, bold = true, italic = true, underline = true;
    for (const QTextCharFormat &f : formats) {
        sameFamily &= FamilyOf(f, fallback) == FamilyOf(first, fallback);
        sameSize &= SizeOf(f, fallback) == SizeOf(first, fallback);
        sameColor &= ColorOf(f, automatic) == ColorOf(first, automatic);
        bold &= f.fontWeight() >= QFont::Bold;
        italic &= f.fontItalic();
        underline &= f.fontUnderline();
    }
    // Updating is set while the controls are written, so their change signals do not merge formats
    // back into the text.
    Updating = true;
    if (sameFamily)
        cbFont_->SetFontName(FamilyOf(first, fallback));
    else
        cbFont_->setCurrentIndex(-1);
    // The size is shown rounded: 10.5 shows as 11. A mixed selection shows an empty size, which
    // also disables adding a template.
    cbFontSize_->setEditText(sameSize ? QString::number(std::lround(SizeOf(first, fallback))) : QString());
    SetColorPicture(sameColor, ColorOf(first, automatic));
    Button(QStringLiteral("tbBold"))->SetDown(bold);
    Button(QStringLiteral("tbItalic"))->SetDown(italic);
    Button(QStringLiteral("tbUnderline"))->SetDown(underline);
    Button(QStringLiteral("tbBullet"))->SetDown(cursor.currentList() != nullptr);
    const QTextBlock block = cursor.block();
    const int alignment =
        block.isValid() ? TemplateAlignmentCode(block.blockFormat().alignment(), block.textDirection()) : 0;
    const char *alignments[] = {"tbAlignLeft", "tbAlignCenter", "tbAlignRight", "tbAlignJustify"};
    Button(QLatin1String(alignments[alignment]))->SetDown(true);
    const char *vertical[] = {"tbAlignTop", "tbAlignMiddle", "tbAlignBottom"};
    Button(QLatin1String(vertical[std::clamp(VerticalAlignment, 0, 2)]))->SetDown(true);
    Updating = false;
}

void TfrmTextEditor::MergeCharFormat(const QTextCharFormat &Format) {
    if (Updating)
        return;
    Editor()->mergeCurrentCharFormat(Format);
    EditorSelectionChange();
}

void TfrmTextEditor::ToggleStyle(int Bit) {
    if (Updating)
        return;
    // The buttons are refreshed first, so Down() reflects the whole selection. When only part of
    // it is bold, the button is up and the whole selection becomes bold.
    ShowSelectionFormat();
    QTextCharFormat f;
    switch (Bit) {
    case 1: f.setFontWeight(Button(QStringLiteral("tbBold"))->Down() ? QFont::Normal : QFont::Bold); break;
    case 2: f.setFontItalic(!Button(QStringLiteral("tbItalic"))->Down()); break;
    default: f.setFontUnderline(!Button(QStringLiteral("tbUnderline"))->Down()); break;
    }
    MergeCharFormat(f);
}

void TfrmTextEditor::SetAlignment(int Code) {
    if (Updating)
        return;
    QTextCursor c = Editor()->textCursor();
    QTextBlockFormat b;
    // Codes 0–3 are left, centre, right and justify, in the order of the alignment buttons.
    b.setAlignment(TemplateAlignmentFlags(Code));
    c.mergeBlockFormat(b);
    Editor()->setTextCursor(c);
    EditorSelectionChange();
}

void TfrmTextEditor::SetVerticalAlignment(int Value) {
    if (Updating)
        return;
    // Only stored on the form here; the document itself is not changed. The template box is
    // matched again, since templates carry a vertical alignment.
    VerticalAlignment = std::clamp(Value, 0, 2);
    const char *vertical[] = {"tbAlignTop", "tbAlignMiddle", "tbAlignBottom"};
    // Guarded, so the button's own change does not run this method again.
    Updating = true;
    Button(QLatin1String(vertical[VerticalAlignment]))->SetDown(true);
    Updating = false;
    cbFormatTemplates_->SelectMatching();
}

void TfrmTextEditor::SetBullet(bool On) {
    if (Updating)
        return;
    QTextCursor c = Editor()->textCursor();
    // The edit block makes the change a single undo step.
    c.beginEditBlock();
    if (On) {
        QTextListFormat list;
        list.setStyle(QTextListFormat::ListDisc);
        c.createList(list);
    } else if (QTextList *list = c.currentList()) {
        // Every paragraph from the selection start to its end that belongs to the caret's list is
        // taken out of it, and then the indent is reset to 0.
        for (QTextBlock b = c.document()->findBlock(c.selectionStart());
             b.isValid() && b.position() <= c.selectionEnd(); b = b.next())
            if (b.textList() == list)
                list->remove(b);
        QTextBlockFormat plain;
        plain.setIndent(0);
        c.mergeBlockFormat(plain);
    }
    c.endEditBlock();
    EditorSelectionChange();
}

void TfrmTextEditor::ApplyFontSizeText(const QString &Text) {
    if (Updating)
        return;
    // The clamped size is written back into the box, so "0" shows as 1 and "999" as 256.
    const int size = TextEditorFontSize(Text);
    QTextCharFormat f;
    f.setFontPointSize(size);
    MergeCharFormat(f);
    cbFontSize_->setEditText(QString::number(size));
    ui_->EditorPage->FocusEditor();
}

void TfrmTextEditor::SetColorPicture(bool Known, const QColor &Color) {
    QImage img = KeyedPicture();
    {
        QPainter p(&img);
        if (Known) {
            p.fillRect(QRect(2, 2, 12, 12), Color);
            p.setPen(QColor(0x40, 0x40, 0x40));
            p.drawRect(QRect(2, 2, 11, 11));
        } else {
            // An unknown colour is shown as a "?" in a font scaled with the dpi, at least 8 pixels
            // high.
            QFont f(QStringLiteral("Tahoma"), 7);
            f.setPixelSize(std::max(8, static_cast<int>(std::lround(7 * logicalDpiY() / 72.0))));
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("?"));
        }
    }
    // The colour picture is the first of the two drawn pictures at the end of the list, replaced
    // in both lists so the disabled button shows it too.
    const int index = images_->Count() - 2 + kOwnColor;
    images_->ReplaceMasked(index, img, kKey);
    disabledImages_->ReplaceMasked(index, img, kKey);
    if (TZuToolbarButton *b = Button(QStringLiteral("tbColor"))) {
        b->setProperty("ColorKnown", Known);
        b->setProperty("Color", Color);
        b->update();
    }
}

void TfrmTextEditor::SetWindowColorPicture() {
    // The colours of the other state: what a click would bring.
    const bool dark = TextOptions & kTextOptionInverse;
    const QColor box = dark ? palette().color(QPalette::Base) : QColor(Qt::black);
    const QColor letter = dark ? QColor(Qt::black) : QColor(Qt::white);
    QImage img = KeyedPicture();
    {
        QPainter p(&img);
        p.fillRect(QRect(1, 1, 14, 14), box);
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawRect(QRect(1, 1, 13, 13));
        QFont f(QStringLiteral("Times New Roman"), 9, QFont::Bold);
        f.setPixelSize(std::max(9, static_cast<int>(std::lround(9 * logicalDpiY() / 72.0))));
        p.setFont(f);
        p.setPen(letter);
        p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("T"));
    }
    // The second of the two drawn pictures at the end of the lists.
    const int index = images_->Count() - 2 + kOwnWindowColor;
    images_->ReplaceMasked(index, img, kKey);
    disabledImages_->ReplaceMasked(index, img, kKey);
    if (TZuToolbarButton *b = Button(QStringLiteral("tbWindowColor")))
        b->update();
}

void TfrmTextEditor::ApplyWindowColor() {
    const bool dark = TextOptions & kTextOptionInverse;
    ui_->EditorPage->SetBackground(dark ? QColor(Qt::black) : palette().color(QPalette::Base));
    ui_->mnuExtrasWindowColor->setChecked(dark);
    SetWindowColorPicture();
}

// ---------------------------------------------------------------------------
// Status and command states

void TfrmTextEditor::UpdateStatusBar() {
    const QTextCursor c = Editor()->textCursor();
    // Lines as the page shows them: every wrapped line counts.
    int line = 0;
    const QTextBlock current = c.block();
    for (QTextBlock b = Editor()->document()->begin(); b.isValid() && b != current; b = b.next())
        line += b.layout() ? std::max(1, b.layout()->lineCount()) : 1;
    // The column starts as the offset in the paragraph; the start of the wrapped line is taken off
    // below.
    int column = c.positionInBlock();
    if (const QTextLayout *layout = current.layout(); layout && layout->lineCount() > 0) {
        const QTextLine l = layout->lineForTextPosition(c.positionInBlock());
        if (l.isValid()) {
            line += l.lineNumber();
            column -= l.textStart();
        }
    }
    // Both numbers are shown from 1, right-aligned in a width of 5.
    status0_->setText(QStringLiteral("%1: %2").arg(line + 1, 5).arg(column + 1, 5));
    status1_->setText(Text(Editor()->overwriteMode() ? "TxtOverwrite" : "TxtInsert"));
}

void TfrmTextEditor::UpdateCommandStates() {
    if (!Ready)
        return;
    TRichEdit *editor = Editor();
    const QTextDocument *doc = editor->document();
    const bool selection = editor->textCursor().hasSelection();
    const bool text = !doc->isEmpty();
    const bool modified = doc->isModified();
    // Paste is enabled for plain text and for any of the three rich-text formats the editor reads.
    const QMimeData *mime = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData() : nullptr;
    const bool pasteable = mime && (mime->hasText() || mime->hasFormat(QStringLiteral("text/rtf")) ||
                                    mime->hasFormat(QStringLiteral("application/rtf")) ||
                                    mime->hasFormat(QStringLiteral("text/richtext")));
    const std::pair<const char *, bool> states[] = {
        {"mnuEditCut", selection},
        {"mnuEditCopy", selection},
        {"mnuEditDelete", selection},
        {"mnuEditPaste", pasteable},
        {"mnuEditSelectAll", text},
        {"mnuEditFind", text},
        {"mnuEditFindNext", text},
        {"mnuEditReplace", text},
        {"mnuEditUndo", doc->isUndoAvailable() && modified},
        {"mnuEditRedo", doc->isRedoAvailable() && modified},
        {"mnuEditAddTemplate", !cbFont_->FontName().isEmpty() && !cbFontSize_->currentText().isEmpty()},
    };
    for (const auto &[name, on] : states)
        if (QAction *a = Action(QLatin1String(name)))
            a->setEnabled(on);
    // Each tool button copies the enabled state of the menu entry it triggers.
    for (const auto &[menu, button] : kFollowers) {
        TZuToolbarButton *b = Button(QLatin1String(button));
        const QAction *a = Action(QLatin1String(menu));
        if (b && a)
            b->setEnabled(a->isEnabled());
    }
}

// ---------------------------------------------------------------------------
// Keys and closing

void TfrmTextEditor::keyPressEvent(QKeyEvent *event) {
    // F1 opens the help index instead of reaching the dialog's key handling.
    if (event->key() == Qt::Key_F1) {
        mnuHelpIndexClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmTextEditor::closeEvent(QCloseEvent *event) { QDialog::closeEvent(event); }

bool TfrmTextEditor::eventFilter(QObject *watched, QEvent *event) {
    // Enter in the size box applies the size and is consumed here, so the dialog does not also
    // handle the key.
    if (watched == cbFontSize_->lineEdit() && event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            ApplyFontSizeText(cbFontSize_->currentText());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmTextEditor::btOKClick() {
    // The dialog closes only when ConfirmOk agrees.
    if (ConfirmOk())
        accept();
}

void TfrmTextEditor::btCancelClick() { reject(); }
