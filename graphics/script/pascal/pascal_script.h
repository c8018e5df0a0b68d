#pragma once
// One script of the Pascal Script language: its source, the host's
// declarations, the compiled program, and runs of its main block and of
// single routines. This is the whole interface the host needs.

#include "graphics/script/pascal/diagnostics.h"
#include "graphics/script/pascal/ir.h"
#include "graphics/script/pascal/runtime.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace pascal {

class Binder;

// Declarations the host hands to the compiler: routines and methods by their
// Pascal headers, types by their Pascal text. Each throws CompileError when
// the text is wrong, which fails the compile.
class Registrar {
public:
    explicit Registrar(Binder &binder) : binder_(binder) {}

    void AddRoutine(const QString &declaration, NativeFn fn);
    void AddType(const QString &name, const QString &typeText);
    ClassInfo *AddClass(const QString &name, const QString &parent = QStringLiteral("TObject"));
    // fn may be empty for a method that keeps the inherited behaviour (Free).
    void AddMethod(ClassInfo *cls, const QString &declaration, NativeFn fn);
    using Factory = std::function<std::unique_ptr<ScriptObject>(NativeCall &)>;
    void AddConstructor(ClassInfo *cls, const QString &declaration, Factory factory);

private:
    Binder &binder_;
};

// The native object behind Self, or a run error when it is not a T.
template <class T> T &SelfAs(NativeCall &c) {
    T *p = c.Self() ? dynamic_cast<T *>(c.Self()->native.get()) : nullptr;
    if (!p)
        Raise(QStringLiteral("EAccessViolation"), QStringLiteral("Object has no native instance"));
    return *p;
}

class Script {
public:
    Script();
    ~Script();
    Script(const Script &) = delete;
    Script &operator=(const Script &) = delete;

    void SetSource(const QString &text);
    const QString &Source() const { return source_; }

    // With the preprocessor off, directive comments are plain comments.
    void SetPreprocessor(bool on) { preprocessor_ = on; }
    bool Preprocessor() const { return preprocessor_; }
    void AddDefine(const QString &name) { defines_.insert(name.trimmed().toUpper()); }

    void SetLimits(const Limits &limits) { limits_ = limits; }
    const Limits &GetLimits() const { return limits_; }

    // Runs at every compile, before the script is bound.
    void SetRegistration(std::function<void(Registrar &)> fn) { registration_ = std::move(fn); }

    bool Compile();
    bool IsCompiled() const { return program_ != nullptr; }
    // Compiler errors, then the last run error.
    const QList<Message> &Messages() const { return messages_; }

    // Starts the globals afresh and runs the main block.
    bool Execute();
    // Script routines declared at the outermost level.
    bool HasFunction(const QString &name) const;
    // Calls a routine with text arguments, converted to the parameter types
    // as variants convert. On failure returns false with the message.
    bool Call(const QString &name, const QStringList &args, QVariant *result, QString *error);

    // The message of the last run error ("" after a good run).
    const QString &LastError() const { return lastError_; }

private:
    void RunError(SrcPos pos, bool hasPos, const QString &text);

    QString source_;
    bool preprocessor_ = false;
    QSet<QString> defines_;
    Limits limits_;
    std::function<void(Registrar &)> registration_;
    std::shared_ptr<Program> program_;
    QList<Message> messages_;
    QString lastError_;
};

QVariant ValueToVariant(const Value &v);

} // namespace pascal
