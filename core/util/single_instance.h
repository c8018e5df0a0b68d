#pragma once
// One running instance per user and product title. The first instance
// listens on a local socket in the user's private runtime folder; a later
// instance finds it there and hands over its command-line argument, which
// the first instance receives as a signal. Connections from other users are
// refused.
//
// Hand-over message: "VLMB", the byte length as a little-endian 32-bit
// number (at most 64 KiB), the argument as UTF-8. The answer is the byte "K".

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

class TSingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    // SocketFolder: where the socket lives; the user's runtime folder when empty.
    explicit TSingleInstanceGuard(const QString &Title, const QString &SocketFolder = {},
                                  QObject *parent = nullptr);
    ~TSingleInstanceGuard() override;

    // True when no other instance was running: this one now owns the name.
    bool IsFirstInstance() const { return first_; }
    // In a later instance: hands Argument (empty when there is none) to the
    // running one; true when it confirmed within the time.
    bool HandOver(const QString &Argument, int TimeoutMs = 5000);
    QString SocketPath() const { return socketPath_; }

signals:
    // In the first instance: another instance started with this argument.
    void ArgumentReceived(const QString &Argument);

private:
    void Accept();

    QString socketPath_;
    bool first_ = false;
    std::unique_ptr<QLocalServer> server_;
};

// Creates the process-wide guard for Name; it lives as long as the
// application object (the named mutex the program keeps for its run).
void CreateNamedMutex(const QString &Name);
// The guard that CreateNamedMutex made, or null.
TSingleInstanceGuard *NamedMutex();
