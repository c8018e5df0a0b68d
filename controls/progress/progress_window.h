#pragma once
// The one window under which long work runs on the user-interface thread:
// an animation, a status text, a bar from 0 to 100 and, on request, Cancel.
// Modal: ProgressExecute, ProgressExecuteLoop and ProgressExecuteOnce drive
// the work from the window's timer until it reports its end. Modeless:
// ShowProgressWindow (core/util/progress_window.h) and ShowWaitWindow show
// it and return; the caller moves the bar and frees the window.
//
// The global ProgressWindow is the newest window; each window remembers the
// one it replaced and hands the global back to it when it is freed, so
// nested runs never leave work pointing at a freed window.

#include "core/util/progress_window.h"

#include <QDialog>
#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>

namespace Ui {
class ProgressWindow;
}
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TAnimatedImage;
class TLanguageSource;
class TProgressWindow;

using TProgressNotifyEvent = std::function<void(TProgressWindow *Sender)>;
using TProgressRunEvent = std::function<void(TProgressWindow *Sender, bool &Failed)>;
using TProgressStepEvent = std::function<void(TProgressWindow *Sender, int &Position)>;
using TProgressWorker =
    std::function<void(TProgressWindow *Sender, void *Data, int &Step, int &Position, int &WaitMs, quint8 &Done)>;

class TProgressWindow : public QDialog {
    Q_OBJECT
public:
    // CreateProgress. Owner null: the application's (the window is top-level).
    // AnimationBitmap: a strip of square frames, copied; null: "PB_WAITANI".
    TProgressWindow(QWidget *Owner, const QString &Caption, const QString &Status, const QImage *AnimationBitmap,
                    bool CanCancel);
    ~TProgressWindow() override;

    // The components, by their form names.
    TAnimatedImage *AnimatedImage = nullptr;
    QLabel *labStatus = nullptr;
    QPushButton *btCancel = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QTimer *Timer = nullptr;
    TLanguageSource *LNGSource = nullptr;

    bool Cancelled = false;
    QString StatusText;
    void *Data = nullptr;
    TProgressNotifyEvent OnCancel;
    TProgressNotifyEvent OnStart;
    TProgressRunEvent OnRun;
    TProgressStepEvent OnStep;
    TProgressWorker Worker;

    void SetStatus(const QString &Text);
    // Raises the bar to Value when it lies below it; then, with WaitMs >= 0,
    // processes messages for WaitMs milliseconds (0: once). A lower or equal
    // Value does nothing, not even the message processing.
    void SetPosition(int Value, int WaitMs);
    void ResetPosition();
    int Position() const;
    void Finish();
    void Cancel();

    int ModalResult() const { return modalResult_; }
    // Ends a modal run with Value; a modeless window only stores it.
    void SetModalResult(int Value);
    // Shows the window modally until a modal result ends the run.
    int ShowModal();
    // Whether the timer's first tick has run (the timer's Tag).
    int TimerTag() const { return timerTag_; }

    // The window this one replaced as the global ProgressWindow.
    void SetPrevious(TProgressWindow *previous) { previous_ = previous; }
    // Made by ShowProgressWindow or ShowWaitWindow: its caller frees it
    // (FreeProgressWindow). The modal routines free their own.
    bool CallerFrees() const { return callerFrees_; }
    void SetCallerFrees(bool value) { callerFrees_ = value; }

public slots:
    void TimerTimer();
    void btCancelClick();
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void RunWorker();
    // An exception of a callback stops at the tick: logged, the run cancelled.
    void CallbackFailed(const char *what, const QString &reason);

    std::unique_ptr<Ui::ProgressWindow> ui_;
    QPointer<TProgressWindow> previous_;
    int modalResult_ = 0;
    int timerTag_ = 0;
    bool modal_ = false;
    bool callerFrees_ = false;
};

// The newest progress window, or null.
extern QPointer<TProgressWindow> ProgressWindow;

int ProgressExecute(const QString &Caption, const QString &Status, const QImage *AnimationBitmap, bool CanCancel,
                    TProgressNotifyEvent OnCancel, TProgressNotifyEvent OnStart, TProgressStepEvent OnStep);
bool ProgressExecuteLoop(const QString &Caption, const QString &Status, const QImage *AnimationBitmap, bool CanCancel,
                         TProgressNotifyEvent OnStart, TProgressWorker Worker, void *Data);
bool ProgressExecuteOnce(const QString &Caption, const QString &Status, const QImage *AnimationBitmap, bool CanCancel,
                         TProgressRunEvent OnRun);
// No animation bitmap of its own, no Cancel, no bar; the text at top 18.
void ShowWaitWindow(const QString &Caption, const QString &Text);

// Makes ShowProgressWindow and the other routines of core/util/progress_window.h
// reach this window; called once at start-up.
void InstallProgressWindowHost();
