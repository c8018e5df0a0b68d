/*
 * Hosts one Pascal script per engine. Source lines come from a stream or file as plain, UTF-8 or
 * CRYP-wrapped text. They are joined and compiled with the host routines that PSScriptCompile
 * registers, then run whole by Execute or routine by routine through CallFunction. Execute and
 * CallFunction point the global CurrentScriptEngine at their engine for the run, and every host
 * routine reaches Output, Properties, translations, the calendar library and personal dates
 * through it, raising when it is null. Compiler and run messages collect in Messages, and a failed
 * call goes to the log and to any installed warning presenter. LastScriptFile together with
 * loadedLines_ lets LoadScriptFile skip reading a file whose source is unchanged.
 */
#include "graphics/script/script_engine.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/formats/cryp_file.h"
#include "core/formats/zu_ini_file.h"
#include "core/util/codepage.h"
#include "core/util/errors.h"
#include "graphics/script/pascal/runtime_library.h"
#include "graphics/vector/svg_builder.h"
#include "platform/dbf/dbf_table.h"
#include "platform/files/safe_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

// Stays set after an outermost run ends; it becomes null only when the engine it names is
// destroyed.
TZuScriptEngine *CurrentScriptEngine = nullptr;

namespace {

// A function-local static, so the presenter exists on first use whatever the order of static
// initialisation; while it is empty, warnings reach only the log.
TScriptWarningPresenter &WarningPresenter() {
    static TScriptWarningPresenter presenter;
    return presenter;
}

// A failed call is logged whether or not the user is shown it.
void ShowCallWarning(const QString &error, const QString &callText) {
    // simplified() folds the error's line breaks and runs of blanks into single spaces so the log
    // entry stays on one line; the presenter still gets the raw error followed by the call text.
    DebugLog(QStringLiteral("TZuScriptEngine.CallFunction: ") + callText + QStringLiteral(": ") +
             error.simplified());
    if (WarningPresenter())
        WarningPresenter()(error + QStringLiteral("\r\n") + callText);
}

// The engine whose script is running. A run nested in another engine's run
// hands the current engine back when it ends; an outermost run leaves itself
// current, as "the engine that last began a run".
class CurrentEngineScope {
public:
    // nested_ is decided before depth_ goes up: a scope opened while another is live will restore
    // the engine it displaced, while the outermost one records previous_ but never restores it.
    explicit CurrentEngineScope(TZuScriptEngine *engine)
        : previous_(CurrentScriptEngine), nested_(depth_ > 0) {
        CurrentScriptEngine = engine;
        ++depth_;
    }
    ~CurrentEngineScope() {
        --depth_;
        if (nested_)
            CurrentScriptEngine = previous_;
    }

private:
    TZuScriptEngine *previous_;
    bool nested_;
    // Counts live scopes across all engines, not per engine, so a CallFunction on one engine
    // inside another engine's run counts as nested.
    static inline int depth_ = 0;
};

// Host routines go through this rather than the global itself, so a routine reached with no engine
// set raises a script exception instead of dereferencing null.
TZuScriptEngine &Current() {
    if (!CurrentScriptEngine)
        pascal::Raise(QStringLiteral("Exception"), QStringLiteral("No script engine is running"));
    return *CurrentScriptEngine;
}

// Script files are ANSI text of the language's code page, or UTF-8.
QString DecodeScriptText(const QByteArray &bytes) {
    // A UTF-8 byte order mark decides first and is dropped. Without one, bytes that form valid
    // UTF-8 are read as UTF-8 and anything else goes through the ANSI code page. Pure ASCII passes
    // the UTF-8 test and decodes the same either way.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return AnsiToWide(bytes);
}

// Scripts read INI files only inside the program's folders; the settings
// files among them stay closed.
const char *const kClosedFiles[] = {"{data}/license.dat", "{ini}", "{ini_}", "{_ini}"};

bool MayReadIni(const QString &expanded) {
    // Every comparison below works on the canonical form, so ".." segments and links are judged by
    // the file they lead to; an empty canonical path refuses the read.
    const QString file = CanonicalPathOf(expanded);
    if (file.isEmpty())
        return false;
    const QList<TVirtualPath> table = VirtualPaths();
    const auto registered = [&](const QString &name) {
        for (const TVirtualPath &v : table)
            if (v.Name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // A closed entry is checked only when its placeholder name is registered. The name is the text
    // between the braces, e.g. "{data}/license.dat" gives "data" and "{_ini}" gives "_ini".
    for (const char *closed : kClosedFiles) {
        const QString text = QString::fromLatin1(closed);
        const QString name = text.mid(1, text.indexOf(u'}') - 1);
        if (registered(name) && file.compare(CanonicalPathOf(ExpandPath(text)), Qt::CaseInsensitive) == 0)
            return false;
    }
    // A file that passes the closed list must still lie inside the program folders, or it is
    // refused even if it exists.
    return IsInsideProgramFolders(file);
}

// One-based index over ";"-separated fields, with empty fields keeping their place: "a;;c" gives
// "a", "" and "c" for 1 to 3, and "" for 0 or 4.
QString ExtractDelimited(const QString &value, qint64 index) {
    const QStringList fields = value.split(u';');
    if (index < 1 || index > fields.size())
        return QString();
    return fields[qsizetype(index - 1)];
}

// The property text as a number: the first "," becomes ".", then every
// character but digits, "-" and "." goes; what is still no number reads as 0.
double PropertySingle(QString value) {
    // Example "302,5 mm": the comma becomes ".", the blank and the letters drop, and "302.5"
    // remains. "1.2.3" keeps both dots, fails to parse and reads 0. Only the first comma is
    // changed; later ones are dropped like other characters.
    const qsizetype comma = value.indexOf(u',');
    if (comma >= 0)
        value[comma] = u'.';
    QString kept;
    for (QChar c : value)
        if ((c >= u'0' && c <= u'9') || c == u'-' || c == u'.')
            kept += c;
    double v = 0;
    if (kept.isEmpty() || !pascal::TextToFloat(kept, &v, u'.') || !std::isfinite(v))
        return 0;
    // Magnitudes beyond the float range read 0 rather than infinity; the rest are rounded through
    // float so the value is what the declared Single holds.
    return std::fabs(v) > double(std::numeric_limits<float>::max()) ? 0 : double(float(v));
}

} // namespace

// Replaces the presenter for every engine; an empty function, as the test sink passes on exit,
// leaves only the log.
void SetScriptWarningPresenter(TScriptWarningPresenter presenter) {
    WarningPresenter() = std::move(presenter);
}

TZuScriptEngine::TZuScriptEngine() {
    // The library path is expanded once, here, so a later change of {data} does not affect an
    // engine that already exists.
    calendarLibrary_ =
        std::make_unique<TKalvendLibrary>(ExpandPath(QStringLiteral("{data}/libKalvend.so")));
    // Scripts run on without the calendar routines; nobody is told but the log.
    if (!calendarLibrary_->ErrorString().isEmpty())
        DebugLog(calendarLibrary_->ErrorString());
    // Made in code, not read from a form: finished loading before its
    // switches are set, so that the language file stays the main one and
    // the language is taken from the user settings now.
    translations_ = std::make_unique<TLanguageSource>();
    translations_->Loaded();
    translations_->SetDefaultLanguageFile(false);
    translations_->SetReadLanguageFromIni(true);
    // The callback is stored and runs at every Compile, after construction has finished, so
    // virtual overrides in subclasses take part in registration.
    script_.SetRegistration([this](pascal::Registrar &r) { PSScriptCompile(r); });
}

TZuScriptEngine::~TZuScriptEngine() {
    // Only a pointer to this engine is cleared, so an engine left current by an outermost run
    // leaves no dangling global; a pointer to another engine is kept.
    if (CurrentScriptEngine == this)
        CurrentScriptEngine = nullptr;
}

// Only the source and the remembered file name go; the compiled script stays callable until the
// next Compile, and a later LoadScriptFile of the same file reads it again.
void TZuScriptEngine::ClearScript() {
    lines_.clear();
    LastScriptFile.clear();
}

// The preprocessor stays on for every later compile of this engine; while it is off, {$IFDEF}
// directives read as comments.
void TZuScriptEngine::AddDefine(const QString &define) {
    script_.SetPreprocessor(true);
    script_.AddDefine(define);
}

bool TZuScriptEngine::Compile() {
    // Lines are joined with "\n" so compiler positions are line:column within lines_.
    script_.SetSource(lines_.join(u'\n'));
    if (script_.Compile())
        return true;
    // Messages is cleared only on failure, before the new lines go in, so a successful compile
    // keeps whatever was there.
    Messages.clear();
    CollectCompilerMessages();
    Messages.append(QStringLiteral("Compiling Error"));
    return false;
}

// Unlike Compile, this appends without clearing, so a run error follows earlier compile messages.
bool TZuScriptEngine::Execute() {
    // Keeps CurrentScriptEngine on this engine while host routines run and, when nested, hands the
    // previous one back on return.
    CurrentEngineScope scope(this);
    if (script_.Execute())
        return true;
    CollectCompilerMessages();
    Messages.append(QStringLiteral("Execution Error"));
    return false;
}

void TZuScriptEngine::SplitCallText(const QString &callText, QString &name, QStringList &args) {
    args.clear();
    const qsizetype p = callText.indexOf(u'(');
    if (p < 0) {
        name = callText;
        return;
    }
    name = callText.left(p);
    // Takes everything after "(" except the last character, taken to be ")". For "F(" the length
    // clamps to 0; for "F(1, 2)" the text is "1, 2".
    const QString a = callText.mid(p + 1, std::max<qsizetype>(0, callText.size() - p - 2));
    // The number of runs of non-comma characters decides how many arguments go out, not the number
    // of fields. For "a,,b" there are 2 runs, so fields 0 and 1 give "a" and "", and "b" is not
    // passed.
    qsizetype runs = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != u',' && (i == 0 || a[i - 1] == u','))
            ++runs;
    const QStringList fields = a.split(u',');
    for (qsizetype i = 0; i < runs; ++i) {
        // There are always at least as many fields as runs, because each run begins a field.
        QString arg = fields[i];
        // Quote stripping drops the first and last character without looking at the last. "'x,y'"
        // splits into "'x", which becomes "", and "y'", which does not start with a quote and
        // stays.
        if (arg.startsWith(u'\''))
            arg = arg.mid(1, std::max<qsizetype>(0, arg.size() - 2));
        args.append(arg);
    }
}

bool TZuScriptEngine::CallFunction(const QString &callText, QVariant &Result) {
    QString name;
    QStringList args;
    SplitCallText(callText, name, args);
    CurrentEngineScope scope(this);
    QVariant value;
    QString error;
    // On failure Result is left alone, and the compiler messages are appended without clearing
    // Messages.
    if (!script_.Call(name, args, &value, &error)) {
        ShowCallWarning(error, callText);
        CollectCompilerMessages();
        return false;
    }
    Result = value;
    return true;
}

QString TZuScriptEngine::PersonalDate(int day, int month) {
    const QString file = ExpandPath(QStringLiteral("{home}/dates.dbf"));
    // A result still beginning with "{" is taken as an unexpanded placeholder and gives no text;
    // nothing is cached then.
    if (file.startsWith(u'{'))
        return {};
    const QFileInfo info(file);
    TPersonalDates &d = personalDates_;
    // The cache is keyed on path, modification time and size, so a table rewritten on disk, a
    // change of {home} or a file that appears later is read again. A missing file leaves an empty
    // map that holds until one of the three changes.
    if (d.File != file || d.Stamp != info.lastModified() || d.Size != info.size()) {
        // The cache is reset before reading, so a read error part way through keeps the rows read
        // so far and the new stamp; the file is not tried again until it changes.
        d = TPersonalDates{file, info.lastModified(), info.size(), {}};
        if (info.isFile()) {
            try {
                const TDbfTable table = TDbfTable::Open(file);
                const int id = table.FieldIndex(QStringLiteral("id"));
                const int text = table.FieldIndex(QStringLiteral("text"));
                // Without both an "id" and a "text" field, no row is read.
                for (int r = 0; id >= 0 && text >= 0 && r < table.RecordCount(); ++r) {
                    bool ok = false;
                    // The id is parsed from trimmed Latin-1 bytes. Rows with a non-numeric id or a
                    // deleted mark are skipped, and a later row with the same id replaces the
                    // earlier one.
                    const int key = QString::fromLatin1(table.GetBytes(r, id)).trimmed().toInt(&ok);
                    if (ok && !table.IsDeleted(r))
                        d.Texts.insert(key, QString::fromUtf8(table.GetBytes(r, text))
                                                .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
                }
            } catch (const EDbfError &e) {
                // The calendar is drawn without them.
                DebugLog(QStringLiteral("Personal dates: ") + e.Message());
            }
        }
    }
    // Key example: day 5 of month 3 is 3 * 100 + 5 = 305.
    return d.Texts.value(month * 100 + day);
}

bool TZuScriptEngine::HasFunction(const QString &name) const {
    return script_.HasFunction(name);
}

bool TZuScriptEngine::LoadFromStream(QIODevice &stream) {
    // Cleared first, so any stream load counts as a change of source; LoadFromFile records the
    // name again after a successful compile.
    LastScriptFile.clear();
    const QByteArray all = stream.readAll();
    // Fewer than 4 bytes throw before any decoding or compiling.
    if (all.size() < 4)
        throw EReadError(QStringLiteral("Stream read error"));
    QByteArray text = all;
    if (HasCrypMagic(all)) {
        // A "CRYP" stream that does not decipher leaves no text; the compile
        // then fails as for any bad script.
        text = DecodeCrypBytes(all).value_or(QByteArray());
    }
    QString source = DecodeScriptText(text);
    // "\r\n" is replaced before a lone "\r", so a CRLF ending gives one line break, not two.
    source.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    source.replace(u'\r', u'\n');
    lines_ = source.split(u'\n');
    // A final line end would leave an empty last line, so it is dropped. A lone empty line is
    // kept, so lines_ is never empty here.
    if (lines_.size() > 1 && lines_.last().isEmpty())
        lines_.removeLast();
    return Compile();
}

bool TZuScriptEngine::LoadFromFile(const QString &fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    const bool ok = LoadFromStream(f);
    // The file name and the snapshot of lines_ are recorded only after a successful compile. After
    // a failure, LastScriptFile stays cleared by LoadFromStream, so the next LoadScriptFile reads
    // the file again.
    if (ok) {
        LastScriptFile = fileName;
        loadedLines_ = lines_;
    }
    return ok;
}

bool TZuScriptEngine::LoadScriptFile(const QString &fileName) {
    // Lines put into GetScriptLines since the load are a change of source too.
    if (!LastScriptFile.isEmpty() && lines_ != loadedLines_)
        LastScriptFile.clear();
    // Same name with the recorded source unchanged: nothing is read, even if the file has since
    // changed on disk.
    if (fileName == LastScriptFile && !LastScriptFile.isEmpty())
        return true;
    return LoadFromFile(fileName);
}

// Only appends; run errors also carry the "Compiler: " prefix.
void TZuScriptEngine::CollectCompilerMessages() {
    for (const pascal::Message &m : script_.Messages())
        Messages.append(QStringLiteral("Compiler: ") + m.ToString());
}

void TZuScriptEngine::PSScriptCompile(pascal::Registrar &r) {
    RegisterHostFunctions(r);
    PSScriptCompImport(r);
}

// Declares only the vector builder; a subclass override replaces this list rather than adding to
// it unless it calls the base.
void TZuScriptEngine::PSScriptCompImport(pascal::Registrar &r) { RegisterSVGBuilder(r); }

// Each routine pairs a declaration text for the compiler with a lambda. The lambdas capture
// nothing and reach the engine through Current(), so they act on whichever engine is running.
void TZuScriptEngine::RegisterHostFunctions(pascal::Registrar &r) {
    using pascal::NativeCall;
    using pascal::Value;
    r.AddRoutine(QStringLiteral("procedure Writeln(const AValue: string);"), [](NativeCall &c) {
        Current().Output.append(c.Str(0));
        return Value();
    });
    r.AddRoutine(
        QStringLiteral(
            "function ExtractDelimited(const AValue: WideString; AIndex: integer): WideString;"),
        [](NativeCall &c) { return Value::Str(ExtractDelimited(c.Str(0), c.Int(1))); });
    r.AddRoutine(QStringLiteral("function GetPropertyStr(const AKey: string): string;"),
                 [](NativeCall &c) { return Value::Str(Current().Properties.GetValue(c.Str(0))); });
    r.AddRoutine(QStringLiteral("function GetPropertyInt(const AKey: string): integer;"),
                 [](NativeCall &c) {
                     int64_t v = 0;
                     // Text that is not a whole integer reads 0: "24" gives 24, while "Book" and a
                     // missing key give 0.
                     if (!pascal::TextToInt(Current().Properties.GetValue(c.Str(0)), &v, false))
                         v = 0;
                     return Value::Int(v);
                 });
    r.AddRoutine(QStringLiteral("function GetPropertySingle(const AKey: string): Single;"),
                 [](NativeCall &c) {
                     return Value::Float(PropertySingle(Current().Properties.GetValue(c.Str(0))));
                 });
    r.AddRoutine(QStringLiteral("procedure InitLng(const ASections: array of string);"),
                 [](NativeCall &c) {
                     const std::vector<Value> &names = c.Items(0);
                     // An empty array changes nothing. Otherwise the first name replaces the
                     // section and the others are added after it, so each call starts a new list
                     // of sections.
                     if (names.empty())
                         return Value();
                     TLanguageSource &t = Current().Translations();
                     t.SetSectionName(names.front().Text());
                     for (size_t i = 1; i < names.size(); ++i)
                         t.AddSection(names[i].Text());
                     return Value();
                 });
    r.AddRoutine(
        QStringLiteral("function LngGet(const AKey: string): WideString;"),
        [](NativeCall &c) { return Value::Str(Current().Translations().GetTextW(c.Str(0))); });
    r.AddRoutine(
        QStringLiteral(
            "function IniReadString(const AIniFile, ASection, AKey: string): WideString;"),
        [](NativeCall &c) {
            // Placeholders are expanded before the check, so they are judged by the path they
            // name. A refusal raises inside the script and ends the run with "Execution Error".
            const QString file = ExpandPath(c.Str(0));
            if (!MayReadIni(file))
                pascal::Raise(
                    QStringLiteral("EAccessViolation"),
                    QStringLiteral("IniReadString: \"%1\" is outside the folders scripts may read")
                        .arg(c.Str(0)));
            const TZuIniFile ini(file);
            // A missing file or key reads as "".
            return Value::Str(ini.ReadString(c.Str(1), c.Str(2), QString()));
        });
    r.AddRoutine(QStringLiteral("function Random(AValue: integer): integer;"),
                 [](NativeCall &c) { return Value::Int(pascal::Runtime::RandomBelow(c.Int(0))); });
    r.AddRoutine(QStringLiteral("function FloatToStrEx(AValue: Double): string;"),
                 [](NativeCall &c) {
                     // FloatToStrLocale follows the current locale, so under a German default it
                     // writes "2,5"; changing the first comma gives "2.5".
                     QString s = pascal::FloatToStrLocale(c.Float(0));
                     const qsizetype comma = s.indexOf(u',');
                     if (comma >= 0)
                         s[comma] = u'.';
                     return Value::Str(s);
                 });
    r.AddRoutine(
        QStringLiteral("function GetHebrewDate(ADay, AMonth, AYear: integer): WideString;"),
        [](NativeCall &c) {
            // Without the Kalvend library loaded, these calendar routines give "".
            return Value::Str(Current().CalendarLibrary().GetHebrewDate(
                int(c.Int(0)), int(c.Int(1)), int(c.Int(2))));
        });
    r.AddRoutine(
        QStringLiteral("function GetHebrewHoliday(ADay, AMonth, AYear: integer): WideString;"),
        [](NativeCall &c) {
            return Value::Str(Current().CalendarLibrary().GetHebrewHoliday(
                int(c.Int(0)), int(c.Int(1)), int(c.Int(2))));
        });
    r.AddRoutine(QStringLiteral("function GetPersonalDate(ADay, AMonth: integer): WideString;"),
                 [](NativeCall &c) { return Value::Str(Current().PersonalDate(int(c.Int(0)), int(c.Int(1)))); });
    r.AddRoutine(QStringLiteral("function GetHebrewMonth(AMonth, AYear: integer): WideString;"),
                 [](NativeCall &c) {
                     return Value::Str(
                         Current().CalendarLibrary().GetHebrewMonth(int(c.Int(0)), int(c.Int(1))));
                 });
}
