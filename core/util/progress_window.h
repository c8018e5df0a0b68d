#pragma once
// The modeless progress window as the code below the widgets uses it: the
// editor's batch commands show the one global window, move its bar while
// they work and free it at the end. The window is a form of the widgets
// layer, which installs a TProgressWindowHost at start-up; without a host
// nothing is shown and the calls do nothing.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QImage;

class TProgressWindowHost {
public:
    virtual ~TProgressWindowHost() = default;
    // Creates the global window (modeless), shows it and lets queued
    // messages run once. Animation: the strip of square frames, or null for
    // the default one.
    virtual void ShowProgressWindow(const QString &Caption, const QString &Status, const QImage *AnimationBitmap,
                                    bool CanCancel) = 0;
    // SetPosition of the global window; nothing when there is none.
    virtual void SetPosition(int Value, int WaitMs) = 0;
    // The global window's Cancelled flag; false without a window.
    virtual bool Cancelled() const = 0;
    // Frees the global window; the window it replaced becomes global again.
    virtual void FreeProgressWindow() = 0;
    virtual bool HasProgressWindow() const = 0;
    // A small application-modal window over the others saying that the
    // program waits for the lab's answer, with Cancel (also Esc), which
    // calls OnCancel; it closes when the returned object is freed. Null when
    // none can be shown (RunAwayFromInterface, core/util/interface_wait.h).
    virtual std::unique_ptr<QObject> ShowLabWait(std::function<void()> OnCancel) {
        Q_UNUSED(OnCancel);
        return nullptr;
    }
};

// Installs the host (not owned; null: none).
void SetProgressWindowHost(TProgressWindowHost *host);
TProgressWindowHost *ProgressWindowHost();

void ShowProgressWindow(const QString &Caption, const QString &Status, const QImage *AnimationBitmap, bool CanCancel);
// TProgressWindow.SetPosition on the global window: raises the bar to Value
// when it lies below; then, for WaitMs >= 0, lets messages run that long
// (0: once). A lower or equal Value does nothing at all.
void ProgressWindowSetPosition(int Value, int WaitMs);
bool ProgressWindowCancelled();
void FreeProgressWindow();
bool HasProgressWindow();
