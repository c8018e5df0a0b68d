/*
 * Script joins the preprocessor, tokenizer, parser, binder and runtime around one source text.
 * SetSource stores the text and drops any compiled program. Compile rebuilds everything into a
 * fresh Program and keeps it in program_ only after the globals initialise without error. Execute
 * and Call each run on a new Runtime over their own shared_ptr copy of that program. Registrar
 * forwards host declarations to the binder and rewrites their compile errors so that they name the
 * declaration. messages_ holds the compile errors followed by at most one run error.
 */
#include "graphics/script/pascal/pascal_script.h"

#include "graphics/script/pascal/binder.h"
#include "graphics/script/pascal/parser.h"
#include "graphics/script/pascal/preprocessor.h"
#include "graphics/script/pascal/runtime_library.h"

namespace pascal {

namespace {

// A host declaration that does not compile is the host's mistake; the
// message names the declaration since it has no place in the script.
template <class F> void Declaration(const QString &text, F &&f) {
    try {
        f();
    } catch (const CompileError &e) {
        // The position is dropped because it would point into the declaration text, so a bad
        // header is reported as 'Host declaration "<text>": <message>' with an empty position.
        throw CompileError{{}, QStringLiteral("Host declaration \"%1\": %2").arg(text, e.message)};
    }
}

} // namespace

void Registrar::AddRoutine(const QString &declaration, NativeFn fn) {
    Declaration(declaration, [&] { binder_.RegisterRoutine(declaration, std::move(fn)); });
}

void Registrar::AddType(const QString &name, const QString &typeText) {
    Declaration(typeText, [&] { binder_.RegisterType(name, typeText); });
}

ClassInfo *Registrar::AddClass(const QString &name, const QString &parent) {
    ClassInfo *c = nullptr;
    // The lambda writes through the captured pointer. If registration throws, Declaration
    // rethrows, so the null starting value is never returned.
    Declaration(name, [&] { c = binder_.RegisterClass(name, parent); });
    return c;
}

void Registrar::AddMethod(ClassInfo *cls, const QString &declaration, NativeFn fn) {
    Declaration(declaration, [&] { binder_.RegisterMethod(cls, declaration, std::move(fn)); });
}

void Registrar::AddConstructor(ClassInfo *cls, const QString &declaration, Factory factory) {
    // The Factory is wrapped as an ordinary native method. Each call makes a new ObjectInst, tags
    // it with the class that c.Class() gives, stores the host object made by the factory, and
    // returns it as a heap object value.
    AddMethod(cls, declaration, [factory = std::move(factory)](NativeCall &c) {
        auto o = std::make_shared<ObjectInst>();
        o->cls = c.Class();
        o->native = factory(c);
        return Value::Heap(VKind::Obj, std::move(o));
    });
}

Script::Script() = default;
Script::~Script() = default;

void Script::SetSource(const QString &text) {
    source_ = text;
    // A leading U+FEFF byte order mark is removed so that it never reaches the preprocessor or the
    // tokenizer. Resetting program_ means Execute and Call fail until Compile succeeds again.
    if (source_.startsWith(QChar(0xFEFF)))
        source_.remove(0, 1);
    program_.reset();
}

bool Script::Compile() {
    // Clearing the messages also drops any earlier run error. Resetting program_ first leaves
    // IsCompiled false if this compile throws.
    messages_.clear();
    lastError_.clear();
    program_.reset();
    auto prog = std::make_shared<Program>();
    try {
        const QString text = preprocessor_ ? Preprocess(source_, defines_) : source_;
        Parser parser(Tokenize(text));
        const ast::Program tree = parser.ParseProgram();
        Binder binder(*prog);
        // A new Binder is made on every compile, so registration_ must declare all host items
        // again each time. It runs after BeginHostScope and before BindProgram, so the script
        // binds against those declarations.
        binder.BeginHostScope();
        if (registration_) {
            Registrar reg(binder);
            registration_(reg);
        }
        binder.BindProgram(tree);
    } catch (const CompileError &e) {
        messages_.append(Message{Message::Error, e.pos, e.message});
        return false;
    } catch (const std::bad_alloc &) {
        messages_.append(Message{Message::Error, {}, QStringLiteral("Out of memory")});
        return false;
    }
    // A trial ResetGlobals runs the global initialisers once. A ScriptError there is recorded as a
    // compile Error, not as a RuntimeError, and program_ stays null.
    Runtime rt(prog.get(), limits_);
    try {
        rt.ResetGlobals();
    } catch (const ScriptError &e) {
        messages_.append(Message{Message::Error, e.pos, e.message});
        return false;
    }
    program_ = std::move(prog);
    return true;
}

void Script::RunError(SrcPos pos, bool hasPos, const QString &text) {
    lastError_ = text;
    // The loop walks backwards so that removeAt never shifts an index that has not been visited
    // yet. Compile errors are kept and only the previous run error is replaced.
    for (qsizetype i = messages_.size(); i-- > 0;)
        if (messages_[i].kind == Message::RuntimeError)
            messages_.removeAt(i);
    messages_.append(Message{Message::RuntimeError, hasPos ? pos : SrcPos{}, text});
}

bool Script::Execute() {
    lastError_.clear();
    if (!program_) {
        RunError({}, false, QStringLiteral("The script is not compiled"));
        return false;
    }
    const std::shared_ptr<Program> prog = program_; // a host routine may recompile meanwhile
    try {
        // A fresh Runtime per run starts the step and depth counts at zero, and ResetGlobals keeps
        // earlier runs from leaving values behind.
        Runtime rt(prog.get(), limits_);
        rt.ResetGlobals();
        rt.RunMain();
        return true;
    } catch (const ScriptError &e) {
        RunError(e.pos, e.hasPos, e.message);
    } catch (const ScriptAbort &e) {
        RunError(e.pos, e.hasPos, e.message);
    } catch (const std::bad_alloc &) {
        RunError({}, false, QStringLiteral("Out of memory"));
    }
    return false;
}

bool Script::HasFunction(const QString &name) const {
    return program_ && program_->exports.contains(name.toLower());
}

bool Script::Call(const QString &name, const QStringList &args, QVariant *result, QString *error) {
    lastError_.clear();
    const auto fail = [&](SrcPos pos, bool hasPos, const QString &text) {
        RunError(pos, hasPos, text);
        if (error)
            *error = text;
        return false;
    };
    if (!program_)
        return fail({}, false, QStringLiteral("The script is not compiled"));
    const std::shared_ptr<Program> prog = program_;
    // exports is keyed by lower-case names. Call also trims, so " MAIN " finds main, while
    // HasFunction does not trim.
    Routine *r = prog->exports.value(name.trimmed().toLower());
    if (!r)
        return fail({}, false, QStringLiteral("Unknown routine '%1'").arg(name));
    if (args.size() > qsizetype(r->params.size()))
        return fail(r->pos, true, QStringLiteral("Too many actual parameters"));
    // Fewer arguments than parameters are allowed down to MinArgs. For example, with params (A:
    // Integer; B: Integer = 5) and args {"1"}, A is converted from "1" and B takes its default 5.
    if (args.size() < r->MinArgs())
        return fail(r->pos, true, QStringLiteral("Not enough actual parameters"));
    try {
        std::vector<Value> values;
        for (size_t i = 0; i < r->params.size(); ++i) {
            const Param &p = r->params[i];
            const TypeKind k = p.type->kind;
            // This raises inside the try block, so a parameter of an unsupported type reaches the
            // caller through fail like any other run error.
            if (!(p.type->IsOrdinal() || k == TypeKind::Float || k == TypeKind::String ||
                  k == TypeKind::Variant))
                Raise(
                    QStringLiteral("EVariantError"),
                    QStringLiteral("Parameter '%1' cannot be passed from a call text").arg(p.name));
            Value v;
            if (qsizetype(i) >= args.size()) {
                v = *p.defaultValue;
            } else {
                const QString text = args[qsizetype(i)];
                qsizetype e = -1;
                // An enum argument may be given as one of its names, matched after trimming and
                // ignoring case. With a type (Red, Green), the text " green " becomes Int(1). Any
                // other text goes through VariantTo.
                if (k == TypeKind::Enum) {
                    const QStringList &names = p.type->Root()->enumNames;
                    for (qsizetype n = 0; n < names.size() && e < 0; ++n)
                        if (names[n].compare(text.trimmed(), Qt::CaseInsensitive) == 0)
                            e = n;
                }
                v = e >= 0 ? Value::Int(e) : VariantTo(Value::Str(text), p.type);
            }
            if (p.mode == ParamMode::Var || p.mode == ParamMode::Out) {
                // Invoke expects a Ref for var and out parameters, so each value is boxed in a
                // one-element Aggregate. Whatever the routine writes into the box is not passed
                // back to the host.
                auto box = std::make_shared<Aggregate>(1);
                box->items[0] = std::move(v);
                v = MakeRef(std::move(box), 0);
            }
            values.push_back(std::move(v));
        }
        Runtime rt(prog.get(), limits_);
        const Value out = rt.Invoke(*r, std::move(values));
        if (result)
            *result = ValueToVariant(out);
        return true;
    } catch (const ScriptError &e) {
        return fail(e.pos, e.hasPos, e.message);
    } catch (const ScriptAbort &e) {
        return fail(e.pos, e.hasPos, e.message);
    } catch (const std::bad_alloc &) {
        return fail({}, false, QStringLiteral("Out of memory"));
    }
}

// Only scalar kinds map to a QVariant; a Char becomes a one-character string, and every other kind
// gives an invalid QVariant.
QVariant ValueToVariant(const Value &v) {
    switch (v.kind) {
    case VKind::Bool:
        return QVariant(v.i != 0);
    case VKind::Int:
        return QVariant(qlonglong(v.i));
    case VKind::Char:
        return QVariant(QString(QChar(char16_t(v.i))));
    case VKind::Float:
        return QVariant(v.f);
    case VKind::Str:
        return QVariant(v.s);
    default:
        return QVariant();
    }
}

} // namespace pascal
