/*
 * Implements a modal dialog that edits a working copy of an SVG drawing on up to four pages: a
 * style tree, fill colours, colorizing and a two-colour gradient. A live preview paints a
 * checkerboard and the drawing. ShowStyleEditor saves the drawing's text, creates the form and
 * calls Initialize, which copies the drawing into svg_. Each page writes into svg_'s style sheets
 * and repaints the preview. When the page changes, the page being entered is rebuilt from svg_, so
 * it starts from the edits made on the other pages. On accept, the working copy is turned back
 * into text and compared with the saved text. The colorChanging_ and colorizeBusy_ flags stop the
 * colour and colorize controls from re-entering their own handlers while the code itself is
 * setting them.
 */
#include "editors/style/frm_style_editor.h"

#include "controls/buttons/zu_color_button.h"
#include "controls/colors/color_wheel.h"
#include "controls/colors/pipette.h"
#include "controls/colors/zu_color_pick.h"
#include "controls/dialogs/key_preview.h"
#include "controls/edits/filter_edit.h"
#include "controls/edits/zu_spin_edit.h"
#include "controls/sliders/jvx_slider_spin_edit.h"
#include "controls/sliders/zu_gauge.h"
#include "controls/views/img_view32.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/help.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/i18n/language_source.h"
#include "core/util/errors.h"
#include "core/util/ini_engine.h"
#include "core/util/ini_helpers.h"
#include "editors/style/style_property_tree.h"
#include "editors/style/style_values.h"
#include "graphics/imaging/bitmap_helpers.h"
#include "graphics/script/zu_svg.h"
#include "platform/graphics32/hsl.h"
#include "ui_frm_style_editor.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>
#include <exception>

using namespace ZuStyleEditor;

namespace {

// The gradient list's entries: 0 the program's (and headers), 1 the user's.
constexpr int kObjectRole = Qt::UserRole;
// The colour list's class of an entry.
constexpr int kSheetRole = Qt::UserRole + 1;

// Logical DPI over 96. At 144 DPI this gives 1.5, so a 20-pixel row becomes 30 pixels.
double ScreenScale(const QWidget *w) { return w->logicalDpiY() / 96.0; }

// Sets the alpha byte before converting. The colour values the code reads carry no alpha, and the
// code adds it wherever it uses them.
TColor WinColorOf(QRgb rgb) { return RgbToWinColor(rgb | 0xFF000000u); }

} // namespace

// Owner drawing of the colour and gradient lists.
class TStyleEditorItemDelegate : public QStyledItemDelegate {
public:
    // Parented to the list, so the list deletes it. It keeps the form so that painting can go to
    // the form's drawers.
    TStyleEditorItemDelegate(TfrmStyleEditor *form, QListWidget *list)
        : QStyledItemDelegate(list), form_(form), list_(list) {}

    // Which list the delegate serves decides which drawer paints the item. Only gradient rows also
    // get the focus mark.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const QListWidgetItem *item = list_->item(index.row());
        const bool selected = option.state & QStyle::State_Selected;
        // Saving and restoring the painter lets the drawers change pen and font without affecting
        // later rows.
        p->save();
        if (list_ == form_->lbColors)
            form_->DrawColorItem(*p, option.rect, item, selected);
        else
            form_->DrawGradientItem(*p, option.rect, item, selected, option.state & QStyle::State_HasFocus);
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        // Rows are 20 logical pixels high at every DPI; the width comes from the base delegate.
        return {QStyledItemDelegate::sizeHint(option, index).width(), int(std::lround(20 * ScreenScale(list_)))};
    }

private:
    TfrmStyleEditor *form_;
    QListWidget *list_;
};

// Turns a drawing into its XML text through an in-memory buffer. ShowStyleEditor uses it to
// compare the drawing before and after editing.
QByteArray SvgXmlText(TSVGImage &Svg) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Svg.SaveToStream(buffer);
    return buffer.data();
}

TfrmStyleEditor::TfrmStyleEditor(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::frmStyleEditor>()) {
    ui_->setupUi(this);
    // The flags give a plain dialog frame with only a title and a close button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    PageControl = ui_->PageControl;
    tsStyles = ui_->tsStyles;
    tsColors = ui_->tsColors;
    tsColorize = ui_->tsColorize;
    tsGradient = ui_->tsGradient;
    StyleEditor = ui_->StyleEditor;
    lbColors = ui_->lbColors;
    ColorWheel = ui_->ColorWheel;
    editR = ui_->editR;
    editG = ui_->editG;
    editB = ui_->editB;
    editH = ui_->editH;
    editS = ui_->editS;
    editL = ui_->editL;
    editHTMLCode = ui_->editHTMLCode;
    sbtColorPick = ui_->sbtColorPick;
    sbtColorDirect = ui_->sbtColorDirect;
    btResetColors = ui_->btResetColors;
    chkbColorize = ui_->chkbColorize;
    seditH = ui_->seditH;
    seditS = ui_->seditS;
    seditL = ui_->seditL;
    gaugeH = ui_->gaugeH;
    gaugeS = ui_->gaugeS;
    gaugeL = ui_->gaugeL;
    btResetColorize = ui_->btResetColorize;
    lbGradients = ui_->lbGradients;
    sbtGradientColor1 = ui_->sbtGradientColor1;
    sbtGradientColor2 = ui_->sbtGradientColor2;
    panGradient = ui_->panGradient;
    btGradientSave = ui_->btGradientSave;
    btGradientDelete = ui_->btGradientDelete;
    labGradientCustom = ui_->labGradientCustom;
    Image = ui_->Image;
    btOK = ui_->btOK;
    btCancel = ui_->btCancel;
    btHelp = ui_->btHelp;

    // The pipette and language source must exist before FormCreate, which connects to both.
    Pipette = new TZuPipette(this);
    LNGSource = new TLanguageSource(this);
    LNGSource->setObjectName(QStringLiteral("LNGSource"));
    LNGSource->SetReadLanguageFromIni(true);
    LNGSource->Loaded();
    FormCreate();
}

TfrmStyleEditor::~TfrmStyleEditor() {
    // Stopped first so the pipette cannot call its OnColor or OnEnd handlers, which capture this
    // form, while it is being destroyed.
    Pipette->Stop();
    // The preview's stage handler reads the working copy: it goes first.
    Image->Image().OnPaintStage = nullptr;
}

// Sizes the window and wires every page. It is called once from the constructor, before Initialize
// gives the form a drawing, which is why most handlers check svg_ first.
void TfrmStyleEditor::FormCreate() {
    // The window: up to 700 pixels high, 4 : 3, centred on the screen.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The height is the screen's height less 80, capped at 700, and the width is 4/3 of it. A
    // 1080-pixel screen gives 933 × 700 and a 768-pixel one 917 × 688. With no screen the fallback
    // area is 1024 × 768.
    const int height = qMin((screen ? screen->geometry().height() : 768) - 80, 700);
    resize(height * 4 / 3, height);
    move(area.center() - QPoint(width() / 2, height / 2));

    // With no default or auto-default push button, Enter in a field does not press OK or any other
    // button.
    for (QPushButton *b : findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // The preview: cleared, a checkerboard, the drawing.
    Image->SetScrollBars(false);
    TImage32 &view = Image->Image();
    view.SetScaleMode(TScaleMode::smScale);
    view.SetCentered(true);
    // Three stages replace the defaults: clearing the buffer, then custom stage 1 (the
    // checkerboard), then custom stage 10 (the drawing). PaintStage tells them apart by these
    // parameters.
    view.PaintStages().Clear();
    view.PaintStages().Add(PST_CLEAR_BUFFER);
    view.PaintStages().Add(PST_CUSTOM, 1);
    view.PaintStages().Add(PST_CUSTOM, 10);
    // The handler passes the stage's Parameter (1 or 10) to PaintStage, not the stage's index.
    view.OnPaintStage = [this](TImage32 &image, Bitmap32 &buffer, int index) {
        PaintStage(int(image.PaintStages()[index].Parameter), buffer);
    };
    // Lets the view know its list of stages has been replaced.
    view.StagesChanged();

    // The tree: rows 20 pixels high, the product's fonts and sizes.
    StyleEditor->SetNodeHeight(int(std::lround(20 * ScreenScale(this))));
    // A missing or empty setting also turns the font preview on; only "0" turns it off.
    StyleEditor->UseFontPreview = ReadProductSetting(QStringLiteral("ttfpreview"), QStringLiteral("fonts")) != QLatin1String("0");
    ReadProductList(QStringLiteral("fonts"), StyleEditor->FontList);
    StyleEditor->FontSizes =
        ReadProductSetting(QStringLiteral("sizes"), QStringLiteral("fonts")).split(u';', Qt::SkipEmptyParts);
    connect(StyleEditor, &TZuStyleEditor::OnStylesChanged, this, &TfrmStyleEditor::StyleEditorStylesChanged);

    // The colours page.
    lbColors->setItemDelegate(new TStyleEditorItemDelegate(this, lbColors));
    // Clearing the list reports row -1, which is ignored here. BuildColorList shows its selection
    // itself.
    connect(lbColors, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            ColorChange(csList);
    });
    connect(ColorWheel, &TColorWheel::OnChange, this, [this] { ColorChange(csWheel); });
    SetUpColorFields({editR, editG, editB, editH, editS, editL}, editHTMLCode);
    for (TJvxSliderSpinEdit *edit : {editR, editG, editB, editH, editS, editL}) {
        // Either way the change is taken from that field's group of three. For example, editing G
        // reads R, G and B together.
        const TColorSource source = edit == editR || edit == editG || edit == editB ? csRGB : csHSL;
        connect(edit, &TZuNumberEdit::OnExit, this, [this, source] { ColorChange(source); });
        connect(edit, &TZuNumberEdit::OnSpin, this, [this, source] { ColorChange(source); });
    }
    connect(editHTMLCode, &QLineEdit::editingFinished, this, [this] { ColorChange(csHTMLCode); });
    // This button only chooses from its own palette, because the pipette has its own button.
    sbtColorDirect->Options = cpoNoPipette | cpoNoColorDialog;
    connect(sbtColorDirect, &TZuColorButton2::OnColorSelect, this, [this] { ColorChange(csDirect); });
    sbtColorPick->setCheckable(true);
    sbtColorPick->setIcon(PipetteIcon());
    connect(sbtColorPick, &QToolButton::clicked, this, &TfrmStyleEditor::sbtColorPickClick);
    // A pick is applied only when it differs from the wheel's colour. This avoids rewriting the
    // style and repainting while the pipette stays over one colour. The pick is written into the
    // selected list entry, like any other change.
    Pipette->OnColor = [this](QRgb colour) {
        const TColor c = WinColorOf(colour);
        if (c != ColorWheel->Color())
            ApplyColor(c, true, true);
    };
    // Undoes what sbtColorPickClick set when it started: the button is unchecked and the wheel
    // enabled.
    Pipette->OnEnd = [this](bool) {
        sbtColorPick->setChecked(false);
        ColorWheel->SetEnabled(true);
    };
    TZuPipette::DisableWhereRefused(sbtColorPick, LNGSource->GetTextW(QStringLiteral("TxtPipetteUnavailable")));
    connect(btResetColors, &QPushButton::clicked, this, &TfrmStyleEditor::btResetColorsClick);

    // The colorize page.
    for (TZuSpinEdit *edit : {seditH, seditS, seditL}) {
        // Colorize values are whole numbers that change by 1 per step, matching the integer values
        // of ColorizeValues.
        edit->SetValueType(vtInteger);
        edit->SetIncrement(1);
        // Spinning recolours at once, and leaving a field applies a typed value.
        connect(edit, &TZuNumberEdit::OnSpin, this, [this, edit] { Colorize(edit); });
        connect(edit, &TZuNumberEdit::OnExit, this, [this, edit] { Colorize(edit); });
    }
    for (TZuGauge *gauge : {gaugeH, gaugeS, gaugeL})
        connect(gauge, &TZuGauge::OnChange, this, [this, gauge] { Colorize(gauge); });
    connect(chkbColorize, &QCheckBox::clicked, this, &TfrmStyleEditor::ColorizeClick);
    connect(btResetColorize, &QPushButton::clicked, this, &TfrmStyleEditor::btResetColorizeClick);
    // Two sets of values: [0] for plain mode and [1] for colorize mode. Each starts at its
    // defaults, and ColorizeClick swaps between them.
    colorizeSlots_[0] = DefaultHSLValues(false);
    colorizeSlots_[1] = DefaultHSLValues(true);
    SetColorizeRanges(false);
    // The form starts in plain mode with nothing recoloured.
    SetColorizeControls(colorizeSlots_[0], false);

    // The gradient page.
    lbGradients->setItemDelegate(new TStyleEditorItemDelegate(this, lbGradients));
    connect(lbGradients, &QListWidget::itemClicked, this, &TfrmStyleEditor::lbGradientsClick);
    // Clicks and keyboard moves both apply the entry. Row -1, reported when FillGradientList
    // clears the list, is ignored.
    connect(lbGradients, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            lbGradientsClick();
    });
    for (TZuColorButton2 *b : {sbtGradientColor1, sbtGradientColor2})
        connect(b, &TZuColorButton2::OnColorSelect, this, [this, b] { GradientClick(b); });
    connect(btGradientSave, &QPushButton::clicked, this, [this] { GradientClick(btGradientSave); });
    connect(btGradientDelete, &QPushButton::clicked, this, [this] { GradientClick(btGradientDelete); });
    // Enabled only when one of the user's own entries is selected, or just after one is saved.
    btGradientDelete->setEnabled(false);
    // The panel has no painting of its own; eventFilter draws the gradient on it.
    panGradient->installEventFilter(this);

    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btHelp, &QPushButton::clicked, this, &TfrmStyleEditor::btHelpClick);
    connect(PageControl, &QTabWidget::currentChanged, this, &TfrmStyleEditor::PageControlChanging);

    // Pages get their real size only when shown and resized, so each page is laid out from its own
    // resize event.
    for (QWidget *page : {tsStyles, tsColors, tsColorize, tsGradient})
        page->installEventFilter(this);
    InstallKeyPreview(*this, [this](int Key) { return FormKeyDown(Key); });
}

// Returns true when the key is used, so nothing else handles it.
bool TfrmStyleEditor::FormKeyDown(int Key) {
    if (Key == Qt::Key_F1) {
        // F1 clicks the Help button, so it does what clicking Help does.
        btHelp->click();
        return true;
    }
    // Escape while a cell is edited belongs to the cell.
    if (Key == Qt::Key_Escape && !StyleEditor->IsEditing()) {
        reject();
        return true;
    }
    return false;
}

// Modes chooses which pages are shown. The working copy is filled with AssignFrom, and all editing
// goes to it; the caller's Svg object is not written by this form.
void TfrmStyleEditor::Initialize(const QString &Caption, TSVGImage &Svg, TZuStyleEditorModes Modes) {
    setWindowTitle(Caption);
    modes_ = Modes;
    svg_ = std::make_unique<TZuSvg>();
    svg_->AssignFrom(Svg);
    StyleEditor->LoadStyles(svg_.get());
    // The backups taken here are what btResetColorsClick restores, so Reset returns to the colours
    // the dialog opened with.
    for (const auto &sheet : svg_->StyleSheets)
        sheet->BackupItems();
    // The base colours for colorizing. Colorize always works from this snapshot, not from colours
    // it has already changed.
    colorizeBase_ = SnapshotColors(*svg_);
    if (Modes & semColors)
        BuildColorList();
    if (Modes & semGradient) {
        FillGradientList();
        // Each gradient button starts with the stop-color of the "col1" or "col2" class when that
        // class exists and its value can be read. Otherwise the button keeps its colour.
        for (const auto &[button, name] : {std::pair{sbtGradientColor1, QStringLiteral("col1")},
                                           std::pair{sbtGradientColor2, QStringLiteral("col2")}})
            if (const TSVGStyleSheet *sheet = svg_->FindStyleSheet(name))
                if (const std::optional<unsigned> c = ColorOfValue(sheet->GetValue(QStringLiteral("stop-color"))))
                    button->SetColor(*c | 0xFF000000u);
        panGradient->update();
    }
    const std::pair<QWidget *, TZuStyleEditorMode> pages[] = {
        {tsStyles, semStyles}, {tsColors, semColors}, {tsColorize, semColorize}, {tsGradient, semGradient}};
    int first = -1;
    for (const auto &[page, mode] : pages) {
        const int index = PageControl->indexOf(page);
        // A tab is shown only for a page whose mode is in Modes. For example, semColors |
        // semGradient hides the styles and colorize tabs, and the colours page comes first.
        PageControl->setTabVisible(index, Modes.testFlag(mode));
        if (first < 0 && Modes.testFlag(mode))
            first = index;
    }
    // currentPage_ is -1 and PageControl's signals are blocked, so selecting the first page does
    // not run PageControlChanging's leave and enter steps.
    currentPage_ = -1;
    if (first >= 0) {
        const QSignalBlocker block(PageControl);
        PageControl->setCurrentIndex(first);
    }
    currentPage_ = PageControl->currentIndex();
    if (PageControl->currentWidget() == tsColorize)
        colorizeBase_ = SnapshotColors(*svg_);
    RepaintPreview();
}

// ---------------------------------------------------------------------------
// Layout

void TfrmStyleEditor::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    FormResize();
}

void TfrmStyleEditor::FormResize() {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int w = width(), h = height();
    // Lays out as for left-to-right and mirrors x across the window when the layout is right to
    // left.
    const auto place = [&](QWidget *c, int x, int y, int cw, int ch) { c->setGeometry(rtl ? w - x - cw : x, y, cw, ch); };
    const int buttonH = btOK->height(), buttonW = btOK->width();
    const int bottom = h - 8 - buttonH;
    // The page control takes a fixed 304-pixel column; the preview fills the rest up to 8 pixels
    // from the right edge.
    place(PageControl, 8, 8, 304, bottom - 16);
    place(Image, 320, 8, qMax(0, w - 328), bottom - 16);
    // Help, Cancel and OK from the right (from the left when mirrored).
    int x = w - 8 - buttonW;
    for (QPushButton *b : {btHelp, btCancel, btOK}) {
        b->setGeometry(rtl ? w - x - buttonW : x, bottom, buttonW, buttonH);
        x -= buttonW + 4;
    }
}

// Places the controls of one page from that page's own size, so that only the resized page is laid
// out.
void TfrmStyleEditor::LayoutPage(QWidget *page) {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int pw = page->width(), ph = page->height();
    const auto place = [&](QWidget *c, int x, int y, int cw, int ch) { c->setGeometry(rtl ? pw - x - cw : x, y, cw, ch); };
    const int inner = qMax(0, pw - 16);
    if (page == tsStyles) {
        place(StyleEditor, 4, 4, qMax(0, pw - 8), qMax(0, ph - 8));
    } else if (page == tsColors) {
        // Rows of fields at the bottom, the wheel 8 pixels above them, the
        // list down to 8 pixels above the wheel.
        const int row = 26;
        // Top of the first of four 26-pixel rows (R/H, G/S, B/L and the HTML code), which end 8
        // pixels above the bottom. For example, a page 500 high puts the rows at 388, 414, 440 and
        // 466.
        const int rows = ph - 8 - 4 * row;
        const QWidget *labels[2][3] = {{ui_->labR, ui_->labG, ui_->labB}, {ui_->labH, ui_->labS, ui_->labL}};
        TJvxSliderSpinEdit *edits[2][3] = {{editR, editG, editB}, {editH, editS, editL}};
        // Two columns, RGB on the left and HSL on the right. In each column the label takes all
        // but 66 pixels and the 58-pixel field sits 64 pixels from the column's end.
        const int column = inner / 2;
        for (int c = 0; c < 2; ++c)
            for (int r = 0; r < 3; ++r) {
                place(const_cast<QWidget *>(labels[c][r]), 8 + c * column, rows + r * row, column - 66, 22);
                place(edits[c][r], 8 + c * column + column - 64, rows + r * row, 58, 22);
            }
        place(ui_->labHTMLCode, 8, rows + 3 * row, column - 66, 22);
        place(editHTMLCode, 8 + column - 64, rows + 3 * row, 70, 22);
        // Sits 2 pixels above the HTML row and is 25 high, so it lines up with the 22-pixel field.
        place(btResetColors, pw - 8 - 112, rows + 3 * row - 2, 112, 25);
        const int wheelTop = rows - 8 - TColorWheel::kSize;
        place(ColorWheel, 8, wheelTop, TColorWheel::kSize, TColorWheel::kSize);
        const int side = inner - TColorWheel::kSize - 8;
        // The direct-colour button and the pipette sit to the right of the wheel, at its top and
        // bottom. They are at least 25 pixels wide.
        place(sbtColorDirect, 16 + TColorWheel::kSize, wheelTop, qMax(25, side), 25);
        place(sbtColorPick, 16 + TColorWheel::kSize, wheelTop + TColorWheel::kSize - 25, qMax(25, side), 25);
        // The list fills what is left above the wheel, with an 8-pixel gap on each side.
        place(lbColors, 8, 8, inner, qMax(0, wheelTop - 16));
    } else if (page == tsColorize) {
        place(chkbColorize, 8, 8, inner, 22);
        const QWidget *labels[3] = {ui_->labHue, ui_->labSaturation, ui_->labLightness};
        TZuSpinEdit *edits[3] = {seditH, seditS, seditL};
        TZuGauge *gauges[3] = {gaugeH, gaugeS, gaugeL};
        for (int i = 0; i < 3; ++i) {
            // Rows are 52 pixels apart: a label and its field at y, and the gauge 24 pixels lower.
            const int y = 40 + i * 52;
            place(const_cast<QWidget *>(labels[i]), 8, y, inner - 80, 22);
            place(edits[i], pw - 8 - 72, y, 72, 22);
            place(gauges[i], 8, y + 24, inner, 18);
        }
        // 4 pixels below the last row block, which starts at 40 + 3 × 52.
        place(btResetColorize, pw - 8 - 112, 40 + 3 * 52 + 4, 112, 25);
    } else if (page == tsGradient) {
        // From the bottom up: the save and delete buttons, then the caption 30 pixels higher, then
        // the colours row.
        const int buttonsTop = ph - 8 - 25;
        place(btGradientSave, 8, buttonsTop, (inner - 8) / 2, 25);
        place(btGradientDelete, 16 + (inner - 8) / 2, buttonsTop, (inner - 8) / 2, 25);
        place(labGradientCustom, 8, buttonsTop - 30, inner, 22);
        // The two colours keep the gradient's own direction, left to right,
        // as the drawing does.
        const int colorsTop = buttonsTop - 30 - 8 - 25;
        sbtGradientColor1->setGeometry(8, colorsTop, 40, 25);
        panGradient->setGeometry(52, colorsTop, qMax(0, inner - 88), 25);
        sbtGradientColor2->setGeometry(pw - 8 - 40, colorsTop, 40, 25);
        place(lbGradients, 8, 8, inner, qMax(0, colorsTop - 16));
    }
}

// ---------------------------------------------------------------------------
// Events

bool TfrmStyleEditor::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize &&
        (watched == tsStyles || watched == tsColors || watched == tsColorize || watched == tsGradient)) {
        // Only the four pages are laid out here; the other widgets watched by this filter are not.
        LayoutPage(static_cast<QWidget *>(watched));
    } else if (watched == panGradient && event->type() == QEvent::Paint) {
        QPainter p(panGradient);
        const QRect r = panGradient->rect();
        const QRgb c1 = sbtGradientColor1->Color(), c2 = sbtGradientColor2->Color();
        for (int x = 0; x < r.width(); ++x) {
            // Each column of the panel gets one colour from GradientColumnColor for its x
            // position, so the panel shows the two buttons' colours as a left-to-right gradient.
            p.setPen(QColor::fromRgb(GradientColumnColor(c1, c2, x, r.width())));
            p.drawLine(x, 0, x, r.height() - 1);
        }
        // Returning true stops the panel from painting itself over the gradient.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmStyleEditor::event(QEvent *event) {
    // Consumed here so that the Escape that ended a cell edit does not also close the dialog.
    if (event->type() == kStyleEditorEndEditMessage) {
        // An edit dropped with Escape ends there: the form stays open.
        StyleEditor->CancelEditNode();
        return true;
    }
    return QDialog::event(event);
}

// Runs on accept and on reject. The pipette stops, and an open cell edit is committed to the
// working copy before the dialog closes, where ShowStyleEditor then reads it on accept.
void TfrmStyleEditor::done(int result) {
    Pipette->Stop();
    // An open cell edit ends and keeps its value.
    StyleEditor->EndEditNode();
    QDialog::done(result);
}

void TfrmStyleEditor::btHelpClick() { ShowHelp(QStringLiteral("styleeditor")); }

void TfrmStyleEditor::PageControlChanging(int Index) {
    // The page being left is looked up before currentPage_ moves on; -1 means no page was active
    // yet.
    QWidget *left = currentPage_ >= 0 ? PageControl->widget(currentPage_) : nullptr;
    QWidget *entered = PageControl->widget(Index);
    currentPage_ = Index;
    if (left == tsStyles)
        StyleEditor->EndEditNode();
    // Leaving the colorize page sets its controls back; the colours it made stay.
    if (left == tsColorize)
        SetColorizeControls(DefaultHSLValues(colorizeMode_), false);
    if (!svg_)
        return;
    // Each page starts from what the others have done.
    if (entered == tsColorize)
        colorizeBase_ = SnapshotColors(*svg_);
    else if (entered == tsColors && (modes_ & semColors))
        BuildColorList();
    else if (entered == tsStyles)
        StyleEditor->LoadStyles(svg_.get());
}

void TfrmStyleEditor::StyleEditorStylesChanged(TSVGStyleSheet *Sender, const QStringList &Properties,
                                               const QStringList &Values) {
    // A change with no style sheet behind it is ignored.
    if (!Sender)
        return;
    Sender->SetValues(Properties, Values);
    RepaintPreview();
}

// ---------------------------------------------------------------------------
// Preview

void TfrmStyleEditor::RepaintPreview() {
    // Marks the image as changed and asks its viewport to repaint, so PaintStage runs again on the
    // next paint.
    Image->Image().Changed();
    Image->viewport()->update();
}

void TfrmStyleEditor::PaintStage(int Stage, Bitmap32 &Buffer) {
    // Before Initialize there is no drawing, and the cleared buffer is left as it is.
    if (!svg_)
        return;
    // A drawing that cannot be painted leaves the preview as it is.
    try {
        if (Stage == 1)
            CheckerboardFill(Buffer, 0xFFFFFFFFu, 0xFFCCCCCCu, 3);
        else if (Stage == 10)
            svg_->PaintToBitmap32(Buffer, Buffer.BoundsRect(), true);
    } catch (const EZuError &e) {
        DebugLog(QStringLiteral("Style editor: preview not painted: ") + e.Message());
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Style editor: preview not painted: ") + QString::fromLocal8Bit(e.what()));
    }
}

// ---------------------------------------------------------------------------
// Colours

void TfrmStyleEditor::BuildColorList() {
    // Rebuilds the fill-colour list from the working copy and keeps the selection at the same row.
    if (!svg_)
        return;
    // Uses the current row, or the last one remembered when there is none, and never less than 0.
    const int previous = qMax(0, lbColors->currentRow() >= 0 ? lbColors->currentRow() : lastColorIndex_);
    // Signals are blocked while the list is rebuilt, so currentRowChanged does not run ColorChange
    // for each item.
    const QSignalBlocker block(lbColors);
    lbColors->clear();
    for (const TColorEntry &entry : CollectFillColors(*svg_)) {
        auto *item = new QListWidgetItem(entry.Text, lbColors);
        // Each entry holds a pointer to the style sheet that its fill comes from. ApplyColor
        // writes to that sheet.
        item->setData(kSheetRole, QVariant::fromValue<void *>(entry.Sheet));
    }
    if (lbColors->count() > 0) {
        // The row is clamped to the new list. For example, row 5 in a list of 3 entries selects
        // row 2. An empty list selects nothing and leaves the fields as they are.
        lbColors->setCurrentRow(qMin(previous, lbColors->count() - 1));
        lastColorIndex_ = lbColors->currentRow();
        // Called by hand because the signals were blocked when the row was set.
        ColorChange(csList);
    }
}

void TfrmStyleEditor::DrawColorItem(QPainter &Painter, const QRect &Rect, const QListWidgetItem *Item,
                                    bool Selected) const {
    const std::optional<unsigned> rgb = ColorOfValue(Item->text());
    // The entry's text is its colour. Text that cannot be read is drawn white.
    Painter.fillRect(Rect, QColor::fromRgb(QRgb(rgb.value_or(0xFFFFFF)) | 0xFF000000u));
    // A selected entry gets two highlight frames, one 2 pixels inside the other, so the colour
    // stays visible between them.
    if (Selected) {
        const QColor mark = palette().color(QPalette::Highlight);
        Painter.setPen(QPen(mark, 1));
        Painter.drawRect(Rect.adjusted(0, 0, -1, -1));
        Painter.drawRect(Rect.adjusted(2, 2, -3, -3));
    }
}

// Fills every field from one colour with the signals left on; ColorChange's flag stops them from
// running their handlers again.
void TfrmStyleEditor::UpdateColorFields(TColor Color) {
    const QRgb rgb = WinColorToRgb(Color);
    editR->SetValue(qRed(rgb));
    editG->SetValue(qGreen(rgb));
    editB->SetValue(qBlue(rgb));
    // HSL comes from the wheel, so the wheel has to hold the colour before this is called.
    // ApplyColor and the csList case both set the wheel first. The wheel's values from 0 to 1
    // become 0 to 255.
    editH->SetValue(std::nearbyint(ColorWheel->H() * 255));
    editS->SetValue(std::nearbyint(ColorWheel->S() * 255));
    editL->SetValue(std::nearbyint(ColorWheel->L() * 255));
    // The hex code is shown without its leading '#'.
    editHTMLCode->setText(RgbToHex(Color).mid(1));
    sbtColorDirect->SetColor(rgb | 0xFF000000u);
}

void TfrmStyleEditor::ColorChange(TColorSource Source) {
    // A change made while another is being handled, for example the wheel's OnChange when the code
    // sets the wheel, is ignored.
    if (colorChanging_)
        return;
    colorChanging_ = true;
    // The destructor clears the flag on every way out of the switch, including the early returns.
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{colorChanging_};
    switch (Source) {
    case csList: {
        // Choosing an entry shows its colour; nothing is written.
        const QListWidgetItem *item = lbColors->currentItem();
        if (!item)
            return;
        lastColorIndex_ = lbColors->currentRow();
        // Only the wheel and the fields are set here. Nothing is written to the drawing or the
        // preview.
        const TColor c = WinColorOf(QRgb(ColorOfValue(item->text()).value_or(0)));
        ColorWheel->SetColor(c);
        UpdateColorFields(c);
        break;
    }
    case csWheel: ApplyColor(ColorWheel->Color(), false, true); break;
    case csRGB: {
        const QRgb rgb = qRgb(int(editR->Value()), int(editG->Value()), int(editB->Value()));
        ApplyColor(WinColorOf(rgb), true, true);
        break;
    }
    case csHSL: {
        // The 0 to 255 fields are scaled to 0 to 1. For example, H 0, S 255 and L 128 give 0, 1.0
        // and about 0.502.
        const QRgb rgb = HSLtoRGB(float(editH->Value() / 255), float(editS->Value() / 255), float(editL->Value() / 255));
        const TColor c = WinColorOf(rgb);
        ApplyColor(c, true, true);
        break;
    }
    case csHTMLCode: {
        // An empty or malformed code leaves the colour as it is.
        const std::optional<unsigned> rgb = ColorOfValue(u'#' + editHTMLCode->text().remove(u'#'));
        if (!rgb) {
            // A code that cannot be read is replaced by the wheel's colour.
            editHTMLCode->setText(RgbToHex(ColorWheel->Color()).mid(1));
            return;
        }
        ApplyColor(WinColorOf(QRgb(*rgb)), true, true);
        break;
    }
    case csDirect: ApplyColor(sbtColorDirect->ColorWin(), true, true); break;
    // Starts the pipette; the picked colours then come in through its OnColor handler.
    case csPick: sbtColorPickClick(); break;
    }
}

// Writes the colour as hex into the selected entry's text and its class's fill. The text is what
// DrawColorItem and csList read back.
void TfrmStyleEditor::ApplyColor(TColor Color, bool SetWheel, bool UpdateFields) {
    // When called from ColorChange the flag is already set, and ColorChange's guard clears it.
    // When called from the pipette, this call sets the flag and clears it itself.
    const bool outer = !colorChanging_;
    colorChanging_ = true;
    QListWidgetItem *item = lbColors->currentItem();
    auto *sheet = item ? static_cast<TSVGStyleSheet *>(item->data(kSheetRole).value<void *>()) : nullptr;
    const QString text = RgbToHex(Color);
    // With no entry selected nothing is written, but the wheel, the fields and the preview are
    // still updated.
    if (item && sheet) {
        item->setText(text);
        SetClassValue(*sheet, QStringLiteral("fill"), text);
    }
    if (SetWheel)
        ColorWheel->SetColor(Color);
    if (UpdateFields)
        UpdateColorFields(Color);
    if (outer)
        colorChanging_ = false;
    RepaintPreview();
}

void TfrmStyleEditor::sbtColorPickClick() {
    // A click while the pipette is already running does nothing.
    if (Pipette->Active())
        return;
    // No copy of the screen here: no pipette rather than a black pick.
    if (!Pipette->StartFor(sbtColorPick, LNGSource->GetTextW(QStringLiteral("TxtPipetteUnavailable")))) {
        sbtColorPick->setChecked(false);
        return;
    }
    // Checked while picking, and the wheel is disabled so it cannot be changed at the same time.
    // OnEnd undoes both.
    sbtColorPick->setChecked(true);
    ColorWheel->SetEnabled(false);
}

void TfrmStyleEditor::btResetColorsClick() {
    if (!svg_)
        return;
    for (const auto &sheet : svg_->StyleSheets) {
        // Returns each style sheet to the backup taken in Initialize and applies it. This also
        // undoes colours set on other pages.
        sheet->RestoreItems();
        sheet->Apply();
    }
    BuildColorList();
    RepaintPreview();
}

// ---------------------------------------------------------------------------
// Colorize

THSLValues TfrmStyleEditor::ColorizeValues() const {
    // The fields hold whole numbers; rounding keeps the values that are passed on as ints.
    return {int(std::lround(seditH->Value())), int(std::lround(seditS->Value())), int(std::lround(seditL->Value()))};
}

void TfrmStyleEditor::SetColorizeRanges(bool Colorize) {
    // The two modes have different limits, and they go to each field and its gauge alike.
    const THSLRanges r = HSLRanges(Colorize);
    const std::pair<int, int> ranges[3] = {{r.HueMin, r.HueMax}, {r.SaturationMin, r.SaturationMax}, {r.LightnessMin, r.LightnessMax}};
    TZuSpinEdit *edits[3] = {seditH, seditS, seditL};
    TZuGauge *gauges[3] = {gaugeH, gaugeS, gaugeL};
    // Changing the limits can change the values; the flag stops those changes from recolouring the
    // drawing.
    colorizeBusy_ = true;
    for (int i = 0; i < 3; ++i) {
        edits[i]->SetMinValue(ranges[i].first);
        edits[i]->SetMaxValue(ranges[i].second);
        gauges[i]->SetMin(ranges[i].first);
        gauges[i]->SetMax(ranges[i].second);
    }
    colorizeBusy_ = false;
}

void TfrmStyleEditor::SetColorizeControls(const THSLValues &Values, bool Recolour) {
    // The flag makes Colorize ignore the fields' and gauges' change signals while they are being
    // set.
    colorizeBusy_ = true;
    const int values[3] = {Values.Hue, Values.Saturation, Values.Lightness};
    TZuSpinEdit *edits[3] = {seditH, seditS, seditL};
    TZuGauge *gauges[3] = {gaugeH, gaugeS, gaugeL};
    for (int i = 0; i < 3; ++i) {
        edits[i]->SetValue(values[i]);
        gauges[i]->SetPosition(values[i]);
    }
    colorizeBusy_ = false;
    if (Recolour)
        Colorize(nullptr);
}

void TfrmStyleEditor::Colorize(QObject *Sender) {
    if (colorizeBusy_)
        return;
    colorizeBusy_ = true;
    // Each field and its gauge follow each other.
    const std::pair<TZuSpinEdit *, TZuGauge *> pairs[3] = {{seditH, gaugeH}, {seditS, gaugeS}, {seditL, gaugeL}};
    for (const auto &[edit, gauge] : pairs) {
        // Only the pair that sent the change is synced. For example, a gauge set to 40 puts 40 in
        // its field, and the other pairs are left alone.
        if (Sender == edit)
            gauge->SetPosition(int(std::lround(edit->Value())));
        else if (Sender == gauge)
            edit->SetValue(gauge->Position());
    }
    colorizeBusy_ = false;
    if (!svg_)
        return;
    // Colours are always computed from colorizeBase_, so moving a control back and forth does not
    // add up changes.
    ColorizeColors(*svg_, colorizeBase_, colorizeMode_, ColorizeValues());
    RepaintPreview();
}

void TfrmStyleEditor::ColorizeClick() {
    // The values are saved in the slot of the mode being left before the mode switches. For
    // example, plain mode with hue 10 stores 10 in slot 0, and switching back later restores it.
    colorizeSlots_[colorizeMode_ ? 1 : 0] = ColorizeValues();
    colorizeMode_ = chkbColorize->isChecked();
    SetColorizeRanges(colorizeMode_);
    // The new mode's saved values are restored and the drawing is recoloured at once.
    SetColorizeControls(colorizeSlots_[colorizeMode_ ? 1 : 0], true);
}

// Resets to the current mode's defaults and recolours from the base.
void TfrmStyleEditor::btResetColorizeClick() { SetColorizeControls(DefaultHSLValues(colorizeMode_), true); }

// ---------------------------------------------------------------------------
// Gradients

void TfrmStyleEditor::FillGradientList() {
    // Signals are blocked so that clearing and refilling the list do not run lbGradientsClick.
    const QSignalBlocker block(lbGradients);
    lbGradients->clear();
    // Data value 0 marks the program's part of the list and 1 the user's. Each part starts with a
    // header whose text is not a gradient entry.
    const auto add = [this](const QString &text, int object) {
        auto *item = new QListWidgetItem(text, lbGradients);
        item->setData(kObjectRole, object);
    };
    QStringList program;
    ReadIniStringList(ExpandPath(QStringLiteral("{data}/colors.dat")), QStringLiteral("gradients"), program);
    // The program's gradients come from colors.dat under their header, and the user's from the
    // settings under theirs.
    add(LNGSource->GetTextW(QStringLiteral("TxtDefaultGradients")), 0);
    for (const QString &entry : program)
        add(entry, 0);
    add(LNGSource->GetTextW(QStringLiteral("TxtMyGradients")), 1);
    QStringList own;
    UserIniReadWideList(QStringLiteral("gradients"), own);
    for (const QString &entry : own)
        add(entry, 1);
}

QStringList TfrmStyleEditor::UserGradients() const {
    QStringList list;
    for (int i = 0; i < lbGradients->count(); ++i) {
        const QListWidgetItem *item = lbGradients->item(i);
        // Headers are left out because their text is not a gradient entry, and the program's
        // entries because their data value is 0.
        if (IsGradientEntry(item->text()) && item->data(kObjectRole).toInt() > 0)
            list << item->text();
    }
    return list;
}

void TfrmStyleEditor::SaveGradients() {
    UserIniWriteWideList(QStringLiteral("gradients"), UserGradients());
    // Written at once: the list is the user's even when the editor is cancelled.
    if (TZuMemIniFile *ini = UserSettings()) {
        try {
            ini->UpdateFile();
        } catch (const EZuError &e) {
            DebugLog(QStringLiteral("Style editor: gradients not written: ") + e.Message());
        }
    }
}

void TfrmStyleEditor::ApplyGradient() {
    if (svg_) {
        // The stop colours are written without alpha. A class that is missing from the drawing is
        // skipped.
        const QRgb colors[2] = {sbtGradientColor1->Color(), sbtGradientColor2->Color()};
        const QString names[2] = {QStringLiteral("col1"), QStringLiteral("col2")};
        for (int i = 0; i < 2; ++i)
            if (TSVGStyleSheet *sheet = svg_->FindStyleSheet(names[i]))
                SetClassValue(*sheet, QStringLiteral("stop-color"), ColorValue(colors[i] & 0xFFFFFFu));
        if (TSVGStyleSheet *sheet = svg_->FindStyleSheet(QStringLiteral("gra0")))
            sheet->Apply();
        // Elements filled with the gradient hold a copy of its brush.
        svg_->RebuildPaint();
    }
    // The panel and the preview repaint even when there is no drawing.
    panGradient->update();
    RepaintPreview();
}

void TfrmStyleEditor::GradientClick(QObject *Sender) {
    if (Sender == btGradientDelete) {
        QListWidgetItem *item = lbGradients->currentItem();
        // Only the user's own gradients go, never a header.
        if (!item || item->data(kObjectRole).toInt() <= 0 || !IsGradientEntry(item->text()))
            return;
        // takeItem removes the item from the list, and delete frees it.
        delete lbGradients->takeItem(lbGradients->row(item));
        SaveGradients();
        // Applies whichever entry is now current, or disables Delete when none is.
        lbGradientsClick();
    } else if (Sender == btGradientSave) {
        // Appended at the end of the list, after the user's header, with data 1, so that
        // UserGradients includes it when it is saved.
        auto *item = new QListWidgetItem(GradientEntry(sbtGradientColor1->Color(), sbtGradientColor2->Color()), lbGradients);
        item->setData(kObjectRole, 1);
        SaveGradients();
        // Selecting the new entry with signals blocked does not apply it again; its colours are
        // already applied.
        const QSignalBlocker block(lbGradients);
        lbGradients->setCurrentItem(item);
        btGradientDelete->setEnabled(true);
    } else {
        ApplyGradient();
    }
}

void TfrmStyleEditor::lbGradientsClick() {
    const QListWidgetItem *item = lbGradients->currentItem();
    QRgb c1 = 0, c2 = 0;
    // A header or no selection disables Delete and leaves the gradient as it is.
    if (!item || !GradientEntryColors(item->text(), c1, c2)) {
        btGradientDelete->setEnabled(false);
        return;
    }
    sbtGradientColor1->SetColor(c1);
    sbtGradientColor2->SetColor(c2);
    ApplyGradient();
    // Delete is enabled only for the user's entries.
    btGradientDelete->setEnabled(item->data(kObjectRole).toInt() > 0);
}

void TfrmStyleEditor::DrawGradientItem(QPainter &Painter, const QRect &Rect, const QListWidgetItem *Item, bool Selected,
                                       bool Focused) const {
    QRgb c1 = 0, c2 = 0;
    // Text that does not hold two colours is a header and is drawn as bold text on the list's base
    // colour.
    if (!GradientEntryColors(Item->text(), c1, c2)) {
        Painter.fillRect(Rect, palette().color(QPalette::Base));
        QFont bold = font();
        bold.setBold(true);
        Painter.setFont(bold);
        Painter.setPen(palette().color(QPalette::Text));
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // AlignAbsolute with an explicit side puts the header text on the right in right-to-left
        // layout.
        Painter.drawText(Rect.adjusted(3, 3, -3, 0), Qt::AlignTop | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute,
                         Item->text());
        return;
    }
    // One column per pixel, as on the panel, so each entry shows its own gradient.
    for (int x = 0; x < Rect.width(); ++x) {
        Painter.setPen(QColor::fromRgb(GradientColumnColor(c1, c2, x, Rect.width())));
        Painter.drawLine(Rect.left() + x, Rect.top(), Rect.left() + x, Rect.bottom());
    }
    if (Selected) {
        Painter.setPen(palette().color(QPalette::Highlight));
        Painter.drawRect(Rect.adjusted(0, 0, -1, -1));
        Painter.drawRect(Rect.adjusted(2, 2, -3, -3));
    }
    // The dotted focus frame sits between the two selection frames.
    if (Focused) {
        Painter.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
        Painter.drawRect(Rect.adjusted(1, 1, -2, -2));
    }
}

// ---------------------------------------------------------------------------

bool ShowStyleEditor(const QString &Caption, TSVGImage &Svg, QByteArray &SvgText, TZuStyleEditorModes Modes) {
    bool result = false;
    try {
        // The text is saved before editing so that an accept with no real change returns false.
        const QByteArray kept = SvgXmlText(Svg);
        // The form's parent is the active window, and the unique_ptr deletes the form when it goes
        // out of scope.
        auto form = std::make_unique<TfrmStyleEditor>(QApplication::activeWindow());
        form->Initialize(Caption, Svg, Modes);
        if (form->exec() == QDialog::Accepted) {
            SvgText = SvgXmlText(*form->WorkingCopy());
            result = SvgText != kept;
        }
    } catch (const EZuError &e) {
        // An error of the program's own type while creating or running the form is logged and
        // makes the result false.
        DebugLog(QStringLiteral("Style editor: ") + e.Message());
        result = false;
    }
    // Handles events still pending after the form has been destroyed, before control goes back to
    // the caller.
    QCoreApplication::processEvents();
    return result;
}
