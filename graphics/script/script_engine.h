#pragma once
// TZuScriptEngine: the host of the Pascal Script language for styles, clip
// art, effects and calendars. It holds one script at a time, compiles it with
// the host routines, runs its main block and calls single routines by a call
// text such as "CalendarInit" or "DayText(3,'x')".

#include "core/i18n/language_source.h"
#include "core/util/lists.h"
#include "graphics/script/kalvend_loader.h"
#include "graphics/script/pascal/pascal_script.h"

#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class TZuScriptEngine {
public:
    TZuScriptEngine();
    virtual ~TZuScriptEngine();
    TZuScriptEngine(const TZuScriptEngine &) = delete;
    TZuScriptEngine &operator=(const TZuScriptEngine &) = delete;

    // The script source; the caller may fill it directly before Compile.
    QStringList &GetScriptLines() { return lines_; }
    bool IsScriptEmpty() const { return lines_.isEmpty(); }
    void ClearScript();
    // Switches the preprocessor on and adds the define.
    void AddDefine(const QString &define);

    virtual bool Compile();
    bool Execute();
    // Calls one routine of the script; a failure shows the warning and
    // leaves Result as it was. True when the call ran.
    bool CallFunction(const QString &callText, QVariant &Result);
    bool HasFunction(const QString &name) const;

    // Raises EReadError for a stream shorter than 4 bytes.
    bool LoadFromStream(QIODevice &stream);
    // Raises EFOpenError when the file cannot be opened.
    bool LoadFromFile(const QString &fileName);
    bool LoadScriptFile(const QString &fileName);

    virtual void RegisterHostFunctions(pascal::Registrar &r);
    virtual void CollectCompilerMessages();
    // Runs at every compile: the host routines, then the classes.
    void PSScriptCompile(pascal::Registrar &r);
    // Declares the classes scripts may create, each method bound to its
    // native code in the same step.
    virtual void PSScriptCompImport(pascal::Registrar &r);

    pascal::Script &PSScript() { return script_; }
    const TKalvendLibrary &CalendarLibrary() const { return *calendarLibrary_; }
    // The text of a day in the open project's personal dates table
    // ({home}/dates.dbf, id month * 100 + day), line breaks as "\n"; "" when
    // the day has none or there is no readable table. The table is read
    // again once it changes on disk.
    QString PersonalDate(int day, int month);
    // The section texts of InitLng and LngGet: the main language file in the
    // language of the user settings, read when the engine is created.
    TLanguageSource &Translations() { return *translations_; }

    QStringList Messages;
    // The file of the last successful LoadFromFile; any other change of the
    // source clears it, so that a later LoadScriptFile of that file reloads.
    QString LastScriptFile;
    QStringList Output;
    TZuHashList Properties;

    // The argument texts of a call text, split as the host always has:
    // at every ",", quotes or not, with a leading "'" and the last character
    // removed. Exposed for its tests.
    static void SplitCallText(const QString &callText, QString &name, QStringList &args);

private:
    QStringList lines_;
    QStringList loadedLines_; // the source as LastScriptFile gave it
    pascal::Script script_;
    std::unique_ptr<TKalvendLibrary> calendarLibrary_;
    std::unique_ptr<TLanguageSource> translations_;
    struct TPersonalDates {
        QString File;
        QDateTime Stamp;
        qint64 Size = -1;
        QHash<int, QString> Texts;
    } personalDates_;
};

// The engine whose script runs: the one that last began Execute or
// CallFunction and has not finished a nested run since. Host routines act
// on it.
extern TZuScriptEngine *CurrentScriptEngine;

// How a failed CallFunction is shown: the application installs the
// translated warning dialog; until then only the debug log has it.
using TScriptWarningPresenter = std::function<void(const QString &text)>;
void SetScriptWarningPresenter(TScriptWarningPresenter presenter);
