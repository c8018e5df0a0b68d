#pragma once
// A lab that does not answer: a loopback port that takes every connection
// and never sends a byte (a stopped server behind a live port, a dead
// proxy). The kernel completes the connections even while no event loop
// runs, so it also stands in for the lab of another process.

#include <QCoreApplication>
#include <QHostAddress>
#include <QString>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace vtest {

class SilentServer {
public:
    SilentServer() {
        // Taken and kept open, unanswered, until the server goes.
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection())
                sockets_.append(socket);
        });
        server_.listen(QHostAddress::LocalHost);
    }
    bool IsListening() const { return server_.isListening(); }
    int Port() const { return server_.serverPort(); }
    // "127.0.0.1:<port>".
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(Port()); }
    // An http address of Path (with its query) on this server.
    QString Url(const QString &path = QStringLiteral("/")) const {
        return QStringLiteral("http://") + Host() + path;
    }

    // The connections made so far, and those the other side has not closed
    // (once this thread's events have run).
    int Connections() {
        QCoreApplication::processEvents();
        return int(sockets_.size());
    }
    int OpenConnections() {
        QCoreApplication::processEvents();
        return int(std::count_if(sockets_.cbegin(), sockets_.cend(),
                                 [](const QTcpSocket *s) { return s->state() == QAbstractSocket::ConnectedState; }));
    }

private:
    QTcpServer server_;
    QList<QTcpSocket *> sockets_; // children of the server
};

} // namespace vtest
