#pragma once
// The text editor's find and replace dialog: a text, optionally a
// replacement, match case and whole words. It stays open beside the editor
// and leaves the searching to it.

#include <QDialog>
#include <QTextDocument>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TLanguageSource;
namespace Ui {
class TfrmFindReplace;
}

class TfrmFindReplace : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFindReplace(QWidget *parent = nullptr);
    ~TfrmFindReplace() override;

    // Shows the find fields only, or the replace fields too, primed with Text.
    void Open(bool Replace, const QString &Text);
    bool IsReplace() const { return replace_; }
    QString FindText() const;
    QString ReplaceText() const;
    QTextDocument::FindFlags Flags() const;

    QLineEdit *editFind() const;
    QLineEdit *editReplace() const;
    QCheckBox *chkMatchCase() const;
    QCheckBox *chkWholeWord() const;
    QPushButton *Button(const char *Name) const;

signals:
    void FindNext();
    void Replace();
    void ReplaceAll();

private:
    void UpdateStates();

    std::unique_ptr<Ui::TfrmFindReplace> ui_;
    TLanguageSource *lng_ = nullptr;
    bool replace_ = false;
};
