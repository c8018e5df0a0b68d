#include "controls/common/program_style.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>

#include <algorithm>

namespace {

class TProgramStyle : public QProxyStyle {
public:
    TProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override {
        const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
        if (element == CE_PushButtonLabel && button && button->direction == Qt::RightToLeft &&
            !button->icon.isNull() && !button->text.isEmpty()) {
            DrawRightToLeftLabel(*button, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    // Fusion aligns the text of a right-to-left button with an icon to the
    // button's left edge, over its frame ("Save" of the save dialog came
    // out cut). Drawn as for left to right, mirrored: the icon on the right,
    // the text beside it, the two centred as the button's size allows for.
    void DrawRightToLeftLabel(const QStyleOptionButton &button, QPainter *painter,
                              const QWidget *widget) const {
        int flags = Qt::AlignVCenter | Qt::AlignHCenter | Qt::TextShowMnemonic;
        if (!proxy()->styleHint(SH_UnderlineShortcut, &button, widget))
            flags |= Qt::TextHideMnemonic;
        const bool enabled = button.state & State_Enabled;
        QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
        if (enabled && (button.state & State_HasFocus))
            mode = QIcon::Active;
        const QPixmap pixmap =
            button.icon.pixmap(button.iconSize, painter->device()->devicePixelRatio(), mode,
                               button.state & State_On ? QIcon::On : QIcon::Off);
        const QSize icon = pixmap.deviceIndependentSize().toSize();
        const int spacing = 4; // as QPushButton's size hint counts it
        QRect area = button.rect;
        if (button.state & (State_On | State_Sunken))
            area.translate(proxy()->pixelMetric(PM_ButtonShiftHorizontal, &button, widget),
                           proxy()->pixelMetric(PM_ButtonShiftVertical, &button, widget));
        const int textWidth = button.fontMetrics.boundingRect(area, flags, button.text).width();
        const int left =
            area.x() + std::max(0, (area.width() - icon.width() - spacing - textWidth) / 2);
        const QRect textRect(left, area.y(), textWidth, area.height());
        const QRect iconRect(textRect.right() + 1 + spacing,
                             area.y() + (area.height() - icon.height()) / 2, icon.width(),
                             icon.height());
        painter->drawPixmap(iconRect, pixmap);
        proxy()->drawItemText(painter, textRect, flags, button.palette, enabled, button.text,
                              QPalette::ButtonText);
    }
};

} // namespace

QStyle *CreateProgramStyle() {
    return new TProgramStyle;
}
