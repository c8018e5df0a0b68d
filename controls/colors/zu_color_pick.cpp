/*
 * Runs the full colour dialog, in which the colour wheel holds the one current colour and every
 * other control is derived from it. ColorWheelChange copies the wheel's colour into the new
 * swatch, the HTML field and the six number fields, with updating_ keeping their own change
 * signals from writing back. Every input path (number fields, HTML code, either grid, the pipette)
 * sets the wheel and then calls ColorWheelChange. SetStartColor also sets the old swatch;
 * ShowColorPickDialog runs the dialog and stores the user grid only on OK.
 */
#include "controls/colors/zu_color_pick.h"

#include "controls/common/main_form.h"
#include "controls/colors/color_grid.h"
#include "controls/colors/color_wheel.h"
#include "controls/colors/pipette.h"
#include "controls/edits/filter_edit.h"
#include "controls/edits/x_shape.h"
#include "controls/sliders/jvx_slider_spin_edit.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/resources.h"
#include "core/i18n/language_source.h"
#include "core/util/errors.h"
#include "platform/graphics32/hsl.h"
#include "ui_zu_color_pick.h"

#include <QApplication>
#include <QKeyEvent>

#include <cmath>

namespace {

constexpr int kFillCursor = 327;

// The colour of "RRGGBB" ("#" or "$" in front allowed); nothing for any other text.
std::optional<TColor> ParseHtmlCode(const QString &text) {
    // "#1a2b3c" and "$1A2B3C" both leave "1a2b3c"; "#1a2b3" fails the length check.
    QString digits = text.trimmed();
    if (digits.startsWith(u'#') || digits.startsWith(u'$'))
        digits.remove(0, 1);
    if (digits.size() != 6)
        return std::nullopt;
    for (const QChar c : digits)
        if (!isxdigit(c.toLatin1()))
            return std::nullopt;
    return HexToWinColor(digits, 0);
}

} // namespace

TZuColorPick::TZuColorPick(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::ZuColorPick>()) {
    ui_->setupUi(this);
    ColorWheel = ui_->ColorWheel;
    ColorGridSource = ui_->ColorGridSource;
    ColorGridUser = ui_->ColorGridUser;
    editR = ui_->editR;
    editG = ui_->editG;
    editB = ui_->editB;
    editH = ui_->editH;
    editS = ui_->editS;
    editL = ui_->editL;
    editHTMLCode = ui_->editHTMLCode;
    XShapeOld = ui_->XShapeOld;
    XShapeNew = ui_->XShapeNew;
    sbtColorPick = ui_->sbtColorPick;
    btOK = ui_->btOK;
    btCancel = ui_->btCancel;
    btHelp = ui_->btHelp;
    btAdd = ui_->btAdd;
    // Fixes the dialog at the size set by the form, so it cannot be resized.
    setFixedSize(size());

    connect(ColorWheel, &TColorWheel::OnChange, this, &TZuColorPick::ColorWheelChange);
    SetUpColorFields({editR, editG, editB, editH, editS, editL}, editHTMLCode);
    for (TJvxSliderSpinEdit *edit : {editR, editG, editB, editH, editS, editL}) {
        // Exit and spin both rebuild the colour from the edited field; plain typing only counts
        // once the field is left or confirmed.
        connect(edit, &TZuNumberEdit::OnExit, this, [this, edit] { EditRGBHSV(edit); });
        connect(edit, &TZuNumberEdit::OnSpin, this, [this, edit] { EditRGBHSV(edit); });
    }
    connect(editHTMLCode, &QLineEdit::editingFinished, this, [this] { EditRGBHSV(editHTMLCode); });
    for (TXShape *shape : {XShapeOld, XShapeNew})
        shape->SetOpaque(true);

    const TColorGridOptions common = cgoGridLines | cgoAllowRightPick | cgoShowValueHint;
    ColorGridSource->SetOptions(common);
    ColorGridSource->SetColCount(8);
    ColorGridSource->SetRowCount(6);
    ColorGridSource->SetBlockSize(16);
    ColorGridSource->SetPickCursor(kPickCursor);
    ColorGridUser->SetOptions(common | cgoShowValueName | cgoWithCursor | cgoAllowFill);
    ColorGridUser->SetColCount(8);
    ColorGridUser->SetRowCount(2);
    ColorGridUser->SetBlockSize(16);
    ColorGridUser->SetPickCursor(kPickCursor);
    ColorGridUser->SetFillCursor(kFillCursor);
    ColorGridUser->IniSection = QStringLiteral("colors");
    // A missing or damaged colour file leaves the grid empty; the dialog still opens.
    try {
        ColorGridSource->LoadFromIni(QStringLiteral("{data}/colors.dat"), QStringLiteral("colors"), 0);
    } catch (const EZuError &e) {
        DebugLog(QStringLiteral("Colour dialog: colours.dat not read: ") + e.Message());
    }
    try {
        ColorGridUser->LoadFromIni(QStringLiteral("{_ini}"), QStringLiteral("colors"), -1);
    } catch (const EZuError &e) {
        DebugLog(QStringLiteral("Colour dialog: user colours not read: ") + e.Message());
    }
    // Both grids share one handler: picking in either only moves the wheel.
    for (TColorGrid *grid : {ColorGridSource, ColorGridUser})
        grid->OnColorSelect = [this](TColorGrid *sender, const TColorValue &c, Qt::MouseButton b) {
            ColorGridUserColorSelect(sender, c, b);
        };
    ColorGridUser->OnFillRequest = [this](TColorGrid *sender, TColorValue &c, bool &cancel) {
        ColorGridUserFillRequest(sender, c, cancel);
    };

    Pipette = new TZuPipette(this);
    // Goes through SetStartColor, so while the pipette runs the old swatch follows the pointer
    // too; an unchanged colour is skipped to avoid redrawing.
    Pipette->OnColor = [this](QRgb colour) {
        const TColor c = RgbToWinColor(colour);
        if (c != ColorWheel->Color())
            SetStartColor(c);
    };
    Pipette->OnEnd = [this](bool) { PipetteEnded(); };
    sbtColorPick->setIcon(TZuPipette::ButtonIcon());
    connect(sbtColorPick, &QToolButton::clicked, this, &TZuColorPick::sbtColorPickClick);
    connect(btAdd, &QPushButton::clicked, this, &TZuColorPick::btAddClick);
    connect(btHelp, &QPushButton::clicked, this, &TZuColorPick::btHelpClick);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The language source must be loaded before DisableWhereRefused, which takes its hint text
    // from it.
    LNGSource = new TLanguageSource(this);
    LNGSource->setObjectName(QStringLiteral("LNGSource"));
    LNGSource->SetReadLanguageFromIni(true);
    LNGSource->Loaded();
    TZuPipette::DisableWhereRefused(sbtColorPick, LNGSource->GetTextW(QStringLiteral("TxtPipetteUnavailable")));
    // Fills the fields and both swatches from the wheel's initial colour.
    SetStartColor(ColorWheel->Color());
}

TZuColorPick::~TZuColorPick() = default;

TColor TZuColorPick::CurrentColor() const { return ColorWheel->Color(); }

void TZuColorPick::SetStartColor(TColor Color) {
    ColorWheel->SetColor(Color);
    // Only the low three bytes are passed on, dropping anything in the top byte of the colour.
    XShapeOld->SetBrushColor(QColor(WinColorToRgb(Color & 0xFFFFFF)));
    ColorWheelChange();
}

// Drops the first character of RgbToHex's text; ParseHtmlCode accepts the code with or without a
// leading "#" or "$".
void TZuColorPick::ShowHtmlCode(TColor Color) { editHTMLCode->setText(RgbToHex(ColorToRGB(Color)).mid(1)); }

void TZuColorPick::ColorWheelChange() {
    // Setting the fields below fires their signals, which re-enter through EditRGBHSV; the flag
    // turns those calls away.
    if (updating_)
        return;
    updating_ = true;
    const TColor c = ColorWheel->Color();
    ShowHtmlCode(c);
    const QRgb rgb = WinColorToRgb(c);
    XShapeNew->SetBrushColor(QColor(rgb));
    editR->SetValue(qRed(rgb));
    editG->SetValue(qGreen(rgb));
    editB->SetValue(qBlue(rgb));
    // The wheel's H, S and L are scaled to the fields' 0..255 and rounded: 0.5 gives 127.5, which
    // rounds to 128.
    editH->SetValue(std::nearbyint(ColorWheel->H() * 255));
    editS->SetValue(std::nearbyint(ColorWheel->S() * 255));
    editL->SetValue(std::nearbyint(ColorWheel->L() * 255));
    updating_ = false;
}

void TZuColorPick::EditRGBHSV(QObject *Sender) {
    if (updating_)
        return;
    TColor c;
    if (Sender == editR || Sender == editG || Sender == editB) {
        // Red sits in the low byte: R 255, G 128, B 0 gives 0x0080FF.
        c = TColor(int(std::nearbyint(editR->Value())) | (int(std::nearbyint(editG->Value())) << 8) |
                   (int(std::nearbyint(editB->Value())) << 16));
    } else if (Sender == editH || Sender == editS || Sender == editL) {
        c = RgbToWinColor(HSLtoRGB(float(editH->Value() / 255), float(editS->Value() / 255),
                                   float(editL->Value() / 255), 255));
    } else if (Sender == editHTMLCode) {
        // An empty or malformed code changes nothing; the field shows the
        // colour again.
        const std::optional<TColor> parsed = ParseHtmlCode(editHTMLCode->text());
        if (!parsed) {
            ShowHtmlCode(ColorWheel->Color());
            return;
        }
        c = *parsed;
    } else {
        // Any other sender, such as a button holding the focus when done calls this, changes
        // nothing.
        return;
    }
    // The wheel is set first, then every field is refreshed from it, so fields settle on what the
    // wheel actually holds.
    ColorWheel->SetColor(c);
    ColorWheelChange();
}

void TZuColorPick::ColorGridUserColorSelect(TColorGrid *, const TColorValue &Color, Qt::MouseButton) {
    ColorWheel->SetColor(Color.Color);
    ColorWheelChange();
}

void TZuColorPick::ColorGridUserFillRequest(TColorGrid *, TColorValue &Color, bool &) {
    Color.Color = ColorWheel->Color();
    Color.Name.clear();
}

void TZuColorPick::btAddClick() {
    TColorGrid *grid = ColorGridUser;
    int empty = -1;
    // Finds the first empty cell; with none, the current selection (or cell 0 without one) is
    // overwritten.
    for (int i = 0; i < grid->Count() && empty < 0; ++i)
        if (grid->GetColor(i).IsEmpty())
            empty = i;
    if (empty >= 0)
        grid->SetSelected(empty);
    if (grid->Selected() < 0)
        grid->SetSelected(0);
    grid->SetColor(grid->Selected(), TColorValue{ColorWheel->Color(), {}});
    // A full grid is overwritten in turn.
    if (empty < 0)
        grid->SetSelected(grid->Selected() + 1);
}

void TZuColorPick::sbtColorPickClick() {
    if (Pipette->Active())
        return;
    // No copy of the screen here: no pipette rather than a black pick.
    if (!Pipette->StartFor(sbtColorPick, LNGSource->GetTextW(QStringLiteral("TxtPipetteUnavailable"))))
        return;
    sbtColorPick->setChecked(true);
    // The wheel is locked while picking so it and the pipette do not both drive the colour.
    ColorWheel->SetEnabled(false);
}

void TZuColorPick::PipetteEnded() {
    sbtColorPick->setChecked(false);
    ColorWheel->SetEnabled(true);
}

void TZuColorPick::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_F1) {
        btHelp->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TZuColorPick::done(int result) {
    // Stopped first so its end handler runs while the dialog's widgets still exist.
    Pipette->Stop();
    // A value typed into a field and confirmed with Enter counts.
    if (result == QDialog::Accepted)
        if (QObject *focus = focusWidget())
            EditRGBHSV(focus);
    QDialog::done(result);
}

void SetUpColorFields(std::initializer_list<TJvxSliderSpinEdit *> Channels, TFilterEdit *HTMLCode) {
    for (TJvxSliderSpinEdit *edit : Channels) {
        edit->SetValueType(vtInteger);
        edit->SetMinValue(0);
        edit->SetMaxValue(255);
        edit->SetIncrement(1);
        edit->SetGaugeVisible(false);
    }
    HTMLCode->SetFilter(fltOptional);
    HTMLCode->SetFilterString(QStringLiteral("0123456789abcdefABCDEF#"));
    HTMLCode->setMaxLength(7);
    QObject::connect(HTMLCode, &QLineEdit::textEdited, HTMLCode, [HTMLCode](const QString &text) {
        if (text != text.toUpper()) {
            // setText moves the cursor to the end, so its position is saved and put back after
            // upper-casing.
            const int cursor = HTMLCode->cursorPosition();
            HTMLCode->setText(text.toUpper());
            HTMLCode->setCursorPosition(cursor);
        }
    });
}

bool ShowColorPickDialog(TColor &Color) {
    bool result = false;
    {
        // The block destroys the dialog before pending events are processed.
        TZuColorPick form(MainForm());
        form.SetStartColor(Color);
        CentreOnMainForm(&form);
        if (form.exec() == QDialog::Accepted) {
            Color = form.CurrentColor();
            // The user grid is written back only on OK; Cancel drops any colours added to it.
            form.ColorGridUser->SaveToIni(QStringLiteral("{_ini}"), QStringLiteral("colors"));
            result = true;
        }
    }
    QCoreApplication::processEvents();
    return result;
}
