#include "tests/support/command_input.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <unistd.h>

namespace vtest {

void ReadCommandLines(std::function<void(const QStringList &fields)> OnLine, std::function<void()> OnEnd) {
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
            if (OnLine)
                OnLine(fields);
        }
    });
}

} // namespace vtest
