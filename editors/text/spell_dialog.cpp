/*
 * Runs a step-by-step spelling check as a modal dialog. Run asks the step driver for the first
 * problem, and each button handler acts on the driver and then calls Advance, which shows the next
 * problem or accepts the dialog when there is none. ShowProblem rebuilds the word's line from the
 * editor's plain text, highlights the word and fills the suggestion list. EditChanged sorts the
 * user's edits of that line into EditMode 0 (unchanged), 1 (only the word changed) or 2 (a wider
 * edit), and UpdateStates enables the buttons from that mode, Repeated and the suggestion state.
 * The updating_ flag keeps the dialog's own text changes from counting as user edits.
 */
#include "editors/text/spell_dialog.h"

#include "core/environment/help.h"
#include "core/i18n/language_source.h"
#include "editors/text/spell_check.h"
#include "platform/spell/spell_steps.h"
#include "ui_spell_dialog.h"

#include <QKeyEvent>
#include <QTimer>

TfrmSpellDialog::TfrmSpellDialog(TSpellCheck *Spell, TSpellStepDriver *Driver, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TfrmSpellDialog>()), spell_(Spell), driver_(Driver) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    connect(ui_->btIgnore, &QPushButton::clicked, this, &TfrmSpellDialog::btIgnoreClick);
    connect(ui_->btIgnoreAll, &QPushButton::clicked, this, &TfrmSpellDialog::btIgnoreAllClick);
    connect(ui_->btChange, &QPushButton::clicked, this, &TfrmSpellDialog::btChangeClick);
    connect(ui_->btChangeAll, &QPushButton::clicked, this, &TfrmSpellDialog::btChangeAllClick);
    connect(ui_->btAdd, &QPushButton::clicked, this, &TfrmSpellDialog::btAddClick);
    connect(ui_->btAutoCorrect, &QPushButton::clicked, this, &TfrmSpellDialog::btAutoCorrectClick);
    connect(ui_->btUndo, &QPushButton::clicked, this, &TfrmSpellDialog::btUndoClick);
    connect(ui_->btOptions, &QPushButton::clicked, this, &TfrmSpellDialog::btOptionsClick);
    // Cancel bypasses the driver and rejects the dialog directly.
    connect(ui_->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->btHelp, &QPushButton::clicked, this, &TfrmSpellDialog::btHelpClick);
    connect(ui_->lbSuggestions, &QListWidget::itemDoubleClicked, this, [this] { btChangeClick(); });
    connect(ui_->editNotFound, &QTextEdit::textChanged, this, &TfrmSpellDialog::EditChanged);

    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();
    // These captions are read after the language source has loaded, so ShowProblem and EditChanged
    // can restore the translated originals after swapping them.
    labelCaption_ = ui_->labNotFound->text();
    ignoreCaption_ = ui_->btIgnore->text();
}

TfrmSpellDialog::~TfrmSpellDialog() = default;

QLabel *TfrmSpellDialog::labNotFound() const { return ui_->labNotFound; }
QTextEdit *TfrmSpellDialog::editNotFound() const { return ui_->editNotFound; }
QListWidget *TfrmSpellDialog::lbSuggestions() const { return ui_->lbSuggestions; }
// Searches all descendants by object name and returns null when no button has that name.
QPushButton *TfrmSpellDialog::Button(const char *name) const {
    return findChild<QPushButton *>(QLatin1String(name));
}

QString TfrmSpellDialog::Text(const char *key) const { return lng_->GetTextW(QLatin1String(key)); }

// When the driver has no first problem, the dialog is never shown and the result is false.
// Otherwise met_ stays true however exec ends. Shown is posted with a zero timer, so it runs
// inside exec's event loop once the dialog is up.
bool TfrmSpellDialog::Run(const std::function<void(TfrmSpellDialog *)> &Shown) {
    if (!driver_->Next())
        return false;
    met_ = true;
    ShowProblem();
    if (Shown)
        QTimer::singleShot(0, this, [this, Shown] { Shown(this); });
    exec();
    return met_;
}

// Accepting ends the exec started in Run, so the last problem closes the dialog.
bool TfrmSpellDialog::Advance() {
    if (!driver_->Next()) {
        accept();
        return false;
    }
    ShowProblem();
    return true;
}

void TfrmSpellDialog::ShowProblem() {
    const TSpellProblem &p = driver_->Current();
    const QString text = spell_->Edit()->document()->toPlainText();
    // The line that holds the word.
    auto isBreak = [](QChar c) { return c == QLatin1Char('\n') || c == QChar::LineSeparator; };
    // Scans back from the word's start to the previous line break and forward from its end to the
    // next one. For example, in "ab\ncd ef\n" with the word "ef" at 6..8, start moves back to 3
    // and lineEnd stays at 8, giving Sentence "cd ef", Before "cd " and After "".
    int start = p.Word.Start;
    while (start > 0 && !isBreak(text.at(start - 1)))
        --start;
    int lineEnd = p.Word.End();
    while (lineEnd < text.size() && !isBreak(text.at(lineEnd)))
        ++lineEnd;
    sentenceStart_ = start;
    Sentence = text.mid(start, lineEnd - start);
    // Trailing blanks are dropped because EditChanged trims its text the same way before comparing
    // it with Sentence.
    while (Sentence.endsWith(QLatin1Char(' ')) || Sentence.endsWith(QLatin1Char('\t')))
        Sentence.chop(1);
    Word = p.Text;
    Repeated = p.Repeated;
    Before = Sentence.left(p.Word.Start - start);
    After = Sentence.mid(p.Word.End() - start);
    Replacement.clear();
    EditMode = 0;
    ShowingWord = true;

    // Without this flag, setPlainText's textChanged would reach EditChanged and put an unedited
    // line into an edit mode.
    updating_ = true;
    ui_->editNotFound->setPlainText(Sentence);
    QTextCursor c(ui_->editNotFound->document());
    c.setPosition(static_cast<int>(Before.size()));
    // The word's range is selected only to merge the red bold format. The selection is then
    // cleared, so the caret sits after the word.
    c.setPosition(static_cast<int>(Before.size() + Word.size()), QTextCursor::KeepAnchor);
    QTextCharFormat f;
    f.setForeground(Qt::red);
    f.setFontWeight(QFont::Bold);
    c.mergeCharFormat(f);
    c.clearSelection();
    ui_->editNotFound->setTextCursor(c);
    ui_->lbSuggestions->clear();
    noSuggestions_ = false;
    ui_->btIgnore->setText(ignoreCaption_);
    // A repeated word lists itself as the only entry. A word with no suggestions gets a
    // placeholder entry, which noSuggestions_ keeps SelectedSuggestion from returning.
    if (Repeated) {
        ui_->labNotFound->setText(Text("TxtRepeatedWord"));
        ui_->lbSuggestions->addItem(Word);
        ui_->lbSuggestions->setCurrentRow(0);
    } else {
        ui_->labNotFound->setText(labelCaption_);
        const QStringList suggestions = spell_->Checker().Suggestions(Word);
        noSuggestions_ = suggestions.isEmpty();
        if (noSuggestions_) {
            ui_->lbSuggestions->addItem(Text("TxtNoSuggestions"));
            ui_->btIgnore->setFocus();
        } else {
            ui_->lbSuggestions->addItems(suggestions);
            ui_->lbSuggestions->setCurrentRow(0);
        }
    }
    updating_ = false;
    UpdateStates();
}

void TfrmSpellDialog::EditChanged() {
    if (updating_)
        return;
    QString now = ui_->editNotFound->toPlainText();
    while (now.endsWith(QLatin1Char(' ')) || now.endsWith(QLatin1Char('\t')))
        now.chop(1);
    const int old = EditMode;
    // A line that differs only inside the word gives mode 1. For example, with Before "cd " and
    // After "", typing "cd eff" yields Replacement "eff". The size test stops Before and After
    // from overlapping. Any other change gives mode 2 with the whole line as Replacement.
    if (now == Sentence) {
        EditMode = 0;
        Replacement.clear();
    } else if (now.startsWith(Before) && now.endsWith(After) && now.size() >= Before.size() + After.size()) {
        EditMode = 1;
        Replacement = now.mid(Before.size(), now.size() - Before.size() - After.size());
    } else {
        EditMode = 2;
        Replacement = now;
    }
    ShowingWord = EditMode == 0;
    // Captions change only when the line moves between unchanged and edited. Moving between modes
    // 1 and 2 leaves them alone. While the line is edited, Ignore carries the undo caption.
    if ((old == 0) != (EditMode == 0)) {
        if (EditMode != 0) {
            ui_->labNotFound->setText(Text("TxtReplaceWith"));
            ui_->btIgnore->setText(Text("btUndo-Caption"));
        } else {
            ui_->labNotFound->setText(Repeated ? Text("TxtRepeatedWord") : labelCaption_);
            ui_->btIgnore->setText(ignoreCaption_);
        }
    }
    UpdateStates();
}

void TfrmSpellDialog::UpdateStates() {
    const bool user = spell_->Checker().HasUserDictionary();
    const bool hasSuggestion = !SelectedSuggestion().isEmpty();
    // A repeated word's line cannot be edited, and Change all and Ignore all stay off for it.
    // Change all and AutoCorrect are off for whole-line edits (mode 2). Add and AutoCorrect need a
    // user dictionary.
    ui_->editNotFound->setReadOnly(Repeated);
    ui_->lbSuggestions->setEnabled(ShowingWord && (Repeated || hasSuggestion));
    ui_->btIgnore->setEnabled(true);
    ui_->btChange->setEnabled(true);
    // Until the settings dialog registers its spelling page there is
    // nothing to open.
    ui_->btOptions->setEnabled(HasSpellOptionsHook());
    ui_->btIgnoreAll->setEnabled(ShowingWord && !Repeated);
    ui_->btChangeAll->setEnabled(!Repeated && EditMode != 2);
    ui_->btAdd->setEnabled(user && !Repeated && ShowingWord);
    ui_->btAutoCorrect->setEnabled(user && !Repeated && EditMode != 2);
    ui_->btUndo->setEnabled(driver_->CanUndo());
}

QString TfrmSpellDialog::SelectedSuggestion() const {
    const QListWidgetItem *item = ui_->lbSuggestions->currentItem();
    // Returns empty when nothing is selected or when the only entry is the no-suggestions
    // placeholder.
    if (!item || noSuggestions_)
        return {};
    return item->text();
}

void TfrmSpellDialog::btIgnoreClick() {
    // While the line is edited, Ignore discards the edit by showing the same problem again; the
    // driver is not advanced.
    if (EditMode != 0) {
        ShowProblem(); // undo the edit
        return;
    }
    driver_->Ignore();
    Advance();
}

void TfrmSpellDialog::btIgnoreAllClick() {
    QString error;
    // When the driver fails, the error goes to WriteFailed and the dialog stays on the same
    // problem.
    if (!driver_->IgnoreAll(&error)) {
        spell_->WriteFailed(error);
        return;
    }
    Advance();
}

void TfrmSpellDialog::btChangeClick() {
    // The cases are checked in order. An unedited repeated word is deleted. Mode 1 replaces the
    // word only. Mode 2 replaces the line's range from sentenceStart_ over the trimmed Sentence
    // length. Otherwise the selected suggestion is used, and nothing happens when there is none.
    if (Repeated && EditMode == 0) {
        driver_->DeleteRepeated();
    } else if (EditMode == 1) {
        driver_->Change(Replacement);
    } else if (EditMode == 2) {
        driver_->ReplaceRange(sentenceStart_, static_cast<int>(Sentence.size()), Replacement);
    } else {
        const QString s = SelectedSuggestion();
        if (s.isEmpty())
            return;
        driver_->Change(s);
    }
    Advance();
}

void TfrmSpellDialog::btChangeAllClick() {
    // The edited word takes precedence over the list selection.
    const QString s = EditMode == 1 ? Replacement : SelectedSuggestion();
    if (s.isEmpty() || Repeated || EditMode == 2)
        return;
    driver_->ChangeAll(s);
    Advance();
}

void TfrmSpellDialog::btAddClick() {
    QString error;
    if (!driver_->Add(&error)) {
        spell_->WriteFailed(error);
        return;
    }
    Advance();
}

void TfrmSpellDialog::btAutoCorrectClick() {
    // Uses the edited word in mode 1 or any edited state other than mode 0 with a wider edit; an
    // empty choice does nothing.
    const QString s = EditMode == 1 ? Replacement : SelectedSuggestion();
    if (s.isEmpty())
        return;
    QString error;
    if (!driver_->AutoCorrect(s, &error)) {
        spell_->WriteFailed(error);
        return;
    }
    Advance();
}

void TfrmSpellDialog::btUndoClick() {
    if (!driver_->CanUndo())
        return;
    // After the undo, Advance shows whatever problem the driver's Next yields next.
    driver_->Undo();
    Advance();
}

void TfrmSpellDialog::btOptionsClick() {
    // The current word is asked about again under the new options.
    if (spell_->ShowOptions())
        Advance();
}

void TfrmSpellDialog::btHelpClick() { ShowHelp(QStringLiteral("spellcheck")); }

void TfrmSpellDialog::keyPressEvent(QKeyEvent *event) {
    // F1 is taken before the base handler so it opens help instead of reaching the dialog's
    // default key handling.
    if (event->key() == Qt::Key_F1) {
        btHelpClick();
        return;
    }
    QDialog::keyPressEvent(event); // Escape rejects: the check is cancelled
}
