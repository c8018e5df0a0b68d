/*
 * Runs frameless pop-up windows in a nested event loop that ends with a result code. The code
 * treats 2 as a cancel, and TfmDropDown ends with 1 for its own posted close message and for
 * closes while the program is active. TZuPopupBase::RunLoop puts a TPopupLoop on its stack, which
 * installs an application-wide event filter and becomes the current loop. EndLoop and the popup's
 * destructor end that loop through the stored pointer. TfmDropDown::Popup places the window with
 * DropDownTop, shows it and runs the full rules, while TZuDropDownForm::RunPopupLoop uses the
 * simple rules and returns 2 whatever the loop ended with.
 */
#include "controls/dropdown/drop_down.h"

#include "core/diagnostics/debug_log.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEnterEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>

#include <exception>

// One running pop-up loop. It watches every event of the application while
// it runs; only the innermost loop decides, so a pop-up opened from a pop-up
// does not cancel its opener.
class TPopupLoop final : public QObject {
public:
    // fullRules must be true only for a TfmDropDown, since the cast is unchecked. With false,
    // dropDown_ is null and the simple rules apply.
    TPopupLoop(TZuPopupBase *popup, bool fullRules)
        : popup_(popup), dropDown_(fullRules ? static_cast<TfmDropDown *>(popup) : nullptr),
          outer_(current_) {
        // The outer loop is saved before this one becomes current and is restored by the
        // destructor. Nested loops must therefore end innermost first.
        current_ = this;
        qApp->installEventFilter(this);
        // When the program loses activation the pop-up is cancelled, unless it has paused the
        // loop. Quitting also cancels, so the nested exec cannot hold up the quit.
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s != Qt::ApplicationActive && !popup_->loopPaused_)
                End(2);
        });
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { End(2); });
    }
    ~TPopupLoop() override {
        qApp->removeEventFilter(this);
        current_ = outer_;
    }

    // End may have run before Exec, for example from a signal. Exec then returns the stored result
    // without entering the loop.
    int Exec() {
        if (!ended_)
            loop_.exec();
        return result_;
    }

    // Only the first End counts; later calls keep its result.
    void End(int result) {
        if (ended_)
            return;
        ended_ = true;
        result_ = result;
        loop_.exit(0);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Only the innermost loop filters, and only while not paused. Returning false lets the
        // event go on as usual.
        if (ended_ || current_ != this || popup_->loopPaused_)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            auto *w = qobject_cast<QWidget *>(watched);
            return w && MouseButton(w, static_cast<QMouseEvent *>(event));
        }
        case QEvent::Wheel: {
            auto *w = qobject_cast<QWidget *>(watched);
            // With full rules, a wheel turned outside the pop-up while no drag is held is eaten.
            // It also cancels unless outside clicks are kept. Simple loops let wheels through.
            if (w && dropDown_ && !dropDown_->mouseHeld_ &&
                !Inside(w, static_cast<QWheelEvent *>(event)->globalPosition().toPoint())) {
                if (!popup_->KeepsOutsideClicks())
                    End(2);
                return true;
            }
            return false;
        }
        case QEvent::MouseMove: {
            auto *w = qobject_cast<QWidget *>(watched);
            // Moves are never eaten; they only update which control is under the mouse.
            if (w)
                TrackMouse(w, static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            return false;
        }
        case QEvent::KeyPress:
            // Escape cancels wherever the focus is, even outside the pop-up.
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && qobject_cast<QWidget *>(watched)) {
                End(2);
                return true;
            }
            return false;
        default: return false;
        }
    }

private:
    // Inside also requires the point to lie within the pop-up's own rectangle, not merely to be
    // delivered to one of its widgets.
    bool Own(QWidget *w) const { return w == popup_ || popup_->isAncestorOf(w); }
    bool Inside(QWidget *w, QPoint global) const {
        return Own(w) && popup_->rect().contains(popup_->mapFromGlobal(global));
    }

    // True when the event is eaten.
    bool MouseButton(QWidget *w, QMouseEvent *e) {
        // Double-clicks count as presses here.
        const bool press = e->type() != QEvent::MouseButtonRelease;
        if (Inside(w, e->globalPosition().toPoint())) {
            // mouseHeld_ follows the left button pressed inside, so a drag that leaves the pop-up
            // does not end it.
            if (dropDown_ && e->button() == Qt::LeftButton)
                dropDown_->mouseHeld_ = press;
            if (press)
                pressSeen_ = true;
            return false;
        }
        // A pop-up that keeps outside clicks swallows them without closing.
        if (popup_->KeepsOutsideClicks())
            return true;
        if (!dropDown_) {
            // Only a left or right press outside ends the simple loop.
            if (press && (e->button() == Qt::LeftButton || e->button() == Qt::RightButton)) {
                End(2);
                return true;
            }
            // Keeps Qt's own pop-up handling from closing the window.
            return press && w == popup_;
        }
        if (dropDown_->mouseHeld_) {
            // A drag that left the pop-up: its release only ends the drag.
            if (!press && e->button() == Qt::LeftButton)
                dropDown_->mouseHeld_ = false;
            return press && w == popup_;
        }
        // The release of the press that opened the pop-up is no click outside.
        if (!press && !pressSeen_)
            return false;
        End(2);
        return true;
    }

    // mouseControl_ becomes the deepest child under the pointer inside the pop-up, the pop-up
    // itself over its bare area, or null outside. Leave and Enter are sent only when that changes,
    // and only to the widget holding any mouse grab.
    void TrackMouse(QWidget *w, QPoint global) {
        QWidget *now = nullptr;
        if (Inside(w, global)) {
            now = popup_->childAt(popup_->mapFromGlobal(global));
            if (!now)
                now = popup_;
        }
        QWidget *before = popup_->mouseControl_;
        if (now == before)
            return;
        popup_->mouseControl_ = now;
        QWidget *grabber = QWidget::mouseGrabber();
        // Qt tells enabled widgets itself; the notices only fill its gaps.
        if (before && (!grabber || grabber == before) && before->testAttribute(Qt::WA_UnderMouse)) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(before, &leave);
        }
        if (now && (!grabber || grabber == now) && !now->testAttribute(Qt::WA_UnderMouse)) {
            const QPointF local = now->mapFromGlobal(QPointF(global));
            QEnterEvent enter(local, local, QPointF(global));
            QCoreApplication::sendEvent(now, &enter);
        }
    }

    // The innermost running loop, shared by all loops; only it acts in eventFilter.
    static inline TPopupLoop *current_ = nullptr;
    TZuPopupBase *popup_;
    TfmDropDown *dropDown_;
    TPopupLoop *outer_;
    QEventLoop loop_;
    // 2 until End stores another result.
    int result_ = 2;
    bool ended_ = false;
    bool pressSeen_ = false;
};

int DropDownTop(int y, int height, const QRect &workArea) {
    // QRect's bottom is the last row inside; Windows' is the first outside.
    const int areaBottom = workArea.top() + workArea.height();
    int top = y;
    // Example with area top 0 and height 768: y = 700 with height 100 overflows, so the top moves
    // up to 600. With y = 800, the top of 700 still overflows, so it becomes 768 - 100 = 668.
    if (top + height > areaBottom) {
        top = y - height;
        if (top + height > areaBottom)
            top = areaBottom - height;
    }
    return top;
}

// The 1-pixel margins leave room for the frame painted in paintEvent. Closing does not delete the
// widget, so callers can show it again.
TZuPopupBase::TZuPopupBase(QWidget *parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    setContentsMargins(1, 1, 1, 1);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

// The TPopupLoop lives on RunLoop's stack. Ending it here lets Exec return with a cancel instead
// of running on for a deleted pop-up.
TZuPopupBase::~TZuPopupBase() {
    if (loop_)
        loop_->End(2);
}

void TZuPopupBase::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    // The rectangle shrinks by one because QRect's right and bottom are inclusive, which keeps the
    // 1-pixel frame inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TZuPopupBase::closeEvent(QCloseEvent *event) {
    // Closed from outside the loop's rules (the window system, Qt's own
    // pop-up handling): a cancel.
    EndLoop(2);
    QWidget::closeEvent(event);
}

// loop_ points at the stack loop only while Exec runs. Afterwards EndLoop does nothing.
int TZuPopupBase::RunLoop(bool fullRules) {
    TPopupLoop loop(this, fullRules);
    loop_ = &loop;
    const int result = loop.Exec();
    loop_ = nullptr;
    return result;
}

void TZuPopupBase::EndLoop(int result) {
    if (loop_)
        loop_->End(result);
}

TfmDropDown::TfmDropDown(QWidget *parent) : TZuPopupBase(parent) {}

// Exceptions are logged and count as a cancel. In every case the pop-up is hidden and the focus
// goes back to control. The screen is taken from the point, then the control, then the primary
// screen. The fixed rectangle is used only when no screen exists.
int TfmDropDown::Popup(QWidget *control, int x, int y) {
    int result = 2;
    mouseHeld_ = false;
    try {
        state_ = dsPreparing;
        const QScreen *screen = QGuiApplication::screenAt(QPoint(x, y));
        if (!screen)
            screen = control ? control->screen() : QGuiApplication::primaryScreen();
        const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        // The size is settled first so height() is final when DropDownTop chooses the top.
        adjustSize();
        move(x, DropDownTop(y, height(), work));
        show();
        state_ = dsShowing;
        result = RunLoop(true);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Drop-down: %1").arg(QString::fromLocal8Bit(e.what())));
        result = 2;
    }
    hide();
    state_ = dsClosed;
    mouseHeld_ = false;
    if (control)
        control->setFocus(Qt::PopupFocusReason);
    return result;
}

// The close is posted, so the loop ends with 1 only after the current event handler returns.
void TfmDropDown::PostClose() {
    QCoreApplication::postEvent(this, new QEvent(kDropDownCloseMessage));
}

// The pop-up disappears at once. The loop's result follows once the posted event arrives.
void TfmDropDown::Close() {
    hide();
    PostClose();
}

void TfmDropDown::closeEvent(QCloseEvent *event) {
    // A close while the program holds the focus is the program's own: as
    // Close(). The window system closes pop-ups when another program takes
    // the focus: that stays a cancel.
    const bool ours = QGuiApplication::applicationState() == Qt::ApplicationActive && QGuiApplication::focusWindow();
    EndLoop(ours ? 1 : 2);
    QWidget::closeEvent(event);
}

bool TfmDropDown::event(QEvent *event) {
    if (event->type() == kDropDownCloseMessage) {
        EndLoop(1);
        return true;
    }
    return TZuPopupBase::event(event);
}

TZuDropDownForm::TZuDropDownForm(QWidget *parent) : TZuPopupBase(parent) {}

// The pop-up is placed at x, y unchecked against the screen, and the control is not used.
int TZuDropDownForm::Popup(QWidget *, int x, int y) {
    int result = 2;
    try {
        move(x, y);
        show();
        result = RunPopupLoop();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Drop-down: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    hide();
    return result;
}

int TZuDropDownForm::RunPopupLoop() {
    // The loop's own result is dropped; callers always get 2 from here.
    RunLoop(false);
    return 2;
}
