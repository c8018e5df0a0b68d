#include "tests/support/demo_installation.h"

#include <QFile>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <exception>

namespace vtest {

namespace {

// A loopback port that refuses every connection while this process runs: a
// socket bound to it that never listens keeps anyone else from taking it.
int RefusingLoopbackPort() {
    static const int port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return 0;
        return int(ntohs(address.sin_port));
    }();
    return port;
}

// The program asks the lab for a new version and new price lists by itself
// at every start ([update]). The edition names the demo lab at fixed ports
// of this computer, where a lab started by hand (scripts/demo-lab.sh) would
// answer: its price list replaces the edition's, which then sets no
// lay-flat limit for the assistant to tell, and it may offer an update. So
// an installation's own asks are refused, whatever runs here; a test that
// wants a lab points the installation at one of its own.
bool RefuseLabAsksAtStart(const QString &productFile, QString &error) {
    try {
        TZuMemIniFile ini(productFile);
        // "host:port" of a server or an address.
        static const QRegularExpression authority(QStringLiteral("^(?:\\w+://)?([^/?]+)"));
        const QString refused = QStringLiteral("127.0.0.1:%1").arg(RefusingLoopbackPort());
        for (const char *key : {"server", "updatelink", "pricelink"}) {
            QString value = ini.ReadString(QStringLiteral("update"), QLatin1String(key));
            const QRegularExpressionMatch m = authority.match(value);
            if (m.hasMatch())
                ini.WriteString(QStringLiteral("update"), QLatin1String(key),
                                value.replace(m.capturedStart(1), m.capturedLength(1), refused));
        }
        ini.UpdateFile();
        return true;
    } catch (const std::exception &e) {
        error = productFile + QStringLiteral(": ") + QString::fromLocal8Bit(e.what());
        return false;
    }
}

} // namespace

TDemoInstallation::TDemoInstallation(const QString &folder) : folder_(folder) {}

bool TDemoInstallation::Create(const QString &driverProgram) {
    const QString bin = QStringLiteral(VOLUMBRA_BINARY_DIR "/bin");
    const QString inst = folder_ + QStringLiteral("/inst");
    // Programs and libraries are hard-linked: the checkout program alone is
    // some 160 MB in a sanitizer build, copied for every screen test before.
    // Tests never write into them in place (a stand-in replaces the file).
    const auto place = [](const QFileInfo &fi, const QString &target) {
        if (fi.isExecutable() || fi.suffix() == QLatin1String("so")) {
            const QByteArray from = QFile::encodeName(fi.filePath());
            const QByteArray to = QFile::encodeName(target);
            if (::link(from.constData(), to.constData()) == 0)
                return true;
        }
        return QFile::copy(fi.filePath(), target);
    };
    const auto copyTree = [&place](const QString &from, const QString &to, const auto &self) -> bool {
        if (!QDir().mkpath(to))
            return false;
        const QDir dir(from);
        for (const QFileInfo &fi : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            const QString target = to + QLatin1Char('/') + fi.fileName();
            if (fi.isDir() ? !self(fi.filePath(), target, self) : !place(fi, target))
                return false;
        }
        return true;
    };
    for (const char *sub : {"data", "help", "lib"}) {
        const QString from = bin + QLatin1Char('/') + QLatin1String(sub);
        if (QFileInfo(from).isDir() && !copyTree(from, inst + QLatin1Char('/') + QLatin1String(sub), copyTree)) {
            error_ = QStringLiteral("cannot copy ") + from;
            return false;
        }
    }
    const QString product = inst + QStringLiteral("/data/license.dat");
    if (QFileInfo::exists(product) && !RefuseLabAsksAtStart(product, error_))
        return false;
    for (const QFileInfo &fi : QDir(bin).entryInfoList({QStringLiteral("volumbra*.lng"), QStringLiteral("volumbra.ini")},
                                                       QDir::Files))
        if (!QFile::copy(fi.filePath(), inst + QLatin1Char('/') + fi.fileName())) {
            error_ = QStringLiteral("cannot copy ") + fi.filePath();
            return false;
        }
    // The installation is the folder of the executable: a hard link keeps
    // that path (a symbolic link would be resolved back to bin/).
    const QByteArray from = QFile::encodeName(driverProgram);
    const QByteArray to = QFile::encodeName(Exe());
    if (::link(from.constData(), to.constData()) != 0 && !QFile::copy(driverProgram, Exe())) {
        error_ = QStringLiteral("cannot place ") + driverProgram;
        return false;
    }
    for (const char *sub : {"home/Documents", "home/.local/share", "home/.config", "home/.cache", "tmp", "run"})
        QDir().mkpath(folder_ + QLatin1Char('/') + QLatin1String(sub));
    QFile::setPermissions(folder_ + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

QString TDemoInstallation::UserIni() const {
    return folder_ + QStringLiteral("/home/Documents/Volumbra/Program Data/volumbra.ini");
}

QProcessEnvironment TDemoInstallation::Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const auto at = [this](const char *sub) { return folder_ + QLatin1Char('/') + QLatin1String(sub); };
    env.insert(QStringLiteral("HOME"), at("home"));
    env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), at("home/Documents"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), at("home/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), at("home/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), at("home/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), at("run"));
    env.insert(QStringLiteral("TMPDIR"), at("tmp"));
    return env;
}

} // namespace vtest
