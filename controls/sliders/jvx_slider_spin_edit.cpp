#include "controls/sliders/jvx_slider_spin_edit.h"

#include "controls/common/zu_beep.h"
#include "core/util/drawing.h"
#include "core/util/numbers.h"

#include <QGuiApplication>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>

#include <cmath>

namespace {

constexpr int kArrowButtonWidth = 13;

} // namespace

// ---------------------------------------------------------------------------

TPopupForm::TPopupForm()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("PopupForm"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A value scale: the minimum stays at the left in mirrored forms too.
    setLayoutDirection(Qt::LeftToRight);
    trackBar_ = new QSlider(Qt::Horizontal, this);
    trackBar_->setObjectName(QStringLiteral("TrackBar"));
    trackBar_->setRange(0, kPositions);
    trackBar_->setTickPosition(QSlider::TicksAbove);
    trackBar_->setFocusPolicy(Qt::NoFocus);
    // The arrow button keeps the mouse; the track bar only shows the value.
    trackBar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetOrientation(trHorizontal, 150);
}

void TPopupForm::SetOrientation(TTrackBarOrientation orientation, int length) {
    const int thickness = kThumbLength + 20;
    if (orientation == trVertical) {
        trackBar_->setOrientation(Qt::Vertical);
        trackBar_->setTickPosition(QSlider::TicksLeft);
        setFixedSize(thickness, length);
    } else {
        trackBar_->setOrientation(Qt::Horizontal);
        trackBar_->setTickPosition(QSlider::TicksAbove);
        setFixedSize(length, thickness);
    }
    trackBar_->setGeometry(rect());
}

namespace {

QStyleOptionSlider SliderOption(const QSlider *s) {
    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.subControls = QStyle::SC_None;
    opt.activeSubControls = QStyle::SC_None;
    opt.orientation = s->orientation();
    opt.maximum = s->maximum();
    opt.minimum = s->minimum();
    opt.tickPosition = s->tickPosition();
    opt.tickInterval = s->tickInterval();
    opt.upsideDown = s->orientation() == Qt::Horizontal
                         ? s->invertedAppearance() != (opt.direction == Qt::RightToLeft)
                         : !s->invertedAppearance();
    opt.sliderPosition = s->sliderPosition();
    opt.sliderValue = s->value();
    opt.singleStep = s->singleStep();
    opt.pageStep = s->pageStep();
    return opt;
}

struct Channel {
    int start = 0;
    int length = 0;
    bool upsideDown = false;
};

Channel SliderChannel(const QSlider *s) {
    const QStyleOptionSlider opt = SliderOption(s);
    const QRect groove = s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, s);
    const QRect handle = s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s);
    Channel c;
    c.upsideDown = opt.upsideDown;
    if (s->orientation() == Qt::Horizontal) {
        c.start = s->x() + groove.x() + handle.width() / 2;
        c.length = groove.width() - handle.width();
    } else {
        c.start = s->y() + groove.y() + handle.height() / 2;
        c.length = groove.height() - handle.height();
    }
    c.length = qMax(0, c.length);
    return c;
}

} // namespace

int TPopupForm::ChannelStart() const { return SliderChannel(trackBar_).start; }
int TPopupForm::ChannelLength() const { return SliderChannel(trackBar_).length; }

int TPopupForm::ThumbCentre(int position) const {
    const Channel c = SliderChannel(trackBar_);
    return c.start + QStyle::sliderPositionFromValue(0, kPositions, position, c.length, c.upsideDown);
}

// ---------------------------------------------------------------------------

TJvxSliderGauge::TJvxSliderGauge(TJvxSliderSpinEdit *edit) : QWidget(edit), edit_(edit) {
    setObjectName(QStringLiteral("Gauge"));
    setCursor(Qt::ArrowCursor);
}

double TJvxSliderGauge::Start() const {
    const bool own = edit_->GaugeMinValue() != 0 || edit_->GaugeMaxValue() != 0;
    return own ? edit_->GaugeMinValue() : edit_->MinValue();
}

double TJvxSliderGauge::End() const {
    const bool own = edit_->GaugeMinValue() != 0 || edit_->GaugeMaxValue() != 0;
    return own ? edit_->GaugeMaxValue() : edit_->MaxValue();
}

int TJvxSliderGauge::ValuePosition(double value) const {
    const double range = End() - Start();
    if (!(range > 0) || width() < 2)
        return 0;
    const double p = RoundHalfEven((value - Start()) * (width() - 1) / range + 1);
    return int(qBound(0.0, p, double(width() - 1)));
}

double TJvxSliderGauge::ValueAt(int x) const {
    const int span = width() - 2;
    if (x + 1 <= 1 || span <= 0)
        return Start();
    return edit_->SnapToGauge(Start() + (End() - Start()) * (x + 1) / span);
}

QColor TJvxSliderGauge::FillColor(double value) const {
    const double start = Start(), end = End(), centre = edit_->GaugeAroundCenter();
    double fraction = 0;
    if (centre > start && centre < end) {
        const double reach = qMin(centre - start, end - centre);
        fraction = reach > 0 ? std::fabs(value - centre) / reach : 0;
    } else if (end > start) {
        fraction = (value - start) / (end - start);
    }
    const int step = int(RoundHalfEven(qBound(0.0, fraction, 1.0) * 255));
    const QColor a = edit_->GaugeBeginColor(), b = edit_->GaugeEndColor();
    const auto mix = [step](int x, int y) { return x + (y - x) * step / 255; };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

void TJvxSliderGauge::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), edit_->palette().color(QPalette::Base));
    const double value = edit_->GetValue();
    const double centre = edit_->GaugeAroundCenter();
    const bool aroundCentre = centre > Start() && centre < End();
    const int from = aroundCentre ? ValuePosition(centre) : 0;
    const int to = ValuePosition(value);
    if (to != from)
        p.fillRect(QRect(QPoint(qMin(from, to), 0), QPoint(qMax(from, to), height() - 1)), FillColor(value));
    if (aroundCentre) {
        p.setPen(palette().color(QPalette::Shadow));
        p.drawLine(from, 0, from, height() - 1);
    }
    p.setPen(palette().color(QPalette::Button));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TJvxSliderGauge::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    dragging_ = true; // the press itself holds the mouse for the drag
    if (edit_->focusPolicy() != Qt::NoFocus)
        edit_->setFocus(Qt::MouseFocusReason);
}

void TJvxSliderGauge::mouseMoveEvent(QMouseEvent *event) {
    if (dragging_ && (event->buttons() & Qt::LeftButton))
        edit_->SetValue(ValueAt(int(event->position().x())));
}

void TJvxSliderGauge::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------

// The arrow bitmap lives in this static library's own resources.
static void InitSliderResources() { Q_INIT_RESOURCE(sliders); }

TJvxSliderSpinEdit::TJvxSliderSpinEdit(QWidget *parent)
    : TZuNumberEdit(parent), gaugeBeginColor_(palette().color(QPalette::Highlight)) {
    static const bool resources = (InitSliderResources(), true);
    Q_UNUSED(resources);
    buttonPanel_ = new QWidget(this);
    buttonPanel_->setObjectName(QStringLiteral("ButtonPanel"));
    QPalette white = buttonPanel_->palette();
    white.setColor(QPalette::Window, Qt::white);
    buttonPanel_->setPalette(white);
    buttonPanel_->setAutoFillBackground(true);
    buttonPanel_->setCursor(Qt::ArrowCursor);
    upDown_->setParent(buttonPanel_);
    upDown_->show();

    arrowButton_ = new QToolButton(buttonPanel_);
    arrowButton_->setObjectName(QStringLiteral("ArrowButton"));
    arrowButton_->setFocusPolicy(Qt::NoFocus);
    const QImage arrow = LoadBitmapResource(QStringLiteral("ARRBTN"));
    if (!arrow.isNull()) {
        arrowButton_->setIcon(QIcon(QPixmap::fromImage(arrow)));
        arrowButton_->setIconSize(arrow.size());
    }
    arrowButton_->installEventFilter(this);

    gauge_ = new TJvxSliderGauge(this);
    gauge_->hide();

    SetMaxValue(100);
    UpdateLayout();
}

TJvxSliderSpinEdit::~TJvxSliderSpinEdit() = default;

void TJvxSliderSpinEdit::SetValue(double value) {
    TZuNumberEdit::SetValue(value);
    ValueShown();
}

void TJvxSliderSpinEdit::ValueShown() {
    gauge_->update();
    if (popup_ && popup_->isVisible())
        popup_->TrackBar()->setValue(TrackBarPosition(GetValue()));
}

void TJvxSliderSpinEdit::SetMinValue(double value) {
    TZuNumberEdit::SetMinValue(value);
    Reformat();
    ValueShown();
}

void TJvxSliderSpinEdit::SetMaxValue(double value) {
    TZuNumberEdit::SetMaxValue(value);
    Reformat();
    ValueShown();
}

void TJvxSliderSpinEdit::SetDecimals(int value) { SetDecimalDigits(qBound(-1, value, 6)); }

void TJvxSliderSpinEdit::SetOptions(int options) {
    options_ = options;
    setFocusPolicy(options & sseoNoFocus ? Qt::NoFocus : Qt::StrongFocus);
    setContextMenuPolicy(options & sseoNoPopupMenu ? Qt::NoContextMenu : Qt::DefaultContextMenu);
    upDown_->setVisible(!(options & sseoNoSpinButtons));
    UpdateLayout();
}

void TJvxSliderSpinEdit::SetTrackBarEnabled(bool value) {
    trackBarEnabled_ = value;
    arrowButton_->setVisible(value);
    UpdateLayout();
}

void TJvxSliderSpinEdit::SetTrackBarWidth(int value) { trackBarWidth_ = qBound(50, value, 300); }

void TJvxSliderSpinEdit::SetGaugeVisible(bool value) {
    gaugeVisible_ = value;
    gauge_->setVisible(value);
    UpdateLayout();
    resizeEvent(nullptr);
}

void TJvxSliderSpinEdit::SetGaugeHeight(int value) {
    gaugeHeight_ = qMax(0, value);
    UpdateLayout();
    resizeEvent(nullptr);
}

void TJvxSliderSpinEdit::SetGaugeMinValue(double value) {
    gaugeMinValue_ = value;
    gauge_->update();
}
void TJvxSliderSpinEdit::SetGaugeMaxValue(double value) {
    gaugeMaxValue_ = value;
    gauge_->update();
}
void TJvxSliderSpinEdit::SetGaugeAroundCenter(double value) {
    gaugeAroundCenter_ = value;
    gauge_->update();
}
void TJvxSliderSpinEdit::SetGaugeBeginColor(const QColor &value) {
    gaugeBeginColor_ = value;
    gauge_->update();
}
void TJvxSliderSpinEdit::SetGaugeEndColor(const QColor &value) {
    gaugeEndColor_ = value;
    gauge_->update();
}

int TJvxSliderSpinEdit::ButtonAreaWidth() const {
    int w = 0;
    if (!(options_ & sseoNoSpinButtons))
        w += upDown_->ButtonWidth();
    if (trackBarEnabled_)
        w += kArrowButtonWidth;
    return w;
}

void TJvxSliderSpinEdit::PlaceButtons(const QRect &area) {
    buttonPanel_->setGeometry(area);
    int x = 0;
    if (!(options_ & sseoNoSpinButtons)) {
        upDown_->setGeometry(0, 0, upDown_->ButtonWidth(), area.height());
        x = upDown_->ButtonWidth();
    }
    arrowButton_->setGeometry(x, 0, kArrowButtonWidth, area.height());
}

void TJvxSliderSpinEdit::resizeEvent(QResizeEvent *event) {
    if (event)
        TZuNumberEdit::resizeEvent(event);
    const int fw = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    gauge_->setGeometry(fw, height() - fw - gaugeHeight_, qMax(0, width() - 2 * fw), gaugeHeight_);
}

double TJvxSliderSpinEdit::SnapToGauge(double value) const {
    if (incrementGauge_ > 0)
        return RoundHalfEven(value / incrementGauge_) * incrementGauge_;
    return value;
}

int TJvxSliderSpinEdit::TrackBarPosition(double value) const {
    double range = MaxValue() - MinValue();
    if (!(range > 0))
        range = 100;
    const double p = RoundHalfEven((value - MinValue()) * TPopupForm::kPositions / range);
    return int(qBound(0.0, p, double(TPopupForm::kPositions)));
}

double TJvxSliderSpinEdit::TrackBarValue(int offset, int length) const {
    if (length <= 0)
        return MinValue();
    const int o = qBound(0, offset, length);
    return SnapToGauge(MinValue() + (MaxValue() - MinValue()) * o / length);
}

void TJvxSliderSpinEdit::Step(bool up) {
    if (isReadOnly()) {
        ZuBeep();
        return;
    }
    QPointer<TJvxSliderSpinEdit> self(this);
    if (CanFocus() && focusPolicy() != Qt::NoFocus && !hasFocus())
        setFocus(Qt::OtherFocusReason);
    const QString before = text();
    {
        BusyScope busy(this);
        SetValue(StepSliderSpinValue(GetValue(), Increment(), up, MinValue(), MaxValue()));
        if (up)
            emit OnTopClick();
        else
            emit OnBottomClick();
    }
    if (!self)
        return;
    if (text() != before) {
        setModified(true);
        emit OnChange();
        if (!self)
            return;
    }
    if (AutoSelect())
        selectAll();
    emit OnSpin();
    if (self)
        gauge_->update();
}

void TJvxSliderSpinEdit::UpClick() { Step(true); }
void TJvxSliderSpinEdit::DownClick() { Step(false); }

void TJvxSliderSpinEdit::EnterPressed(QKeyEvent *event) {
    if (!SendToForm(event))
        return;
    if (enterAsTab_) {
        focusNextChild();
        return;
    }
    if (isSignalConnected(QMetaMethod::fromSignal(&TZuNumberEdit::OnChange)))
        Reformat();
}

void TJvxSliderSpinEdit::OpenTrackBar(QPoint globalPress) {
    if (!popup_)
        popup_ = std::make_unique<TPopupForm>();
    popup_->SetOrientation(trackBarOrientation_, trackBarWidth_);
    QSlider *bar = popup_->TrackBar();
    bar->setTickInterval(trackBarFrequency_);
    bar->setValue(TrackBarPosition(GetValue()));
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::OtherFocusReason);

    // Below the button, the thumb centred under the pressed point, inside
    // the screen with a margin of 4 pixels.
    const QRect button(arrowButton_->mapToGlobal(QPoint(0, 0)), arrowButton_->size());
    QPoint at;
    if (trackBarOrientation_ == trVertical)
        at = QPoint(button.left(), globalPress.y() - popup_->ThumbCentre(bar->value()));
    else
        at = QPoint(globalPress.x() - popup_->ThumbCentre(bar->value()), button.bottom() + 1);
    const QScreen *screen = QGuiApplication::screenAt(globalPress);
    if (!screen)
        screen = this->screen();
    if (screen) {
        const QRect s = screen->geometry();
        at.setX(qBound(s.left() + 4, at.x(), qMax(s.left() + 4, s.right() + 1 - 4 - popup_->width())));
        at.setY(qBound(s.top() + 4, at.y(), qMax(s.top() + 4, s.bottom() + 1 - 4 - popup_->height())));
    }
    popup_->move(at);
    popup_->show();
    popup_->raise();
    emit OnBeforeSpin();
}

void TJvxSliderSpinEdit::MoveTrackBar(QPoint global) {
    if (!popup_ || !popup_->isVisible())
        return;
    const QPoint local = popup_->mapFromGlobal(global);
    const int start = popup_->ChannelStart(), length = popup_->ChannelLength();
    // Vertical track bars have their top end at the maximum.
    const int offset = trackBarOrientation_ == trVertical ? start + length - local.y() : local.x() - start;
    SetValue(TrackBarValue(offset, length));
    emit OnSpin();
}

void TJvxSliderSpinEdit::CloseTrackBar() {
    if (!popup_ || !popup_->isVisible())
        return;
    popup_->hide();
    arrowButton_->setDown(false);
    if (AutoSelect())
        selectAll();
    emit OnAfterSpin();
}

bool TJvxSliderSpinEdit::eventFilter(QObject *watched, QEvent *event) {
    if (watched == arrowButton_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() == Qt::LeftButton && isEnabled())
                OpenTrackBar(e->globalPosition().toPoint());
            break;
        }
        case QEvent::MouseMove:
            MoveTrackBar(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                CloseTrackBar();
            break;
        default: break;
        }
    }
    return TZuNumberEdit::eventFilter(watched, event);
}
