#include "tests/support/demo_installation.h"

#include <QFile>

#include <unistd.h>

namespace vtest {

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
