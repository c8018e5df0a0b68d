#include "orders/transfer/ftp_form.h"

#include "controls/imagelist/zu_image_list.h"
#include "controls/progress/animated_image.h"
#include "core/environment/url_placeholders.h"
#include "core/util/drawing.h"
#include "core/i18n/language_source.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

TFtpForm::TFtpForm(QWidget *parent) : QDialog(parent) {}

TFtpForm::~TFtpForm() {
    // FormDestroy: the thread is stopped before the window goes.
    timer_->stop();
    animation_->SetActive(false);
    if (thread_ && thread_->isRunning())
        thread_->Cancel();
}

void TFtpForm::Bind(TAnimatedImage *animation, QLabel *status, QProgressBar *bar, QPushButton *cancel,
                    const QString &animationResource, int frameMs) {
    animation_ = animation;
    status_ = status;
    bar_ = bar;
    // No close box: the transfer ends by itself or by Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(size());
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer"));
    timer_->setSingleShot(true);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &TFtpForm::TimerTimer);
    connect(cancel, &QPushButton::clicked, this, &TFtpForm::btCancelClick);
    InitControlsResources();
    animation_->SetGlyph(LoadBitmapResource(animationResource));
    animation_->SetInterval(frameMs);
    animation_->SetActive(true);
    lngSource_ = new TLanguageSource(this);
    lngSource_->setObjectName(QStringLiteral("LNGSource"));
    lngSource_->SetReadLanguageFromIni(true);
    lngSource_->Loaded();
}

void TFtpForm::SetThread(std::unique_ptr<TFtpThread> thread) {
    thread_ = std::move(thread);
    connect(thread_->Sync(), &TFtpSync::Progress, this, &TFtpForm::ShowProgress, Qt::QueuedConnection);
    // The thread's end reaches the window as a posted event.
    connect(thread_.get(), &QThread::finished, this, &TFtpForm::ThreadEnded, Qt::QueuedConnection);
}

int TFtpForm::Status() const { return thread_ ? thread_->Status() : kFtpRunning; }

void TFtpForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // FormActivate: the first activation starts the transfer.
    if (!activated_) {
        activated_ = true;
        timer_->start();
    }
}

void TFtpForm::TimerTimer() {
    timer_->stop();
    if (thread_ && !thread_->isInterruptionRequested())
        thread_->start();
    else
        ThreadEnded();
}

void TFtpForm::ShowProgress(int percent, int secondsLeft) {
    const QString seconds = QStringLiteral("%1").arg(secondsLeft % 60, 2, 10, QLatin1Char('0'));
    status_->setText(FillTextArgs(lngSource_->GetTextW(QStringLiteral("TxtTransfer")),
                                  {QString::number(secondsLeft / 60), seconds}));
    bar_->setValue(qBound(0, percent, 100));
}

void TFtpForm::btCancelClick() {
    if (!thread_)
        return;
    // The window keeps answering while the thread winds down; its end
    // closes the window with what the thread last had (the lab may have
    // confirmed the order just before).
    thread_->RequestCancel();
    // A thread that never started posts no end of its own.
    if (!thread_->isRunning())
        ThreadEnded();
}

void TFtpForm::ThreadEnded() {
    if (ended_)
        return;
    ended_ = true;
    done(thread_ && thread_->Status() == kFtpDone ? QDialog::Accepted : QDialog::Rejected);
}

void TFtpForm::closeEvent(QCloseEvent *event) {
    // Alt+F4 and the window manager's close are ignored while the thread runs.
    if (!ended_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TFtpForm::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        btCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
