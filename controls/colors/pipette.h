#pragma once
// The screen pipette of the colour picker and the colour pop-up: the mouse
// is captured with the pick cursor, the desktop is copied screen by
// screen, and every 50 ms the copy's pixel under the pointer is reported,
// until a left click (which it takes) or the application losing the focus.
// The copy lives in memory only and is freed when the pipette ends.
//
// Where the desktop cannot be copied (Wayland refuses it, or the copy comes
// back empty) the pipette does not start, so a caller never picks a black
// that is not there; such callers disable their pipette button with a hint.

#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QAbstractButton;
class QIcon;
class QTimer;
class QWidget;

// The picture of a pipette button: the pick cursor (326), 16 pixels.
QIcon PipetteIcon();

class TZuPipette : public QObject {
    Q_OBJECT
public:
    // Owner: the window that captures the mouse while the pipette runs.
    explicit TZuPipette(QWidget *owner);
    ~TZuPipette() override;

    // False on a platform that refuses screen copies (Wayland).
    static bool PlatformAllowsCopies();

    // Starts; false (nothing started) when no screen could be copied.
    bool Start();
    // Starts for Button; when nothing could be copied the button is disabled
    // with Hint and false returned.
    bool StartFor(QAbstractButton *button, const QString &hint);
    // Disables Button with Hint on a platform that refuses screen copies.
    static void DisableWhereRefused(QAbstractButton *button, const QString &hint);
    // The picture of a pipette button: the pick cursor, small.
    static QIcon ButtonIcon();
    // Ends without a click (also what losing the focus does).
    void Stop();
    bool Active() const { return active_; }

    // Reads the pixel under the pointer and reports it when it changed.
    void Tick();
    // The copy's colour at a screen point; false outside every copied screen.
    bool ColorAt(QPoint global, QRgb &colour) const;

    // Each new colour under the pointer (opaque RGB).
    std::function<void(QRgb Colour)> OnColor;
    // The pipette ended: ByClick true for the left click that ends it.
    std::function<void(bool ByClick)> OnEnd;

    // Test seams: what Start copies (screen rectangles and their pictures)
    // and where the pointer is; empty functions restore the real ones.
    struct TScreenCopy {
        QRect Geometry;
        QImage Picture;
    };
    using TScreenGrabber = std::function<QList<TScreenCopy>()>;
    static void SetScreenGrabber(TScreenGrabber grabber);
    static void SetPointerSource(std::function<QPoint()> source);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Finish(bool byClick);

    QPointer<QWidget> owner_;
    QTimer *timer_;
    QList<TScreenCopy> copies_;
    bool active_ = false;
    bool hasLast_ = false;
    QRgb last_ = 0;
};
