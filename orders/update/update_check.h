#pragma once
// The update and price-list check against the lab's web server.

#include <QString>
#include <QWidget>

class TLanguageSource;

// Never shown: it carries the check's translated messages.
class TfrmUpdate : public QWidget {
    Q_OBJECT
public:
    explicit TfrmUpdate(QWidget *parent = nullptr);

    // Asks the lab for its newest version. True when an installer was opened
    // (modes 0 and 1) or, in mode 2, when a newer version exists.
    bool CheckVersion(int Mode);
    // The last CheckVersion ended by the user's Cancel of the wait for the lab.
    bool Cancelled() const { return cancelled_; }
    // The update's information page: 0 none could be shown, 1 closed with
    // the box cleared or cancelled (also the wait for the page), 2 closed
    // with OK and the box checked.
    int ShowUpdateInfo();
    // Fetches the installer afresh with its signature and opens it only when
    // the signature holds under the lab's key. True when it was opened.
    bool DownloadUpdate(const QString &FileName);
    // Notes the first check, or warns when the last good one is more than
    // 90 days old.
    void CheckReminder();

    QString Text(const QString &key) const;

private:
    TLanguageSource *lngSource_;
    bool cancelled_ = false;
};

// One answer of the update link: "error" or a version, and the installer.
struct TUpdateAnswer {
    bool valid = false;
    QString version;
    QString installer;
};
// Field 1 must be "error" or a version text, field 2 empty ("update.exe")
// or a plain file name; anything else is not valid.
TUpdateAnswer ParseUpdateAnswer(const QString &answer);

// Asks for each product id's newer price list and stores it in {_data};
// stops at a wait the user cancelled.
void RefreshPriceFiles();
// The host of the lab's home page, as the reminder names it.
QString LabHostOfHomepage(const QString &homepage);

// Mode 0 silent at start-up, 1 interactive, 2 report only. True when an
// installer was started (mode 0 and 1) or an update exists (mode 2).
bool CheckForUpdate(int mode);
