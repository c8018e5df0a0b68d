#include "core/util/single_instance.h"

#include "core/util/codepage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcInstance, "volumbra.instance")

constexpr char kMagic[4] = {'V', 'L', 'M', 'B'};
constexpr quint32 kMaxMessage = 64 * 1024;

QString SocketName(const QString &title) {
    QString readable;
    for (QChar c : title.left(32))
        readable += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QChar(u'_');
    const QByteArray hash = QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Md5).toHex().left(8);
    return readable + u'-' + QString::number(getuid()) + u'-' + QString::fromLatin1(hash);
}

bool PeerIsSameUser(QLocalSocket *socket) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == getuid();
}

QPointer<TSingleInstanceGuard> g_namedMutex;

} // namespace

TSingleInstanceGuard::TSingleInstanceGuard(const QString &Title, const QString &SocketFolder, QObject *parent)
    : QObject(parent) {
    QString folder = SocketFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                                            : SocketFolder;
    QDir().mkpath(folder);
    socketPath_ = QDir(folder).filePath(SocketName(Title));

    // The lock keeps two instances starting at the same moment from both
    // deciding they are the first.
    QLockFile lock(socketPath_ + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(10000))
        qCWarning(lcInstance) << "could not lock" << lock.fileName();

    QLocalSocket probe;
    probe.connectToServer(socketPath_);
    if (probe.waitForConnected(2000)) {
        probe.disconnectFromServer();
        return; // another instance listens
    }
    // Nobody answers: a socket file left here is from an instance that died.
    QLocalServer::removeServer(socketPath_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_))
        qCWarning(lcInstance) << "cannot listen on" << socketPath_ << server_->errorString();
    connect(server_.get(), &QLocalServer::newConnection, this, &TSingleInstanceGuard::Accept);
    first_ = true;
}

TSingleInstanceGuard::~TSingleInstanceGuard() {
    if (server_)
        server_->close();
}

void TSingleInstanceGuard::Accept() {
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        if (!PeerIsSameUser(socket)) {
            qCWarning(lcInstance) << "refused a hand-over from another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A peer that does not finish its message in time is dropped.
        QTimer::singleShot(5000, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() < 8)
                return;
            const QByteArray head = socket->peek(8);
            const quint32 length = qFromLittleEndian<quint32>(head.constData() + 4);
            if (memcmp(head.constData(), kMagic, 4) != 0 || length > kMaxMessage) {
                socket->abort();
                return;
            }
            if (socket->bytesAvailable() < 8 + static_cast<qint64>(length))
                return;
            socket->read(8);
            const QByteArray utf8 = socket->read(length);
            if (!IsValidUtf8(utf8)) {
                socket->abort();
                return;
            }
            socket->write("K", 1);
            socket->flush();
            socket->disconnectFromServer();
            emit ArgumentReceived(QString::fromUtf8(utf8));
        });
    }
}

bool TSingleInstanceGuard::HandOver(const QString &Argument, int TimeoutMs) {
    const QByteArray utf8 = Argument.toUtf8();
    if (static_cast<quint32>(utf8.size()) > kMaxMessage)
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(TimeoutMs))
        return false;
    QByteArray message(kMagic, 4);
    char length[4];
    qToLittleEndian<quint32>(static_cast<quint32>(utf8.size()), length);
    message.append(length, 4).append(utf8);
    socket.write(message);
    if (!socket.waitForBytesWritten(TimeoutMs))
        return false;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(TimeoutMs))
            return false;
    return socket.read(1) == "K";
}

void CreateNamedMutex(const QString &Name) {
    if (!g_namedMutex)
        g_namedMutex = new TSingleInstanceGuard(Name, {}, QCoreApplication::instance());
}

TSingleInstanceGuard *NamedMutex() { return g_namedMutex.data(); }
