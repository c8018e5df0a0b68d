#pragma once
// Bases of the borderless pop-ups that drop down below a control and behave
// like a menu: shown as Qt pop-ups (so the owner's caption stays active),
// each runs its own event loop until it is closed or cancelled: Esc, a click
// outside, the application losing the focus, or the program quitting.
//
// TfmDropDown is the fuller one: it moves above the point when it would pass
// the work area's bottom, tells a close through Close (1) from a cancel (2),
// keeps open while the mouse that went down inside it is dragged out, and
// gives the focus back to its control. TZuDropDownForm is the simpler one of
// the slider pop-ups: always 2, only a left or right press outside cancels.

#include <QEvent>
#include <QPointer>
#include <QRect>
#include <QWidget>

class TPopupLoop;

// The posted message that ends a TfmDropDown's loop as accepted.
inline constexpr QEvent::Type kDropDownCloseMessage = QEvent::Type(QEvent::User + 0x8027);

// The top of a pop-up of that height opened at Y: above the point when it
// would pass the work area's bottom, and never below that bottom.
int DropDownTop(int y, int height, const QRect &workArea);

// What both pop-up bases share: the one-pixel frame and the tracking of the
// control under the mouse while the loop runs.
class TZuPopupBase : public QWidget {
    Q_OBJECT
public:
    explicit TZuPopupBase(QWidget *parent = nullptr);
    ~TZuPopupBase() override;

    // The control the mouse is over while the loop runs (disabled ones too).
    QWidget *MouseControl() const { return mouseControl_; }
    bool LoopRunning() const { return loop_ != nullptr; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // Runs the loop with the rules of the class; the loop's result.
    int RunLoop(bool fullRules);
    // Ends the running loop with Result (nothing when none runs).
    void EndLoop(int result);
    // While paused (a dialog the pop-up opened runs) the loop leaves every
    // event alone and ignores the application's focus changes.
    void SetLoopPaused(bool paused) { loopPaused_ = paused; }
    // True while clicks and wheel turns outside must not end the loop (a
    // screen pipette runs); the pop-up then takes them.
    virtual bool KeepsOutsideClicks() const { return false; }

private:
    friend class TPopupLoop;
    TPopupLoop *loop_ = nullptr;
    QPointer<QWidget> mouseControl_;
    bool loopPaused_ = false;
};

class TfmDropDown : public TZuPopupBase {
    Q_OBJECT
public:
    enum TDropDownState { dsPreparing = 1, dsShowing = 2, dsClosed = 4 };

    explicit TfmDropDown(QWidget *parent = nullptr);

    // Shows the pop-up with its top-left corner at the screen point (X, Y)
    // and runs its loop; 1 when it closed itself through Close, 2 when it
    // was cancelled. Control must be given; it gets the focus back.
    int Popup(QWidget *control, int x, int y);
    // Ends the loop as accepted once the queue gets to it.
    void PostClose();
    // Hides the pop-up and ends its loop as accepted. Qt's close() called by
    // the program ends it the same way; a close by the window system as
    // another program takes the focus cancels, as Esc and a click outside do.
    void Close();

    int State() const { return state_; }
    // The left button went down inside the pop-up and has not come up.
    bool MouseHeld() const { return mouseHeld_; }

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    friend class TPopupLoop;
    int state_ = 0;
    bool mouseHeld_ = false;
};

class TZuDropDownForm : public TZuPopupBase {
    Q_OBJECT
public:
    explicit TZuDropDownForm(QWidget *parent = nullptr);

    // Shows the pop-up at the screen point (X, Y) as it is, runs the loop
    // and hides it again. Form is the window whose caption stays active
    // (Qt pop-ups never take the activation from it).
    virtual int Popup(QWidget *form, int x, int y);
    // The loop; always 2.
    virtual int RunPopupLoop();
};
