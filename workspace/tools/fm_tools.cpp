#include "workspace/tools/fm_tools.h"

#include "controls/buttons/zu_buttons.h"
#include "controls/buttons/zu_color_button.h"
#include "controls/combos/zu_font_combo_box.h"
#include "controls/edits/zu_spin_edit.h"
#include "controls/imagelist/zu_image_list.h"
#include "controls/library/zu_lib_browser.h"
#include "controls/misc/zu_switch.h"
#include "controls/panels/zu_panel.h"
#include "controls/sliders/zu_slider_edit.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/settings.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/formats/library_io.h"
#include "core/environment/placeholders.h"
#include "core/util/colors.h"
#include "core/util/drawing.h"
#include "core/util/ini_engine.h"
#include "core/util/numbers.h"
#include "core/util/text_values.h"
#include "core/util/units.h"
#include "document/editor/fb_edit.h"
#include "document/elements/background_object.h"
#include "document/elements/clipart_object.h"
#include "document/elements/image_object.h"
#include "document/elements/spine_object.h"
#include "document/elements/text_object.h"
#include "document/model/double_page.h"
#include "document/model/object_ini.h"
#include "editors/style/alignment_edit.h"
#include "editors/style/frm_style_editor.h"
#include "graphics/script/zu_svg.h"
#include "workspace/dates/frm_date_edit.h"
#include "workspace/main/main_entries.h"
#include "workspace/tools/calendar_styles.h"
#include "workspace/tools/fm_effect.h"
#include "controls/colors/zu_color_pick.h"
#include "controls/menus/zu_popup_helpers.h"
#include "controls/progress/progress_window.h"
#include "document/editor/auto_fill.h"
#include "document/elements/layout_effect.h"
#include "document/elements/object_kinds.h"
#include "ui_fm_effect.h"

#include "ui_fm_tools.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPageWidth = 206;
constexpr int kPageHeight = 200;

int TagOf(const QObject *o) {
    return o ? o->property("Tag").toInt() : -1;
}

// Windows colour (red in the low byte) of an ARGB value, without alpha.
TColor WinOf(QRgb Rgb) {
    return TColor(qRed(Rgb) | (qGreen(Rgb) << 8) | (qBlue(Rgb) << 16));
}

QString IdOf(const TFBLayoutObject *Element) {
    return Element && Element->Ini ? Element->Ini->Id : QString();
}

// The language ids of the calendar's languages, in the order of their list.
constexpr int kCalendarLanguages[] = {1031, 1033, 1036, 1034, 1040, 2070, 1043, 1030, 1053,
                                      1044, 1055, 1049, 1045, 1038, 1029, 1037, 1032, 1026};

// Raises the count for the time it lives, also when an exception leaves.
class TLockScope {
public:
    explicit TLockScope(int &Lock) : lock_(Lock) { ++lock_; }
    ~TLockScope() { --lock_; }
    TLockScope(const TLockScope &) = delete;
    TLockScope &operator=(const TLockScope &) = delete;

private:
    int &lock_;
};

} // namespace

QString ToolsSimpleTextArg(const QString &Font, const QString &Size, int Style, int Alignment,
                           const QString &RgbHex, const QString &Text) {
    return QStringList{Font, Size, QString::number(Style), QString::number(Alignment), RgbHex, Text}
        .join(u';');
}

int TransparencyToPercent(int Transparency) {
    return int(std::lround(Transparency * 100.0 / 255.0));
}
int PercentToTransparency(int Percent) {
    return int(std::lround(Percent * 255.0 / 100.0));
}

TfmTools::TfmTools(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::TfmTools>()) {
    ui_->setupUi(this);
    // Right to left the pages' controls are mirrored within the pages'
    // design width, which they need before the language is applied.
    for (int i = 0; i < ui_->PageControl->count(); ++i)
        ui_->PageControl->widget(i)->resize(kPageWidth, kPageHeight);
    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();
    Setup();
    Connect();
    UpdateTexts();
}

TfmTools::~TfmTools() = default;

QString TfmTools::Text(const QString &Key) const {
    const QString text = lng_->GetTextW(Key);
    return IsMissingText(text) ? QString() : text;
}

void TfmTools::Setup() {
    noTools_ = new TZuPanel(this);
    noTools_->setObjectName(QStringLiteral("NoToolsPanel"));
    noTools_->setFrameShape(QFrame::Box);
    noTools_->setAutoFillBackground(true);
    noTools_->setBackgroundRole(QPalette::Base);
    auto *noToolsLayout = new QVBoxLayout(noTools_);
    noToolsText_ = new QLabel(noTools_);
    noToolsText_->setObjectName(QStringLiteral("labNoTools"));
    noToolsText_->setAlignment(Qt::AlignCenter);
    noToolsText_->setWordWrap(true);
    QFont small = noToolsText_->font();
    small.setPointSize(7);
    noToolsText_->setFont(small);
    noToolsLayout->addWidget(noToolsText_);
    noTools_->hide();

    for (TZuSliderEdit *s : {ui_->seditImageAlpha, ui_->seditBackgroundAlpha,
                             ui_->seditClipartAlpha, ui_->seditSpineAlpha}) {
        s->SetMinValue(0);
        s->SetMaxValue(100);
        s->SetValueAdd(QStringLiteral("%"));
    }
    // The text's horizontal and vertical alignments are one choice each.
    const auto exclusive = [this](std::initializer_list<QToolButton *> Buttons) {
        auto *group = new QButtonGroup(this);
        for (QToolButton *b : Buttons)
            group->addButton(b);
    };
    exclusive({ui_->sbtTextLeft, ui_->sbtTextCenter, ui_->sbtTextRight});
    exclusive({ui_->sbtTextAlignTop, ui_->sbtTextAlignMiddle, ui_->sbtTextAlignBottom});
    ui_->cbTextSize->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,3}")), ui_->cbTextSize));
    ui_->cbTextSize->setInsertPolicy(QComboBox::NoInsert);
    ui_->cbCalYear->setEditable(false);
    const int year = QDate::currentDate().year();
    for (int y = year; y <= year + 10; ++y)
        ui_->cbCalYear->addItem(QString::number(y));
    menuImages_ = new TZuImageList(16, 16, this);
    LoadImageListPair(menuImages_, nullptr, QStringLiteral("ZU_IL_MIRRORROTATE"));
    LoadButtonGlyphs(QStringLiteral("ZU_IL_MIRRORROTATE"),
                     {ui_->sbtImageRotateLeft, ui_->sbtImageRotate180, ui_->sbtImageRotateRight,
                      ui_->sbtImageMirrorH, ui_->sbtImageMirrorV, ui_->sbtBackgroundMirrorH,
                      ui_->sbtBackgroundMirrorV, ui_->sbtClipartMirrorH, ui_->sbtClipartMirrorV},
                     {0, 1, 2, 3, 4, 3, 4, 3, 4});
    LoadButtonGlyphs(QStringLiteral("ZU_IL_OPTIMIZE"),
                     {ui_->sbtImageFit, ui_->sbtImageLighten, ui_->sbtImageDarken,
                      ui_->sbtImageOptimize, ui_->sbtImageSharpenP, ui_->sbtImageSharpenM},
                     {0, 2, 3, 4, 5, 6});
    LoadButtonGlyphs(QStringLiteral("ZU_IL_FORMATTEMPLATE"),
                     {ui_->sbtTextBold, ui_->sbtTextItalic, ui_->sbtTextUnderline, ui_->sbtTextLeft,
                      ui_->sbtTextCenter, ui_->sbtTextRight, ui_->sbtTextAlignTop,
                      ui_->sbtTextAlignMiddle, ui_->sbtTextAlignBottom},
                     {0, 1, 2, 4, 5, 6, 10, 11, 12});
    ui_->swPosPivot->SetGlyphs(LoadBitmapResource(QStringLiteral("ZU_IL_PIVOT_A")));
    ui_->swPosPivot->SetNumGlyphs(9);
    QImage aspect = LoadBitmapResource(QStringLiteral("ZU_IL_ASPECTRATIO_A"));
    if (layoutDirection() == Qt::RightToLeft)
        MirrorGlyphFrames(aspect, 2);
    ui_->swPosAspectRatio->SetGlyphs(aspect);
    ui_->swPosAspectRatio->SetNumGlyphs(2);
    if (ReadProductSetting(QStringLiteral("noclipartedit"), QStringLiteral("engine")) ==
        QLatin1String("1"))
        ui_->btClipartEdit->hide();
    if (ReadProductSetting(QStringLiteral("nopagenumberstyles"), QStringLiteral("engine")) ==
        QLatin1String("1")) {
        ui_->labPNoStyle->hide();
        ui_->sbtPNoStyle->hide();
    }
    // Right to left the pages are mirrored: turning left and aligning left
    // go back to the left of their partners, once.
    for (const auto &[left, right] :
         {std::pair<QWidget *, QWidget *>{ui_->sbtImageRotateLeft, ui_->sbtImageRotateRight},
          std::pair<QWidget *, QWidget *>{ui_->sbtTextLeft, ui_->sbtTextRight}}) {
        if (left->x() > right->x()) {
            const QRect l = left->geometry();
            left->setGeometry(right->geometry());
            right->setGeometry(l);
        }
    }
    // Picture and text editing come from forms the window provides; without
    // one the button stays off.
    ui_->btImageEdit->setEnabled(static_cast<bool>(MainEntries().EditImageObject));
    ui_->btTextEdit->setEnabled(static_cast<bool>(MainEntries().EditTextObject));
    ui_->btSpineEdit->setEnabled(static_cast<bool>(MainEntries().EditSpineText));
    // Rows 3 to 0 from the top; a hidden row leaves the layout.
    for (int slot = 3; slot >= 0; --slot) {
        auto *row = new TfmEffect(ui_->panEffectRows);
        row->setObjectName(QStringLiteral("fmEffect%1").arg(slot));
        row->OnEffectClick = [this](TfmEffect *Row, QObject *Sender, int Phase) {
            Guarded("Effects", [&] { EffectClick(Row, Sender, Phase); });
        };
        ui_->layEffectRows->insertWidget(3 - slot, row);
        rows_[slot] = row;
    }
    ui_->btEffectAction->OnClick = [this](QWidget *) { ui_->btEffectAction->showMenu(); };
    ShowSheets({});
}

void TfmTools::Connect() {
    const auto on = [this](QAbstractButton *b, void (TfmTools::*Handler)(QObject *)) {
        connect(b, &QAbstractButton::clicked, this,
                [this, b, Handler] { Guarded("Tools", [&] { (this->*Handler)(b); }); });
    };
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
             (ui_->sbtImageRotateLeft), ui_->sbtImageRotate180, ui_->sbtImageRotateRight,
             ui_->sbtImageMirrorH, ui_->sbtImageMirrorV, ui_->sbtImageFit, ui_->sbtImageLighten,
             ui_->sbtImageDarken, ui_->sbtImageSharpenP, ui_->sbtImageSharpenM,
             ui_->sbtImageOptimize, ui_->btImageEdit, ui_->btImageClear})
        on(b, &TfmTools::ImageClick);
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
             (ui_->sbtTextAlignTop), ui_->sbtTextAlignMiddle, ui_->sbtTextAlignBottom,
             ui_->sbtTextBold, ui_->sbtTextItalic, ui_->sbtTextUnderline, ui_->sbtTextLeft,
             ui_->sbtTextCenter, ui_->sbtTextRight, ui_->btTextEdit, ui_->btTextClear})
        on(b, &TfmTools::TextClick);
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
             (ui_->sbtBackgroundMirrorH), ui_->sbtBackgroundMirrorV, ui_->btBackgroundClear})
        on(b, &TfmTools::BackgroundClick);
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
             (ui_->chkbSpineColor), ui_->btSpineEdit, ui_->btSpineClear})
        on(b, &TfmTools::SpineClick);
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
             (ui_->sbtClipartMirrorH), ui_->sbtClipartMirrorV, ui_->btClipartEdit})
        on(b, &TfmTools::ClipartClick);
    on(ui_->btCalEdit, &TfmTools::CalendariumClick);
    on(ui_->btCalDate, &TfmTools::CalendariumClick);
    connect(ui_->btEffectDelete, &QAbstractButton::clicked, this,
            [this] { Guarded("Tools", [&] { DeleteEffects(); }); });
    on(ui_->btPNoEdit, &TfmTools::ClipartClick);
    ui_->sbtPNoStyle->OnClick = [this](QWidget *) { Guarded("Tools", [&] { PageNumberClick(ui_->sbtPNoStyle, 0); }); };
    ui_->sbtCalStyle->OnClick = [this](QWidget *) { Guarded("Tools", [&] { CalendariumClick(ui_->sbtCalStyle); }); };
    const auto color = [this](TZuColorButton2 *b, void (TfmTools::*Handler)(QObject *)) {
        connect(b, &TZuColorButton2::OnColorSelect, this,
                [this, b, Handler] { Guarded("Tools", [&] { (this->*Handler)(b); }); });
    };
    color(ui_->sbtTextColor, &TfmTools::TextClick);
    color(ui_->sbtBackgroundColor, &TfmTools::BackgroundClick);
    color(ui_->sbtSpineColor, &TfmTools::SpineClick);

    // Text: the font on a choice, the size on a choice or when its field
    // is left or Enter pressed, the quick text when it is left or Enter.
    connect(ui_->cbTextFont, &QComboBox::activated, this,
            [this] { Guarded("Tools", [&] { TextClick(ui_->cbTextFont); }); });
    connect(ui_->cbTextSize, &QComboBox::activated, this,
            [this] { Guarded("Tools", [&] { TextClick(ui_->cbTextSize); }); });
    connect(ui_->cbTextSize->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (!ui_->cbTextSize->currentText().isEmpty() &&
            ui_->cbTextSize->currentText() != writtenSize_)
            Guarded("Tools", [&] { TextClick(ui_->cbTextSize); });
    });
    connect(ui_->editTextQuick, &QLineEdit::editingFinished, this, [this] {
        if (ui_->editTextQuick->text() != writtenQuickText_)
            Guarded("Tools", [&] { TextClick(ui_->editTextQuick); });
    });
    connect(ui_->editTextQuick, &QLineEdit::textEdited, this, [this] { TextQuickEdited(); });

    for (TZuSliderEdit *s : {ui_->seditImageAlpha, ui_->seditBackgroundAlpha,
                             ui_->seditClipartAlpha, ui_->seditSpineAlpha}) {
        connect(s, &TZuSliderEdit::OnBeforeSlide, this, [this, s] { AlphaSlide(s, 2); });
        connect(s, &TZuSliderEdit::OnAfterSlide, this, [this, s] { AlphaSlide(s, 3); });
        connect(s, &TZuSliderEdit::OnBeforeInput, this, [this, s] { AlphaSlide(s, 4); });
        connect(s, &TZuSliderEdit::OnAfterInput, this, [this, s] { AlphaSlide(s, 5); });
        connect(s, &TZuSliderEdit::OnChange, this, [this, s] {
            if (s->PopupOpen())
                AlphaSlide(s, 0);
        });
    }

    for (QComboBox *c : {ui_->cbCalYear, ui_->cbCalMonth, ui_->cbCalLanguage})
        connect(c, &QComboBox::activated, this,
                [this, c] { Guarded("Tools", [&] { CalendariumClick(c); }); });

    connect(ui_->cbPNoAlignment, &TZuAlignmentEdit::OnAlignmentChange, this,
            [this] { Guarded("Tools", [&] { PageNumberClick(ui_->cbPNoAlignment, 1); }); });
    connect(ui_->cbPNoAlignment, &TZuAlignmentEdit::OnCloseDropDown, this,
            [this] { Guarded("Tools", [&] { PageNumberClick(ui_->cbPNoAlignment, 2); }); });
    connect(ui_->cbPNoFormat, &QComboBox::activated, this,
            [this] { Guarded("Tools", [&] { PageNumberClick(ui_->cbPNoFormat, 0); }); });
    connect(ui_->btPNoDelete, &QAbstractButton::clicked, this,
            [this] { Guarded("Tools", [&] { PageNumberClick(ui_->btPNoDelete, 0); }); });

    for (TZuSpinEdit *e :
         {ui_->seditPosX, ui_->seditPosY, ui_->seditPosW, ui_->seditPosH, ui_->seditPosR}) {
        connect(e, &TZuNumberEdit::OnExit, this,
                [this, e] { Guarded("Tools", [&] { PositionClick(e); }); });
        connect(e, &TZuNumberEdit::OnSpin, this,
                [this, e] { Guarded("Tools", [&] { PositionClick(e); }); });
    }
    connect(ui_->swPosPivot, &TZuSwitch::OnSwitched, this,
            [this] { Guarded("Tools", [&] { PositionClick(ui_->swPosPivot); }); });
    connect(ui_->swPosAspectRatio, &TZuSwitch::OnSwitched, this,
            [this] { Guarded("Tools", [&] { PositionClick(ui_->swPosAspectRatio); }); });
}

void TfmTools::Guarded(const char *Where, const std::function<void()> &Work) {
    try {
        Work();
    } catch (const std::exception &e) {
        const QString message = QString::fromLocal8Bit(e.what());
        DebugLog(QLatin1String(Where) + QStringLiteral(": ") + message);
        LngMessageDlg(message, mtError, MsgButtons({mbOK}), 0);
    }
}

TFBLayoutObject *TfmTools::Selected() const {
    return edit_ && !edit_->NoProject ? edit_->Selected : nullptr;
}

TFBLayoutObject *TfmTools::FilledElement() const {
    TFBLayoutObject *s = Selected();
    return s && IdOf(s) == filledId_ ? s : nullptr;
}

void TfmTools::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    noTools_->setGeometry(rect());
}

bool TfmTools::NoToolsShown() const {
    return !noTools_->isHidden();
}

// ---------------------------------------------------------------------------
// Set-up

void TfmTools::AttachEditor(TFBEdit *Editor) {
    edit_ = Editor;
    for (TfmEffect *row : rows_)
        row->Edit = Editor;
    if (!edit_)
        return;
    QStringList fonts;
    ReadProductList(QStringLiteral("fonts"), fonts);
    ui_->cbTextFont->SetFilter(fonts);
    ui_->cbTextFont->SetUseFonts(ReadProductSetting(QStringLiteral("ttfpreview"),
                                                    QStringLiteral("fonts")) != QLatin1String("0"));
    ui_->cbTextSize->clear();
    for (const QString &size : ReadProductSetting(QStringLiteral("sizes"), QStringLiteral("fonts"))
                                   .split(u';', Qt::SkipEmptyParts))
        ui_->cbTextSize->addItem(size.trimmed());
    const QString font = ReadProductSetting(QStringLiteral("default"), QStringLiteral("fonts"));
    const int fontIndex = ui_->cbTextFont->findText(font);
    ui_->cbTextFont->setCurrentIndex(fontIndex >= 0 ? fontIndex
                                                    : (ui_->cbTextFont->count() > 0 ? 0 : -1));
    const QString size = ReadProductSetting(QStringLiteral("defaultsize"), QStringLiteral("fonts"));
    const int sizeIndex = ui_->cbTextSize->findText(size);
    ui_->cbTextSize->setCurrentIndex(sizeIndex >= 0 ? sizeIndex
                                                    : (ui_->cbTextSize->count() > 0 ? 0 : -1));
    // The style of the project offers the dates, as the element's pop-up does.
    ui_->btCalDate->setVisible(edit_->StyleIni &&
                               edit_->StyleIni->ReadString(QStringLiteral("controls"), QStringLiteral("dateedit"))
                                       .trimmed() == QLatin1String("1"));
    PlaceCalendarButtons();
}

void TfmTools::PlaceCalendarButtons() {
    // Beside each other the two share the style button's width, split at its
    // middle, while their texts fit there; otherwise they share the whole
    // row from the labels' edge to the style button's outer edge, each at
    // least as wide as its text. Alone, Edit stands centred under the style
    // button. Offsets count from the outer edge, which is the left one right
    // to left (the page is mirrored).
    constexpr int kGap = 4;
    QPushButton *edit = ui_->btCalEdit;
    QPushButton *dates = ui_->btCalDate;
    const bool rtl = edit->isRightToLeft();
    const QRect style = ui_->sbtCalStyle->geometry();
    const QRect labels = ui_->labCalStyle->geometry();
    const int row = std::max(style.width(), rtl ? labels.right() + 1 - style.left() : style.right() + 1 - labels.left());
    const auto place = [&](QPushButton *Button, int Offset, int Width) {
        const int x = rtl ? style.left() + Offset : style.right() + 1 - Offset - Width;
        Button->setGeometry(x, Button->y(), Width, Button->height());
    };
    const int editText = edit->sizeHint().width();
    if (dates->isHidden()) {
        const int width = std::min(std::max((style.width() - kGap) / 2, editText), row);
        if (width <= style.width())
            edit->setGeometry(style.left() + (style.width() - width) / 2, edit->y(), width, edit->height());
        else
            place(edit, 0, width);
        return;
    }
    const int datesText = dates->sizeHint().width();
    const int span = editText + kGap + datesText <= style.width() ? style.width() : row;
    const int half = (span - kGap) / 2;
    int editWidth = std::max(half, editText), datesWidth = std::max(half, datesText);
    // One text wider than its half takes room from the other's spare room,
    // then, past the row's end, both give up room alike.
    int over = editWidth + kGap + datesWidth - span;
    for (int *width : {&editWidth, &datesWidth}) {
        const int spare = std::max(0, *width - (width == &editWidth ? editText : datesText));
        const int take = std::min(over, spare);
        *width -= take;
        over -= take;
    }
    if (over > 0) {
        editWidth -= over / 2;
        datesWidth -= over - over / 2;
    }
    place(dates, 0, datesWidth);
    place(edit, datesWidth + kGap, editWidth);
}

void TfmTools::UpdateTexts() {
    TLockScope lock(UpdateLock);
    noToolsText_->setText(Text(QStringLiteral("TxtNoTools")));
    // New texts keep the chosen entries.
    const auto refill = [](QComboBox *Combo, const QStringList &Items) {
        const int index = Combo->currentIndex();
        Combo->clear();
        Combo->addItems(Items);
        Combo->setCurrentIndex(index < Combo->count() ? index : -1);
    };
    refill(ui_->cbCalMonth, Text(QStringLiteral("TxtMonths")).split(u';'));
    refill(ui_->cbCalLanguage, Text(QStringLiteral("TxtCalLanguage")).split(u';'));
    for (int i = 0; i < ui_->cbCalLanguage->count(); ++i)
        ui_->cbCalLanguage->setItemData(
            i, i < int(std::size(kCalendarLanguages)) ? kCalendarLanguages[i] : 0);
    if (ReadProductSetting(QStringLiteral("nohebrewcalendar"), QStringLiteral("settings")) ==
        QLatin1String("1")) {
        const int hebrew = ui_->cbCalLanguage->findData(1037);
        if (hebrew >= 0)
            ui_->cbCalLanguage->removeItem(hebrew);
    }
    refill(ui_->cbPNoAlignment, Text(QStringLiteral("TxtPNoAlignment")).split(u';'));
    refill(ui_->cbPNoFormat, Text(QStringLiteral("TxtPNoFormat")).split(u';'));
    for (TZuSpinEdit *e : {ui_->seditPosX, ui_->seditPosY, ui_->seditPosW, ui_->seditPosH})
        e->SetMeasure(CurrentMeasure);
    for (int slot = 3; slot >= 0; --slot)
        rows_[slot]->SetupRow(slot, slot < 3 ? rows_[slot + 1] : nullptr, slot > 0 ? rows_[slot - 1] : nullptr);
    BuildEffectMenu();
    // The buttons' texts are the language's now.
    PlaceCalendarButtons();
}

void TfmTools::LanguageChanged() {
    lng_->ReloadLanguage(true);
    for (TfmEffect *row : rows_)
        row->UpdateCaption();
    UpdateTexts();
}

// ---------------------------------------------------------------------------
// Refresh

void TfmTools::SetSliderPercent(TZuSliderEdit *Slider, int Transparency) {
    Slider->SetValue(TransparencyToPercent(Transparency));
}

void TfmTools::SetPageEnabled(QWidget *Page, bool On,
                              const std::function<bool(QObject *)> &Except) {
    for (QWidget *w : Page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QLabel *>(w) || (Except && Except(w)))
            continue;
        w->setEnabled(On);
    }
}

void TfmTools::UpdateFromSelection() {
    if (UpdateLock >= 1 || !edit_)
        return;
    UpdatePosition();
    TLockScope lock(UpdateLock);
    TFBLayoutObject *s = Selected();
    filledId_ = IdOf(s);
    if (!s) {
        ShowSheets({});
        return;
    }
    UpdateEffectRows(s);
    const bool creative = edit_->CreativeMode;
    QList<int> pages;
    if (auto *image = dynamic_cast<TFBImageObject *>(s)) {
        const bool on = !image->IsEmpty();
        SetPageEnabled(ui_->tsImage, on, [this](QObject *o) { return o == ui_->btImageEdit; });
        SetSliderPercent(ui_->seditImageAlpha, image->Transparency);
        pages = {tpImage, tpEffects};
        if (creative)
            pages << tpPosition;
    } else if (auto *text = dynamic_cast<TFBTextObject *>(s)) {
        const bool e = !text->IsEmpty();
        const bool simple = e && text->TextType == QLatin1String("simple");
        for (QWidget *w : ui_->tsText->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (qobject_cast<QLabel *>(w) || w == ui_->btTextEdit || w == ui_->editTextQuick)
                continue;
            const int tag = TagOf(w);
            w->setEnabled(tag == 1 || tag == 2 || tag == 3 || tag == 13 ? e : simple);
        }
        writtenQuickText_ = text->TextType == QLatin1String("simple") ? text->Text : QString();
        ui_->editTextQuick->setText(writtenQuickText_);
        QToolButton *vertical[] = {ui_->sbtTextAlignTop, ui_->sbtTextAlignMiddle,
                                   ui_->sbtTextAlignBottom};
        vertical[std::min<int>(text->VerticalAlignment, 2)]->setChecked(true);
        const TZuSimpleText &f = text->SimpleFormat;
        const int font = ui_->cbTextFont->findText(f.FontName);
        if (font >= 0)
            ui_->cbTextFont->setCurrentIndex(font);
        writtenSize_ = QString::number(f.Size);
        ui_->cbTextSize->setEditText(writtenSize_);
        ui_->sbtTextBold->setChecked(f.Style & 1);
        ui_->sbtTextItalic->setChecked(f.Style & 2);
        ui_->sbtTextUnderline->setChecked(f.Style & 4);
        QToolButton *horizontal[] = {ui_->sbtTextLeft, ui_->sbtTextCenter, ui_->sbtTextRight};
        horizontal[std::clamp(f.Alignment, 0, 2)]->setChecked(true);
        ui_->sbtTextColor->SetColorWin(f.Color == clNone ? 0 : f.Color);
        pages = {tpText, tpEffects};
        if (creative)
            pages << tpPosition;
    } else if (auto *bg = dynamic_cast<TFBBackgroundObject *>(s)) {
        const auto *spread = dynamic_cast<const TFBDoublePage *>(edit_->GetCurrentDoublePage());
        const TFBPageOptions options = spread ? spread->GetPageOptions() : 0;
        if (!(options & poNoBackgroundEdit)) {
            UpdateSheetStates(tpBackground);
            ui_->sbtBackgroundColor->SetColor(bg->Color);
            SetSliderPercent(ui_->seditBackgroundAlpha, bg->Transparency);
            pages = {tpBackground};
        }
    } else if (auto *spine = dynamic_cast<TFBSpineObject *>(s)) {
        ui_->chkbSpineColor->setChecked(spine->SpineType == QLatin1String("color"));
        ui_->sbtSpineColor->SetColor(spine->Color | 0xFF000000u);
        ui_->seditSpineAlpha->SetValue(TransparencyToPercent(int(qAlpha(spine->Color))));
        pages = {tpSpine};
    } else if (auto *calendar = dynamic_cast<TFBCalendariumObject *>(s)) {
        const QString year = edit_->GetProjectOption(QStringLiteral("cal_year"));
        if (!year.isEmpty() && ui_->cbCalYear->findText(year) < 0)
            ui_->cbCalYear->insertItem(0, year);
        ui_->cbCalYear->setCurrentIndex(std::max(0, ui_->cbCalYear->findText(year)));
        bool ok = false;
        const int month = edit_->GetProjectOption(QStringLiteral("cal_month")).toInt(&ok);
        // A month outside the list keeps the list as it is.
        if (!ok)
            ui_->cbCalMonth->setCurrentIndex(0);
        else if (month >= 0 && month < ui_->cbCalMonth->count())
            ui_->cbCalMonth->setCurrentIndex(month);
        const int language = edit_->GetProjectOption(QStringLiteral("cal_language")).toInt(&ok, 16);
        const int languageIndex = ok ? ui_->cbCalLanguage->findData(language) : -1;
        if (languageIndex >= 0)
            ui_->cbCalLanguage->setCurrentIndex(languageIndex);
        UpdateCalendarStyleButton(*calendar);
        pages = {tpCalendar};
    } else if (auto *number = dynamic_cast<TFBPageNumberObject *>(s)) {
        ui_->cbPNoAlignment->SetAlignment(number->NumberAlignment);
        ui_->cbPNoAlignment->SetDistanceX(number->DistanceX);
        ui_->cbPNoAlignment->SetDistanceY(number->DistanceY);
        TFBPageGeometry g;
        edit_->GetPageGeometry(g);
        ui_->cbPNoAlignment->WidthMM = int(std::lround(g.PageWidth));
        ui_->cbPNoAlignment->HeightMM = int(std::lround(g.PageHeight));
        if (number->NumberFormat >= 0 && number->NumberFormat < ui_->cbPNoFormat->count())
            ui_->cbPNoFormat->setCurrentIndex(number->NumberFormat);
        UpdatePageNumberStyleButton(*number);
        pages = {tpPageNumber};
    } else if (dynamic_cast<TFBClipartObject *>(s)) {
        SetSliderPercent(ui_->seditClipartAlpha, s->Transparency);
        pages = {tpClipart, tpEffects};
        if (creative)
            pages << tpPosition;
    } else {
        return;
    }
    ShowSheets(pages);
}

void TfmTools::ShowSheets(const QList<int> &Pages) {
    if (Pages.isEmpty()) {
        noTools_->setGeometry(rect());
        noTools_->raise();
        noTools_->show();
        return;
    }
    for (int page : Pages)
        UpdateSheetStates(page);
    QTabWidget *tabs = ui_->PageControl;
    const int active = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i)
        tabs->setTabVisible(i, Pages.contains(i));
    if (active >= 0 && tabs->isTabVisible(active))
        tabs->setCurrentIndex(active);
    else
        tabs->setCurrentIndex(Pages.first());
    noTools_->hide();
}

void TfmTools::UpdateSheetStates(int Page) {
    try {
        TFBLayoutObject *s = Selected();
        switch (Page) {
        case tpImage:
            if (auto *image = dynamic_cast<TFBImageObject *>(s)) {
                const TFBImageProperties &p = image->Properties;
                const auto keep = [](QWidget *w, bool on) { w->setEnabled(w->isEnabled() && on); };
                keep(ui_->sbtImageLighten, p.Brightness < 100);
                keep(ui_->sbtImageDarken, p.Brightness >= -99);
                keep(ui_->sbtImageSharpenP, p.Sharpen < 10);
                keep(ui_->sbtImageSharpenM, p.Sharpen > 0);
                ui_->sbtImageFit->setChecked(p.FitToSize);
                ui_->sbtImageOptimize->setChecked(p.ColourMode != 0);
            }
            break;
        case tpBackground:
            if (auto *bg = dynamic_cast<TFBBackgroundObject *>(s)) {
                const auto *spread =
                    dynamic_cast<const TFBDoublePage *>(edit_->GetCurrentDoublePage());
                const TFBPageOptions options = spread ? spread->GetPageOptions() : 0;
                const bool mirror = !bg->IsEmpty() && !(options & poNoBackgroundMirroring);
                ui_->sbtBackgroundMirrorH->setEnabled(mirror);
                ui_->sbtBackgroundMirrorV->setEnabled(mirror);
                ui_->btBackgroundClear->setEnabled(mirror);
            }
            break;
        case tpSpine: {
            const bool on = ui_->chkbSpineColor->isChecked();
            ui_->sbtSpineColor->setEnabled(on);
            ui_->seditSpineAlpha->setEnabled(on);
            ui_->btSpineClear->setEnabled(s && !s->IsEmpty());
            break;
        }
        default:
            break;
        }
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Tools: ") + QString::fromLocal8Bit(e.what()));
    }
}

void TfmTools::UpdatePosition() {
    TFBLayoutObject *s = Selected();
    if (!s)
        return;
    TLockScope lock(UpdateLock);
    ui_->swPosAspectRatio->SetState(s->HasState(losFixedAspectRatio) ? 1 : 0);
    float x = 0, y = 0, w = 0, h = 0, a = 0;
    s->GetAnchorPosition(ui_->swPosPivot->State(), x, y, w, h, a);
    float minW = 0, minH = 0, maxW = 0, maxH = 0;
    s->GetMinSize(minW, minH);
    s->GetMaxSize(maxW, maxH);
    const auto measure = [](double mm) {
        return MMToMeasure(CurrentMeasure, WorkingResolution, mm);
    };
    ui_->seditPosX->SetValue(measure(x));
    ui_->seditPosY->SetValue(measure(y));
    ui_->seditPosW->SetMinValue(measure(minW));
    ui_->seditPosW->SetMaxValue(measure(maxW));
    ui_->seditPosW->SetValue(measure(w));
    ui_->seditPosH->SetMinValue(measure(minH));
    ui_->seditPosH->SetMaxValue(measure(maxH));
    ui_->seditPosH->SetValue(measure(h));
    ui_->seditPosR->SetValue(a);
    TZuSpinEdit *fields[] = {ui_->seditPosX, ui_->seditPosY, ui_->seditPosW, ui_->seditPosH,
                             ui_->seditPosR};
    const bool movable = !edit_->CanExecute(12, s);
    for (int i = 0; i < 5; ++i) {
        writtenPos_[i] = fields[i]->text();
        fields[i]->setEnabled(!s->HasState(losFixedPosition) &&
                              !s->HasState(losSuperFixedPosition) && movable);
    }
}

// ---------------------------------------------------------------------------
// Commands of the pages

void TfmTools::AlphaSlide(TZuSliderEdit *Slider, int Phase) {
    if (UpdateLock > 0)
        return;
    Guarded("Tools", [&] {
        TFBLayoutObject *s = Selected();
        const bool spine = Slider == ui_->seditSpineAlpha;
        const bool fits =
            Slider == ui_->seditImageAlpha ? dynamic_cast<TFBImageObject *>(s) != nullptr
            : Slider == ui_->seditBackgroundAlpha
                ? dynamic_cast<TFBBackgroundObject *>(s) != nullptr
            : Slider == ui_->seditClipartAlpha ? dynamic_cast<TFBClipartObject *>(s) != nullptr
                                               : dynamic_cast<TFBSpineObject *>(s) != nullptr;
        if (!fits)
            return;
        const int percent = Slider->Value();
        const int value = PercentToTransparency(percent);
        if (Phase == 2 || Phase == 4) {
            // The one undo step of the gesture.
            TLockScope lock(UpdateLock);
            const QString arg = QString::number(value);
            if (Slider == ui_->seditImageAlpha)
                edit_->ImageCommand(13, arg, static_cast<TFBImageObject *>(s));
            else if (Slider == ui_->seditBackgroundAlpha)
                edit_->BackgroundCommand(4, arg, static_cast<TFBBackgroundObject *>(s));
            else if (Slider == ui_->seditClipartAlpha)
                edit_->ClipartCommand(1, arg, s);
            else
                edit_->SpineCommand(2, SpineArg(static_cast<TFBSpineObject *>(s)->Color),
                                    static_cast<TFBSpineObject *>(s));
            s = Selected();
            if (!s)
                return;
        }
        if (spine) {
            auto *sp = static_cast<TFBSpineObject *>(s);
            sp->SetColor((quint32(percent * 255 / 100) << 24) | (sp->Color & 0xFFFFFFu));
        } else {
            s->SetTransparency(value);
            s->Invalidate();
        }
        if (Phase == 3 || Phase == 5)
            edit_->UpdateThumbnail();
    });
}

void TfmTools::ImageClick(QObject *Sender) {
    auto *image = dynamic_cast<TFBImageObject *>(Selected());
    if (!image)
        return;
    const TFBImageProperties &p = image->Properties;
    const int tag = TagOf(Sender);
    switch (tag) {
    case 1:
    case 2:
    case 3:
        edit_->ImageCommand(4, QString::number(tag), image);
        break;
    case 4:
    case 5:
        edit_->ImageCommand(5, QString::number(tag - 3), image);
        break;
    case 6:
        edit_->ImageCommand(6, p.FitToSize ? QStringLiteral("0") : QStringLiteral("1"), image);
        break;
    case 7:
    case 8:
        edit_->ImageCommand(9, QString::number(p.Brightness + (tag == 7 ? 5 : -5)), image);
        break;
    case 9:
    case 10:
        edit_->ImageCommand(10, QString::number(p.Sharpen + (tag == 9 ? 1 : -1)), image);
        break;
    case 11:
        edit_->ImageCommand(11, p.ColourMode != 0 ? QStringLiteral("0") : QStringLiteral("1"),
                            image);
        break;
    case 13:
        EditSelectedElement(false, image);
        break;
    case 14:
        edit_->ImageCommand(2, QString(), image);
        break;
    default:
        break;
    }
}

void TfmTools::SendSimpleText() {
    auto *text = dynamic_cast<TFBTextObject *>(FilledElement());
    if (!text)
        return;
    const int style = (ui_->sbtTextBold->isChecked() ? 1 : 0) +
                      (ui_->sbtTextItalic->isChecked() ? 2 : 0) +
                      (ui_->sbtTextUnderline->isChecked() ? 4 : 0);
    const int alignment = ui_->sbtTextLeft->isChecked()     ? 0
                          : ui_->sbtTextCenter->isChecked() ? 1
                                                            : 2;
    writtenQuickText_ = ui_->editTextQuick->text();
    writtenSize_ = ui_->cbTextSize->currentText();
    edit_->TextCommand(4,
                       ToolsSimpleTextArg(ui_->cbTextFont->currentText(), writtenSize_, style,
                                          alignment, RgbToHex(ui_->sbtTextColor->ColorWin()),
                                          writtenQuickText_),
                       text);
}

void TfmTools::TextClick(QObject *Sender) {
    auto *text = dynamic_cast<TFBTextObject *>(Selected());
    if (!text)
        return;
    const int tag = TagOf(Sender);
    switch (tag) {
    case 1:
    case 2:
    case 3:
        edit_->TextCommand(2, QString::number(tag - 1), text);
        break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
        SendSimpleText();
        break;
    case 12:
        EditSelectedElement(false, text);
        break;
    case 13:
        edit_->TextCommand(0, QString(), text);
        break;
    default:
        break;
    }
}

void TfmTools::TextQuickEdited() {
    if (ui_->sbtTextBold->isEnabled() || ui_->editTextQuick->text().isEmpty())
        return;
    for (QWidget *w : ui_->tsText->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QLabel *>(w) && w != ui_->btTextEdit)
            w->setEnabled(true);
}

void TfmTools::BackgroundClick(QObject *Sender) {
    if (UpdateLock > 0)
        return;
    auto *bg = dynamic_cast<TFBBackgroundObject *>(Selected());
    if (!bg)
        return;
    switch (TagOf(Sender)) {
    case 1:
    case 2:
        edit_->BackgroundCommand(2, QString::number(TagOf(Sender)), bg);
        break;
    case 3:
        edit_->BackgroundCommand(3, RgbToHexOpaque(ui_->sbtBackgroundColor->ColorWin()), bg);
        break;
    case 5:
        edit_->BackgroundCommand(0, QString(), bg);
        break;
    default:
        break;
    }
}

QString TfmTools::SpineArg(quint32 Rgb) const {
    const QString type =
        ui_->chkbSpineColor->isChecked() ? QStringLiteral("color") : QStringLiteral("none");
    return type + u';' + AlphaRgbToHex(ui_->seditSpineAlpha->Value() * 255 / 100, WinOf(Rgb));
}

void TfmTools::SpineClick(QObject *Sender) {
    if (UpdateLock > 0)
        return;
    auto *spine = dynamic_cast<TFBSpineObject *>(Selected());
    if (!spine)
        return;
    switch (TagOf(Sender)) {
    case 0:
        UpdateSheetStates(tpSpine);
        edit_->SpineCommand(2, SpineArg(spine->Color), spine);
        break;
    case 1:
        edit_->SpineCommand(2, SpineArg(ui_->sbtSpineColor->Color()), spine);
        break;
    case 3:
        EditSelectedElement(false, spine);
        break;
    case 4:
        edit_->SpineCommand(0, QString(), spine);
        break;
    default:
        break;
    }
}

bool TfmTools::RunStyleEditor(TFBLayoutObject *Element, const QString &Caption, int Modes,
                              QByteArray &Text) {
    auto *clip = dynamic_cast<TFBClipartObjectBase *>(Element);
    if (!clip || !clip->Clipart)
        return false;
    return ShowStyleEditor(Caption, *clip->Clipart, Text, TZuStyleEditorModes::fromInt(Modes));
}

void TfmTools::ClipartClick(QObject *Sender) {
    if (UpdateLock > 0)
        return;
    TFBLayoutObject *s = Selected();
    if (Sender == ui_->btPNoEdit) {
        QByteArray text;
        if (dynamic_cast<TFBPageNumberObject *>(s) &&
            RunStyleEditor(s, Text(QStringLiteral("TxtCaptionPageNumber")), 1, text))
            edit_->PageNumberCommand(3, QString::fromUtf8(text), s);
        return;
    }
    if (!dynamic_cast<TFBClipartObject *>(s))
        return;
    switch (TagOf(Sender)) {
    case 0:
    case 1:
        edit_->ClipartCommand(0, QString::number(TagOf(Sender) + 1), s);
        break;
    case 3:
        if (ui_->btClipartEdit->isVisible())
            EditSelectedElement(false, s);
        break;
    default:
        break;
    }
}

void TfmTools::CalendariumClick(QObject *Sender) {
    TFBLayoutObject *s = Selected();
    if (!dynamic_cast<TFBCalendariumObject *>(s))
        return;
    QCoreApplication::processEvents();
    const int tag = TagOf(Sender);
    // The project's dates changed: the calendar is drawn again as after a
    // change of the combos.
    if (tag == 6 && !ShowDateEdit(QStringLiteral("{home}/dates.dbf")))
        return;
    if ((tag >= 0 && tag <= 2) || tag == 6) {
        const int id = ui_->cbCalLanguage->currentData().toInt();
        edit_->CalendarCommand(0,
                               QStringLiteral("cal_year=%1|cal_month=%2|cal_language=%3")
                                   .arg(ui_->cbCalYear->currentText())
                                   .arg(std::max(0, ui_->cbCalMonth->currentIndex()))
                                   .arg(QString::number(id, 16).toUpper()),
                               s);
    } else if (tag == 4) {
        const QSize size = ui_->sbtCalStyle->size();
        const std::optional<QString> style = BrowseCalendarStyles(
            ui_->sbtCalStyle, QPoint(size.width() / 2 - 70, size.height() - 2),
            QStringLiteral("{styledir}/calendar.sty"), [this](const QString &Style) { return CalendarStyleThumbnail(Style); });
        // The browser's thumbnails borrow the calendar: it may have gone meanwhile.
        if (style && Selected() == s)
            edit_->CalendarCommand(1, u'|' + *style, s);
    } else if (tag == 5) {
        EditSelectedElement(false, s);
    }
}

// The selected calendar in an entry's style; errors leave the item without
// a picture.
QImage TfmTools::CalendarStyleThumbnail(const QString &Style) {
    auto *calendar = dynamic_cast<TFBCalendariumObject *>(Selected());
    if (!calendar || !calendar->Clipart)
        return {};
    try {
        return ::CalendarStyleThumbnail(*calendar->Clipart, Style);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Calendar style thumbnail: ") + QString::fromLocal8Bit(e.what()));
        return {};
    }
}

// The button shows the calendar as it is, covering the button less 8
// pixels each way; errors leave it as it was.
void TfmTools::UpdateCalendarStyleButton(TFBCalendariumObject &Calendar) {
    try {
        TZuDropDownButton *button = ui_->sbtCalStyle;
        const QSize box(button->width() - 8, button->height() - 8);
        const QImage picture =
            Calendar.Clipart ? CalendarStylePicture(*Calendar.Clipart, box, true, 2) : QImage();
        // No event loop here: this runs inside the page view's mouse press,
        // whose release must not arrive before the press has ended.
        button->SetPreview(picture.isNull() ? nullptr : &picture);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Calendar style button: ") + QString::fromLocal8Bit(e.what()));
    }
}

// The button shows the thumbnail of the element's style; errors leave it
// without a picture.
void TfmTools::UpdatePageNumberStyleButton(const TFBPageNumberObject &Number) {
    std::unique_ptr<Bitmap32> thumb;
    try {
        thumb = ReadClipartThumbnail(ExpandPath(QStringLiteral("{common}/pagenumber.lib")), Number.NumberStyle, false);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Page-number style: ") + QString::fromUtf8(e.what()));
    }
    ui_->sbtPNoStyle->SetPreview(thumb ? &thumb->Image() : nullptr);
}

void TfmTools::PageNumberClick(QObject *Sender, int Phase) {
    if (UpdateLock > 0)
        return;
    TFBLayoutObject *s = Selected();
    if (!dynamic_cast<TFBPageNumberObject *>(s))
        return;
    switch (TagOf(Sender)) {
    case 0: {
        TZuAlignmentEdit *a = ui_->cbPNoAlignment;
        const QString arg =
            FormatWithDot(u"%d;%0.3f;%0.3f", {a->Alignment(), a->DistanceX(), a->DistanceY()});
        if (Phase == 1) {
            // While the drop-down is open only this page number follows.
            if (s->Ini && !pnoBackup_) {
                s->Ini->StoreBackup();
                pnoBackup_ = true;
            }
            edit_->PageNumberCommand(0, arg, s);
        } else {
            if (pnoBackup_ && s->Ini) {
                pnoBackup_ = false;
                s->Ini->RestoreBackup();
            }
            pnoBackup_ = false;
            edit_->PageNumberCommand(0, arg, nullptr);
        }
        break;
    }
    case 1:
        edit_->PageNumberCommand(1, QString::number(ui_->cbPNoFormat->currentIndex()), nullptr);
        break;
    case 2: {
        TZuLibBrowser browser(this);
        browser.Sources = {QStringLiteral("{common}/pagenumber.lib")};
        browser.LibraryMode = true;
        const QSize size = ui_->sbtPNoStyle->size();
        if (browser.Popup(ui_->sbtPNoStyle, QPoint(size.width() / 2 - 70, size.height() - 2), 2, 3) &&
            browser.Picked() && !browser.PickedItem()->NoSelection)
            edit_->PageNumberCommand(2, browser.PickedItem()->Name, nullptr);
        break;
    }
    case 4:
        edit_->DeleteObject(false, s);
        break;
    default:
        break;
    }
}

void TfmTools::PositionClick(QObject *Sender) {
    TFBLayoutObject *s = Selected();
    if (!s || !edit_->CreativeMode)
        return;
    const int tag = TagOf(Sender);
    if (tag == 5) {
        UpdatePosition();
        return;
    }
    if (tag == 6) {
        edit_->SetFixedAspectRatio(ui_->swPosAspectRatio->State() == 1, s);
        return;
    }
    if (UpdateLock > 0 || tag < 0 || tag > 4)
        return;
    TZuSpinEdit *fields[] = {ui_->seditPosX, ui_->seditPosY, ui_->seditPosW, ui_->seditPosH,
                             ui_->seditPosR};
    // Leaving a field the panel filled, unchanged, sends nothing.
    if (fields[tag]->text() == writtenPos_[tag] || IdOf(s) != filledId_)
        return;
    if (ui_->swPosAspectRatio->State() == 1 && (tag == 2 || tag == 3) && s->Width > 0 &&
        s->Height > 0) {
        const double ratio = double(s->Width) / double(s->Height);
        TLockScope lock(UpdateLock);
        const auto measure = [](double mm) {
            return MMToMeasure(CurrentMeasure, WorkingResolution, mm);
        };
        if (tag == 2)
            ui_->seditPosH->SetValue(measure(ui_->seditPosW->ValueAsMM() / ratio));
        else
            ui_->seditPosW->SetValue(measure(ui_->seditPosH->ValueAsMM() * ratio));
    }
    for (int i = 0; i < 5; ++i)
        writtenPos_[i] = fields[i]->text();
    const QString arg =
        PositionToStr(float(ui_->seditPosX->ValueAsMM()), float(ui_->seditPosY->ValueAsMM()),
                      float(ui_->seditPosW->ValueAsMM()), float(ui_->seditPosH->ValueAsMM()),
                      float(ui_->seditPosR->Value())) +
        u';' + QString::number(ui_->swPosPivot->State());
    edit_->ObjectCommand(tag <= 1 ? 0 : tag <= 3 ? 1 : 2, arg, s);
}

// ---------------------------------------------------------------------------
// The editors of the elements

bool TfmTools::EditSelectedElement(bool Flag, TFBLayoutObject *Element) {
    if (!edit_)
        return false;
    TFBLayoutObject *s = Element ? Element : Selected();
    if (!s)
        return false;
    QWidget *window = this->window();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    TMainEntries &entries = MainEntries();
    if (auto *image = dynamic_cast<TFBImageObject *>(s)) {
        if (!EntryAvailable(entries.EditImageObject, "Image editor") ||
            !entries.EditImageObject(*image, window))
            return false;
        edit_->ImageCommand(3, QString(), image);
        return true;
    }
    if (auto *spine = dynamic_cast<TFBSpineObject *>(s)) {
        if (!EntryAvailable(entries.EditSpineText, "Text editor") ||
            !entries.EditSpineText(*edit_, spine, window))
            return false;
        edit_->SpineCommand(1, QString(), spine);
        edit_->SpineCommand(3, QString(), spine);
        return true;
    }
    if (auto *text = dynamic_cast<TFBTextObject *>(s)) {
        if (!EntryAvailable(entries.EditTextObject, "Text editor") ||
            !entries.EditTextObject(*edit_, text, window))
            return false;
        edit_->TextCommand(1, QString(), text);
        edit_->TextCommand(3, QString(), text);
        return true;
    }
    QByteArray result;
    if (dynamic_cast<TFBCalendariumObject *>(s) && Flag) {
        CalendariumClick(ui_->btCalDate);
        return true;
    }
    if (dynamic_cast<TFBCalendariumObject *>(s)) {
        if (!RunStyleEditor(s, Text(QStringLiteral("TxtCaptionCalendarium")), 1, result))
            return false;
        // The user may keep an edited picture to this calendar alone.
        const bool single = UserIniReadString(QStringLiteral("common"), QStringLiteral("singlecalendaredit")) == u"1";
        edit_->CalendarCommand(single ? 2 : 1, u'|' + QString::fromUtf8(result), s);
        return true;
    }
    if (dynamic_cast<TFBPageNumberObject *>(s)) {
        if (!RunStyleEditor(s, Text(QStringLiteral("TxtCaptionPageNumber")), 1, result))
            return false;
        edit_->PageNumberCommand(3, QString::fromUtf8(result), s);
        return true;
    }
    if (auto *clip = dynamic_cast<TFBClipartObject *>(s)) {
        if (!ui_->btClipartEdit->isVisibleTo(this) || !clip->Clipart)
            return false;
        const QString mode = clip->Clipart->RootAttributes.GetValue(QStringLiteral("editmode"));
        const int modes = mode.isEmpty() ? int(semColorize) : StrToStyleEditorModes(mode).toInt();
        if (!RunStyleEditor(s, Text(QStringLiteral("TxtClipartEdit")).section(u';', 0, 0), modes,
                            result))
            return false;
        edit_->ClipartCommand(2, QString::fromUtf8(result), s);
        return true;
    }
    return false;
}

void TfmTools::DeleteEffects() {
    if (UpdateLock > 0)
        return;
    if (TFBLayoutObject *s = Selected())
        edit_->ObjectCommand(5, QString(), s);
}

bool TfmTools::HandleBackspace(int Key, Qt::KeyboardModifiers Modifiers) {
    if (Key != Qt::Key_Backspace ||
        (Modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return false;
    TFBLayoutObject *s = Selected();
    QAbstractButton *clear = nullptr;
    if (dynamic_cast<TFBBackgroundObject *>(s))
        clear = ui_->btBackgroundClear;
    else if (dynamic_cast<TFBImageObject *>(s))
        clear = ui_->btImageClear;
    else if (dynamic_cast<TFBSpineObject *>(s))
        clear = ui_->btSpineClear;
    else if (dynamic_cast<TFBTextObject *>(s))
        clear = ui_->btTextClear;
    if (!clear)
        return false;
    clear->click();
    return true;
}

// ---------------------------------------------------------------------------
// Effects

namespace {

// The effect menu: group, flags, image; captions from TxtPopup in this order.
const std::vector<TZuPopupItemInfo> kEffectMenu = {
    {256, 0, -1, 0}, {256, kPopupSeparator, -1, 0}, {256, 0, -1, 0}, {256, 0, -1, 0},
    {256, 0, -1, 0}, {512, 0, 0, 0},  {512, 0, 1, 0},  {512, 0, 2, 0},
    {512, kPopupSeparator, -1, 0}, {512, 0, 3, 0}, {512, 0, 4, 0}, {768, 0, -1, 0},
    {768, 0, -1, 0},
};

int RowSlot(const TfmEffect *Row) {
    return Row && Row->Effect ? Row->Effect->Slot : (Row ? Row->Slot : -1);
}

} // namespace

void TfmTools::UpdateEffectRows(TFBLayoutObject *Element) {
    TFBLayoutEffectManager *m = Element ? Element->EffectManager.get() : nullptr;
    for (int i = 0; i <= 3; ++i) {
        const int slot = 3 - i;
        rows_[slot]->SetEffect(m ? m->Effect(slot) : nullptr, m && m->IsEffectTypeAllowed(slot));
    }
    ui_->panEffectRows->setEnabled(m != nullptr);
    ui_->btEffectAction->setEnabled(m != nullptr);
}

void TfmTools::EffectClick(TfmEffect *Row, QObject *Sender, int Phase) {
    TFBLayoutObject *s = Selected();
    if (!s || UpdateLock > 0 || !Row)
        return;
    const QString slot = QString::number(RowSlot(Row));
    const Ui::TfmEffect *c = Row->Controls();
    if (Sender == c->sldbtnWidth) {
        const QString arg = slot + QStringLiteral("|;") + QString::number(double(Row->EffectWidth), 'g', 6);
        if (Phase == 2) {
            TLockScope lock(UpdateLock);
            edit_->ObjectCommand(6, arg, s);
        }
        // Inside the gesture the element follows without undo steps.
        if (s->EffectManager)
            s->EffectManager->SetEffectParams(arg);
        if (Phase == 3)
            edit_->UpdateThumbnail();
    } else if (Sender == c->sbtColor) {
        const QString hex = c->sbtColor->ColorHex();
        const bool plain = Row->Effect && Row->Effect->Kind != ekClipart;
        edit_->ObjectCommand(6, slot + u'|' + (plain ? hex : FormatText(u".col1{fill:%s;}", {hex})), s);
    } else if (Sender == c->sbtEdit) {
        if (!Row->Effect)
            return;
        const bool own = Row->Effect->RootAttributes.GetValue(QStringLiteral("editmode")).toInt() & 4;
        QByteArray text;
        if (ShowStyleEditor(Text(QStringLiteral("TxtClipartEdit")).section(u';', Row->Slot + 1, Row->Slot + 1),
                            *Row->Effect, text, TZuStyleEditorModes::fromInt(own ? 6 : 1)))
            edit_->ObjectCommand(6, slot + u'|' + QString::fromUtf8(text), s);
    } else if (Sender == c->labEffect) {
        edit_->SetToolMode(11, RowSlot(Row));
        DragEffectRow = Row;
    }
}

void TfmTools::BuildEffectMenu() {
    delete effectMenu_;
    auto *menu = new TZuPopupMenu(this);
    menu->setObjectName(QStringLiteral("EffectMenu"));
    menu->setLayoutDirection(layoutDirection());
    menu->SetImages(menuImages_);
    BuildPopupMenu(menu, kEffectMenu, Text(QStringLiteral("TxtPopup")), [this](QAction *Item) {
        const int tag = Item->property("Tag").toInt();
        Guarded("Effects", [&] { EffectMenuClick(tag); });
    });
    effectMenu_ = menu;
    connect(menu, &QMenu::aboutToShow, this, [this] {
        Guarded("Effects", [&] { EffectMenuPopup(effectMenu_->property("PopupComponent").value<QObject *>()); });
    });
    // The buttons drop the shared menu themselves; which row it belongs to
    // is told by the control it was dropped for (EffectMenuPopup).
    for (TfmEffect *row : rows_)
        row->AssignMenu(menu);
    ui_->btEffectAction->SetDropDownMenu(menu);
}

void TfmTools::EffectMenuPopup(QObject *Sender) {
    if (!effectMenu_)
        return;
    std::vector<int> tags;
    TfmEffect *row = nullptr;
    for (TfmEffect *r : rows_)
        if (Sender && (Sender == r->Controls()->sbtEffect || Sender == r->Controls()->sbtRotateMirror))
            row = r;
    // A row's chooser arrow drops the menu for the pair, its turn button for itself.
    menuRow_ = row;
    if (!row) {
        tags = {768, 769};
    } else if (Sender == row->Controls()->sbtEffect) {
        tags = {256, 257, 258, 259};
    } else {
        if (RowSlot(row) != letShadow)
            tags = {512, 513, 514};
        tags.insert(tags.end(), {515, 516});
    }
    ApplyPopupItemStates(effectMenu_, tags, std::vector<int>(tags.size(), 0));
}

void TfmTools::ClickEffectMenuItem(int Tag, TfmEffect *Row) {
    if (!effectMenu_)
        return;
    menuRow_ = Row;
    ClickPopupItem(effectMenu_, Tag);
}

void TfmTools::EffectMenuClick(int Tag) {
    TFBLayoutObject *s = Selected();
    if (!s || UpdateLock > 0)
        return;
    TfmEffect *row = menuRow_;
    const int slot = RowSlot(row);
    const QString slotText = QString::number(slot);
    switch (Tag) {
    case 256:
        if (row && s->Ini)
            s->Ini->StoreEffectsAsDefault({slot});
        break;
    case 257:
    case 768:
        if (Tag == 257 && !row)
            return;
        pickTargetId_ = IdOf(s);
        edit_->SetToolMode(12, ((Tag == 768 ? 15 : 1 << slot) << 16) | (s->Ini ? s->Ini->ObjectType : 0));
        break;
    case 258:
    case 259:
        if (row)
            ApplyEffectsToPages(Tag == 258, 1 << slot, s);
        break;
    case 769: ApplyEffectsToPages(true, 15, s); break;
    case 512:
    case 513:
    case 514:
        if (row)
            edit_->ObjectCommand(7, slotText + u'|' + QString::number(3 - (Tag - 512)), s);
        break;
    case 515:
    case 516:
        if (row)
            edit_->ObjectCommand(8, slotText + u'|' + QString::number(Tag - 514), s);
        break;
    default: break;
    }
}

void TfmTools::ObjectPicked(TFBLayoutObject *Picked, int Param) {
    if (!edit_ || !Picked || !Picked->Ini)
        return;
    const QString target = std::exchange(pickTargetId_, QString());
    // The selection may have moved on while picking: the element that asked
    // takes the effects, and only while it is still on the spread.
    TFBLayoutObject *element = target.isEmpty() ? nullptr : edit_->FindObjectOnSpread(target);
    if (!element) {
        DebugLog(QStringLiteral("Effects: the element that picked up effects is gone"));
        return;
    }
    Guarded("Effects", [&] {
        edit_->ApplyEffect(QStringLiteral("object|%1|%2").arg(unsigned(Param) >> 16).arg(Picked->Ini->Id),
                           element);
    });
}

bool TfmTools::ApplyEffectsToPages(bool CurrentSpreadOnly, int Slots, TFBLayoutObject *Element) {
    if (!edit_ || !Element || !Element->EffectManager)
        return false;
    TZuAutoFillData data;
    data.ApplyEffects = true;
    if (CurrentSpreadOnly) {
        data.FirstPage = edit_->GetCurrentPageNumber(0);
        const int right = edit_->GetCurrentPageNumber(1);
        data.LastPage = right > data.FirstPage ? right : data.FirstPage;
        data.UndoFirst = data.UndoLast = edit_->CurrentSpread;
    } else {
        data.FirstPage = 0;
        data.LastPage = edit_->GetPageCount();
        data.UndoFirst = 0;
        data.UndoLast = int(edit_->Spreads.size()) - 1;
        const bool ok = ConfirmAllPages ? ConfirmAllPages()
                                        : LngMessageDlg(Text(QStringLiteral("MsgAutoFill")), mtWarning,
                                                        MsgButtons({mbOK, mbCancel}), 0) == mrOk;
        if (!ok)
            return false;
    }
    data.EffectKind = Element->Ini ? Element->Ini->ObjectType : 0;
    data.ProgressMode = 2;
    data.RecordUndo = true;
    Element->EffectManager->ListEffects(data.EffectList, Slots, false);
    bool ok = false;
    const auto reset = qScopeGuard([this] { edit_->OnProgress = nullptr; });
    edit_->OnProgress = [](TZuProject &, int Percent) {
        if (ProgressWindow)
            ProgressWindow->SetPosition(Percent, -1);
    };
    const TProgressWorker worker = [&](TProgressWindow *, void *, int &, int &, int &, quint8 &Done) {
        try {
            Done = edit_->AutoFill(data) ? 2 : 1;
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("Effects: ") + QString::fromLocal8Bit(e.what()));
            Done = 1;
        }
        ok = Done == 2;
    };
    ProgressExecuteLoop(Text(QStringLiteral("TxtAutoFill")), Text(QStringLiteral("TxtAutoFill2")), nullptr, false,
                        nullptr, worker, nullptr);
    if (!ok)
        LngMessageDlg(Text(QStringLiteral("MsgAutoFillError")), mtError, MsgButtons({mbOK}), 0);
    return ok;
}

bool TfmTools::ColorPick(QObject *, quint32 &Color) {
    TColor c = TColor(Color);
    if (!ShowColorPickDialog(c))
        return false;
    Color = quint32(c);
    return true;
}
