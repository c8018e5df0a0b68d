#include "controls/dialogs/preview_area.h"

#include <QPainter>

TZuPreviewArea::TZuPreviewArea(QWidget *parent) : QFrame(parent) {
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    QPalette grey = palette();
    grey.setColor(QPalette::WindowText, grey.color(QPalette::Mid));
    setPalette(grey);
}

QRect TZuPreviewArea::Area() const { return rect().adjusted(1, 1, -1, -1); }

void TZuPreviewArea::Show(const QImage &picture, QPoint at) {
    picture_ = picture;
    at_ = at;
    update();
}

void TZuPreviewArea::Clear() {
    picture_ = QImage();
    update();
}

void TZuPreviewArea::paintEvent(QPaintEvent *event) {
    {
        QPainter p(this);
        p.fillRect(Area(), palette().color(QPalette::Base));
        if (!picture_.isNull()) {
            p.setClipRect(Area());
            p.drawImage(at_, picture_);
        }
    }
    QFrame::paintEvent(event);
}
