#pragma once
// The order flow: the lab must answer, the customer completes an order
// description in the checkout program, the project is packed into an order
// archive carrying that description, and the archive is uploaded.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;
class TFBEdit;
class TLanguageSource;

// The description lines of the open project (UTF-8, CR LF), the customer's
// keys empty for the checkout program to fill.
QByteArray OrderDescription(const TFBEdit &Editor);

// The comment of an order archive: the description's bytes in Base64,
// scrambled under the order key.
QByteArray OrderArchiveComment(const QByteArray &Description);

// Never shown: it carries the flow's translated messages (section frmOrder
// of the edition's custom strings).
class TfrmOrder : public QObject {
    Q_OBJECT
public:
    // MainWindow is disabled while the checkout program runs (may be null).
    TfrmOrder(TFBEdit &Editor, QWidget *MainWindow);
    ~TfrmOrder() override;

    // The four steps, each only after the previous one succeeded; false on
    // any failure or exception.
    bool Execute();
    // The lab's connectivity page answers; otherwise MsgNoInternetConnection
    // (nothing when the user cancelled the wait for the answer).
    bool CheckConnection();
    // Writes the description into an owner-only file in {wtmp}, runs the
    // checkout program on it and makes Comment of what it left; true only
    // when the checkout wrote "status=ok". The file is always deleted.
    bool PrepareOrder(QByteArray &Comment);
    // Builds the order archive; MsgErrorCreatingZUO when that fails.
    bool BuildOrderArchive(const QByteArray &Comment, QString &FileName);
    // Uploads it; offers the "no transfer" tip when that fails.
    bool UploadArchive(const QString &FileName);

    // {_orders}/<TxtOrderFilePrefix> - <project name>.zuo
    QString OrderArchiveName() const;
    // The connectivity page of product [upload] apihost; empty without a host.
    static QString ConnectivityUrl();
    QString Text(const QString &Key) const;

    // The archive builder and the upload (replaced by tests).
    std::function<bool(TFBEdit &, const QString &, const QByteArray &)> CreateArchive;
    std::function<bool(const QString &)> Upload;

private:
    TFBEdit &editor_;
    QPointer<QWidget> mainWindow_;
    TLanguageSource *lngSource_;
};

// Runs the whole flow for the open (saved and checked) project; true only
// when the archive was built and the upload ended with OK.
bool RunOrderFlow(TFBEdit &Editor, QWidget *MainWindow);
