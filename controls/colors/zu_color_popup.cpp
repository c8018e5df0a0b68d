/*
 * Shows a small drop-down for choosing a colour under a control: an optional no-colour bar, a
 * 16-column default palette, one row of the user's colours, and a bottom strip with buttons for
 * the full dialog and the pipette plus a preview swatch. Every way of choosing goes through
 * Choose, which stores color_, sets closing_ and closes. The pipette updates color_ and the swatch
 * on each reading; its end chooses that colour on a click or when the pop-up is already closing.
 * ShowColorPopup builds, lays out and places the pop-up, runs it and hands back the colour when it
 * answers 1.
 */
#include "controls/colors/zu_color_popup.h"

#include "controls/colors/color_grid.h"
#include "controls/colors/pipette.h"
#include "controls/colors/zu_color_pick.h"
#include "controls/edits/x_shape.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/resources.h"
#include "core/i18n/language_source.h"
#include "core/util/drawing.h"
#include "core/util/errors.h"
#include "ui_zu_color_popup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QToolButton>

namespace {

constexpr int kPickCursor = 326;

// The buttons' pictures: the wheel's ring and the pick cursor, small.
QIcon WheelIcon() {
    InitColorResources();
    const QImage ring = LoadBitmapResource(QStringLiteral("COLORWHEEL"));
    return QIcon(QPixmap::fromImage(ring.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

} // namespace

TZuColorPopup::TZuColorPopup(QWidget *parent) : TfmDropDown(parent), ui_(std::make_unique<Ui::ZuColorPopup>()) {
    ui_->setupUi(this);
    sbtNoColor = ui_->sbtNoColor;
    ColorGridDefault = ui_->ColorGridDefault;
    ColorGridCustom = ui_->ColorGridCustom;
    sbtColorPick = ui_->sbtColorPick;
    sbtColorWheel = ui_->sbtColorWheel;
    Shape = ui_->Shape;
    // Small, unscaled type: the bar's caption is all it writes.
    QFont small = font();
    // A fixed pixel size, so the bar's caption does not grow with the screen's scaling.
    small.setPixelSize(9);
    setFont(small);

    const TColorGridOptions options = cgoGridLines | cgoAllowRightPick | cgoShowValueHint | cgoWithCursor;
    for (TColorGrid *grid : {ColorGridDefault, ColorGridCustom}) {
        grid->SetOptions(options);
        grid->SetBlockSize(11);
        grid->SetColCount(16);
        grid->SetPickCursor(kPickCursor);
        // Both grids choose and close on a pick, through the same handler.
        grid->OnColorSelect = [this](TColorGrid *sender, const TColorValue &c, Qt::MouseButton b) {
            ColorGridDefaultColorSelect(sender, c, b);
        };
    }
    ColorGridDefault->SetRowCount(10);
    ColorGridDefault->SetColorSet(csTessarine);
    ColorGridCustom->SetRowCount(1);
    try {
        ColorGridCustom->LoadFromIni(QStringLiteral("{_ini}"), QStringLiteral("colors"), -1);
    } catch (const EZuError &e) {
        DebugLog(QStringLiteral("Colour pop-up: user colours not read: ") + e.Message());
    }
    Shape->SetOpaque(true);
    Shape->hide();
    sbtColorWheel->setIcon(WheelIcon());
    sbtColorPick->setIcon(PipetteIcon());

    Pipette = new TZuPipette(this);
    Pipette->OnColor = [this](QRgb colour) {
        color_ = RgbToWinColor(colour);
        Shape->SetBrushColor(QColor(colour));
    };
    // Ending by losing the focus does not choose, unless the pop-up was already closing, when the
    // last reading is taken.
    Pipette->OnEnd = [this](bool byClick) {
        sbtColorPick->setChecked(false);
        if (byClick || closing_)
            Choose(color_);
    };
    connect(sbtNoColor, &QToolButton::clicked, this, &TZuColorPopup::sbtNoColorClick);
    connect(sbtColorWheel, &QToolButton::clicked, this, &TZuColorPopup::sbtColorWheelClick);
    connect(sbtColorPick, &QToolButton::clicked, this, &TZuColorPopup::sbtColorPickClick);

    LNGSource = new TLanguageSource(this);
    LNGSource->setObjectName(QStringLiteral("LNGSource"));
    LNGSource->SetSectionName(QStringLiteral("ZuColorPopup"));
    LNGSource->SetReadLanguageFromIni(true);
    LNGSource->Loaded();
    TZuPipette::DisableWhereRefused(sbtColorPick, LNGSource->GetTextW(QStringLiteral("TxtPipetteUnavailable")));
}

TZuColorPopup::~TZuColorPopup() = default;

void TZuColorPopup::Arrange(TZuColorPopupOptions Flags) {
    // Laid out in client coordinates inside the one-pixel frame.
    const QPoint origin(contentsMargins().left(), contentsMargins().top());
    // The no-colour bar is shown only when cpoNoColorBar is set; the grids then start below it.
    const bool bar = Flags & cpoNoColorBar;
    const int width = ColorGridDefault->width();
    const int barHeight = ScaledToScreen(25);
    sbtNoColor->setVisible(bar);
    sbtColorWheel->setVisible(!(Flags & cpoNoColorDialog));
    sbtColorPick->setVisible(!(Flags & cpoNoPipette));
    sbtNoColor->setGeometry(QRect(origin, QSize(width, barHeight)));
    ColorGridDefault->move(origin + QPoint(0, bar ? barHeight : 0));
    ColorGridCustom->move(origin + QPoint(0, ColorGridDefault->y() - origin.y() + ColorGridDefault->height()));
    int height = ColorGridCustom->y() - origin.y() + ColorGridCustom->height();
    // The bottom strip appears only when both the dialog and pipette buttons are allowed.
    const bool bottom = !(Flags & (cpoNoPipette | cpoNoColorDialog));
    if (bottom) {
        const int strip = ScaledToScreen(27);
        // With a strip of 27, buttons are 24 square: the wheel button sits at the right edge, the
        // pick button one gap to its left, and the 48-wide swatch at the left.
        const int side = strip - 3;
        const int top = origin.y() + height + 1;
        sbtColorWheel->setGeometry(origin.x() + width - side - 1, top, side, side);
        sbtColorPick->setGeometry(sbtColorWheel->x() - side - 1, top, side, side);
        Shape->setGeometry(origin.x() + 2, top, side * 2, side);
        height += strip;
    }
    const QMargins m = contentsMargins();
    // The frame's margins are added back, so the window fits its contents exactly.
    setFixedSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QPoint TZuColorPopup::PlaceFor(QWidget *Control, const QRect &WorkArea) const {
    QPoint at = Control->mapToGlobal(QPoint(0, Control->height()));
    // Windows' right and bottom edges are the first pixels outside.
    const int areaRight = WorkArea.x() + WorkArea.width();
    const int areaBottom = WorkArea.y() + WorkArea.height();
    if (at.x() + width() > areaRight)
        at.setX(areaRight - width() - 8);
    if (at.y() + height() > areaBottom)
        at.setY(Control->mapToGlobal(QPoint(0, 0)).y() - height());
    return at;
}

// True exactly while the pipette runs.
bool TZuColorPopup::KeepsOutsideClicks() const { return Pipette->Active(); }

void TZuColorPopup::Choose(TColor color) {
    color_ = color;
    closing_ = true;
    Close();
}

void TZuColorPopup::ColorGridDefaultColorSelect(TColorGrid *, const TColorValue &Color, Qt::MouseButton) {
    Choose(Color.Color);
}

void TZuColorPopup::sbtNoColorClick() { Choose(kNoColorChoice); }

void TZuColorPopup::sbtColorWheelClick() {
    // The dialog runs while the pop-up is hidden and its loop stands still.
    SetLoopPaused(true);
    hide();
    // No colour and clNone both open the dialog on black.
    TColor c = color_ == kNoColorChoice || color_ == clNone ? TColor(0) : color_;
    if (ShowColorPickDialog(c))
        color_ = c;
    SetLoopPaused(false);
    // Closes whether the dialog was confirmed or not; on Cancel color_ keeps the colour the pop-up
    // had.
    Choose(color_);
}

void TZuColorPopup::sbtColorPickClick() {
    if (Pipette->Active())
        return;
    if (!Pipette->StartFor(sbtColorPick, LNGSource->GetTextW(QStringLiteral("TxtPipetteUnavailable"))))
        return;
    sbtColorPick->setChecked(true);
    // The swatch shows the current colour until the first reading replaces it.
    Shape->SetBrushColor(QColor(WinColorToRgb(color_ == kNoColorChoice || color_ == clNone ? 0 : color_)));
    Shape->show();
}

void TZuColorPopup::hideEvent(QHideEvent *event) {
    // Hidden while the pipette runs: it ends with the colour last read.
    if (Pipette->Active()) {
        // Set before Stop so the pipette's end handler chooses the last colour read.
        closing_ = true;
        Pipette->Stop();
    }
    TfmDropDown::hideEvent(event);
}

bool ShowColorPopup(QWidget *Control, TColor &Color, TZuColorPopupOptions Flags) {
    if (!Control)
        return false;
    bool result = false;
    {
        TZuColorPopup popup(Control->window());
        popup.Arrange(Flags);
        const QScreen *screen = Control->screen();
        // Without a screen, a 1024 by 768 work area at the origin is assumed.
        const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        const QPoint at = popup.PlaceFor(Control, work);
        popup.SetColor(Color);
        QWidget *form = Control->window();
        // The pop-up is laid out before placing, since PlaceFor uses its final width and height.
        const int answer = popup.Popup(Control, at.x(), at.y());
        if (form)
            form->activateWindow();
        if (answer == 1) {
            Color = popup.Color();
            result = true;
        }
    }
    // The pop-up is destroyed at the end of the block before pending events are processed.
    QCoreApplication::processEvents();
    return result;
}
