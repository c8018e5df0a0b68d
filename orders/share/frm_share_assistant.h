#pragma once
// The share assistant: publishes a project as a flip book on the lab's web
// site. Three pages ask for the customer's name, address, title and comment
// and for the terms; then the spreads are rendered as JPEG snapshots, a
// description is added, and the ZIP of it all goes to the lab's share server.

#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QUrl;
class TFBEdit;
class TLanguageSource;
class TZuEmailEdit;

namespace Ui {
class TfrmShareAssistant;
}

struct TShareFields {
    QString Name;
    QString Email;
    QString Title;
    QString Comment;
};

// Lower case with a capital at the start and after each blank, "-" and ".".
QString CapitalizeName(const QString &Name);

// The package's description file "share.data": ANSI lines ending in CR LF,
// the name, title and comment in UTF-8, each on one line.
QByteArray ShareDescription(const TFBEdit &Editor, const TShareFields &Fields);

// Renders every spread into Folder with the product's [share] snapshot
// settings, writes share.data beside them and zips the folder (no password)
// into Folder/<yyMMddHHmmsszzz>.zip. The ZIP file's name; empty on failure.
QString BuildSharePackage(TFBEdit &Editor, const QString &Folder, const TShareFields &Fields);

class TfrmShareAssistant : public QDialog {
    Q_OBJECT
public:
    explicit TfrmShareAssistant(TFBEdit &Editor, QWidget *parent = nullptr);
    ~TfrmShareAssistant() override;

    void btOKClick();
    void btBackClick();
    void UpdateButtons();
    void editNameExit();

    // Builds the package in {wtmp}/share and uploads it; the staging folder
    // is emptied in any case. Made replaceable for tests.
    virtual bool CreateAndSend();

    QStackedWidget *Notebook() const;
    QLineEdit *editName() const;
    TZuEmailEdit *editEmail() const;
    QLineEdit *editTitle() const;
    QPlainTextEdit *memComment() const;
    QCheckBox *chkbConfirm() const;
    QPushButton *btOK() const;
    QPushButton *btBack() const;
    TShareFields Fields() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString Text(const QString &key) const;
    void LoadPage(class THtmlInfoViewer *Viewer, const QString &Name);
    void LinkClicked(const QUrl &Link);
    void LimitComment();

    std::unique_ptr<Ui::TfrmShareAssistant> ui_;
    TLanguageSource *lngSource_;
    TFBEdit &editor_;
};

// Modal; true when the package was uploaded.
bool ShowShareAssistant(TFBEdit &Editor);
