#pragma once
// Spell checking of the text editor: the hunspell checker bound to a rich
// edit and to the program's settings. Dictionaries are named by the product
// ([spellcheck] dictionaries); each name resolves through our map file
// {data}/spellcheck/<name>.adm to a hunspell dictionary in {data}/spellcheck
// or in Debian's /usr/share/hunspell. The user's words are
// {_data}/spellcheck.adu (automatic corrections beside it,
// spellcheck.acl), the project's ignored words {home}/spellchecki.adu.

#include "platform/spell/spell_checker.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QSyntaxHighlighter>

#include <functional>
#include <memory>

#include <QTextEdit>

class QMenu;
class TLanguageSource;
class TSpellCheck;
class TfrmSpellDialog;

// The map file of a name and the hunspell files it names; False when the
// map, or either file, is missing.
bool ResolveSpellDictionary(const QString &name, QString &affFile, QString &dicFile);
// The product's names whose dictionary exists, in the product's order.
QStringList OfferedSpellDictionaries();
// The caption of a name: its field of Captions (";"-separated, in the order
// american, british, german, french, spanish), else the name itself.
QString SpellDictionaryCaption(const QString &name, const QString &captions);
// The offered name that is the program's language ("english" is "american"); -1 when none.
int DefaultSpellDictionary(const QStringList &names, const QString &language);

// The text editor's dictionary menu (mnuExtrasSpellLng): one radio entry
// per name (its data: the position in Names), captioned from Captions
// (TxtSpellDicFiles), the program's language checked. Choosing an entry
// loads the checked dictionaries into Spell.
void BuildSpellLanguageMenu(QMenu *menu, TSpellCheck *spell, const QStringList &names, const QString &captions,
                            const QString &language);
// The names of the menu's checked entries.
QStringList CheckedSpellDictionaries(const QMenu *menu);
// Loads the checked entries' dictionaries (also after a text is loaded).
void ApplySpellLanguageMenu(const QMenu *menu, TSpellCheck *spell);

// The settings dialog registers how to open its spelling page (True on OK).
void SetSpellOptionsHook(std::function<bool(QWidget *parent)> hook);
bool HasSpellOptionsHook();

// Live underlining of misspelt words.
class TSpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    TSpellHighlighter(QTextDocument *document, const TSpellChecker &checker);
    void SetActive(bool active);
    bool Active() const { return active_; }

protected:
    void highlightBlock(const QString &text) override;

private:
    const TSpellChecker &checker_;
    bool active_ = false;
};

class TSpellCheck : public QObject {
    Q_OBJECT
public:
    // Owner: the text editor form; Edit: its rich edit.
    TSpellCheck(QWidget *Owner, QTextEdit *Edit);
    ~TSpellCheck() override;

    TSpellChecker &Checker() { return checker_; }
    QTextEdit *Edit() const { return edit_; }
    TSpellHighlighter *Highlighter() const { return highlighter_; }

    // Loads the dictionaries of these names (the checked entries).
    void SetDictionaries(const QStringList &Names);
    QStringList Dictionaries() const { return names_; }

    void ApplyOptions();
    bool HasErrors() const;
    int WordCount() const;
    // Runs the spelling dialog over the text; True when it met an error.
    bool CheckText();
    // Suggestions for the misspelt word at the caret; False when there is
    // none or it is spelt right.
    bool GetSuggestions(QStringList &List);
    QString SuggestionWord() const { return suggestionWord_; }
    void ReplaceWord(const QString &Word, const QString &Replacement);
    bool IgnoreWord(const QString &Word);
    bool AddWord(const QString &Word);
    bool ShowOptions();

    TLanguageSource *LanguageSource() const { return lng_; }
    // A word list that could not be written: the debug log and a message.
    void WriteFailed(const QString &detail);
    // The dialog of the running check (null otherwise).
    TfrmSpellDialog *Dialog() const;
    // Called with the dialog before it runs (tests drive it from there).
    std::function<void(TfrmSpellDialog *)> OnDialogShown;

private:
    void Recheck();

    QPointer<QWidget> owner_;
    QPointer<QTextEdit> edit_;
    TSpellChecker checker_;
    TSpellHighlighter *highlighter_ = nullptr;
    TLanguageSource *lng_ = nullptr;
    QStringList names_;
    QString suggestionWord_;
    QPointer<TfrmSpellDialog> dialog_;
};
