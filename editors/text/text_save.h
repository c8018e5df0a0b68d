#pragma once
// The title dialog of "save to my texts": the own titles to choose from or
// a new one; a title already there is replaced only after asking.

#include <QDialog>
#include <QStringList>

#include <memory>

class QComboBox;
class QPushButton;
class TLanguageSource;
class TTextDatabase;
namespace Ui {
class TfrmTextSave;
}

class TfrmTextSave : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTextSave(QWidget *parent = nullptr);
    ~TfrmTextSave() override;

    // Titles to offer (sorted by the caller) and the one preselected; titles
    // are kept in TitleBytes of UTF-8 (0: whole), so a longer one that cuts
    // to an existing title replaces it and is asked about too.
    void SetTitles(const QStringList &Titles, const QString &Title, int TitleBytes = 0);
    QString Title() const;

    QComboBox *cbTitle() const;
    QPushButton *btOK() const;
    TLanguageSource *LanguageSource() const { return lng_; }

public slots:
    void btOKClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateOk();

    std::unique_ptr<Ui::TfrmTextSave> ui_;
    TLanguageSource *lng_ = nullptr;
    QStringList titles_;
    int titleBytes_ = 0;
};

// Shows the dialog with the own titles of Database; on OK sets Title to the
// chosen text and returns True.
bool AskTextTitle(const TTextDatabase &Database, QString &Title, QWidget *parent = nullptr);
