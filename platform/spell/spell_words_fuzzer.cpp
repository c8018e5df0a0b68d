// Feeds arbitrary UTF-8 text to the word parser, the checker (on Debian's
// en_US and he_IL dictionaries when they are installed) and the step driver.
#include "platform/spell/spell_checker.h"
#include "platform/spell/spell_steps.h"

#include <cstddef>
#include <cstdint>

namespace {

// Keeps the text in a string, so that once every step has been undone it can be compared with the
// input.
class TFuzzHost : public TSpellTextHost {
public:
    QString text;
    QString Text() const override { return text; }
    void Replace(int start, int length, const QString &with) override { text.replace(start, length, with); }
};

TSpellChecker &Checker() {
    // Built on the first input only and never freed, so later inputs reuse both dictionaries from
    // the hunspell folder.
    static TSpellChecker *checker = [] {
        auto *c = new TSpellChecker;
        for (const char *name : {"en_US", "he_IL"}) {
            const QString base = QStringLiteral("/usr/share/hunspell/") + QLatin1String(name);
            c->AddDictionary(THunspellDictionary::Open(base + QStringLiteral(".aff"), base + QStringLiteral(".dic")));
        }
        return c;
    }();
    return *checker;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Inputs over 4096 bytes are returned at once.
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TSpellChecker &checker = Checker();
    // The first byte chooses the checker's options, so the options get explored together with the
    // text; an empty input uses 0.
    checker.SetOptions(size ? data[0] : 0);
    for (const TSpellWord &w : SplitSpellWords(text)) {
        // A word outside the text, or an empty one, traps so that the fuzzer records it.
        if (w.Start < 0 || w.End() > text.size() || w.Length <= 0)
            __builtin_trap();
        (void)checker.IsWordCorrect(text, w);
    }
    (void)SpellWordAt(text, static_cast<int>(size / 2));
    if (!checker.Errors(text).empty())
        (void)checker.Suggestions(checker.Errors(text).front().Text(text).left(64));

    // A few steps of the dialog, then all of them taken back.
    TFuzzHost host;
    host.text = text;
    TSpellStepDriver driver(checker, host);
    driver.Start();
    // At most eight problems are handled: repeated words are deleted, and the others are ignored
    // on even steps and changed to "x" on odd ones.
    for (int step = 0; step < 8 && driver.Next(); ++step) {
        if (driver.Current().Repeated)
            driver.DeleteRepeated();
        else if (step % 2)
            driver.Change(QStringLiteral("x"));
        else
            driver.Ignore();
    }
    while (driver.CanUndo())
        driver.Undo();
    // Undoing every step must give back the input exactly.
    if (host.text != text)
        __builtin_trap();
    return 0;
}
