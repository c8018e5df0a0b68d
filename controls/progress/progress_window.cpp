#include "controls/progress/progress_window.h"

#include "controls/common/main_form.h"
#include "controls/i18n/form_language.h"
#include "controls/imagelist/zu_image_list.h"
#include "controls/progress/animated_image.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/settings.h"
#include "core/i18n/language_source.h"
#include "core/util/drawing.h"
#include "core/util/system_check.h"

#include "ui_progress_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <exception>

QPointer<TProgressWindow> ProgressWindow;

namespace {

constexpr int kMinBarWidth = 198;
// Room for the window manager's frame when the window is fitted to the screen.
constexpr int kFrameAllowance = 16;

QString ExceptionText(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &x) {
        return QString::fromLocal8Bit(x.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

} // namespace

TProgressWindow::TProgressWindow(QWidget *Owner, const QString &Caption, const QString &Status,
                                 const QImage *AnimationBitmap, bool CanCancel)
    : QDialog(Owner), ui_(std::make_unique<Ui::ProgressWindow>()) {
    ui_->setupUi(this);
    AnimatedImage = ui_->AnimatedImage;
    labStatus = ui_->labStatus;
    btCancel = ui_->btCancel;
    ProgressBar = ui_->ProgressBar;
    // The design places, before the language source mirrors anything.
    const QRect image = AnimatedImage->geometry();
    const QRect label = labStatus->geometry();
    const QRect cancel = btCancel->geometry();
    const QRect bar = ProgressBar->geometry();
    const int clientHeight = height();

    // Single fixed border, no system menu or close box, on top.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(100);
    connect(Timer, &QTimer::timeout, this, &TProgressWindow::TimerTimer);
    connect(btCancel, &QPushButton::clicked, this, &TProgressWindow::btCancelClick);

    LNGSource = new TLanguageSource(this);
    LNGSource->setObjectName(QStringLiteral("LNGSource"));
    LNGSource->SetReadLanguageFromIni(true);
    LNGSource->Loaded();

    // Animation: the caller's strip (it keeps its own), else the default one.
    InitControlsResources();
    AnimatedImage->SetGlyph(AnimationBitmap ? *AnimationBitmap : LoadBitmapResource(QStringLiteral("PB_WAITANI")));
    AnimatedImage->SetActive(true);

    setWindowTitle(Caption);
    StatusText = Status;
    labStatus->setText(Status);

    // The bar is as wide as the status text, at least 198 px, and never so
    // wide that the window leaves the screen.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    const QRect measured = labStatus->fontMetrics().boundingRect(QRect(0, 0, screenWidth, 0),
                                                                 Qt::TextWordWrap | Qt::TextExpandTabs, Status);
    int w = qMax(measured.width(), kMinBarWidth);
    const bool rightToLeft = LNGSource->IsRightToLeft();
    btCancel->setVisible(CanCancel);
    int chrome;
    if (CanCancel)
        chrome = label.left() + 16 + cancel.width() + 12;
    else if (rightToLeft)
        chrome = image.width() + 12 + 16 + 16 + 12;
    else
        chrome = label.left() + 12;
    w = qMin(w, qMax(kMinBarWidth, screenWidth - chrome - kFrameAllowance));
    const int clientWidth = chrome + w;

    // Placed left to right, then mirrored as a whole for right-to-left forms
    // (so the room of a hidden Cancel is simply not there).
    AnimatedImage->setGeometry(image);
    labStatus->setGeometry(label.left(), label.top(), w, qMax(label.height(), measured.height()));
    ProgressBar->setGeometry(bar.left(), bar.top(), w, bar.height());
    btCancel->setGeometry(clientWidth - 12 - cancel.width(), cancel.top(), cancel.width(), cancel.height());
    setFixedSize(clientWidth, clientHeight);
    if (layoutDirection() == Qt::RightToLeft)
        FlipChildPositions(this);
    // The hourglass over a window that offers no way out.
    if (!CanCancel)
        setCursor(Qt::WaitCursor);

    CentreOnMainForm(this);
}

TProgressWindow::~TProgressWindow() {
    // FormDestroy
    Timer->stop();
    AnimatedImage->SetActive(false);
    if (ProgressWindow == this)
        ProgressWindow = previous_;
}

void TProgressWindow::SetStatus(const QString &Text) {
    StatusText = Text;
    labStatus->setText(Text);
}

int TProgressWindow::Position() const { return ProgressBar->value(); }

void TProgressWindow::SetPosition(int Value, int WaitMs) {
    if (ProgressBar->value() >= Value)
        return;
    ProgressBar->setValue(qBound(0, Value, 100));
    if (WaitMs >= 0)
        DelayProcessingMessages(WaitMs);
}

void TProgressWindow::ResetPosition() { ProgressBar->setValue(0); }

void TProgressWindow::Finish() {
    Timer->stop();
    SetModalResult(1);
}

void TProgressWindow::Cancel() {
    Timer->stop();
    SetModalResult(2);
}

void TProgressWindow::SetModalResult(int Value) {
    modalResult_ = Value;
    if (modal_ && Value != 0)
        done(Value);
}

int TProgressWindow::ShowModal() {
    modal_ = true;
    modalResult_ = 0;
    exec();
    modal_ = false;
    return modalResult_;
}

void TProgressWindow::CallbackFailed(const char *what, const QString &reason) {
    DebugLog(QStringLiteral("Progress: %1 failed: %2").arg(QLatin1String(what), reason));
    Cancel();
}

void TProgressWindow::TimerTimer() {
    if (timerTag_ == 0 && OnStart) {
        try {
            OnStart(this);
        } catch (...) {
            return CallbackFailed("OnStart", ExceptionText(std::current_exception()));
        }
        Timer->setInterval(100);
        timerTag_ = 1;
    } else if (OnRun) {
        Timer->stop();
        bool failed = false;
        try {
            OnRun(this, failed);
        } catch (...) {
            DebugLog(QStringLiteral("Progress: OnRun failed: ") + ExceptionText(std::current_exception()));
            failed = true;
        }
        SetModalResult(failed ? 2 : 1);
    }

    if (OnStep) {
        int position = ProgressBar->value();
        try {
            OnStep(this, position);
        } catch (...) {
            return CallbackFailed("OnStep", ExceptionText(std::current_exception()));
        }
        ProgressBar->setValue(qBound(0, position, 100));
    } else if (Worker) {
        Timer->stop();
        RunWorker();
    }
}

void TProgressWindow::RunWorker() {
    int step = -1;
    quint8 done = 0;
    do {
        done = 0;
        int waitMs = -1;
        ++step;
        int position = ProgressBar->value();
        try {
            Worker(this, Data, step, position, waitMs, done);
            if (waitMs >= 0)
                QThread::msleep(static_cast<unsigned long>(waitMs));
        } catch (...) {
            DebugLog(QStringLiteral("Progress: worker failed in step %1: %2")
                         .arg(step)
                         .arg(ExceptionText(std::current_exception())));
            SetModalResult(2);
            return;
        }
        // Set directly: a worker may also lower the bar.
        ProgressBar->setValue(qBound(0, position, 100));
    } while (done == 0);
    // A Cancel while the work let messages through wins over its end.
    SetModalResult(done == 1 || Cancelled ? 2 : 1);
}

void TProgressWindow::btCancelClick() {
    if (OnCancel)
        OnCancel(this);
    Cancelled = true;
    SetModalResult(2);
}

void TProgressWindow::reject() {
    // Esc is FormKeyDown's; the window is closed only by its modal result.
}

void TProgressWindow::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_F4 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (btCancel->isVisible())
            btCancel->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TProgressWindow::closeEvent(QCloseEvent *event) {
    // Neither Alt+F4 nor the window manager closes it.
    event->ignore();
}

namespace {

// The shared sequence of the modal routines: a new global window, its
// callbacks, the timer on, shown modally; freed afterwards whatever happens,
// the window it replaced global again, pending messages processed once.
int RunModal(const QString &Caption, const QString &Status, const QImage *AnimationBitmap, bool CanCancel,
             const std::function<void(TProgressWindow *)> &setup) {
    auto window = std::make_unique<TProgressWindow>(nullptr, Caption, Status, AnimationBitmap, CanCancel);
    window->SetPrevious(ProgressWindow);
    ProgressWindow = window.get();
    struct TCleanUp {
        std::unique_ptr<TProgressWindow> &w;
        ~TCleanUp() {
            w.reset();
            DelayProcessingMessages(0);
        }
    } cleanUp{window};
    setup(window.get());
    window->Timer->start();
    return window->ShowModal();
}

TProgressWindow *ShowModeless(const QString &Caption, const QString &Status, const QImage *AnimationBitmap,
                              bool CanCancel) {
    // Over a modal dialog only its own windows take input: the window
    // belongs to it, so that its Cancel can be clicked.
    auto *window = new TProgressWindow(QApplication::activeModalWidget(), Caption, Status, AnimationBitmap, CanCancel);
    window->SetPrevious(ProgressWindow);
    window->SetCallerFrees(true);
    ProgressWindow = window;
    return window;
}

QString ProgressText(const QString &key) {
    return GetLngTextW(MainLanguageFile(), CurrentOrDefaultLanguage(), QStringLiteral("ProgressWindow"), key);
}

// The wait for the lab: its window, and the arrow over everything while it
// is up (the caller's hourglass would hide that Cancel can be clicked).
class TLabWait final : public QObject {
public:
    explicit TLabWait(std::unique_ptr<TProgressWindow> window) : window_(std::move(window)) {
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~TLabWait() override {
        window_.reset();
        QGuiApplication::restoreOverrideCursor();
    }

private:
    std::unique_ptr<TProgressWindow> window_;
};

class TWidgetProgressHost final : public TProgressWindowHost {
public:
    void ShowProgressWindow(const QString &Caption, const QString &Status, const QImage *AnimationBitmap,
                            bool CanCancel) override {
        ShowModeless(Caption, Status, AnimationBitmap, CanCancel)->show();
        DelayProcessingMessages(0);
    }
    void SetPosition(int Value, int WaitMs) override {
        if (ProgressWindow)
            ProgressWindow->SetPosition(Value, WaitMs);
    }
    bool Cancelled() const override { return ProgressWindow && ProgressWindow->Cancelled; }
    // Frees only a window a caller showed: the window of a modal routine
    // belongs to that routine, which may be running just now.
    void FreeProgressWindow() override {
        if (!ProgressWindow)
            return;
        if (!ProgressWindow->CallerFrees()) {
            DebugLog(QStringLiteral("Progress window: not freed, it belongs to the routine that shows it"));
            return;
        }
        delete ProgressWindow.data();
    }
    bool HasProgressWindow() const override { return !ProgressWindow.isNull(); }
    std::unique_ptr<QObject> ShowLabWait(std::function<void()> OnCancel) override {
        auto window = std::make_unique<TProgressWindow>(nullptr, ProgressText(QStringLiteral("ProgressWindow-Caption")),
                                                        ProgressText(QStringLiteral("TxtWaitForLab")), nullptr, true);
        // No bar: nobody knows how long the lab takes.
        window->ProgressBar->hide();
        window->labStatus->move(window->labStatus->x(), (window->height() - window->labStatus->height()) / 2);
        window->OnCancel = [OnCancel = std::move(OnCancel)](TProgressWindow *Sender) {
            Sender->btCancel->setEnabled(false);
            OnCancel();
        };
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
        window->activateWindow();
        return std::make_unique<TLabWait>(std::move(window));
    }
};

} // namespace

int ProgressExecute(const QString &Caption, const QString &Status, const QImage *AnimationBitmap, bool CanCancel,
                    TProgressNotifyEvent OnCancel, TProgressNotifyEvent OnStart, TProgressStepEvent OnStep) {
    return RunModal(Caption, Status, AnimationBitmap, CanCancel, [&](TProgressWindow *w) {
        w->OnCancel = std::move(OnCancel);
        w->OnStart = std::move(OnStart);
        w->OnStep = std::move(OnStep);
    });
}

bool ProgressExecuteLoop(const QString &Caption, const QString &Status, const QImage *AnimationBitmap, bool CanCancel,
                         TProgressNotifyEvent OnStart, TProgressWorker Worker, void *Data) {
    return RunModal(Caption, Status, AnimationBitmap, CanCancel, [&](TProgressWindow *w) {
               w->OnStart = std::move(OnStart);
               w->Worker = std::move(Worker);
               w->Data = Data;
           }) == 1;
}

bool ProgressExecuteOnce(const QString &Caption, const QString &Status, const QImage *AnimationBitmap, bool CanCancel,
                         TProgressRunEvent OnRun) {
    return RunModal(Caption, Status, AnimationBitmap, CanCancel,
                    [&](TProgressWindow *w) { w->OnRun = std::move(OnRun); }) == 1;
}

void ShowWaitWindow(const QString &Caption, const QString &Text) {
    TProgressWindow *w = ShowModeless(Caption, Text, nullptr, false);
    w->ProgressBar->hide();
    w->labStatus->move(w->labStatus->x(), 18);
    w->show();
    DelayProcessingMessages(0);
}

void InstallProgressWindowHost() {
    static TWidgetProgressHost host;
    SetProgressWindowHost(&host);
}
