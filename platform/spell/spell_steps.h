#pragma once
// Step-by-step checking of a text, as the spelling dialog drives it: the
// next misspelt or repeated word, and what the user does about it (ignore,
// ignore all, change, change all, delete the repeated word, replace a
// stretch, add, store an automatic correction), each undoable in turn.
// Words with an automatic correction, or changed earlier with "change all",
// are replaced on the way without asking (each an undo step of its own).

#include "platform/spell/spell_checker.h"

#include <QString>
#include <QStringList>

#include <vector>

// The text being checked; the driver changes it only through Replace.
class TSpellTextHost {
public:
    virtual ~TSpellTextHost() = default;
    virtual QString Text() const = 0;
    virtual void Replace(int start, int length, const QString &with) = 0;
};

struct TSpellProblem {
    TSpellWord Word;
    QString Text;
    bool Repeated = false;
};

class TSpellStepDriver {
public:
    TSpellStepDriver(TSpellChecker &checker, TSpellTextHost &host);

    void Start(int position = 0);
    // Finds the next problem from the current position; False at the end.
    bool Next();
    const TSpellProblem &Current() const { return current_; }
    int Position() const { return position_; }

    void Ignore();
    bool IgnoreAll(QString *error = nullptr);
    void Change(const QString &replacement);
    void ChangeAll(const QString &replacement);
    // Removes the repeated word with the blanks before it.
    void DeleteRepeated();
    // Replaces Length units at Start (an edited sentence) and goes on after it.
    void ReplaceRange(int start, int length, const QString &replacement);
    bool Add(QString *error = nullptr);
    bool AutoCorrect(const QString &replacement, QString *error = nullptr);

    bool CanUndo() const { return !undo_.empty(); }
    // Takes back the last step; the word it was about comes up again on Next.
    void Undo();

private:
    struct TEdit {
        int Start;
        QString Old;
        QString New;
    };
    struct TStep {
        int Position = 0;
        std::vector<TEdit> Edits;
        QString Ignored, Added, Corrected, ChangedAll;
    };
    void Apply(TStep &step, int start, int length, const QString &with);

    TSpellChecker &checker_;
    TSpellTextHost &host_;
    int position_ = 0;
    int autoAt_ = -1; // where the last automatic replacement went
    bool hasCurrent_ = false;
    TSpellProblem current_;
    QHash<QString, QString> changeAll_;
    std::vector<TStep> undo_;
};
