// The image view widget: what it shows, the input it hands to its image,
// its scroll bars and its cursor (headless; the real window is driven in
// the GUI tests).

#include "controls/views/img_view32.h"

#include "core/environment/resources.h"

#include <QApplication>
#include <QFocusEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

class RecordingLayer : public TPositionedLayer {
public:
    RecordingLayer(TLayerCollection *c, const QRectF &r) : TPositionedLayer(c) {
        SetScaled(true);
        SetLocation(r);
        SetMouseEvents(true);
    }
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
        downs << QPoint(x, y);
        lastShift = s;
        lastButton = b;
    }
    void MouseMove(TShiftState, int x, int y) override { moves << QPoint(x, y); }
    void MouseUp(TMouseButton, TShiftState, int x, int y) override { ups << QPoint(x, y); }

    QList<QPoint> downs, moves, ups;
    TShiftState lastShift = 0;
    TMouseButton lastButton = TMouseButton::mbMiddle;

protected:
    void Paint(Bitmap32 &buffer) override {
        buffer.FillRect(MakeRect(GetAdjustedLocation()), 0xFFFF0000);
    }
};

struct ViewFixture {
    ViewFixture() {
        view.SetScrollBars(false);
        view.setFrameShape(QFrame::NoFrame);
        view.resize(200, 150);
        view.Image().SetBitmapSize(100, 50);
        view.Image().Bitmap().Clear(0xFF00FF00);
        view.Image().Color = 0xFF202020;
        layer = view.Image().Layers().Add<RecordingLayer>(QRectF(10, 10, 20, 20));
        view.show();
        QApplication::processEvents();
    }
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QMouseEvent e(type, QPointF(at), view.viewport()->mapToGlobal(QPointF(at)), button, buttons,
                      keys);
        QApplication::sendEvent(view.viewport(), &e);
    }

    TImgView32 view;
    RecordingLayer *layer = nullptr;
};

TEST(ImgView32, ShowsWhatTheImagePaintsOffScreen) {
    ViewFixture f;
    f.view.Image().SetScale(1.5);
    const QImage shown = f.view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(200, 150));
    Bitmap32 off(200, 150);
    f.view.Image().PaintTo(off, f.view.Image().GetBitmapRect());
    const QImage expected = off.Image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, expected);
    // The 150 × 75 bitmap is centred; the layer sits 15 pixels into it.
    EXPECT_EQ(shown.pixel(25 + 16, 37 + 16), 0xFFFF0000u);
    EXPECT_EQ(shown.pixel(5, 5), 0xFF202020u);
}

TEST(ImgView32, MouseReachesTheLayerInControlPixels) {
    ViewFixture f;
    // The 100 × 50 bitmap at (50, 50): the layer covers (60, 60)-(80, 80).
    TCustomLayer *seenByView = nullptr;
    f.view.Image().OnMouseDown = [&](TImage32 &, TMouseButton, TShiftState, int, int,
                                     TCustomLayer *l) { seenByView = l; };
    f.Send(QEvent::MouseButtonPress, QPoint(65, 66), Qt::LeftButton, Qt::LeftButton,
           Qt::ControlModifier);
    ASSERT_EQ(f.layer->downs, QList<QPoint>({QPoint(65, 66)}));
    EXPECT_EQ(f.layer->lastShift, TShiftState(ssLeft | ssCtrl));
    EXPECT_EQ(seenByView, f.layer);
    EXPECT_EQ(f.view.Image().Layers().MouseListener(), f.layer);
    // The drag leaves the layer; it keeps the mouse until the button is up.
    f.Send(QEvent::MouseMove, QPoint(150, 20), Qt::NoButton, Qt::LeftButton);
    f.Send(QEvent::MouseButtonRelease, QPoint(150, 20), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(f.layer->moves, QList<QPoint>({QPoint(150, 20)}));
    EXPECT_EQ(f.layer->ups, QList<QPoint>({QPoint(150, 20)}));
    EXPECT_EQ(f.view.Image().Layers().MouseListener(), nullptr);

    f.Send(QEvent::MouseButtonDblClick, QPoint(65, 66), Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(f.layer->lastShift, TShiftState(ssRight | ssDouble));
    EXPECT_EQ(f.layer->lastButton, TMouseButton::mbRight);
}

// A press handler that runs an event loop may let the release through
// before it ends; a layer that takes the mouse after that must not keep it
// (and the view its grab), or the next click anywhere would land here.
TEST(ImgView32, ReleaseDuringThePressLeavesNoCapture) {
    ViewFixture f;
    f.view.Image().OnMouseDown = [&](TImage32 &image, TMouseButton, TShiftState, int, int, TCustomLayer *) {
        f.Send(QEvent::MouseButtonRelease, QPoint(65, 66), Qt::LeftButton, Qt::NoButton);
        image.Layers().SetMouseListener(f.layer);
    };
    f.Send(QEvent::MouseButtonPress, QPoint(65, 66), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(f.layer->ups.size(), 1);
    EXPECT_EQ(f.view.Image().Layers().MouseListener(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    // A press whose release comes after it keeps the mouse until then.
    f.view.Image().OnMouseDown = nullptr;
    f.Send(QEvent::MouseButtonPress, QPoint(65, 66), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(f.view.Image().Layers().MouseListener(), f.layer);
    f.Send(QEvent::MouseButtonRelease, QPoint(65, 66), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(f.view.Image().Layers().MouseListener(), nullptr);
}

TEST(ImgView32, LeaveKeysAndWheelReachTheImage) {
    ViewFixture f;
    f.Send(QEvent::MouseMove, QPoint(65, 66), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(f.view.Image().Layers().HoverLayer(), f.layer);
    int leaves = 0;
    f.view.Image().OnMouseLeave = [&](TImage32 &) { ++leaves; };
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.view.viewport(), &leave);
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(f.view.Image().Layers().HoverLayer(), nullptr);

    QList<int> keys;
    f.view.Image().OnKeyDown = [&](TImage32 &, int &key, TShiftState shift) {
        keys << key;
        if (shift & ssShift)
            key = 0;
    };
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Left, Qt::ShiftModifier);
    QApplication::sendEvent(&f.view, &press);
    EXPECT_EQ(keys, QList<int>({Qt::Key_Left}));
    EXPECT_TRUE(press.isAccepted());

    int wheels = 0;
    f.view.Image().OnMouseWheel = [&](TImage32 &, TShiftState, int delta, const QPoint &) {
        wheels += delta;
        return true;
    };
    QWheelEvent wheel(QPointF(60, 60), f.view.viewport()->mapToGlobal(QPointF(60, 60)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.view.viewport(), &wheel);
    EXPECT_EQ(wheels, 120);
}

// A held key's repeats are key downs only; its one release, the focus
// leaving and another window taking the held mouse reach the image.
TEST(ImgView32, KeyReleaseFocusAndLostMouseReachTheImage) {
    ViewFixture f;
    QList<int> ups;
    int focusOuts = 0, lost = 0;
    f.view.Image().OnKeyUp = [&](TImage32 &, int &key, TShiftState) { ups << key; };
    f.view.Image().OnFocusOut = [&](TImage32 &) { ++focusOuts; };
    f.view.Image().OnCaptureLost = [&](TImage32 &) { ++lost; };
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&f.view, &repeat);
    EXPECT_TRUE(ups.isEmpty());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(&f.view, &release);
    EXPECT_EQ(ups, QList<int>({Qt::Key_Up}));

    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&f.view, &out);
    EXPECT_EQ(focusOuts, 1);

    // The layer holds the mouse while its button is down.
    f.Send(QEvent::MouseButtonPress, QPoint(65, 66), Qt::LeftButton, Qt::LeftButton);
    f.view.Image().Layers().SetMouseListener(f.layer);
    QEvent deactivated(QEvent::ActivationChange);
    QApplication::sendEvent(&f.view, &deactivated);
    EXPECT_EQ(lost, f.view.isActiveWindow() ? 0 : 1);
    f.view.Image().Layers().SetMouseListener(nullptr);
}

// X11 repeats a held key as a release and a press of one time stamp, which
// Qt does not always mark as a repeat: such a pair keeps the key down; the
// release that ends the hold reaches the image a moment later, and at once
// when the focus leaves.
TEST(ImgView32, RepeatPairOfATakenKeyIsNoRelease) {
    ViewFixture f;
    QStringList seen;
    f.view.Image().OnKeyDown = [&](TImage32 &, int &key, TShiftState) {
        seen << QStringLiteral("down");
        key = 0;
    };
    f.view.Image().OnKeyUp = [&](TImage32 &, int &key, TShiftState) {
        seen << QStringLiteral("up");
        key = 0;
    };
    const auto send = [&](QEvent::Type type, quint64 time) {
        QKeyEvent e(type, Qt::Key_Left, Qt::NoModifier);
        e.setTimestamp(time);
        QApplication::sendEvent(&f.view, &e);
    };
    const auto settle = [] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 150)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    send(QEvent::KeyPress, 100);
    for (quint64 t = 760; t < 900; t += 40) {
        send(QEvent::KeyRelease, t);
        send(QEvent::KeyPress, t);
    }
    settle();
    EXPECT_EQ(seen, QStringList({"down", "down", "down", "down", "down"}));
    send(QEvent::KeyRelease, 950);
    EXPECT_EQ(seen.size(), 5) << "the release waits for a press of its time";
    settle();
    EXPECT_EQ(seen.value(5), QLatin1String("up"));
    EXPECT_EQ(seen.size(), 6);

    seen.clear();
    send(QEvent::KeyPress, 1000);
    send(QEvent::KeyRelease, 1100);
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&f.view, &out);
    EXPECT_EQ(seen, QStringList({"down", "up"}));
    settle();
    EXPECT_EQ(seen.size(), 2) << "told once";
}

TEST(ImgView32, ScrollBarsFollowTheImage) {
    ViewFixture f;
    f.view.SetScrollBars(true);
    f.view.Image().SetScale(4.0); // 400 × 200 in a smaller viewport
    QApplication::processEvents();
    const QSize range = f.view.Image().ScrollRange();
    ASSERT_GT(range.width(), 0);
    EXPECT_EQ(f.view.horizontalScrollBar()->maximum(), range.width());
    EXPECT_EQ(f.view.verticalScrollBar()->maximum(), range.height());
    EXPECT_EQ(f.view.Image().ViewportSize(), f.view.viewport()->size());
    f.view.horizontalScrollBar()->setValue(30);
    EXPECT_EQ(f.view.Image().ScrollPos().x(), 30);
    f.view.Image().SetScrollPos(QPoint(10, 5));
    EXPECT_EQ(f.view.horizontalScrollBar()->value(), 10);
    EXPECT_EQ(f.view.verticalScrollBar()->value(), 5);
}

TEST(ImgView32, ShowsTheCursorOfTheLayerUnderTheMouse) {
    LoadCursors();
    ViewFixture f;
    f.layer->SetCursor(-21);
    f.view.Image().SetCursor(-3);
    f.Send(QEvent::MouseMove, QPoint(65, 66), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(f.view.viewport()->cursor().shape(), Qt::PointingHandCursor);
    f.layer->SetCursor(422);
    EXPECT_EQ(f.view.viewport()->cursor().shape(), Qt::ForbiddenCursor);
    f.Send(QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(f.view.viewport()->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(TImgView32::CursorOf(0).shape(), Qt::ArrowCursor);
}

} // namespace
