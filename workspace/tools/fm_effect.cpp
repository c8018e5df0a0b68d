/*
 * Runs one row of the effects panel, covering a slot from 0 to 3 of which kLibraries has four
 * library paths. SetupRow fixes the slot and its neighbours, then loads the slot's library when
 * simple mode is on. SetEffect binds the row to an effect, and the effect's DrawFlags decide which
 * buttons show. LayoutButtons then packs the visible buttons. Width, colour, edit and drag actions
 * are not applied here: they are reported through OnEffectClick with a phase, while choosing an
 * effect sends ObjectCommand to Edit for its selected object. Mouse events on the caption label
 * are forwarded, so pressing and moving it starts a drag that carries the slot number.
 */
#include "workspace/tools/fm_effect.h"

#include "controls/buttons/zu_buttons.h"
#include "controls/buttons/zu_color_button.h"
#include "controls/imagelist/zu_image_list.h"
#include "controls/library/zu_lib_browser.h"
#include "controls/sliders/zu_slider_edit.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/formats/library_io.h"
#include "core/i18n/language_source.h"
#include "core/util/units.h"
#include "document/editor/fb_edit.h"
#include "document/elements/layout_effect.h"
#include "document/elements/layout_effect_manager.h"

#include "ui_fm_effect.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

#include <array>

namespace {

// Slider positions 0 to 15 index this table. Steps are half units up to 5 and whole units after
// that.
constexpr std::array<float, 16> kWidths = {0,   0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f,
                                           4,   4.5f, 5, 6,    7, 8,    9, 10};

const char *const kLibraries[4] = {"{effect}/shadow.lib", "{effect}/background.lib",
                                   "{effect}/mask.lib", "{effect}/frame.lib"};

// A null effect gives no flags, so every optional button hides.
int RowFlags(const TFBLayoutEffect *Effect) { return Effect ? Effect->DrawFlags : 0; }

} // namespace

float EffectSliderWidth(int Value) {
    // Out-of-range slider values are clamped to the table ends.
    return kWidths[std::size_t(std::clamp(Value, 0, int(kWidths.size()) - 1))];
}

int EffectSliderValue(float Width) {
    int value = 0;
    for (int i = 0; i < int(kWidths.size()); ++i)
        if (kWidths[std::size_t(i)] <= Width)
            value = i;
    return value;
}

TfmEffect::TfmEffect(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::TfmEffect>()) {
    ui_->setupUi(this);
    lng_ = new TLanguageSource(this);
    lng_->SetSectionName(QStringLiteral("FMEFFECT"));
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();
    LoadButtonGlyphs(QStringLiteral("ZU_IL_EFFECT"), {ui_->sldbtnWidth, ui_->sbtEdit, ui_->sbtRotateMirror}, {2, 1, 0});
    ui_->sldbtnWidth->SetMinValue(0);
    // The range 0 to 15 matches the 16 entries of kWidths.
    ui_->sldbtnWidth->SetMaxValue(15);
    ui_->sldbtnWidth->SetLabelVisible(true);
    ui_->sldbtnWidth->SetValue(EffectSliderValue(EffectWidth));
    ui_->sldbtnWidth->SetOnGetLabel([this](TZuSliderButton *, QString &Text) { Text = WidthLabel(); });
    ui_->sbtEffect->SetOnClick([this](QWidget *) { ChooseEffect(); });
    ui_->sbtRotateMirror->OnClick = [this](QWidget *) { ui_->sbtRotateMirror->showMenu(); };
    // The phases passed on are 2 before a slide, 1 during it and 3 after it, so the listener can
    // tell them apart.
    connect(ui_->sldbtnWidth, &TZuSliderButton::OnBeforeSlide, this, [this] { WidthChanged(2); });
    connect(ui_->sldbtnWidth, &TZuSliderButton::OnChange, this, [this] { WidthChanged(1); });
    connect(ui_->sldbtnWidth, &TZuSliderButton::OnAfterSlide, this, [this] { WidthChanged(3); });
    // The listener is notified first, then the button shows the effect's colour as it stands.
    connect(ui_->sbtColor, &TZuColorButton2::OnColorSelect, this, [this] {
        if (OnEffectClick)
            OnEffectClick(this, ui_->sbtColor, 0);
        UpdateColor();
    });
    connect(ui_->sbtEdit, &QToolButton::clicked, this, [this] {
        if (OnEffectClick)
            OnEffectClick(this, ui_->sbtEdit, 0);
    });
    // The label covers the row, so its mouse events are routed through eventFilter.
    ui_->labEffect->installEventFilter(this);
}

TfmEffect::~TfmEffect() = default;

void TfmEffect::SetupRow(int ASlot, TfmEffect *Above, TfmEffect *Below) {
    Slot = ASlot;
    RowAbove = Above;
    RowBelow = Below;
    // The separator shows only when a row follows below.
    ui_->Bevel->setVisible(Below != nullptr);
    ui_->sldbtnWidth->setVisible(Slot == 3);
    ui_->sbtEdit->setVisible(Slot == 3);
    ui_->sbtColor->setVisible(Slot == 0);
    ui_->sbtRotateMirror->setVisible(Slot >= 1);
    SimpleEffects.clear();
    SimpleMode = ReadProductSetting(QStringLiteral("simpleeffects"), QStringLiteral("engine")) ==
                 QLatin1String("1");
    // Only slots 0 to 3 have a library, matching the size of kLibraries.
    if (SimpleMode && Slot >= 0 && Slot < 4) {
        // A missing or damaged library leaves the list empty.
        try {
            const QString library = QString::fromLatin1(kLibraries[Slot]);
            TZuLibReader reader(ExpandPath(library));
            if (reader.ReadLibHeader())
                reader.ListEntries(SimpleEffects, library);
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("Effect library: ") + QString::fromLocal8Bit(e.what()));
            SimpleEffects.clear();
        }
    }
    UpdateCaption();
    // With no effect every flag is 0, so SetEffect hides the width, colour, edit and rotate
    // buttons set above and shows the row.
    SetEffect(nullptr, true);
}

void TfmEffect::UpdateCaption() {
    lng_->ReloadLanguage(true);
    const QString text = lng_->GetTextW(QStringLiteral("TxtEffect"));
    // TxtEffect holds one caption for each slot, separated by semicolons. For example, slot 2
    // takes the third field.
    ui_->labEffect->setText(IsMissingText(text) ? QString() : text.section(u';', Slot, Slot));
}

void TfmEffect::AssignMenu(QMenu *Menu) {
    ui_->sbtEffect->SetDropDownMenu(Menu);
    // Both buttons share one menu.
    ui_->sbtRotateMirror->setMenu(Menu);
    ui_->sbtRotateMirror->SetDropDownMenu(Menu);
}

void TfmEffect::SetEffect(TFBLayoutEffect *AEffect, bool Visible) {
    Effect = AEffect;
    // Hidden rows leave the page's layout, so the rows below close up.
    setVisible(Visible);
    // An effect read back with its book is built when first drawn and has
    // no preview yet: the chooser would show "no effect".
    if (Effect && !Effect->Preview) {
        // The manager rebuilds all effects before this one builds its preview.
        if (Effect->Manager)
            Effect->Manager->RebuildAll(false);
        Effect->BuildPreview();
    }
    const int flags = RowFlags(Effect);
    ui_->sldbtnWidth->setVisible(flags & erfWidth);
    ui_->sbtColor->setVisible(flags & erfColor);
    ui_->sbtEdit->setVisible(flags & erfPicture);
    ui_->sbtRotateMirror->setVisible(flags & erfRotate);
    ui_->sbtEffect->SetPreview(Effect && Effect->Preview ? &Effect->Preview->Image() : nullptr);
    if (flags & erfWidth) {
        ui_->sldbtnWidth->SetValue(EffectSliderValue(Effect->Distance));
        // EffectWidth is snapped to the table value rather than the raw Distance.
        EffectWidth = EffectSliderWidth(ui_->sldbtnWidth->Value());
    }
    UpdateColor();
    LayoutButtons();
}

// Packs the visible buttons from the rotate-mirror button's position. Each button goes at the
// running x, which then steps by that button's width: leftwards, or rightwards in right-to-left
// layouts. Hidden buttons take no room.
void TfmEffect::LayoutButtons() {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRect anchor = ui_->sbtRotateMirror->geometry();
    int x = anchor.x();
    for (QWidget *b : {static_cast<QWidget *>(ui_->sbtRotateMirror), static_cast<QWidget *>(ui_->sbtEdit),
                       static_cast<QWidget *>(ui_->sbtColor), static_cast<QWidget *>(ui_->sldbtnWidth)}) {
        if (b->isHidden())
            continue;
        b->move(x, anchor.y());
        x += rtl ? b->width() : -b->width();
    }
}

void TfmEffect::UpdateColor() {
    if (Effect)
        ui_->sbtColor->SetColor(Effect->Color | 0xFF000000u);
}

QString TfmEffect::WidthLabel() const {
    const int value = ui_->sldbtnWidth->Value();
    // Position 0 (width 0) shows the "no width" text, or nothing if it has no translation.
    if (value == 0) {
        const QString none = lng_->GetTextW(QStringLiteral("TxtNoWidth"));
        return IsMissingText(none) ? QString() : none;
    }
    QString text;
    // The width is converted from millimetres into the current measure, and its unit name is
    // appended.
    MMToMeasureText(CurrentMeasure, 96, 2, text, EffectSliderWidth(value));
    return text + u' ' + CurrentMeasureUnit;
}

void TfmEffect::WidthChanged(int Phase) {
    EffectWidth = EffectSliderWidth(ui_->sldbtnWidth->Value());
    if (OnEffectClick)
        OnEffectClick(this, ui_->sldbtnWidth, Phase);
}

QStringList TfmEffect::ChooserLines() const {
    // Simple mode offers the slot's library entries. Otherwise it offers the effects the editor
    // reports as used in this slot, and an empty list without an editor.
    if (SimpleMode)
        return SimpleEffects;
    QStringList used;
    if (Edit)
        Edit->CollectUsedEffects(Slot, used);
    return used;
}

void TfmEffect::ChooseEffect() {
    // Without a selected object there is nothing to apply an effect to.
    if (!Edit || !Edit->Selected)
        return;
    TZuLibBrowser browser(this);
    const QString none = lng_->GetTextW(QStringLiteral("TxtNoItem"));
    browser.EmptyText = IsMissingText(none) ? QString() : none;
    browser.Sources = ChooserLines();
    // The no-selection cell is offered only while the row has an effect, so picking it can remove
    // that effect.
    browser.Options = lboShowEmptyText | (Effect ? lboNoSelectionCell : 0);
    const QSize s = ui_->sbtEffect->size();
    // The popup opens 70 pixels left of the button's centre, 2 pixels above its bottom edge.
    if (!browser.Popup(ui_->sbtEffect, QPoint(s.width() / 2 - 70, s.height() - 2), 2, 3) || !browser.Picked())
        return;
    const TZuLibBrowserItem *item = browser.PickedItem();
    if (item->NoSelection)
        Edit->ObjectCommand(5, QString::number(Slot), Edit->Selected);
    else
        Edit->ObjectCommand(3, item->Source, Edit->Selected);
}

void TfmEffect::BeginDrag() {
    if (!Effect)
        return;
    if (OnEffectClick)
        OnEffectClick(this, ui_->labEffect, 0);
}

void TfmEffect::EndDrag() {
    if (Edit)
        Edit->SetToolMode(0, 0);
}

void TfmEffect::RunDrag() {
    BeginDrag();
    // The drag is parented to the row. exec blocks until the drop, so EndDrag runs only
    // afterwards.
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setData(QStringLiteral("application/x-volumbra-effect"), QByteArray::number(Slot));
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
    EndDrag();
}

void TfmEffect::mousePressEvent(QMouseEvent *event) {
    // Only a left press can arm a drag.
    pressed_ = event->button() == Qt::LeftButton;
    pressPos_ = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void TfmEffect::mouseMoveEvent(QMouseEvent *event) {
    // Only a row that shows an effect starts a drag.
    if (pressed_ && Effect && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        // Clearing the flag lets one press start at most one drag.
        pressed_ = false;
        RunDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void TfmEffect::mouseDoubleClickEvent(QMouseEvent *event) {
    // A double click acts like the edit button, but only while that button shows.
    if (ui_->sbtEdit->isVisible())
        ui_->sbtEdit->click();
    QWidget::mouseDoubleClickEvent(event);
}

bool TfmEffect::eventFilter(QObject *watched, QEvent *event) {
    if (watched == ui_->labEffect) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: mousePressEvent(static_cast<QMouseEvent *>(event)); break;
        case QEvent::MouseMove: mouseMoveEvent(static_cast<QMouseEvent *>(event)); break;
        case QEvent::MouseButtonDblClick:
            mouseDoubleClickEvent(static_cast<QMouseEvent *>(event));
            // Double clicks are consumed, while press and move still reach the label.
            return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
