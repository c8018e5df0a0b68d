/*
 * Runs one named scene of a GUI test driver in a QApplication with the program's style, and talks
 * to the test through standard input and output. Scenes register into a name-keyed map before main
 * runs; main looks up its first argument, hands the remaining arguments to the scene once the
 * event loop runs, and passes each input line other than "quit" to the handler set by OnCommand. A
 * window is reported only after a polling timer sees it exposed.
 */
#include "tests/support/gui_driver.h"

#include "controls/common/program_style.h"
#include "tests/support/command_input.h"
#include "tests/support/url_catcher.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <map>
#include <string>

namespace vgui {
namespace {

// A function-local static, so scenes registered from static initializers in other files find the
// map built, whatever the order of initialization.
std::map<std::string, TScene> &Scenes() {
    static std::map<std::string, TScene> scenes;
    return scenes;
}

std::function<void(const QStringList &)> &CommandHandler() {
    static std::function<void(const QStringList &)> handler;
    return handler;
}

} // namespace

void RecordOpenedUrls() {
    auto *catcher = new vtest::TUrlCatcher(qApp);
    catcher->OnOpen = [](const QUrl &url) { Report({QStringLiteral("open"), url.toString(QUrl::FullyEncoded)}); };
}

bool RegisterScene(const char *name, TScene scene) {
    // A second scene of the same name replaces the first; the constant true lets the macro
    // initialize a static bool with this call.
    Scenes()[name] = std::move(scene);
    return true;
}

void Report(const QStringList &fields) {
    // Flushed at once: stdout to a pipe is block-buffered, and the test waits for each line.
    std::fputs((fields.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void ReportWhenShown(QWidget *window, const QString &name, std::function<void(QWidget *)> then) {
    // Exposed means mapped by the window manager and painted at least once.
    auto *timer = new QTimer(qApp);
    // The QPointer turns null when the window is destroyed, which stops the polling instead of
    // touching a freed widget.
    QPointer<QWidget> w(window);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, w, name, then] {
        if (!w) {
            timer->deleteLater();
            return;
        }
        if (w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed()) {
            timer->deleteLater();
            // One more pass so that the first paint reaches the server.
            QTimer::singleShot(50, qApp, [w, name, then] {
                if (!w)
                    return;
                Report({QStringLiteral("window"), name, QString::number(w->winId())});
                if (then)
                    then(w);
            });
        }
    });
    timer->start(20);
}

void ReportNextModal(const QString &name, std::function<void(QWidget *)> then) {
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, name, then] {
        // Polled every 20 ms, since the modal window appears only once the call that opens it runs
        // its own loop.
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->deleteLater();
            ReportWhenShown(w, name, then);
        }
    });
    timer->start(20);
}

void ShowAndReport(QWidget *window, const QString &name) {
    window->show();
    ReportWhenShown(window, name);
}

void OnCommand(std::function<void(const QStringList &fields)> handler) { CommandHandler() = std::move(handler); }

} // namespace vgui

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(CreateProgramStyle());
    const QStringList args = QCoreApplication::arguments().mid(1);
    const auto scene = vgui::Scenes().find(args.value(0).toStdString());
    if (scene == vgui::Scenes().end()) {
        std::fprintf(stderr, "no such scene: %s\n", args.value(0).toLocal8Bit().constData());
        return 2;
    }

    vtest::ReadCommandLines(
        [](const QStringList &fields) {
            if (fields.value(0) == QLatin1String("quit"))
                QCoreApplication::exit(0);
            else if (vgui::CommandHandler())
                vgui::CommandHandler()(fields);
        },
        [] { QCoreApplication::exit(0); });
    // A driver never outlives a hung test.
    QTimer::singleShot(120000, &app, [] { QCoreApplication::exit(99); });
    // Deferred until app.exec runs, so modal loops the scene opens already have command input in
    // place.
    QTimer::singleShot(0, &app, [&] { scene->second(args.mid(1)); });
    return app.exec();
}
