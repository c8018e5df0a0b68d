#pragma once
// What the upload and download windows share: an animation, the status line
// and bar, Cancel, and the worker thread they own. The thread starts 100 ms
// after the window is first shown, reports through queued signals, and the
// window closes itself when the thread has ended. Esc is Cancel; the window
// cannot be closed otherwise while the thread runs.

#include "orders/transfer/ftp_thread.h"

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TAnimatedImage;
class TLanguageSource;

class TFtpForm : public QDialog {
    Q_OBJECT
public:
    ~TFtpForm() override;

    // The thread's status (0 before it ran).
    int Status() const;
    TFtpThread *Thread() const { return thread_.get(); }
    TLanguageSource *LNGSource() const { return lngSource_; }

    void btCancelClick();

protected:
    explicit TFtpForm(QWidget *parent);
    // Called by the window's constructor once its widgets exist.
    void Bind(TAnimatedImage *animation, QLabel *status, QProgressBar *bar, QPushButton *cancel,
              const QString &animationResource, int frameMs);
    void SetThread(std::unique_ptr<TFtpThread> thread);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void TimerTimer();
    void ShowProgress(int percent, int secondsLeft);
    void ThreadEnded();

    TAnimatedImage *animation_ = nullptr;
    QLabel *status_ = nullptr;
    QProgressBar *bar_ = nullptr;
    QTimer *timer_ = nullptr;
    TLanguageSource *lngSource_ = nullptr;
    std::unique_ptr<TFtpThread> thread_;
    bool activated_ = false;
    bool ended_ = false;
};
