/*
 * Writes crash reports and gathers attachments into a debug folder. On a fatal signal,
 * OnFatalSignal writes the signal name and a raw backtrace to the prepared report path, then
 * re-raises with the default action. On std::terminate or ReportGeneralError, the code logs a
 * message and runs CollectCrashAttachments, which writes each attachment in its own guarded step.
 * SetCrashAttachmentFolder must run before either path can write anything, and InstallCrashHandler
 * wires up the signals and the terminate handler.
 */
#include "core/diagnostics/crash_handler.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/url_placeholders.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/util/files_ext.h"
#include "core/util/ini_engine.h"
#include "platform/files/atomic_file.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <csignal>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Empty until SetCrashAttachmentFolder runs; CollectCrashAttachments does nothing while it is
// empty.
QString g_folder;
TCrashEditorHooks g_hooks;
// The report path as bytes, ready for the signal handler (no allocation there).
char g_reportPath[4096] = {};
// Set while attachments are being collected, so a report raised from inside a step returns an
// empty list instead of starting over.
bool g_handling = false;

// commit is called only when the whole buffer was written.
void WriteBytes(const QString &fileName, const QByteArray &bytes) {
    AtomicFile f(fileName);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size())
        f.commit();
}

void WriteRaw(int fd, const char *text) {
    const ssize_t n = ::write(fd, text, std::strlen(text));
    (void)n;
}

void OnFatalSignal(int sig) {
    // Only async-signal-safe calls here: the report is written with the
    // stack, then the signal takes its normal course.
    if (g_reportPath[0]) {
        const int fd = ::open(g_reportPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            WriteRaw(fd, "Fatal signal ");
            WriteRaw(fd, sigdescr_np(sig) ? sigdescr_np(sig) : "?");
            WriteRaw(fd, "\n");
            void *frames[64];
            const int n = ::backtrace(frames, 64);
            ::backtrace_symbols_fd(frames, n, fd);
            ::close(fd);
        }
    }
    // Restoring the default and raising again makes the process end with the same signal it
    // received.
    std::signal(sig, SIG_DFL);
    ::raise(sig);
}

void OnTerminate() {
    static bool once = false;
    QString what = QStringLiteral("std::terminate");
    if (std::exception_ptr p = std::current_exception()) {
        try {
            std::rethrow_exception(p);
        } catch (const std::exception &e) {
            what = QStringLiteral("Uncaught exception: ") + QString::fromLocal8Bit(e.what());
        } catch (...) {
            what = QStringLiteral("Uncaught exception of unknown type");
        }
    }
    // A second terminate, for example from inside the collection, skips the report and goes
    // straight to abort.
    if (!once) {
        once = true;
        DebugLog(what);
        CollectCrashAttachments(what);
        HandleExceptionNotify(what);
    }
    // Without the default action, abort's SIGABRT would reach OnFatalSignal, which opens the same
    // eurekalog.elf with truncation and would replace the report just written.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

} // namespace

QStringList CrashAttachmentNames() {
    return {"filelist.log", "debug.log", "screenshot.png", "eurekalog.elf", "layers.log", "ini.log",
            "project.dat", "image.jpg", "image.flt", "undo.dat", "redo.dat"};
}

void SetCrashAttachmentFolder(const QString &folder) {
    g_folder = folder;
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("eurekalog.elf"));
    // A path that does not fit together with its terminating zero leaves the previous path in
    // place; the +1 copies that zero.
    if (path.size() < static_cast<qsizetype>(sizeof g_reportPath))
        std::memcpy(g_reportPath, path.constData(), static_cast<size_t>(path.size()) + 1);
}

void SetCrashEditorHooks(TCrashEditorHooks hooks) { g_hooks = std::move(hooks); }

QByteArray SanitizedSettingsForReport(const QString &iniFileName) {
    try {
        TZuMemIniFile ini(iniFileName);
        // Wherever the password is and however often: a hand-edited or
        // merged file may hold it more than once, in any section.
        const QString secret = QStringLiteral("ftp_proxy_password");
        // The loop repeats while the key still exists in a section, so several copies within one
        // section are all removed.
        for (const QString &section : ini.ReadSections())
            while (ini.ValueExists(section, secret))
                ini.DeleteKey(section, secret);
        // The order section is dropped whole before the text is taken.
        ini.EraseSection(QStringLiteral("order"));
        return ini.GetText().toUtf8();
    } catch (const std::exception &) {
        return {};
    }
}

QStringList CollectCrashAttachments(const QString &report) {
    QStringList files;
    if (g_folder.isEmpty() || g_handling)
        return files;
    g_handling = true;
    const auto step = [](const auto &work) {
        try {
            work();
        } catch (...) {
            // One failing attachment must not cost the others.
        }
    };
    step([] {
        if (g_hooks.WriteLayerInfo)
            g_hooks.WriteLayerInfo(g_folder + QStringLiteral("layers.log"));
    });
    step([] {
        if (g_hooks.WriteProjectDat)
            g_hooks.WriteProjectDat(g_folder + QStringLiteral("project.dat"));
    });
    // redo.dat is copied only when the undo copy succeeded.
    step([] {
        if (CopyFileSet(ExpandPath(QStringLiteral("{wtmp}/undo/undo.data")),
                        g_folder + QStringLiteral("undo.dat"), 0))
            CopyFileSet(ExpandPath(QStringLiteral("{wtmp}/redo/redo.data")),
                        g_folder + QStringLiteral("redo.dat"), 0);
    });
    step([] { WriteFileListLog(); });
    step([] {
        const QString ini = ExpandPath(QStringLiteral("{_ini}"));
        if (QFileInfo::exists(ini))
            WriteBytes(g_folder + QStringLiteral("ini.log"), SanitizedSettingsForReport(ini));
    });
    step([&report] { WriteBytes(g_folder + QStringLiteral("eurekalog.elf"), report.toUtf8()); });
    step([] {
        // The screenshot needs a GUI application; under a plain QCoreApplication this step does
        // nothing.
        if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            if (QScreen *screen = app->primaryScreen()) {
                const QPixmap shot = screen->grabWindow(0);
                if (!shot.isNull())
                    shot.save(g_folder + QStringLiteral("screenshot.png"), "PNG");
            }
    });
    // The returned list follows the order of CrashAttachmentNames. It also picks up files that
    // others placed in the folder under those names, such as image.jpg from CopyToDebugFolder.
    for (const QString &name : CrashAttachmentNames())
        if (QFileInfo::exists(g_folder + name))
            files << g_folder + name;
    g_handling = false;
    return files;
}

void HandleExceptionNotify(const QString & /*report*/) {
    const QString text = GetLngTextW(MainLanguageFile(), CurrentOrDefaultLanguage(), QStringLiteral("zudialog"),
                                     QStringLiteral("MsgCEUpdateCheck"));
    LngMessageDlg(FormatWithTitle(text), mtError, MsgButtons({mbOK}), 0);
}

bool ReportGeneralError(const QString &text) {
    const QString report = QDateTime::currentDateTime().toString(Qt::ISODate) +
                           QStringLiteral(" General error: ") + text;
    DebugLog(report);
    // Returns true only when collection ran and found at least one file; with no folder set, or
    // during another collection, it is false.
    return !CollectCrashAttachments(report).isEmpty();
}

void InstallCrashHandler() {
    // Resolve backtrace's library now: loading it inside a signal handler is unsafe.
    void *warm[2];
    ::backtrace(warm, 2);
    // The alternate stack lets the handler run even when SIGSEGV comes from an exhausted stack.
    static char altStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    ::sigaltstack(&ss, nullptr);
    struct sigaction sa{};
    sa.sa_handler = OnFatalSignal;
    // SA_RESETHAND restores the default action on entry, so a fault inside the handler ends the
    // process instead of looping.
    sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS})
        ::sigaction(sig, &sa, nullptr);
    std::set_terminate(OnTerminate);
}
