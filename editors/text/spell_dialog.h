#pragma once
// The step-by-step spelling dialog: shows each misspelt or repeated word in
// its line, offers suggestions and lets the user ignore, change, add, store
// an automatic correction, undo, or edit the word or the line in place.

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class QTextEdit;
class TLanguageSource;
class TSpellCheck;
class TSpellStepDriver;
namespace Ui {
class TfrmSpellDialog;
}

class TfrmSpellDialog : public QDialog {
    Q_OBJECT
public:
    TfrmSpellDialog(TSpellCheck *Spell, TSpellStepDriver *Driver, QWidget *parent = nullptr);
    ~TfrmSpellDialog() override;

    // Asks about each problem until the text's end or Cancel; True when
    // there was any. Shown is called once the dialog is up.
    bool Run(const std::function<void(TfrmSpellDialog *)> &Shown = {});

    // State of the word in question.
    QString Word, Sentence, Before, After, Replacement;
    int EditMode = 0;
    bool Repeated = false;
    bool ShowingWord = false;

    QLabel *labNotFound() const;
    QTextEdit *editNotFound() const;
    QListWidget *lbSuggestions() const;
    QPushButton *Button(const char *name) const;

public slots:
    void btIgnoreClick();
    void btIgnoreAllClick();
    void btChangeClick();
    void btChangeAllClick();
    void btAddClick();
    void btAutoCorrectClick();
    void btUndoClick();
    void btOptionsClick();
    void btHelpClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool Advance();
    void ShowProblem();
    void EditChanged();
    void UpdateStates();
    QString SelectedSuggestion() const;
    QString Text(const char *key) const;

    std::unique_ptr<Ui::TfrmSpellDialog> ui_;
    TLanguageSource *lng_ = nullptr;
    TSpellCheck *spell_;
    TSpellStepDriver *driver_;
    int sentenceStart_ = 0;
    bool updating_ = false;
    bool met_ = false;
    bool noSuggestions_ = false;
    QString labelCaption_, ignoreCaption_;
};
