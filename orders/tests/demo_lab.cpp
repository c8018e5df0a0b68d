#include "orders/tests/demo_lab.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace otest {

bool DemoLab::Start(const QStringList &faults) {
    Stop();
    QFile::remove(work_.filePath(QStringLiteral("lab.log")));
    if (vtest::RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")}).exitCode != 0)
        return false;
    password_ = QStringLiteral("pw-%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VOLUMBRA_LAB_PASSWORD"), password_);
    process_.setProcessEnvironment(env);
    process_.setProgram(QStringLiteral("python3"));
    process_.setArguments(QStringList{vtest::SourcePath(QStringLiteral("edition/lab/lab.py")), QStringLiteral("--root"),
                                      root_.path(), QStringLiteral("--log"), work_.filePath(QStringLiteral("lab.log"))} +
                          faults);
    process_.start();
    if (!process_.waitForStarted(10000))
        return false;
    static const QRegularExpression ports(QStringLiteral("ftp=(\\d+) http=(\\d+)"));
    QByteArray out;
    while (!out.contains('\n') && process_.waitForReadyRead(15000))
        out += process_.readAllStandardOutput();
    const QRegularExpressionMatch m = ports.match(QString::fromUtf8(out));
    if (!m.hasMatch())
        return false;
    ftpPort_ = m.captured(1).toInt();
    httpPort_ = m.captured(2).toInt();
    return true;
}

QString DemoLab::OfferDemoTemplate() const {
    const QString demo = vtest::DataPath(QStringLiteral("projects/summer.vbk"));
    const QString offered = root_.filePath(QStringLiteral("templates/summer.vbk"));
    if (!QFileInfo(demo).isFile() || !QDir().mkpath(root_.filePath(QStringLiteral("templates"))) ||
        !QFile::copy(demo, offered))
        return {};
    return offered;
}

void DemoLab::Stop() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString DemoLab::NotifyUrl(const QString &name, qint64 size) const {
    return QStringLiteral("http://127.0.0.1:%1/transfer?zuo=%2&zuosize=%3").arg(httpPort_).arg(name).arg(size);
}

QStringList DemoLab::Log() const {
    QFile f(work_.filePath(QStringLiteral("lab.log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray DemoLab::Stderr() { return process_.readAllStandardError(); }

} // namespace otest
