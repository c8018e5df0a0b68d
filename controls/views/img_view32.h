#pragma once
// The widget of an image view: shows one TImage32 in a scrollable viewport,
// feeds it the viewport's size and the mouse, key, leave, focus and wheel
// input, grabs the mouse while a layer holds the capture and shows the
// cursor the image asks for. The page view, the previews and the image
// editor's views are this widget; the document works on its image.

#include "platform/graphics32/image32.h"

#include <QAbstractScrollArea>

#include <memory>

class QCursor;
class QTimer;

class TImgView32 : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TImgView32(QWidget *parent = nullptr);
    ~TImgView32() override;

    TImage32 &Image() { return *image_; }
    const TImage32 &Image() const { return *image_; }

    // Scroll bars as needed (the default) or never.
    void SetScrollBars(bool shown);

    // The cursor of a number: 0 the arrow, the program's cursors otherwise.
    static QCursor CursorOf(int number);
    // The modifier and button state of an event in the image's terms.
    static TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

protected:
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void UpdateScrollBars();
    void UpdateCursor();
    void UpdateGrab();
    void Press(QMouseEvent *event, TShiftState extra);
    // True when the image's handler took the key.
    bool Key(QKeyEvent *event, bool down);
    bool KeyToImage(int key, Qt::KeyboardModifiers modifiers, bool down);
    // The held-back release of a key the image took, told to it now.
    void FlushKeyRelease();

    // X11 repeats a held key as a release and a press with one time stamp,
    // and Qt marks them as a repeat only when both have arrived: a release
    // of a key the image took waits a moment for its press.
    struct PendingRelease {
        bool held = false;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        quint64 timestamp = 0;
    };
    PendingRelease pendingRelease_;
    QTimer *releaseTimer_ = nullptr;
    int takenKey_ = 0;

    std::unique_ptr<TImage32> image_;
    bool syncingBars_ = false;
    bool grabbing_ = false;
    bool pressing_ = false;
    bool releasedInPress_ = false;
};
