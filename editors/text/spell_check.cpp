/*
 * Binds a hunspell-based checker to a QTextEdit and to the settings. Dictionary names from the
 * product setting pass through the .adm map check in ResolveSpellDictionary, fill the exclusive
 * radio menu, and a triggered entry goes through ApplySpellLanguageMenu into
 * TSpellCheck::SetDictionaries, which reloads the checker and rehighlights. TSpellCheck loads the
 * word lists when it is built, applies the user's options bits to the checker and to the
 * live-underline highlighter, and runs the step dialog over the text through a host adapter. The
 * options hook is one function slot for the whole process, filled in by the settings dialog.
 */
#include "editors/text/spell_check.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/util/ini_engine.h"
#include "editors/text/spell_dialog.h"
#include "platform/spell/spell_steps.h"

#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// Order matters: SpellDictionaryCaption finds a caption by its position in this list, and joined
// with ";" the list is the default product setting.
const QStringList kKnownDictionaries = {QStringLiteral("american"), QStringLiteral("british"),
                                        QStringLiteral("german"), QStringLiteral("french"),
                                        QStringLiteral("spanish")};
// Searched after {data}/spellcheck, for dictionaries the program does not ship.
const QString kSystemDictionaries = QStringLiteral("/usr/share/hunspell");
// The dictionary menu keeps its names under this property.
const char *const kMenuNames = "spellDictionaries";

// A function-local static, so the slot exists on first use; every TSpellCheck shares it.
std::function<bool(QWidget *)> &OptionsHook() {
    static std::function<bool(QWidget *)> hook;
    return hook;
}

// A placeholder that is not registered stays at the front of the expanded
// text (a registered folder may itself hold braces).
QString ExpandedOrEmpty(const QString &path) {
    const QString expanded = ExpandPath(path);
    return expanded.startsWith(QLatin1Char('{')) ? QString() : expanded;
}

// Lets the step driver read the edit's plain text and replace ranges by plain-text offsets.
class TEditHost : public TSpellTextHost {
public:
    explicit TEditHost(QTextEdit *edit) : edit_(edit) {}
    QString Text() const override { return edit_->document()->toPlainText(); }
    // The caret ends just after the inserted text, since insertText leaves the cursor there and
    // setTextCursor shows it.
    void Replace(int start, int length, const QString &with) override {
        QTextCursor c(edit_->document());
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        c.insertText(with);
        edit_->setTextCursor(c);
    }

private:
    QTextEdit *edit_;
};

} // namespace

bool ResolveSpellDictionary(const QString &name, QString &affFile, QString &dicFile) {
    // Letters, digits, "_" and "-" only, so no slash or dot can take a name, or the map's value,
    // out of the folders. The static means the pattern is compiled once.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!plain.match(name).hasMatch())
        return false;
    const QString folder = ExpandPath(QStringLiteral("{data}/spellcheck"));
    // Example: "american" becomes {data}/spellcheck/american.adm.
    const QString map = folder + QLatin1Char('/') + name + QStringLiteral(".adm");
    if (!QFileInfo(map).isFile())
        return false;
    QString hunspell;
    // A map that cannot be read counts as missing.
    try {
        hunspell = TZuMemIniFile(map).ReadString(QStringLiteral("dictionary"), QStringLiteral("hunspell")).trimmed();
    } catch (const std::exception &) {
        return false;
    }
    // The map names a dictionary, never a path.
    if (!plain.match(hunspell).hasMatch())
        return false;
    // The folder with the maps comes first, so a dictionary shipped beside them overrides the
    // system one. Both files must sit in the same folder.
    for (const QString &dir : {folder, kSystemDictionaries}) {
        const QString aff = dir + QLatin1Char('/') + hunspell + QStringLiteral(".aff");
        const QString dic = dir + QLatin1Char('/') + hunspell + QStringLiteral(".dic");
        if (QFileInfo(aff).isFile() && QFileInfo(dic).isFile()) {
            affFile = aff;
            dicFile = dic;
            return true;
        }
    }
    return false;
}

QStringList OfferedSpellDictionaries() {
    // When the product names nothing, the known dictionaries are used, in their order.
    const QString list = ReadProductSetting(QStringLiteral("dictionaries"), QStringLiteral("spellcheck"),
                                            kKnownDictionaries.join(QLatin1Char(';')));
    QStringList offered;
    for (const QString &raw : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = raw.trimmed();
        QString aff, dic;
        // A repeated name keeps its first place. Names without resolvable files are dropped. A
        // blank field fails the name pattern.
        if (!offered.contains(name) && ResolveSpellDictionary(name, aff, dic))
            offered << name;
    }
    return offered;
}

QString SpellDictionaryCaption(const QString &name, const QString &captions) {
    // The captions name the known dictionaries in their order, then Hebrew,
    // which the edition offers beside them.
    static const QStringList captioned = kKnownDictionaries + QStringList{QStringLiteral("hebrew")};
    // Example: "British" lowers to "british", at position 1, so it takes the second field. A
    // missing or empty field falls back to the name.
    const int i = captioned.indexOf(name.toLower());
    const QString caption = i < 0 ? QString() : captions.split(QLatin1Char(';')).value(i).trimmed();
    return caption.isEmpty() ? name : caption;
}

int DefaultSpellDictionary(const QStringList &names, const QString &language) {
    QString lang = language.toLower();
    // The comparison ignores case, "english" means "american", and the first match wins.
    if (lang == QLatin1String("english"))
        lang = QStringLiteral("american");
    for (int i = 0; i < names.size(); ++i)
        if (names[i].toLower() == lang)
            return i;
    return -1;
}

void BuildSpellLanguageMenu(QMenu *menu, TSpellCheck *spell, const QStringList &names, const QString &captions,
                            const QString &language) {
    menu->clear();
    // The names are stored on the menu so CheckedSpellDictionaries can turn action data back into
    // names without the TSpellCheck.
    menu->setProperty(kMenuNames, names);
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    // -1 when the language is not offered, and then no entry starts checked.
    const int checked = DefaultSpellDictionary(names, language);
    for (int i = 0; i < names.size(); ++i) {
        QAction *a = menu->addAction(SpellDictionaryCaption(names[i], captions));
        a->setCheckable(true);
        a->setData(i);
        a->setChecked(i == checked);
        group->addAction(a);
    }
    // Through the QPointer, an entry triggered after the TSpellCheck is gone does nothing. With
    // the menu as context, the connection ends with the menu.
    QObject::connect(group, &QActionGroup::triggered, menu, [menu, spell = QPointer<TSpellCheck>(spell)] {
        if (spell)
            ApplySpellLanguageMenu(menu, spell);
    });
}

QStringList CheckedSpellDictionaries(const QMenu *menu) {
    const QStringList names = menu->property(kMenuNames).toStringList();
    QStringList checked;
    // Data outside the stored names is skipped, so an action added to the menu from elsewhere
    // cannot index past the list.
    for (const QAction *a : menu->actions())
        if (a->isChecked() && a->data().toInt() >= 0 && a->data().toInt() < names.size())
            checked << names[a->data().toInt()];
    return checked;
}

void ApplySpellLanguageMenu(const QMenu *menu, TSpellCheck *spell) { spell->SetDictionaries(CheckedSpellDictionaries(menu)); }

void SetSpellOptionsHook(std::function<bool(QWidget *)> hook) { OptionsHook() = std::move(hook); }
bool HasSpellOptionsHook() { return static_cast<bool>(OptionsHook()); }

TSpellHighlighter::TSpellHighlighter(QTextDocument *document, const TSpellChecker &checker)
    : QSyntaxHighlighter(document), checker_(checker) {}

// No change means no call to rehighlight, which would reformat every block.
void TSpellHighlighter::SetActive(bool active) {
    if (active_ == active)
        return;
    active_ = active;
    rehighlight();
}

// Called per block by QSyntaxHighlighter. When inactive it sets no format, so a rehighlight clears
// earlier underlines.
void TSpellHighlighter::highlightBlock(const QString &text) {
    if (!active_)
        return;
    QTextCharFormat wavy;
    wavy.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    wavy.setUnderlineColor(Qt::red);
    // Start and length are offsets within this block's text.
    for (const TSpellWord &w : checker_.Errors(text))
        setFormat(w.Start, w.Length, wavy);
}

// The language source comes first, so WriteFailed can find its message. Failed list loads are only
// logged and the checker keeps going.
TSpellCheck::TSpellCheck(QWidget *Owner, QTextEdit *Edit) : QObject(Owner), owner_(Owner), edit_(Edit) {
    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    lng_->SetSectionName(QStringLiteral("FRMTEXTEDITOR"));
    lng_->Loaded();
    QString error;
    // An unregistered {_data} gives an empty path here.
    if (!checker_.LoadUserDictionary(ExpandedOrEmpty(QStringLiteral("{_data}/spellcheck.adu")), &error))
        DebugLog(QStringLiteral("Spelling: ") + error);
    // Without a project folder, ignored words last for the run only.
    const QString home = ExpandedOrEmpty(QStringLiteral("{home}"));
    if (!checker_.LoadIgnoreList(home.isEmpty() ? QString() : home + QStringLiteral("/spellchecki.adu"), &error))
        DebugLog(QStringLiteral("Spelling: ") + error);
    if (!checker_.LoadAutoCorrections(ExpandedOrEmpty(QStringLiteral("{_data}/spellcheck.acl")), &error))
        DebugLog(QStringLiteral("Spelling: ") + error);
    // Without an edit there is no highlighter, and every later use checks highlighter_ for null.
    if (edit_)
        highlighter_ = new TSpellHighlighter(edit_->document(), checker_);
    // Last, because it needs both the loaded checker and the highlighter.
    ApplyOptions();
}

TSpellCheck::~TSpellCheck() = default;

TfrmSpellDialog *TSpellCheck::Dialog() const { return dialog_; }

void TSpellCheck::SetDictionaries(const QStringList &Names) {
    // names_ keeps only the names whose dictionaries opened, so Dictionaries() can be shorter than
    // Names. Names that fail are skipped without a message.
    checker_.ClearDictionaries();
    names_.clear();
    for (const QString &name : Names) {
        QString aff, dic;
        if (!ResolveSpellDictionary(name, aff, dic))
            continue;
        if (auto d = THunspellDictionary::Open(aff, dic)) {
            checker_.AddDictionary(std::move(d));
            names_ << name;
        }
    }
    // Underlines follow the new dictionary set.
    Recheck();
}

void TSpellCheck::ApplyOptions() {
    // The options are a set of bits from [settings] spellcheck in the user's settings.
    unsigned options = static_cast<unsigned>(UserIniReadInteger(QStringLiteral("settings"), QStringLiteral("spellcheck")));
    // The product's simplespellcheck=1 clears the live bit whatever the user chose, as in the test
    // case 2 | 1 that ends up not live.
    if (ReadProductSetting(QStringLiteral("simplespellcheck"), QStringLiteral("engine")) == QLatin1String("1"))
        options &= ~static_cast<unsigned>(soLiveSpelling);
    checker_.SetOptions(options);
    if (!highlighter_)
        return;
    // Switching the underline on or off repaints already; otherwise the
    // other bits may change what is underlined.
    const bool live = options & soLiveSpelling;
    if (highlighter_->Active() != live)
        highlighter_->SetActive(live);
    else
        Recheck();
}

void TSpellCheck::Recheck() {
    // Nothing is done when there is no highlighter or it is off; turning it on rehighlights
    // through SetActive.
    if (highlighter_ && highlighter_->Active())
        highlighter_->rehighlight();
}

bool TSpellCheck::HasErrors() const { return edit_ && checker_.HasErrors(edit_->toPlainText()); }

int TSpellCheck::WordCount() const { return edit_ ? CountSpellWords(edit_->toPlainText()) : 0; }

// Returns false at once without an edit.
bool TSpellCheck::CheckText() {
    if (!edit_)
        return false;
    // The host's change and selection handlers stay out of the run.
    const QSignalBlocker blocker(edit_);
    // The host and driver live on the stack only for the modal run.
    TEditHost host(edit_);
    TSpellStepDriver driver(checker_, host);
    driver.Start();
    // The dialog is parented to the owner's top window, or to none once the owner is gone.
    TfrmSpellDialog dialog(this, &driver, owner_ ? owner_->window() : nullptr);
    // dialog_ points at the stack dialog only while Run executes, so Dialog() is null before and
    // after.
    dialog_ = &dialog;
    const bool met = dialog.Run(OnDialogShown);
    dialog_ = nullptr;
    // Changes, ignores and additions made in the dialog alter what is wrong, so underlines are
    // redone once at the end.
    Recheck();
    return met;
}

bool TSpellCheck::GetSuggestions(QStringList &List) {
    if (!edit_)
        return false;
    const QString text = edit_->document()->toPlainText();
    // Length is 0 when the caret is not on a word.
    const TSpellWord w = SpellWordAt(text, edit_->textCursor().position());
    if (w.Length == 0 || checker_.IsWordCorrect(text, w))
        return false;
    // Kept so SuggestionWord() says which word the list belongs to.
    suggestionWord_ = w.Text(text);
    List = checker_.Suggestions(suggestionWord_);
    return true;
}

void TSpellCheck::ReplaceWord(const QString &Word, const QString &Replacement) {
    if (!edit_)
        return;
    const QString text = edit_->document()->toPlainText();
    const TSpellWord w = SpellWordAt(text, edit_->textCursor().position());
    // The word at the caret must still equal Word, so a request made before the caret or text
    // changed does nothing.
    if (w.Length == 0 || w.Text(text) != Word)
        return;
    QTextCursor c(edit_->document());
    c.setPosition(w.Start);
    c.setPosition(w.End(), QTextCursor::KeepAnchor);
    c.insertText(Replacement);
    edit_->setTextCursor(c); // the caret after the replacement
}

void TSpellCheck::WriteFailed(const QString &detail) {
    DebugLog(QStringLiteral("Spelling: ") + detail);
    // The translated message takes the detail in place of its %s.
    QString msg = lng_->GetTextW(QStringLiteral("MsgSpellWriteError"));
    msg.replace(QStringLiteral("%s"), detail);
    LngMessageDlg(msg, mtError, MsgButtons({mbOK}), 0);
}

bool TSpellCheck::IgnoreWord(const QString &Word) {
    QString error;
    // The checker stores the word in the ignore list; true only when that succeeded, and a failure
    // is shown to the user.
    if (!checker_.IgnoreWord(Word, &error)) {
        WriteFailed(error);
        return false;
    }
    Recheck();
    return true;
}

bool TSpellCheck::AddWord(const QString &Word) {
    QString error;
    if (!checker_.AddWord(Word, &error)) {
        WriteFailed(error);
        return false;
    }
    Recheck();
    return true;
}

bool TSpellCheck::ShowOptions() {
    // False when no hook is registered or the hook returns false. On OK the options are read
    // again, since they may have changed.
    if (!HasSpellOptionsHook() || !OptionsHook()(owner_ ? owner_->window() : nullptr))
        return false;
    ApplyOptions();
    return true;
}
