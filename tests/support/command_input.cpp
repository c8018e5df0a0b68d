#include "tests/support/command_input.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

namespace vtest {
namespace {

void AnswerSync(const QString &token) {
    bool answered = false;
    const auto answer = [&answered, &token] {
        if (answered)
            return;
        answered = true;
        std::fputs(("synced\t" + token.toUtf8() + '\n').constData(), stdout);
        std::fflush(stdout);
    };
    // An event handled here may open a modal dialog, whose own event loop
    // returns only when the dialog closes: the input is handled once that
    // loop has nothing left to do and waits, the dialog open.
    QMetaObject::Connection nested;
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        nested = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, answer);
    // A round trip to the display puts every event it sent before into the
    // queue; handling one may post more (a repaint, a zero timer), so a few
    // passes, each ending with the paints flushed to the display.
    auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::processEvents();
        if (gui)
            QGuiApplication::sync();
    }
    QObject::disconnect(nested);
    answer();
}

} // namespace

void ReadCommandLines(std::function<void(const QStringList &fields)> OnLine, std::function<void()> OnEnd) {
    std::fputs("syncable\n", stdout);
    std::fflush(stdout);
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, QCoreApplication::instance());
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(input, &QSocketNotifier::activated, input, [input, pending, OnLine, OnEnd] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input->setEnabled(false);
            if (OnEnd)
                OnEnd();
            return;
        }
        pending->append(buffer, static_cast<int>(n));
        qsizetype nl;
        while ((nl = pending->indexOf('\n')) >= 0) {
            const QStringList fields = QString::fromUtf8(pending->left(nl)).split(QLatin1Char('\t'));
            pending->remove(0, nl + 1);
            if (fields.value(0) == QLatin1String("sync"))
                AnswerSync(fields.value(1));
            else if (OnLine)
                OnLine(fields);
        }
    });
}

} // namespace vtest
