/*
 * Builds two drop-down forms, each holding one TZuGauge at a fixed size, and places a slider
 * pop-up centred under a control, kept inside its screen. RunSliderPopup sets the gauge's range
 * and position, lets the caller adjust the form, forwards each gauge change with a flag for the
 * first, then opens the form at the computed point.
 */
#include "controls/sliders/slider_popups.h"

#include "controls/sliders/zu_gauge.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

TZuGaugePopup::TZuGaugePopup(QWidget *parent) : TfmDropDown(parent) {
    // The form is 2 pixels larger than its 150 x 18 gauge each way.
    setFixedSize(152, 20);
    gauge_ = new TZuGauge(this);
    gauge_->setObjectName(QStringLiteral("Gauge"));
    gauge_->setGeometry(0, 0, 150, 18);
}

void TZuGaugePopup::SetVertical(bool value) {
    gauge_->SetKind(value ? gkVertical : gkHorizontal);
    setFixedSize(value ? QSize(20, 152) : QSize(152, 20));
    gauge_->setGeometry(value ? QRect(0, 0, 18, 150) : QRect(0, 0, 150, 18));
}

TZuSliderPopup::TZuSliderPopup(QWidget *parent) : TZuDropDownForm(parent) {
    setFixedSize(kWidth, 20);
    gauge_ = new TZuGauge(this);
    gauge_->setObjectName(QStringLiteral("Gauge"));
    gauge_->setGeometry(2, 0, 102, 17);
    // The label starts hidden at y 16, so it only shows once SetGaugeLabelVisible adds 10 pixels
    // to the 20-pixel height.
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("GaugeLabel"));
    label_->setGeometry(6, 16, kWidth - 12, 10);
    QFont small = label_->font();
    small.setPointSize(7);
    label_->setFont(small);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label_->setTextFormat(Qt::PlainText);
    label_->setAttribute(Qt::WA_TranslucentBackground);
    label_->hide();
}

void TZuSliderPopup::SetGaugeLabelVisible(bool value) {
    labelVisible_ = value;
    label_->setVisible(value);
    setFixedSize(kWidth, 20 + (value ? 10 : 0));
}

// Centres kWidth (108) on x, then pulls it 8 pixels inside an edge it crosses: on a 1024-wide
// screen x 1010 gives 956, whose right end 1064 passes 1016, so the left becomes 908.
int SliderPopupLeft(int x, const QRect &screen) {
    const int right = screen.left() + screen.width();
    int left = x - TZuSliderPopup::kWidth / 2;
    if (left + TZuSliderPopup::kWidth > right - 8)
        left = right - TZuSliderPopup::kWidth - 8;
    else if (left < screen.left())
        left = screen.left() + 8;
    return left;
}

QPoint SliderPopupPosition(const QWidget *control) {
    const QPoint p = control->mapToGlobal(QPoint(control->width() / 2, control->height() - 1));
    const QScreen *screen = QGuiApplication::screenAt(p);
    if (!screen)
        screen = control->screen();
    // Without any screen the pop-up is kept within 1024 x 768.
    const QRect geometry = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    return QPoint(SliderPopupLeft(p.x(), geometry), p.y());
}

void RunSliderPopup(QWidget *control, int min, int max, int value,
                    const std::function<void(TZuSliderPopup &)> &prepare,
                    const std::function<void(TZuSliderPopup &, int, bool)> &moved) {
    TZuSliderPopup popup;
    TZuGauge *gauge = popup.Gauge();
    gauge->SetMin(min);
    gauge->SetMax(max);
    gauge->SetPosition(value);
    if (prepare)
        prepare(popup);
    // Only the first OnChange passes true.
    bool first = true;
    // With control as the context, Qt drops the connection once the control is destroyed.
    QObject::connect(gauge, &TZuGauge::OnChange, control, [&popup, gauge, &first, &moved] {
        const bool isFirst = first;
        first = false;
        moved(popup, gauge->Position(), isFirst);
    });
    const QPoint at = SliderPopupPosition(control);
    popup.Popup(control->window(), at.x(), at.y());
}
