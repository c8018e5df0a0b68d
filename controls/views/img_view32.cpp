#include "controls/views/img_view32.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/resources.h"

#include <QCursor>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <exception>

namespace {

bool ToButton(Qt::MouseButton button, TMouseButton &out) {
    switch (button) {
    case Qt::LeftButton:
        out = TMouseButton::mbLeft;
        return true;
    case Qt::RightButton:
        out = TMouseButton::mbRight;
        return true;
    case Qt::MiddleButton:
        out = TMouseButton::mbMiddle;
        return true;
    default:
        return false;
    }
}

QPoint Position(const QMouseEvent *event) {
    return event->position().toPoint();
}

// A handler that throws must not unwind through Qt's event loop.
template <class F> void Guarded(const char *what, F &&f) {
    try {
        f();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Image view %1: %2")
                     .arg(QLatin1String(what), QString::fromUtf8(e.what())));
    } catch (...) {
        DebugLog(QStringLiteral("Image view %1: unknown error").arg(QLatin1String(what)));
    }
}

} // namespace

TImgView32::TImgView32(QWidget *parent)
    : QAbstractScrollArea(parent), image_(std::make_unique<TImage32>()) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    image_->OnInvalidate = [this](const QRect &r) { viewport()->update(r); };
    image_->OnGeometryChange = [this] { UpdateScrollBars(); };
    image_->OnCursorChange = [this] { UpdateCursor(); };
    image_->OnCaptureChange = [this] { UpdateGrab(); };
    image_->SetViewportSize(viewport()->size());
    releaseTimer_ = new QTimer(this);
    releaseTimer_->setSingleShot(true);
    // Long enough for the repeat's press to come in after its release.
    releaseTimer_->setInterval(30);
    connect(releaseTimer_, &QTimer::timeout, this, [this] { FlushKeyRelease(); });
}

TImgView32::~TImgView32() {
    releaseTimer_->stop();
    if (grabbing_)
        viewport()->releaseMouse();
    image_->OnInvalidate = nullptr;
    image_->OnGeometryChange = nullptr;
    image_->OnCursorChange = nullptr;
    image_->OnCaptureChange = nullptr;
}

void TImgView32::SetScrollBars(bool shown) {
    const Qt::ScrollBarPolicy policy = shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
}

QCursor TImgView32::CursorOf(int number) {
    return number == 0 ? QCursor(Qt::ArrowCursor) : ProgramCursor(number);
}

TShiftState TImgView32::ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier)
        s |= ssShift;
    if (modifiers & Qt::ControlModifier)
        s |= ssCtrl;
    if (modifiers & Qt::AltModifier)
        s |= ssAlt;
    if (buttons & Qt::LeftButton)
        s |= ssLeft;
    if (buttons & Qt::RightButton)
        s |= ssRight;
    if (buttons & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}

bool TImgView32::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::Leave)
        Guarded("leave", [this] { image_->MouseLeave(); });
    return QAbstractScrollArea::viewportEvent(event);
}

void TImgView32::paintEvent(QPaintEvent *event) {
    Guarded("paint", [this] { image_->UpdateBuffer(); });
    QPainter painter(viewport());
    const Bitmap32 &buffer = image_->Buffer();
    const QRect area = event->rect();
    // Where the stages left the buffer see-through the window shows.
    painter.fillRect(area, palette().window());
    if (!buffer.Empty())
        painter.drawImage(area.topLeft(), buffer.Image(), area);
}

void TImgView32::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    Guarded("resize", [this] { image_->SetViewportSize(viewport()->size()); });
}

void TImgView32::scrollContentsBy(int, int) {
    if (syncingBars_)
        return;
    image_->SetScrollPos(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()));
}

void TImgView32::UpdateScrollBars() {
    const QSize range = image_->ScrollRange();
    const QPoint pos = image_->ScrollPos();
    syncingBars_ = true;
    horizontalScrollBar()->setRange(0, range.width());
    horizontalScrollBar()->setPageStep(std::max(1, image_->ViewportSize().width()));
    horizontalScrollBar()->setSingleStep(16);
    horizontalScrollBar()->setValue(pos.x());
    verticalScrollBar()->setRange(0, range.height());
    verticalScrollBar()->setPageStep(std::max(1, image_->ViewportSize().height()));
    verticalScrollBar()->setSingleStep(16);
    verticalScrollBar()->setValue(pos.y());
    syncingBars_ = false;
}

void TImgView32::UpdateCursor() {
    viewport()->setCursor(CursorOf(image_->CurrentCursor()));
}

void TImgView32::UpdateGrab() {
    const bool want = image_->Layers().MouseListener() != nullptr && viewport()->isVisible();
    if (want && !grabbing_) {
        viewport()->grabMouse();
        grabbing_ = true;
    } else if (!want && grabbing_) {
        viewport()->releaseMouse();
        grabbing_ = false;
    }
}

void TImgView32::Press(QMouseEvent *event, TShiftState extra) {
    TMouseButton button;
    if (!ToButton(event->button(), button))
        return;
    const QPoint p = Position(event);
    const TShiftState shift = ShiftOf(event->modifiers(), event->buttons()) | extra;
    pressing_ = true;
    releasedInPress_ = false;
    Guarded("mouse down", [&] { image_->MouseDown(button, shift, p.x(), p.y()); });
    pressing_ = false;
    // A handler that ran an event loop let the release through before the
    // press ended: a layer that took the mouse after it would keep it.
    if (releasedInPress_ && image_->Layers().MouseListener())
        Guarded("mouse down", [this] { image_->CancelMouseCapture(); });
    event->accept();
}

void TImgView32::mousePressEvent(QMouseEvent *event) {
    Press(event, 0);
}

void TImgView32::mouseDoubleClickEvent(QMouseEvent *event) {
    Press(event, ssDouble);
}

void TImgView32::mouseMoveEvent(QMouseEvent *event) {
    const QPoint p = Position(event);
    const TShiftState shift = ShiftOf(event->modifiers(), event->buttons());
    Guarded("mouse move", [&] { image_->MouseMove(shift, p.x(), p.y()); });
    UpdateCursor();
    event->accept();
}

void TImgView32::mouseReleaseEvent(QMouseEvent *event) {
    TMouseButton button;
    if (!ToButton(event->button(), button))
        return;
    const QPoint p = Position(event);
    const TShiftState shift = ShiftOf(event->modifiers(), event->buttons());
    if (pressing_)
        releasedInPress_ = true;
    Guarded("mouse up", [&] { image_->MouseUp(button, shift, p.x(), p.y()); });
    UpdateGrab();
    event->accept();
}

void TImgView32::wheelEvent(QWheelEvent *event) {
    bool taken = false;
    const TShiftState shift = ShiftOf(event->modifiers(), event->buttons());
    Guarded("wheel", [&] {
        taken = image_->MouseWheel(shift, event->angleDelta().y(), event->position().toPoint());
    });
    if (taken)
        event->accept();
    else
        QAbstractScrollArea::wheelEvent(event);
}

void TImgView32::keyPressEvent(QKeyEvent *event) {
    if (pendingRelease_.held) {
        if (event->key() == pendingRelease_.key && event->timestamp() == pendingRelease_.timestamp) {
            // The held-back release was half of a repeat: the key stays down.
            pendingRelease_.held = false;
            releaseTimer_->stop();
        } else {
            FlushKeyRelease();
        }
    }
    if (Key(event, true))
        takenKey_ = event->key();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void TImgView32::keyReleaseEvent(QKeyEvent *event) {
    // A held key repeats its key down only; its one release comes at the end.
    if (event->isAutoRepeat()) {
        QAbstractScrollArea::keyReleaseEvent(event);
        return;
    }
    FlushKeyRelease();
    if (event->key() == takenKey_ && takenKey_ != 0) {
        pendingRelease_ = PendingRelease{true, event->key(), event->modifiers(), event->timestamp()};
        releaseTimer_->start();
        event->accept();
        return;
    }
    if (!Key(event, false))
        QAbstractScrollArea::keyReleaseEvent(event);
}

void TImgView32::FlushKeyRelease() {
    if (!pendingRelease_.held)
        return;
    pendingRelease_.held = false;
    releaseTimer_->stop();
    takenKey_ = 0;
    KeyToImage(pendingRelease_.key, pendingRelease_.modifiers, false);
}

bool TImgView32::Key(QKeyEvent *event, bool down) {
    if (!KeyToImage(event->key(), event->modifiers(), down))
        return false;
    event->accept();
    return true;
}

bool TImgView32::KeyToImage(int key, Qt::KeyboardModifiers modifiers, bool down) {
    const TShiftState shift = ShiftOf(modifiers, QGuiApplication::mouseButtons());
    Guarded(down ? "key down" : "key up",
            [&] { down ? image_->KeyDown(key, shift) : image_->KeyUp(key, shift); });
    // A handler that took the key sets it to 0; the others scroll the view.
    return key == 0;
}

void TImgView32::changeEvent(QEvent *event) {
    // Another window became active while a layer held the mouse: its
    // release goes there.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && grabbing_)
        Guarded("capture lost", [this] { image_->CaptureLost(); });
    QAbstractScrollArea::changeEvent(event);
}

void TImgView32::hideEvent(QHideEvent *event) {
    FlushKeyRelease();
    if (image_->Layers().MouseListener())
        Guarded("hide", [this] { image_->CancelMouseCapture(); });
    UpdateGrab();
    QAbstractScrollArea::hideEvent(event);
}

void TImgView32::focusOutEvent(QFocusEvent *event) {
    // A key that went up before the focus left ends its move first.
    FlushKeyRelease();
    // A drag whose button goes up in another window never sees its mouse-up
    // here: the layer that held the mouse ends it now.
    if (image_->Layers().MouseListener())
        Guarded("focus out", [this] { image_->CancelMouseCapture(); });
    Guarded("focus out", [this] { image_->FocusOut(); });
    UpdateGrab();
    QAbstractScrollArea::focusOutEvent(event);
}
