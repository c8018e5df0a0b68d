#include "controls/progress/progress_window.h"

#include "controls/i18n/form_language.h"
#include "controls/progress/animated_image.h"
#include "core/i18n/language_file.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/util/drawing.h"
#include "core/environment/settings.h"
#include "core/util/ini_engine.h"
#include "core/util/interface_wait.h"
#include "tests/support/gui_session.h"
#include "tests/support/modal_watch.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <stdexcept>

namespace {

class ProgressTest : public vtest::TempDirTest {
protected:
    void SetUp() override {
        vtest::WriteFileBytes(DefaultLanguageFileName(),
                              "$ENGLISH\r\n[PROGRESSWINDOW]\r\nbtCancel-Caption=\"Cancel\"\r\n"
                              "ProgressWindow-Caption=\"Please wait\"\r\nTxtWaitForLab=\"Waiting for the lab\"\r\n"
                              "$HEBREW\r\n[PROGRESSWINDOW]\r\nbtCancel-Caption=\"\xE1\xE9\xE8\xE5\xEC\"\r\n"
                              "ProgressWindow-Caption=\"\xF0\xE0\"\r\nTxtWaitForLab=\"\xEE\xEE\xFA\xE9\xF0\xE9\xED\"\r\n");
        SetLanguage("english");
        SetLanguageIniFile(Path(QStringLiteral("user.ini")));
        InstallWidgetLanguageSupport();
        InstallProgressWindowHost();
    }
    void TearDown() override {
        while (ProgressWindow)
            delete ProgressWindow.data();
        SetProgressWindowHost(nullptr);
        SetLanguageApplier(nullptr);
        SetMessageDialogHost(nullptr);
        SetLanguageIniFile({});
        SetCurrentLanguage({});
        QFile::remove(DefaultLanguageFileName());
        ClearLanguageListCache();
        TLanguageSource::ClearSectionCache();
    }
    void SetLanguage(const char *language) {
        SetCurrentLanguage(QLatin1String(language));
        TZuMemIniFile ini(Path(QStringLiteral("user.ini")));
        ini.WriteString(QStringLiteral("common"), QStringLiteral("language"), QLatin1String(language));
        ini.UpdateFile();
        ClearLanguageListCache();
        TLanguageSource::ClearSectionCache();
    }
};

int TextWidth(const QString &text) {
    QLabel label;
    return label.fontMetrics().boundingRect(QRect(0, 0, 10000, 0), Qt::TextWordWrap, text).width();
}

// Client width W + 163 with Cancel, W + 72 without, W + 88 without Cancel in
// a right-to-left language; W is the status text's width, at least 198.
TEST_F(ProgressTest, WindowWidthFollowsTheStatusText) {
    const QString wide = QStringLiteral("Saving the photo book with all its pictures and texts");
    ASSERT_GT(TextWidth(wide), 198);
    const struct {
        const char *language;
        QString status;
        bool cancel;
        int chrome;
    } cases[] = {
        {"english", QString(), true, 163},  {"english", QStringLiteral("Saving"), false, 72},
        {"english", wide, true, 163},       {"english", wide, false, 72},
        {"hebrew", wide, false, 88},        {"hebrew", QStringLiteral("x"), true, 163},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.status.toStdString() + (c.cancel ? " cancel" : ""));
        SetLanguage(c.language);
        TProgressWindow w(nullptr, QStringLiteral("Title"), c.status, nullptr, c.cancel);
        const int bar = qMax(198, TextWidth(c.status));
        EXPECT_EQ(w.ProgressBar->width(), bar);
        EXPECT_EQ(w.width(), bar + c.chrome) << "rtl " << w.LNGSource->IsRightToLeft();
        EXPECT_EQ(w.height(), 65);
        EXPECT_EQ(w.btCancel->isVisibleTo(&w), c.cancel);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Title"));
        const bool rtl = QLatin1String(c.language) == QLatin1String("hebrew");
        EXPECT_EQ(w.layoutDirection() == Qt::RightToLeft, rtl);
        // Mirrored: the animation at the right, the bar left of it, Cancel at the left.
        if (rtl) {
            EXPECT_GT(w.AnimatedImage->x(), w.ProgressBar->x() + w.ProgressBar->width() - 1);
            if (c.cancel)
                EXPECT_EQ(w.btCancel->x(), 12);
            else
                EXPECT_EQ(w.AnimatedImage->geometry().right(), w.width() - 12 - 1);
        } else {
            EXPECT_EQ(w.AnimatedImage->x(), 12);
            EXPECT_EQ(w.ProgressBar->x(), 56);
            EXPECT_EQ(w.labStatus->x(), 60);
        }
        EXPECT_EQ(w.cursor().shape(), c.cancel ? Qt::ArrowCursor : Qt::WaitCursor);
    }
}

TEST_F(ProgressTest, LongStatusStaysOnTheScreenAndPlain) {
    const QString status = QStringLiteral("<b>not bold</b> ") + QStringLiteral("word ").repeated(400);
    TProgressWindow w(nullptr, {}, status, nullptr, true);
    const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
    EXPECT_LE(w.width(), screen);
    EXPECT_GE(w.ProgressBar->width(), 198);
    EXPECT_EQ(w.labStatus->textFormat(), Qt::PlainText);
    EXPECT_EQ(w.labStatus->text(), status);
    w.SetStatus(QStringLiteral("<i>next</i>"));
    EXPECT_EQ(w.StatusText, QStringLiteral("<i>next</i>"));
    EXPECT_EQ(w.labStatus->text(), QStringLiteral("<i>next</i>"));
}

TEST_F(ProgressTest, SetPositionOnlyRaisesAndThenProcessesMessagesOnce) {
    TProgressWindow w(nullptr, {}, {}, nullptr, false);
    int runs = 0;
    const auto queue = [&] { QMetaObject::invokeMethod(qApp, [&] { ++runs; }, Qt::QueuedConnection); };
    queue();
    w.SetPosition(50, 0);
    EXPECT_EQ(w.Position(), 50);
    EXPECT_EQ(runs, 1);
    queue();
    w.SetPosition(40, 0);
    w.SetPosition(50, 0);
    EXPECT_EQ(w.Position(), 50);
    EXPECT_EQ(runs, 1);
    // -1: the bar moves, nothing is processed.
    w.SetPosition(60, -1);
    EXPECT_EQ(w.Position(), 60);
    EXPECT_EQ(runs, 1);
    w.SetPosition(70, 0);
    EXPECT_EQ(runs, 2);
    w.ResetPosition();
    EXPECT_EQ(w.Position(), 0);
}

TEST_F(ProgressTest, WorkerDoneAtOnceRunsOnceWithStepZero) {
    QList<int> steps;
    void *seen = nullptr;
    int data = 7;
    EXPECT_TRUE(ProgressExecuteLoop(
        {}, {}, nullptr, false, nullptr,
        [&](TProgressWindow *sender, void *d, int &step, int &position, int &waitMs, quint8 &done) {
            EXPECT_EQ(sender, ProgressWindow.data());
            EXPECT_EQ(waitMs, -1);
            steps << step;
            seen = d;
            position = 30;
            done = 2;
        },
        &data));
    EXPECT_EQ(steps, QList<int>{0});
    EXPECT_EQ(seen, &data);
    EXPECT_TRUE(ProgressWindow.isNull());
}

TEST_F(ProgressTest, WorkerEndings) {
    const struct {
        const char *name;
        int failStep; // throws in this step (-1: never)
        quint8 lastDone;
        bool result;
    } cases[] = {
        {"done 2", -1, 2, true},
        {"done 3", -1, 3, true},
        {"done 1", -1, 1, false},
        {"throws", 2, 2, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int bar = -1;
        QList<int> steps;
        const bool result = ProgressExecuteLoop(
            {}, {}, nullptr, true, nullptr,
            [&](TProgressWindow *sender, void *, int &step, int &position, int &, quint8 &done) {
                bar = sender->Position();
                steps << step;
                if (step == c.failStep)
                    throw std::runtime_error("disk full");
                position = (step + 1) * 10;
                if (step == 2)
                    done = c.lastDone;
            },
            nullptr);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(steps, (QList<int>{0, 1, 2}));
        EXPECT_EQ(bar, 20);
    }
}

// The bar keeps the second pass's position when the third throws.
TEST_F(ProgressTest, ThrowingPassLeavesTheBarOfThePassBefore) {
    int atEnd = -1;
    const bool result = ProgressExecuteLoop(
        {}, {}, nullptr, false, nullptr,
        [&](TProgressWindow *sender, void *, int &step, int &position, int &, quint8 &) {
            if (step == 2) {
                atEnd = sender->Position();
                throw std::runtime_error("broken");
            }
            position = step == 0 ? 40 : 25; // a worker may lower the bar
        },
        nullptr);
    EXPECT_FALSE(result);
    EXPECT_EQ(atEnd, 25);
}

TEST_F(ProgressTest, CancelDuringTheLoopWinsOverALaterDone) {
    bool cancelled = false;
    const bool result = ProgressExecuteLoop(
        {}, {}, nullptr, true, nullptr,
        [&](TProgressWindow *sender, void *, int &step, int &, int &, quint8 &done) {
            if (step == 0) {
                // The click arrives while the work lets messages through.
                QTimer::singleShot(0, sender->btCancel, &QPushButton::click);
                sender->SetPosition(50, 0);
                cancelled = sender->Cancelled;
            }
            if (step == 1)
                done = 2;
        },
        nullptr);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(result);
}

TEST_F(ProgressTest, OnceReportsFailureAndExceptions) {
    const struct {
        const char *name;
        std::function<void(bool &)> run;
        bool result;
    } cases[] = {
        {"ok", [](bool &) {}, true},
        {"failed", [](bool &failed) { failed = true; }, false},
        {"throws", [](bool &) { throw std::runtime_error("no"); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        EXPECT_EQ(ProgressExecuteOnce({}, {}, nullptr, false,
                                      [&](TProgressWindow *sender, bool &failed) {
                                          ++calls;
                                          EXPECT_TRUE(sender->isVisible());
                                          c.run(failed);
                                      }),
                  c.result);
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(ProgressTest, StepRunsPerTickUntilTheWorkEndsIt) {
    int ticks = 0, starts = 0;
    EXPECT_EQ(ProgressExecute(
                  {}, {}, nullptr, false, nullptr, [&](TProgressWindow *) { ++starts; },
                  [&](TProgressWindow *sender, int &position) {
                      ++ticks;
                      position += 10;
                      if (ticks == 3) {
                          EXPECT_EQ(sender->Position(), 20);
                          sender->Finish();
                      }
                  }),
              1);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ticks, 3);
    // A callback's own modal result is the routine's result.
    EXPECT_EQ(ProgressExecute({}, {}, nullptr, false, nullptr, nullptr,
                              [](TProgressWindow *sender, int &) { sender->SetModalResult(6); }),
              6);
}

TEST_F(ProgressTest, ExceptionsOfStartAndStepEndTheRunWithCancel) {
    EXPECT_EQ(ProgressExecute({}, {}, nullptr, false, nullptr,
                              [](TProgressWindow *) { throw std::runtime_error("start"); }, nullptr),
              2);
    int ticks = 0;
    EXPECT_EQ(ProgressExecute({}, {}, nullptr, false, nullptr, nullptr,
                              [&](TProgressWindow *, int &) {
                                  if (++ticks == 2)
                                      throw std::runtime_error("step");
                              }),
              2);
    EXPECT_EQ(ticks, 2);
}

void SendKey(QWidget *w, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &press);
}

TEST_F(ProgressTest, AltF4NeverClosesEscCancelsOnlyWithCancelShown) {
    for (const bool canCancel : {false, true}) {
        SCOPED_TRACE(canCancel);
        int ticks = 0, cancels = 0;
        const int result = ProgressExecute(
            {}, {}, nullptr, canCancel, [&](TProgressWindow *) { ++cancels; }, nullptr,
            [&](TProgressWindow *sender, int &) {
                ++ticks;
                if (ticks == 1) {
                    SendKey(sender, Qt::Key_F4, Qt::AltModifier);
                    sender->close();
                } else if (ticks == 2) {
                    SendKey(sender, Qt::Key_Escape, Qt::NoModifier);
                } else if (ticks == 3) {
                    sender->Finish();
                }
            });
        EXPECT_EQ(result, canCancel ? 2 : 1);
        EXPECT_EQ(ticks, canCancel ? 2 : 3);
        EXPECT_EQ(cancels, canCancel ? 1 : 0);
    }
}

TEST_F(ProgressTest, ModelessWindowsNestAndHandTheGlobalBack) {
    ShowProgressWindow(QStringLiteral("Outer"), QStringLiteral("Working"), nullptr, true);
    QPointer<TProgressWindow> outer = ProgressWindow;
    ASSERT_FALSE(outer.isNull());
    EXPECT_TRUE(outer->isVisible());
    EXPECT_TRUE(HasProgressWindow());
    ProgressWindowSetPosition(30, -1);
    EXPECT_EQ(outer->Position(), 30);

    // A modal run inside: the work sees its own window, the outer one comes back.
    EXPECT_TRUE(ProgressExecuteOnce({}, {}, nullptr, false, [&](TProgressWindow *sender, bool &) {
        EXPECT_EQ(ProgressWindow.data(), sender);
        EXPECT_NE(sender, outer.data());
    }));
    EXPECT_EQ(ProgressWindow.data(), outer.data());

    ShowWaitWindow(QStringLiteral("Wait"), QStringLiteral("Please wait"));
    QPointer<TProgressWindow> wait = ProgressWindow;
    ASSERT_NE(wait.data(), outer.data());
    EXPECT_FALSE(wait->ProgressBar->isVisibleTo(wait));
    EXPECT_EQ(wait->labStatus->y(), 18);
    EXPECT_FALSE(wait->btCancel->isVisibleTo(wait));
    EXPECT_EQ(wait->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(wait->AnimatedImage->NumFrames(), LoadBitmapResource(QStringLiteral("PB_WAITANI")).width() / 32);

    // A Cancel click leaves a modeless window open; the caller sees it.
    outer->btCancel->click();
    EXPECT_TRUE(outer->Cancelled);
    EXPECT_FALSE(ProgressWindowCancelled()); // the wait window is the global one

    FreeProgressWindow();
    EXPECT_TRUE(wait.isNull());
    EXPECT_EQ(ProgressWindow.data(), outer.data());
    EXPECT_TRUE(ProgressWindowCancelled());
    EXPECT_TRUE(outer->isVisible());
    FreeProgressWindow();
    EXPECT_TRUE(ProgressWindow.isNull());
    EXPECT_FALSE(HasProgressWindow());
    // Nothing left: the calls do nothing.
    ProgressWindowSetPosition(10, 0);
    FreeProgressWindow();
}

// Work that runs under a modal routine's window and frees "its" window at
// the end (as work that shows one only when none is shown does) must not
// free the routine's: the routine still runs on it.
TEST_F(ProgressTest, FreeingLeavesTheModalRoutinesWindowAlone) {
    QPointer<TProgressWindow> modal;
    EXPECT_TRUE(ProgressExecuteOnce({}, {}, nullptr, false, [&](TProgressWindow *sender, bool &) {
        modal = sender;
        EXPECT_TRUE(HasProgressWindow());
        FreeProgressWindow();
        EXPECT_FALSE(modal.isNull());
        EXPECT_EQ(ProgressWindow.data(), sender);
        sender->SetPosition(50, -1);
        // A window the work showed itself is freed, and the routine's comes back.
        ShowProgressWindow(QStringLiteral("Inner"), {}, nullptr, false);
        EXPECT_NE(ProgressWindow.data(), sender);
        FreeProgressWindow();
        EXPECT_EQ(ProgressWindow.data(), sender);
    }));
    EXPECT_TRUE(modal.isNull()); // freed by its routine
    EXPECT_TRUE(ProgressWindow.isNull());
}

// Shown while a modal dialog runs, the window belongs to that dialog: Qt
// gives input only to the modal dialog's own windows, and its Cancel must
// be clickable.
TEST_F(ProgressTest, ModelessWindowOverAModalDialogTakesInput) {
    QDialog dialog;
    QPointer<TProgressWindow> shown;
    bool blocked = true;
    QTimer::singleShot(0, &dialog, [&] {
        ShowProgressWindow(QStringLiteral("Scan"), QStringLiteral("Scanning"), nullptr, true);
        shown = ProgressWindow;
        if (shown)
            blocked = QApplication::activeModalWidget() != &dialog || shown->parentWidget() != &dialog;
        FreeProgressWindow();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_FALSE(blocked);
    EXPECT_TRUE(shown.isNull()) << "freed by its caller, not left to the dialog";
}

// The wait for the lab's answer, in both languages: a small application-
// modal window with the text and Cancel but no bar, under the arrow over
// the caller's hourglass; Esc cancels the wait, which then ends at once,
// and the window and the arrow go with it.
TEST_F(ProgressTest, TheLabWaitWindowEndsTheWaitWithEscape) {
    const struct {
        const char *language;
        QString caption, text;
    } cases[] = {
        {"english", QStringLiteral("Please wait"), QStringLiteral("Waiting for the lab")},
        {"hebrew", QStringLiteral("\u05e0\u05d0"), QStringLiteral("\u05de\u05de\u05ea\u05d9\u05e0\u05d9\u05dd")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        SetLanguage(c.language);
        QPointer<TProgressWindow> shown;
        QElapsedTimer clock;
        clock.start();
        qint64 shownAt = -1, escapeAt = -1;
        Qt::CursorShape cursor = Qt::BlankCursor;
        vtest::ModalWatch watch(
            [&](QWidget *window) {
                auto *w = static_cast<TProgressWindow *>(window);
                shown = w;
                shownAt = clock.elapsed();
                EXPECT_EQ(w->windowTitle(), c.caption);
                EXPECT_EQ(w->labStatus->text(), c.text);
                EXPECT_FALSE(w->ProgressBar->isVisibleTo(w));
                EXPECT_TRUE(w->btCancel->isVisibleTo(w));
                EXPECT_EQ(w->layoutDirection() == Qt::RightToLeft,
                          QLatin1String(c.language) == QLatin1String("hebrew"));
                EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
                EXPECT_TRUE(ProgressWindow.isNull()) << "not the global window of the work's progress";
                cursor = QGuiApplication::overrideCursor()->shape();
                escapeAt = clock.elapsed();
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(w, &escape);
                EXPECT_FALSE(w->btCancel->isEnabled());
            },
            vtest::ModalWatch::Of<TProgressWindow>());
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const bool waited = RunAwayFromInterface([](const TCancelFlag &cancel) { cancel.Wait(600000); });
        const qint64 endedAt = clock.elapsed();
        EXPECT_FALSE(waited);
        EXPECT_GE(shownAt, kWaitWindowDelayMs);
        EXPECT_LE(shownAt, vtest::ScaledWaitMs(500));
        EXPECT_LE(endedAt - escapeAt, vtest::ScaledWaitMs(1000));
        EXPECT_EQ(cursor, Qt::ArrowCursor);
        EXPECT_TRUE(shown.isNull()) << "the window went with the wait";
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QGuiApplication::restoreOverrideCursor();
    }
}

TEST_F(ProgressTest, WithoutAHostNothingIsShown) {
    SetProgressWindowHost(nullptr);
    ShowProgressWindow(QStringLiteral("x"), {}, nullptr, false);
    EXPECT_TRUE(ProgressWindow.isNull());
    EXPECT_FALSE(HasProgressWindow());
    ProgressWindowSetPosition(10, 0);
    FreeProgressWindow();
}

TEST_F(ProgressTest, AnimationTakesTheCallersStrip) {
    QImage strip(7 * 32, 32, QImage::Format_ARGB32);
    strip.fill(Qt::red);
    TProgressWindow w(nullptr, {}, {}, &strip, false);
    EXPECT_EQ(w.AnimatedImage->NumFrames(), 7);
    EXPECT_TRUE(w.AnimatedImage->Active());
    EXPECT_EQ(w.AnimatedImage->Interval(), 150);
    strip.fill(Qt::blue); // the window keeps its own copy
    EXPECT_EQ(w.AnimatedImage->Glyph().pixel(0, 0), QColor(Qt::red).rgb());
}

} // namespace
