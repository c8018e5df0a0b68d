/*
 * Turns the parser's syntax tree into typed, executable nodes for a Pascal-like script. It
 * resolves names through a stack of scopes, gives each variable a frame slot, checks and coerces
 * types, and folds constant subexpressions by evaluating them in a temporary Runtime. Construction
 * pushes a level-0 scope and declares the standard types, constants, intrinsics, TObject, the
 * exception classes and the library routines. BeginHostScope adds a second level-0 scope for host
 * registrations, and BindProgram binds the script's own declarations and body into prog_. Every
 * error is thrown as a CompileError, and a chain of Ctx records tracks the routine being bound,
 * its level, its slot list and its loop and handler depth.
 */
#include "graphics/script/pascal/binder.h"

#include "graphics/script/pascal/parser.h"
#include "graphics/script/pascal/runtime.h"
#include "graphics/script/pascal/runtime_library.h"

#include <limits>

namespace pascal {

using ast::Op;

namespace {

// Stored in Symbol::kind; BindIdent, BindCall and BindType switch on it to decide whether an
// identifier yields a constant, a variable access, a call, an intrinsic or a type.
enum SymKind { SymConst, SymType, SymVar, SymRoutine, SymIntrinsic };

// Ids start at 1, so a Symbol::intrinsic of 0 means no intrinsic. The order is significant:
// BindCallStmt sends every id from inInc onward to BindIntrinsicStmt, and BindIntrinsic rejects
// those ids in expressions. A new expression intrinsic therefore has to be placed before inInc.
enum Intrinsic {
    inLength = 1,
    inHigh,
    inLow,
    inOrd,
    inSucc,
    inPred,
    inAbs,
    inSqr,
    inAssigned,
    inCopy,
    inOdd,
    inRandom,
    inVarIsNull,
    inVarIsEmpty,
    inNull,
    inUnassigned,
    // statements
    inInc,
    inDec,
    inInclude,
    inExclude,
    inSetLength,
    inBreak,
    inContinue,
    inExit,
};

// Creates an expression node with its static type and source position already set; StmtNode below
// does the same for statements, which carry no type.
template <class T> std::unique_ptr<T> Node(const Type *type, SrcPos pos) {
    auto n = std::make_unique<T>();
    n->type = type;
    n->pos = pos;
    return n;
}

template <class T> std::unique_ptr<T> StmtNode(SrcPos pos) {
    auto n = std::make_unique<T>();
    n->pos = pos;
    return n;
}

// Marking the node isConst lets enclosing operators fold, and IsConstNode lets Fold return the
// node as is instead of evaluating it again.
ExprPtr Const(Value v, const Type *t, SrcPos pos) {
    auto c = Node<ConstExpr>(t, pos);
    c->value = std::move(v);
    c->isConst = true;
    return c;
}

bool IsConstNode(const Expr &e) {
    return dynamic_cast<const ConstExpr *>(&e) != nullptr;
}

// Shared empty argument list, used when an intrinsic is named without parentheses, such as a bare
// Break or Random.
const std::vector<std::unique_ptr<ast::Expr>> kNoArgs;

// Raises the same messages for routines and intrinsics, so lo and hi are the inclusive bounds on
// the actual argument count.
void CheckArgCount(size_t n, size_t lo, size_t hi, SrcPos pos) {
    if (n < lo)
        throw CompileError{pos, QStringLiteral("Not enough actual parameters")};
    if (n > hi)
        throw CompileError{pos, QStringLiteral("Too many actual parameters")};
}

// The index must come from FieldIndex on the base's record type. The field inherits readOnly from
// its base, so fields of a const parameter, a typed constant or a read-only with target cannot be
// assigned or passed as var.
ExprPtr FieldOf(ExprPtr base, int index, SrcPos pos) {
    auto fe = Node<FieldExpr>(base->type->fields[size_t(index)].type, pos);
    fe->readOnly = base->readOnly;
    fe->index = index;
    fe->base = std::move(base);
    return fe;
}

} // namespace

// level is the nesting level of the declaring scope, and 0 means global; slot indexes the frame of
// that level. value is used only by constants, routine only by routines, intrinsic only by
// intrinsics. byRef marks var and out parameters and by-reference with targets, whose slot holds a
// reference rather than the value.
struct Binder::Symbol {
    int kind = SymConst;
    QString name;
    SrcPos pos;
    const Type *type = nullptr;
    Value value;
    int level = 0;
    int slot = 0;
    bool byRef = false;
    bool readOnly = false;
    Routine *routine = nullptr;
    int intrinsic = 0;
};

// names is keyed by the lowercased identifier. A with scope has no names and exposes the fields or
// methods of withVar instead. forwards lists the routines declared forward in this scope, so that
// CheckForwards can require a body for each before the scope ends.
struct Binder::Scope {
    QHash<QString, Symbol *> names;
    int level = 0;
    bool isWith = false;
    Symbol withVar; // the hidden variable that holds a with statement's target
    std::vector<Routine *> forwards;
};

// One Ctx exists per routine body being bound, plus one for the main block. NewSlot appends to
// slotList. loops and handlers count the enclosing loops and exception handlers for Break,
// Continue and a bare raise. outer links to the enclosing context so that BindAssign can find an
// outer function's result.
struct Binder::Ctx {
    Routine *routine = nullptr; // none for the main block
    int level = 0;
    std::vector<const Type *> *slotList = nullptr;
    int loops = 0;
    int handlers = 0;
    Ctx *outer = nullptr;
};

// Lookup fills either sym, or with plus one of field (a record field index) or method (a class
// method); an empty Found means the name is unknown.
struct Binder::Found {
    Symbol *sym = nullptr;
    const Scope *with = nullptr;
    int field = -1;
    Routine *method = nullptr;
};

void Binder::Fail(SrcPos pos, const QString &message) {
    throw CompileError{pos, message};
}

// Reports the target type first and the source type second, as in "Incompatible types: 'Integer'
// and 'String'".
void Binder::Mismatch(SrcPos pos, const Type *to, const Type *from) const {
    Fail(pos,
         QStringLiteral("Incompatible types: '%1' and '%2'").arg(TypeName(to), TypeName(from)));
}

// ------------------------------------------------------------------ set-up

Binder::Binder(Program &prog) : prog_(prog) {
    // The outermost scope must exist before DeclareStandard runs, because every Declare inserts
    // into the current scope.
    PushScope(0);
    DeclareStandard();
}

Binder::~Binder() = default;

// prog_ owns every type, so the returned raw pointer stays valid for as long as the Program does;
// the binder never frees types on its own.
Type *Binder::NewType(TypeKind kind, const QString &name) {
    auto t = std::make_unique<Type>();
    t->kind = kind;
    t->name = name;
    Type *raw = t.get();
    prog_.types.push_back(std::move(t));
    return raw;
}

Type *Binder::NewOrdinal(TypeKind kind, const QString &name, int bits, bool isSigned, int64_t low,
                         int64_t high) {
    Type *t = NewType(kind, name);
    t->bits = bits;
    t->isSigned = isSigned;
    t->low = low;
    t->high = high;
    return t;
}

// Values of a type are built, copied and freed level by level; a bound on
// the levels keeps that within the stack.
static void Nest(Type *t, const Type *inner, SrcPos pos) {
    // The depth becomes one more than the inner type's depth, or stays higher if another member
    // already raised it. Records call this once per field, so their depth follows their deepest
    // field: an inner type at depth 32 pushes t to 33 and fails.
    constexpr int kMaxTypeDepth = 32;
    t->depth = std::max(t->depth, inner->depth + 1);
    if (t->depth > kMaxTypeDepth)
        throw CompileError{pos, QStringLiteral("Type nested too deeply")};
}

// Results are cached per root element type, so repeated calls return one shared Type. Integer
// element types of any width collapse to the Byte set, so `x in [1, 2]` gives the same set type
// whether x is an Integer, a Word or a Byte.
const Type *Binder::SetOf(const Type *elem) {
    const Type *root = elem->Root();
    if (root->kind == TypeKind::Int)
        root = tByte_;
    if (Type *t = setTypes_.value(root))
        return t;
    Type *t = NewType(TypeKind::Set);
    t->elem = root;
    setTypes_.insert(root, t);
    return t;
}

// Each class gets two types, the instance type and the class-reference type, both pointing at one
// ClassInfo. The class is recorded in prog_.classByName under its lowercased name and declared as
// a type in the current scope, where Declare throws on a duplicate name.
ClassInfo *Binder::NewClass(const QString &name, ClassInfo *parent, bool isException) {
    auto c = std::make_unique<ClassInfo>();
    c->name = name;
    c->parent = parent;
    c->isException = isException;
    Type *t = NewType(TypeKind::Class, name);
    t->cls = c.get();
    Type *r = NewType(TypeKind::ClassRef, name);
    r->cls = c.get();
    c->type = t;
    c->refType = r;
    ClassInfo *raw = c.get();
    prog_.classes.push_back(std::move(c));
    prog_.classByName.insert(name.toLower(), raw);
    Declare(name, {}, SymType, t);
    return raw;
}

// Several Pascal names map to one Type object (LongInt to Integer, Real and Currency to Double,
// the string and char variants to String and Char). Because SameType returns true on pointer
// equality, the aliases are fully interchangeable.
void Binder::DeclareStandard() {
    const auto type = [&](const QString &name, const Type *t) { Declare(name, {}, SymType, t); };
    const int64_t i64min = std::numeric_limits<int64_t>::min();
    const int64_t i64max = std::numeric_limits<int64_t>::max();
    tInteger_ =
        NewOrdinal(TypeKind::Int, QStringLiteral("Integer"), 32, true, INT32_MIN, INT32_MAX);
    tCardinal_ = NewOrdinal(TypeKind::Int, QStringLiteral("Cardinal"), 32, false, 0, UINT32_MAX);
    tInt64_ = NewOrdinal(TypeKind::Int, QStringLiteral("Int64"), 64, true, i64min, i64max);
    tByte_ = NewOrdinal(TypeKind::Int, QStringLiteral("Byte"), 8, false, 0, 255);
    tWord_ = NewOrdinal(TypeKind::Int, QStringLiteral("Word"), 16, false, 0, 65535);
    tShortInt_ = NewOrdinal(TypeKind::Int, QStringLiteral("ShortInt"), 8, true, -128, 127);
    tSmallInt_ = NewOrdinal(TypeKind::Int, QStringLiteral("SmallInt"), 16, true, -32768, 32767);
    // Boolean is an 8-bit ordinal with range 0..1, so Low, High, Succ, Pred and case labels work
    // on it like on any other ordinal.
    tBoolean_ = NewOrdinal(TypeKind::Bool, QStringLiteral("Boolean"), 8, false, 0, 1);
    // Char covers the full 16-bit range, which matches the single QChar code unit that Coerce
    // extracts from a one-character string constant.
    tChar_ = NewOrdinal(TypeKind::Char, QStringLiteral("Char"), 16, false, 0, 65535);
    tDouble_ = NewType(TypeKind::Float, QStringLiteral("Double"));
    Type *single = NewType(TypeKind::Float, QStringLiteral("Single"));
    single->single = true;
    tSingle_ = single;
    // Extended has no single flag, so SameType treats it as identical to Double although it is a
    // separate Type object.
    Type *extended = NewType(TypeKind::Float, QStringLiteral("Extended"));
    tDateTime_ = NewType(TypeKind::Float, QStringLiteral("TDateTime"));
    tString_ = NewType(TypeKind::String, QStringLiteral("String"));
    tVariant_ = NewType(TypeKind::Variant, QStringLiteral("Variant"));
    tNil_ = NewType(TypeKind::Nil, QStringLiteral("nil"));
    tVoid_ = NewType(TypeKind::Void, QStringLiteral("procedure"));
    // The set type with no element type is given to a `[]` written without context; SameType
    // accepts it as equal to every set type.
    Type *emptySet = NewType(TypeKind::Set, QStringLiteral("set"));
    tEmptySet_ = emptySet;

    type(QStringLiteral("Integer"), tInteger_);
    type(QStringLiteral("LongInt"), tInteger_);
    type(QStringLiteral("Cardinal"), tCardinal_);
    type(QStringLiteral("LongWord"), tCardinal_);
    type(QStringLiteral("Int64"), tInt64_);
    type(QStringLiteral("Byte"), tByte_);
    type(QStringLiteral("Word"), tWord_);
    type(QStringLiteral("ShortInt"), tShortInt_);
    type(QStringLiteral("SmallInt"), tSmallInt_);
    type(QStringLiteral("Boolean"), tBoolean_);
    type(QStringLiteral("Char"), tChar_);
    type(QStringLiteral("WideChar"), tChar_);
    type(QStringLiteral("AnsiChar"), tChar_);
    type(QStringLiteral("Double"), tDouble_);
    type(QStringLiteral("Real"), tDouble_);
    type(QStringLiteral("Currency"), tDouble_);
    type(QStringLiteral("Single"), tSingle_);
    type(QStringLiteral("Extended"), extended);
    type(QStringLiteral("TDateTime"), tDateTime_);
    type(QStringLiteral("String"), tString_);
    type(QStringLiteral("WideString"), tString_);
    type(QStringLiteral("UnicodeString"), tString_);
    type(QStringLiteral("AnsiString"), tString_);
    type(QStringLiteral("Variant"), tVariant_);

    // Declare returns the new symbol, so the constant's value is filled in afterwards; the same
    // pattern sets the intrinsic id in the loop below.
    Declare(QStringLiteral("True"), {}, SymConst, tBoolean_)->value = Value::Bool(true);
    Declare(QStringLiteral("False"), {}, SymConst, tBoolean_)->value = Value::Bool(false);
    Declare(QStringLiteral("MaxInt"), {}, SymConst, tInteger_)->value = Value::Int(INT32_MAX);

    // Maps each source name to its Intrinsic id. The statement forms (Inc to Exit) are declared
    // like the others and are told apart only by their id.
    const std::pair<const char *, int> intrinsics[] = {
        {"Length", inLength},
        {"High", inHigh},
        {"Low", inLow},
        {"Ord", inOrd},
        {"Succ", inSucc},
        {"Pred", inPred},
        {"Abs", inAbs},
        {"Sqr", inSqr},
        {"Assigned", inAssigned},
        {"Copy", inCopy},
        {"Odd", inOdd},
        {"Random", inRandom},
        {"VarIsNull", inVarIsNull},
        {"VarIsEmpty", inVarIsEmpty},
        {"Null", inNull},
        {"Unassigned", inUnassigned},
        {"Inc", inInc},
        {"Dec", inDec},
        {"Include", inInclude},
        {"Exclude", inExclude},
        {"SetLength", inSetLength},
        {"Break", inBreak},
        {"Continue", inContinue},
        {"Exit", inExit},
    };
    for (const auto &[name, id] : intrinsics)
        Declare(QString::fromLatin1(name), {}, SymIntrinsic)->intrinsic = id;

    // Classes every script knows: TObject and the exception family.
    tObject_ = NewClass(QStringLiteral("TObject"), nullptr, false);
    // Builds the instance from the class given to the call rather than from TObject, so an
    // inherited Create still produces an instance of the class it was called on.
    RegisterMethod(tObject_, QStringLiteral("constructor Create"), [](NativeCall &c) {
        auto o = std::make_shared<ObjectInst>();
        o->cls = c.Class();
        return Value::Heap(VKind::Obj, std::move(o));
    });
    // Marks the instance as freed and drops its native payload; the ObjectInst itself stays alive
    // for as long as any value still holds it.
    RegisterMethod(tObject_, QStringLiteral("procedure Free"), [](NativeCall &c) {
        c.Self()->freed = true;
        c.Self()->native.reset();
        return Value();
    });
    RegisterMethod(tObject_, QStringLiteral("function ClassName: string"),
                   [](NativeCall &c) { return Value::Str(c.Self()->cls->name); });
    // Every class in this family is created with isException set, and RegisterClass passes the
    // flag on to any host class derived from one of them.
    exception_ = NewClass(QStringLiteral("Exception"), tObject_, true);
    RegisterMethod(exception_, QStringLiteral("constructor Create(const Msg: string)"),
                   [](NativeCall &c) {
                       auto o = std::make_shared<ObjectInst>();
                       o->cls = c.Class();
                       o->message = c.Str(0);
                       return Value::Heap(VKind::Obj, std::move(o));
                   });
    RegisterMethod(exception_, QStringLiteral("function Message: string"),
                   [](NativeCall &c) { return Value::Str(c.Self()->message); });
    // Creates an exception subclass of the given parent; the returned ClassInfo lets later calls
    // nest EZeroDivide under EMathError and so on.
    const auto sub = [&](const char *name, ClassInfo *parent) {
        return NewClass(QString::fromLatin1(name), parent, true);
    };
    sub("EAbort", exception_);
    sub("EConvertError", exception_);
    sub("EOutOfMemory", exception_);
    sub("EAccessViolation", exception_);
    sub("EInvalidPointer", exception_);
    sub("EVariantError", exception_);
    ClassInfo *math = sub("EMathError", exception_);
    sub("EZeroDivide", math);
    sub("EInvalidOp", math);
    sub("EOverflow", math);
    ClassInfo *intError = sub("EIntError", exception_);
    sub("EDivByZero", intError);
    sub("ERangeError", intError);
    sub("EIntOverflow", intError);

    // Goes through the parser and BindType like script text, so the enum names rfReplaceAll and
    // rfIgnoreCase become constants in the standard scope and the set type can name TReplaceFlag.
    RegisterType(QStringLiteral("TReplaceFlag"), QStringLiteral("(rfReplaceAll, rfIgnoreCase)"));
    RegisterType(QStringLiteral("TReplaceFlags"), QStringLiteral("set of TReplaceFlag"));
    // Each library entry is parsed from its declaration text; hidden entries go only into hidden_,
    // while the others become callable symbols in the standard scope.
    for (LibraryEntry &e : StandardLibrary())
        RegisterRoutine(QString::fromLatin1(e.declaration), std::move(e.fn), e.pure, e.hidden);
}

// Because Declare checks only the current scope, host names registered after this call may shadow
// standard names without a duplicate error, and they still count as global since the scope's level
// is 0.
void Binder::BeginHostScope() {
    PushScope(0);
}

// The declaration text is parsed and bound like script source, so parameter types resolve against
// the scopes current at registration time. Constructors and destructors are rejected here because
// they need an owning class. Hidden routines get no symbol, cannot be named by scripts, and are
// reached internally through Hidden(), as Copy does with CopyString.
Routine *Binder::RegisterRoutine(const QString &declaration, NativeFn fn, bool pure, bool hidden) {
    Parser parser(Tokenize(declaration));
    const auto h = parser.ParseDeclaration();
    if (h->kind == RoutineKind::Constructor || h->kind == RoutineKind::Destructor)
        Fail(h->pos, QStringLiteral("Constructors belong to classes"));
    auto r = std::make_unique<Routine>();
    FillHeader(*r, *h);
    r->native = std::move(fn);
    r->pure = pure;
    Routine *raw = r.get();
    prog_.routines.push_back(std::move(r));
    // Hidden routines are keyed by lowercased name, so a later hidden registration under the same
    // name replaces the earlier one in hidden_.
    if (hidden) {
        hidden_.insert(h->name.toLower(), raw);
    } else {
        Symbol *s = Declare(h->name, h->pos, SymRoutine);
        s->routine = raw;
    }
    return raw;
}

void Binder::RegisterType(const QString &name, const QString &typeText) {
    Parser parser(Tokenize(typeText));
    const auto spec = parser.ParseTypeText();
    Declare(name, {}, SymType, BindType(*spec, false, name));
}

// An empty parent name means TObject. The parent must resolve to a class type in the visible
// scopes, and the new class inherits its isException flag.
ClassInfo *Binder::RegisterClass(const QString &name, const QString &parent) {
    const Found f = Lookup(parent.isEmpty() ? QStringLiteral("TObject") : parent);
    if (!f.sym || f.sym->kind != SymType || f.sym->type->kind != TypeKind::Class)
        Fail({}, QStringLiteral("Unknown parent class '%1'").arg(parent));
    const ClassInfo *p = f.sym->type->cls;
    return NewClass(name, const_cast<ClassInfo *>(p), p->isException);
}

// Adds a native method to cls under its lowercased name. A constructor's result is set to the
// owning class type; BindMember later retypes each constructor call to the class it is called on.
Routine *Binder::RegisterMethod(ClassInfo *cls, const QString &declaration, NativeFn fn) {
    Parser parser(Tokenize(declaration));
    const auto h = parser.ParseDeclaration();
    auto r = std::make_unique<Routine>();
    FillHeader(*r, *h);
    r->ownerClass = cls;
    if (r->kind == RoutineKind::Constructor)
        r->result = cls->type;
    // With no function given, the parent's implementation is reused, so a class can restate a
    // method such as Free under its own name. The lookup uses the parent's FindMethod, and it
    // fails if the parent provides nothing.
    if (!fn) {
        // A method that only names the inherited behaviour (such as Free).
        const Routine *inherited =
            cls->parent ? cls->parent->FindMethod(h->name.toLower()) : nullptr;
        if (!inherited)
            Fail(h->pos, QStringLiteral("Method '%1' has no implementation").arg(h->name));
        fn = inherited->native;
    }
    r->native = std::move(fn);
    Routine *raw = r.get();
    prog_.routines.push_back(std::move(r));
    cls->methods.insert(h->name.toLower(), raw);
    return raw;
}

// ------------------------------------------------------------------ scopes

Binder::Scope &Binder::Current() {
    return *scopes_.back();
}

// level is the static nesting level that symbols declared in this scope receive; VarOf compares it
// with the current context's level to compute hops.
void Binder::PushScope(int level) {
    auto s = std::make_unique<Scope>();
    s->level = level;
    scopes_.push_back(std::move(s));
}

void Binder::PopScope() {
    scopes_.pop_back();
}

// Names are case-insensitive through the lowercased key. Only the innermost scope is checked, so a
// local may shadow an outer name, but two declarations in one scope fail. symbols_ owns the
// Symbol, so the returned pointer outlives the scope.
Binder::Symbol *Binder::Declare(const QString &name, SrcPos pos, int kind, const Type *type) {
    const QString key = name.toLower();
    Scope &sc = Current();
    if (sc.names.contains(key))
        Fail(pos, QStringLiteral("Duplicate identifier '%1'").arg(name));
    auto s = std::make_unique<Symbol>();
    s->kind = kind;
    s->name = name;
    s->pos = pos;
    s->type = type;
    s->level = sc.level;
    Symbol *raw = s.get();
    symbols_.push_back(std::move(s));
    sc.names.insert(key, raw);
    return raw;
}

// Looks only in the innermost scope; routine and variable declarations use it to find a forward
// declaration or the symbol just declared.
Binder::Symbol *Binder::FindLocal(const QString &name) const {
    return scopes_.back()->names.value(name.toLower());
}

// Searches from the innermost scope outward, and the first match wins. A with scope matches a
// field of its record target or a method of its class target, and is skipped otherwise. A with
// target's field therefore hides any outer variable or routine with the same name.
Binder::Found Binder::Lookup(const QString &name) const {
    const QString key = name.toLower();
    for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
        const Scope &sc = **it;
        if (sc.isWith) {
            Found f;
            const Type *t = sc.withVar.type;
            // Any with target that is not a record is a class, because BindWith accepts only those
            // two kinds, so t->cls is set here.
            if (t->kind == TypeKind::Record) {
                f.field = t->FieldIndex(name);
                if (f.field >= 0) {
                    f.with = &sc;
                    return f;
                }
            } else if (Routine *m = t->cls->FindMethod(key)) {
                f.with = &sc;
                f.method = m;
                return f;
            }
            continue;
        }
        if (Symbol *s = sc.names.value(key)) {
            Found f;
            f.sym = s;
            return f;
        }
    }
    return {};
}

// Fails on a name that is neither a symbol nor a member of an enclosing with target; callers can
// rely on f.sym or f.with being set.
Binder::Found Binder::Resolve(const QString &name, SrcPos pos) const {
    Found f = Lookup(name);
    if (!f.sym && !f.with)
        Fail(pos, QStringLiteral("Unknown identifier '%1'").arg(name));
    return f;
}

// Appends the slot's type to the current context's list and returns its index. A null type marks a
// slot that holds a reference (var or out parameters, by-reference with targets) rather than a
// value.
int Binder::NewSlot(const Type *t) {
    ctx_->slotList->push_back(t);
    return int(ctx_->slotList->size()) - 1;
}

// A global symbol gives hops -1, meaning a direct access to the main frame. Otherwise hops counts
// the static levels to climb: a variable of a level-1 routine used from a routine nested at level
// 3 gets hops 2.
ExprPtr Binder::VarOf(const Symbol &s, SrcPos pos) const {
    auto v = Node<VarExpr>(s.type, pos);
    v->hops = s.level == 0 ? -1 : ctx_->level - s.level;
    v->slot = s.slot;
    v->byRef = s.byRef;
    v->readOnly = s.readOnly;
    return v;
}

// hops is measured from the current context to c, so assigning to an outer function's name from a
// nested routine writes that function's Result slot in its own frame.
ExprPtr Binder::ResultVar(const Ctx &c, SrcPos pos) const {
    auto v = Node<VarExpr>(c.routine->result, pos);
    v->hops = ctx_->level - c.level;
    v->slot = c.routine->resultSlot;
    return v;
}

// ------------------------------------------------------------------ types

bool Binder::SameType(const Type *a, const Type *b) const {
    if (a == b)
        return true;
    if (!a || !b || a->kind != b->kind)
        return false;
    switch (a->kind) {
    case TypeKind::Int:
        return a->bits == b->bits && a->isSigned == b->isSigned && a->low == b->low &&
               a->high == b->high;
    case TypeKind::Bool:
    case TypeKind::String:
    case TypeKind::Variant:
        return true;
    case TypeKind::Char:
    case TypeKind::Enum:
        // Chars and enums must share a root and bounds, so two subranges of one enum with
        // different bounds are distinct types.
        return a->Root() == b->Root() && a->low == b->low && a->high == b->high;
    case TypeKind::Float:
        return a->single == b->single;
    // A null element type (the context-free `[]`) matches any set, and all sets of integers match
    // one another, since SetOf maps them to one element type anyway.
    case TypeKind::Set:
        return !a->elem || !b->elem || a->elem->Root() == b->elem->Root() ||
               (a->elem->kind == TypeKind::Int && b->elem->kind == TypeKind::Int);
    case TypeKind::DynArray:
    case TypeKind::OpenArray:
        // Array identity is checked recursively on the element type. Dynamic and open arrays have
        // different kinds, so the kind test above already keeps them apart.
        return a->arrayOfConst == b->arrayOfConst && SameType(a->elem, b->elem);
    case TypeKind::StaticArray:
        return a->index->low == b->index->low && a->index->high == b->index->high &&
               SameType(a->elem, b->elem);
    // Classes are the same type only when they share one ClassInfo; inheritance matters to
    // CanCoerce, not here.
    case TypeKind::Class:
        return a->cls == b->cls;
    default:
        return false;
    }
}

// With param set, `array of T` becomes an open array instead of a dynamic one. name labels any
// type created here, and it stays empty for anonymous nested types.
const Type *Binder::BindType(const ast::TypeSpec &spec, bool param, const QString &name) {
    switch (spec.kind) {
    case ast::TypeKind::Named: {
        const Found f = Lookup(spec.name);
        if (!f.sym)
            Fail(spec.pos, QStringLiteral("Unknown type '%1'").arg(spec.name));
        if (f.sym->kind != SymType)
            Fail(spec.pos, QStringLiteral("'%1' is not a type").arg(spec.name));
        return f.sym->type;
    }
    case ast::TypeKind::String:
        return tString_;
    // The storage width is chosen from the number of names: up to 256 takes 8 bits, up to 65536
    // takes 16. Each name is declared as a constant of the new type holding its index, so (A, B,
    // C) gives A = 0, C = 2 and the range 0..2.
    case ast::TypeKind::Enum: {
        const int n = int(spec.enumNames.size());
        Type *t = NewOrdinal(TypeKind::Enum, name,
                             n <= 256     ? 8
                             : n <= 65536 ? 16
                                          : 32,
                             false, 0, n - 1);
        t->enumNames = spec.enumNames;
        for (int i = 0; i < n; ++i) {
            Declare(spec.enumNames[i], spec.enumPos[size_t(i)], SymConst, t)->value = Value::Int(i);
        }
        return t;
    }
    // Both bounds must fold to constants of one ordinal kind, and for enums of one enum type. An
    // integer subrange builds on Integer when both bounds fit in 32 bits and on Int64 otherwise,
    // and gets no base. Char and enum subranges keep their root as base, so 'a'..'z' remains
    // compatible with Char.
    case ast::TypeKind::Subrange: {
        ExprPtr lo = Fold(BindExpr(*spec.lo));
        ExprPtr hi = Fold(BindExpr(*spec.hi));
        if (!lo->isConst || !hi->isConst)
            Fail(spec.pos, QStringLiteral("Constant expression expected"));
        const Type *lt = lo->type, *ht = hi->type;
        if (!lt->IsOrdinal() || !ht->IsOrdinal())
            Fail(spec.pos, QStringLiteral("Ordinal type required"));
        if (lt->kind != ht->kind || (lt->kind == TypeKind::Enum && lt->Root() != ht->Root()))
            Mismatch(spec.pos, lt, ht);
        // Reads value.i for every ordinal kind, including chars and enums, and requires low <=
        // high, so 5..1 fails.
        const int64_t l = static_cast<ConstExpr &>(*lo).value.i;
        const int64_t h = static_cast<ConstExpr &>(*hi).value.i;
        if (l > h)
            Fail(spec.pos, QStringLiteral("Low bound exceeds high bound"));
        const Type *root = lt->Root();
        if (root->kind == TypeKind::Int)
            root = (l >= INT32_MIN && h <= INT32_MAX) ? tInteger_ : tInt64_;
        Type *t = NewOrdinal(root->kind, name, root->bits, root->isSigned, l, h);
        t->base = root->kind == TypeKind::Int ? nullptr : root;
        return t;
    }
    // The element must be ordinal. Apart from Char, its bounds must lie within 0..255, so `set of
    // 0..255` is accepted while `set of 1..256` and `set of Integer` fail.
    case ast::TypeKind::Set: {
        const Type *e = BindType(*spec.elem);
        if (!e->IsOrdinal())
            Fail(spec.pos, QStringLiteral("Ordinal type required"));
        if (e->kind != TypeKind::Char && (e->low < 0 || e->high > 255))
            Fail(spec.pos, QStringLiteral("Sets may have at most 256 elements"));
        Type *t = NewType(TypeKind::Set, name);
        t->elem = e;
        return t;
    }
    // Fields keep their declaration order, which is the index FieldOf and record initializers use.
    // Names are checked against all earlier fields, including those of the same group.
    case ast::TypeKind::Record: {
        Type *t = NewType(TypeKind::Record, name);
        for (const ast::FieldDecl &f : spec.fields) {
            const Type *ft = BindType(*f.type);
            Nest(t, ft, f.type->pos);
            for (int i = 0; i < f.names.size(); ++i) {
                if (t->FieldIndex(f.names[i]) >= 0)
                    Fail(f.positions[size_t(i)],
                         QStringLiteral("Duplicate identifier '%1'").arg(f.names[i]));
                t->fields.push_back({f.names[i], ft});
            }
        }
        return t;
    }
    // Dimensions are built from the last index inward, so `array[1..3, 0..4] of T` becomes
    // array[1..3] of array[0..4] of T and a[i, j] indexes step by step. Only the outermost array
    // gets the declared name. Each index type needs between 1 and kMaxArrayLength values.
    case ast::TypeKind::StaticArray: {
        const Type *elem = BindType(*spec.elem);
        for (size_t k = spec.indices.size(); k-- > 0;) {
            const Type *ix = BindType(*spec.indices[k]);
            if (!ix->IsOrdinal())
                Fail(spec.indices[k]->pos, QStringLiteral("Ordinal type required"));
            if (ix->Count() <= 0 || ix->Count() > kMaxArrayLength)
                Fail(spec.indices[k]->pos, QStringLiteral("Array too large"));
            Type *t = NewType(TypeKind::StaticArray, k == 0 ? name : QString());
            t->index = ix;
            t->elem = elem;
            Nest(t, elem, spec.pos);
            elem = t;
        }
        return elem;
    }
    case ast::TypeKind::DynArray: {
        Type *t = NewType(param ? TypeKind::OpenArray : TypeKind::DynArray, name);
        t->elem = BindType(*spec.elem);
        Nest(t, t->elem, spec.pos);
        return t;
    }
    // Array of const is an open array of Variant flagged arrayOfConst, which keeps it from
    // matching ordinary open arrays in SameType and CanCoerce.
    case ast::TypeKind::ArrayOfConst: {
        Type *t = NewType(TypeKind::OpenArray, name);
        t->elem = tVariant_;
        t->arrayOfConst = true;
        return t;
    }
    }
    // Reached only when the spec's kind matches none of the cases above.
    Fail(spec.pos, QStringLiteral("Type expected"));
}

// ------------------------------------------------------------------ declarations

void Binder::FillHeader(Routine &r, const ast::RoutineHeader &h) {
    r.name = h.name;
    r.pos = h.pos;
    r.kind = h.kind;
    for (const ast::ParamDecl &pd : h.params) {
        const Type *t = BindType(*pd.type, true);
        for (int i = 0; i < pd.names.size(); ++i) {
            Param p;
            p.name = pd.names[i];
            p.type = t;
            p.mode = pd.mode;
            if (pd.defaultValue) {
                p.defaultValue = std::make_unique<Value>(ConstValue(*pd.defaultValue, t));
            } else if (!r.params.empty() && r.params.back().defaultValue) {
                Fail(pd.positions[size_t(i)],
                     QStringLiteral("Default value required for '%1'").arg(p.name));
            }
            for (const Param &q : r.params)
                if (q.name.compare(p.name, Qt::CaseInsensitive) == 0)
                    Fail(pd.positions[size_t(i)],
                         QStringLiteral("Duplicate identifier '%1'").arg(p.name));
            r.params.push_back(std::move(p));
        }
    }
    if (h.result) {
        r.result = BindType(*h.result);
        if (r.result->kind == TypeKind::OpenArray)
            Fail(h.result->pos, QStringLiteral("Open arrays cannot be returned"));
    }
}

// Kind, parameter count, each mode and type, and the result must all match; parameter names are
// not compared. The header is bound again into a temporary Routine so that types are compared as
// bound types rather than as source text.
bool Binder::SameHeader(const Routine &r, const ast::RoutineHeader &h) {
    if (r.kind != h.kind)
        return false;
    if (!h.hasParamList && !h.result)
        return true; // the body may leave out a forward declaration's parameters
    Routine tmp;
    FillHeader(tmp, h);
    if (tmp.params.size() != r.params.size())
        return false;
    for (size_t i = 0; i < r.params.size(); ++i)
        if (tmp.params[i].mode != r.params[i].mode ||
            !SameType(tmp.params[i].type, r.params[i].type))
            return false;
    return (tmp.result == nullptr) == (r.result == nullptr) &&
           (!r.result || SameType(tmp.result, r.result));
}

// Runs when a routine body or the program ends, on the innermost scope, so a forward declaration
// must get its body within the same declaration part.
void Binder::CheckForwards() {
    for (Routine *r : Current().forwards)
        if (!r->defined)
            Fail(r->pos, QStringLiteral("Unsatisfied forward declaration: '%1'").arg(r->name));
}

void Binder::BindDecls(const std::vector<ast::Decl> &decls, bool global) {
    for (const ast::Decl &d : decls) {
        switch (d.kind) {
        case ast::DeclKind::Const: {
            // Typed constants always take a slot in the main frame, even inside a routine, and
            // their symbol is forced to level 0 so VarOf emits a global access. readOnly blocks
            // assignment and var passing, and the value is set once through globalInits.
            if (d.type) {
                // Typed constants live in the global frame, as in Delphi.
                const Type *t = BindType(*d.type);
                ExprPtr init = BindInitializer(*d.value, t);
                prog_.main.slotTypes.push_back(t);
                const int slot = int(prog_.main.slotTypes.size()) - 1;
                prog_.globalInits.emplace_back(slot, std::move(init));
                Symbol *s = Declare(d.name, d.pos, SymVar, t);
                s->level = 0;
                s->slot = slot;
                s->readOnly = true;
            } else {
                // An untyped constant keeps only its folded value and type, so each later use
                // produces a fresh ConstExpr that can fold further.
                const ExprPtr v = BindConst(*d.value);
                Declare(d.name, d.pos, SymConst, v->type)->value =
                    static_cast<ConstExpr &>(*v).value;
            }
            break;
        }
        case ast::DeclKind::Type: {
            Declare(d.name, d.pos, SymType, BindType(*d.type, false, d.name));
            break;
        }
        case ast::DeclKind::Var: {
            // All names share one bound type, and each gets its own slot in the current frame.
            // Initializers are allowed only at global level and are recorded against the first
            // name's slot.
            const Type *t = BindType(*d.type);
            if (d.value && !global)
                Fail(d.value->pos, QStringLiteral("Local variables cannot be initialised"));
            for (int i = 0; i < d.names.size(); ++i) {
                Declare(d.names[i], d.positions[size_t(i)], SymVar, t)->slot = NewSlot(t);
            }
            if (d.value)
                prog_.globalInits.emplace_back(FindLocal(d.names[0])->slot,
                                               BindInitializer(*d.value, t));
            break;
        }
        case ast::DeclKind::Routine:
            BindRoutineDecl(d, global);
            break;
        }
    }
}

// A name already in this scope is accepted only when it is an undefined script routine from a
// forward declaration and this declaration is not forward too; the header must then match.
// Otherwise a new Routine is created, and global routines are also exported by lowercased name.
// The body is bound in a new Ctx and scope.
void Binder::BindRoutineDecl(const ast::Decl &d, bool global) {
    const ast::RoutineHeader &h = *d.header;
    Routine *r = nullptr;
    if (Symbol *existing = FindLocal(h.name)) {
        const bool pending = existing->kind == SymRoutine && existing->routine->script &&
                             !existing->routine->defined && !h.forward;
        if (!pending)
            Fail(h.pos, QStringLiteral("Duplicate identifier '%1'").arg(h.name));
        if (!SameHeader(*existing->routine, h))
            Fail(h.pos, QStringLiteral("Declaration of '%1' differs from previous declaration")
                            .arg(h.name));
        r = existing->routine;
    } else {
        auto owned = std::make_unique<Routine>();
        r = owned.get();
        prog_.routines.push_back(std::move(owned));
        FillHeader(*r, h);
        r->script = true;
        // The main block has level 0, so global routines run at level 1 and each nested routine
        // one level deeper; BindRoutineCall uses this level for hops.
        r->level = ctx_->level + 1;
        Symbol *s = Declare(h.name, h.pos, SymRoutine);
        s->routine = r;
        if (global)
            prog_.exports.insert(h.name.toLower(), r);
        if (h.forward)
            Current().forwards.push_back(r);
    }
    if (h.forward)
        return;

    r->defined = true;
    Ctx c;
    c.routine = r;
    c.level = r->level;
    c.slotList = &r->slotTypes;
    c.outer = ctx_;
    // ctx_ points at this stack-local Ctx while the body is bound and is set back to c.outer at
    // the end.
    ctx_ = &c;
    PushScope(r->level);
    r->slotTypes.clear();
    for (const Param &p : r->params) {
        Symbol *s = Declare(p.name, d.pos, SymVar, p.type);
        s->byRef = p.mode == ParamMode::Var || p.mode == ParamMode::Out;
        s->readOnly = p.mode == ParamMode::Const;
        // Slots are handed out in parameter order right after the list is cleared, so parameter i
        // takes slot i and Result follows. In function F(a, b: Integer): Integer, a is slot 0, b
        // is slot 1 and Result is slot 2, before any local variables.
        s->slot = NewSlot(s->byRef ? nullptr : p.type);
    }
    if (r->result) {
        r->resultSlot = NewSlot(r->result);
        Declare(QStringLiteral("Result"), d.pos, SymVar, r->result)->slot = r->resultSlot;
    }
    BindDecls(d.block->decls, false);
    r->body = BindList(d.block->body->list, d.block->body->pos);
    CheckForwards();
    PopScope();
    ctx_ = c.outer;
}

// Handles `( ... )` aggregate constants. A parenthesized single expression counts as a one-item
// aggregate only when the target is an array or record. Record items need field names, in
// increasing field order, and fields left out get a DefaultExpr. Static arrays need exactly as
// many items as the index has values, while dynamic arrays take any number.
ExprPtr Binder::BindInitializer(const ast::Expr &e, const Type *t) {
    const bool aggregate =
        e.kind == ast::ExprKind::Aggregate ||
        (e.kind == ast::ExprKind::Paren && (t->IsArray() || t->kind == TypeKind::Record));
    if (aggregate) {
        std::vector<const ast::Expr *> items;
        if (e.kind == ast::ExprKind::Paren)
            items.push_back(e.a.get());
        else
            for (const auto &i : e.list)
                items.push_back(i.get());
        auto cons = Node<ArrayConsExpr>(t, e.pos);
        if (t->kind == TypeKind::Record) {
            if (e.names.size() != qsizetype(items.size()))
                Fail(e.pos, QStringLiteral("Field names expected in a record constant"));
            int next = 0;
            std::vector<ExprPtr> fields(t->fields.size());
            for (size_t i = 0; i < items.size(); ++i) {
                // An unknown name gives -1 and fails, and so does a field out of order or
                // repeated. With fields X, Y, Z, the constant (Y: 1; X: 2) sets next to 2 after Y,
                // and X's index 0 is below it.
                const int f = t->FieldIndex(e.names[qsizetype(i)]);
                if (f < next)
                    Fail(items[i]->pos, QStringLiteral("Unknown or misplaced field '%1'")
                                            .arg(e.names[qsizetype(i)]));
                fields[size_t(f)] = BindInitializer(*items[i], t->fields[size_t(f)].type);
                next = f + 1;
            }
            for (size_t f = 0; f < fields.size(); ++f)
                if (!fields[f])
                    fields[f] = Node<DefaultExpr>(t->fields[f].type, e.pos);
            cons->items = std::move(fields);
            return cons;
        }
        // array[1..3] takes exactly three items; nested arrays and records are handled by the
        // recursive call on each item.
        if (t->kind == TypeKind::StaticArray) {
            if (int64_t(items.size()) != t->index->Count())
                Fail(e.pos, QStringLiteral("Number of elements (%1) differs from declaration (%2)")
                                .arg(items.size())
                                .arg(t->index->Count()));
        } else if (t->kind != TypeKind::DynArray) {
            Fail(e.pos, QStringLiteral("Array or record type required"));
        }
        cons->elemType = t->elem;
        for (const ast::Expr *i : items)
            cons->items.push_back(BindInitializer(*i, t->elem));
        return cons;
    }
    return BindConst(e, t);
}

// ------------------------------------------------------------------ conversions

ExprPtr Binder::Convert(ExprPtr e, Conv conv, const Type *to) {
    auto c = Node<ConvertExpr>(to, e->pos);
    c->conv = conv;
    c->isConst = e->isConst;
    c->operand = std::move(e);
    return Fold(std::move(c));
}

// Non-float numbers are widened to Double, variants are converted at run time, and float types
// pass through with their own precision.
ExprPtr Binder::ToFloat(ExprPtr e) {
    if (e->type->kind == TypeKind::Float)
        return e;
    if (e->type->kind == TypeKind::Variant)
        return Convert(std::move(e), Conv::FromVariant, tDouble_);
    return Convert(std::move(e), Conv::IntToFloat, tDouble_);
}

// Only Char and Variant need a conversion; any other type is returned unchanged, so callers check
// IsTextual or CanCoerce first.
ExprPtr Binder::ToStr(ExprPtr e) {
    if (e->type->kind == TypeKind::Char)
        return Convert(std::move(e), Conv::CharToStr, tString_);
    if (e->type->kind == TypeKind::Variant)
        return Convert(std::move(e), Conv::FromVariant, tString_);
    return e;
}

// Only ordinals, floats and strings can become variants; objects, arrays, sets and records fail
// with a type mismatch.
ExprPtr Binder::ToVariant(ExprPtr e) {
    if (e->type->kind == TypeKind::Variant)
        return e;
    const TypeKind k = e->type->kind;
    if (!(e->type->IsOrdinal() || k == TypeKind::Float || k == TypeKind::String))
        Mismatch(e->pos, tVariant_, e->type);
    return Convert(std::move(e), Conv::ToVariant, tVariant_);
}

// Implements implicit assignment compatibility. Any integer accepts any integer, including
// narrowing, which Coerce then wraps. Floats accept integers. A dynamic array accepts only an
// identical type or nil. An open array accepts any non-const array with the same element type. A
// class accepts nil or any descendant.
bool Binder::CanCoerce(const Type *from, const Type *to) const {
    if (SameType(from, to))
        return true;
    switch (to->kind) {
    case TypeKind::Int:
        return from->kind == TypeKind::Int || from->kind == TypeKind::Variant;
    case TypeKind::Enum:
        return (from->kind == TypeKind::Enum && from->Root() == to->Root()) ||
               from->kind == TypeKind::Variant;
    case TypeKind::Bool:
    case TypeKind::Char:
        return from->kind == to->kind || from->kind == TypeKind::Variant;
    case TypeKind::Float:
        return from->kind == TypeKind::Int || from->kind == TypeKind::Float ||
               from->kind == TypeKind::Variant;
    case TypeKind::String:
        return from->kind == TypeKind::Char || from->kind == TypeKind::String ||
               from->kind == TypeKind::Variant;
    case TypeKind::Variant:
        return from->IsOrdinal() || from->kind == TypeKind::Float || from->kind == TypeKind::String;
    case TypeKind::Set:
        return from->kind == TypeKind::Set && SameType(from, to);
    case TypeKind::DynArray:
        return from->kind == TypeKind::Nil;
    case TypeKind::OpenArray:
        return from->IsArray() && !from->arrayOfConst && SameType(from->elem, to->elem) &&
               !to->arrayOfConst;
    case TypeKind::Class:
        return from->kind == TypeKind::Nil ||
               (from->kind == TypeKind::Class && from->cls->InheritsFrom(to->cls));
    default:
        return false;
    }
}

// Pointer-identical types need no work. Otherwise the value is checked with CanCoerce and wrapped
// in the conversion the pair needs, or simply retyped where the run-time value is the same.
ExprPtr Binder::Coerce(ExprPtr e, const Type *to, SrcPos pos) {
    const Type *from = e->type;
    if (from == to)
        return e;
    // A constant string that folds to exactly one character can be assigned to a Char; any other
    // length is a type mismatch.
    if (to->kind == TypeKind::Char && from->kind == TypeKind::String && e->isConst) {
        const ExprPtr folded = Fold(std::move(e));
        const auto *c = dynamic_cast<const ConstExpr *>(folded.get());
        if (!c || c->value.s.size() != 1)
            Mismatch(pos, to, from);
        return Const(Value::Char(c->value.s[0].unicode()), to, pos);
    }
    if (!CanCoerce(from, to))
        Mismatch(pos, to, from);
    // Every conversion out of a Variant is done at run time, whatever the target kind.
    if (from->kind == TypeKind::Variant && to->kind != TypeKind::Variant)
        return Convert(std::move(e), Conv::FromVariant, to);
    switch (to->kind) {
    case TypeKind::Int:
        // Widening needs no work, but operators compute in their own type,
        // so only nodes whose value does not depend on it take the new one.
        if (from->low >= to->low && from->high <= to->high) {
            if (dynamic_cast<BinaryExpr *>(e.get()) || dynamic_cast<UnaryExpr *>(e.get()) ||
                dynamic_cast<IntrinsicExpr *>(e.get()) || dynamic_cast<ConvertExpr *>(e.get()))
                return e;
            e->type = to;
            return e;
        }
        return Convert(std::move(e), Conv::Wrap, to);
    case TypeKind::Float:
        if (from->kind == TypeKind::Int)
            return Convert(std::move(e), Conv::IntToFloat, to);
        // Double to Single needs a rounding conversion, while Single to Double or between equal
        // precisions only changes the node's type.
        if (to->single && !from->single)
            return Convert(std::move(e), Conv::ToSingle, to);
        e->type = to;
        return e;
    case TypeKind::String:
        return ToStr(std::move(e));
    case TypeKind::Variant:
        return ToVariant(std::move(e));
    case TypeKind::DynArray:
        // nil assigned to a dynamic array becomes an empty aggregate constant of the target type.
        if (from->kind == TypeKind::Nil)
            return Const(Value::Heap(VKind::Agg, nullptr), to, pos);
        e->type = to;
        return e;
    case TypeKind::Class:
        if (from->kind == TypeKind::Nil) {
            e->type = to;
            return e;
        }
        return e; // an instance of a descendant keeps its own type
    case TypeKind::OpenArray:
        return e; // the array itself is passed
    default:
        e->type = to;
        return e;
    }
}

// Only nodes marked isConst and not already a ConstExpr are evaluated. They run in a Runtime with
// no host and default Limits, and the result keeps the node's type and position, so later checks
// see the same type.
ExprPtr Binder::Fold(ExprPtr e) {
    if (!e->isConst || IsConstNode(*e))
        return e;
    Runtime rt(nullptr, Limits{});
    try {
        Value v = e->Eval(rt);
        return Const(std::move(v), e->type, e->pos);
    } catch (const ScriptError &) {
        // Left for the run, which raises where the program can handle it
        // (EncodeDate(2023, 13, 1) inside a try block).
        e->isConst = false;
        return e;
    }
}

// Coercing before folding lets the conversion fold into the constant as well; anything still not
// constant afterwards fails.
ExprPtr Binder::BindConst(const ast::Expr &e, const Type *t) {
    ExprPtr v = BindExpr(e, t);
    if (t)
        v = Coerce(std::move(v), t, e.pos);
    v = Fold(std::move(v));
    if (!v->isConst)
        Fail(e.pos, QStringLiteral("Constant expression expected"));
    return v;
}

// BindConst either returns a ConstExpr or throws, which makes the cast safe to rely on.
Value Binder::ConstValue(const ast::Expr &e, const Type *t) {
    return static_cast<ConstExpr &>(*BindConst(e, t)).value;
}

// Integer types computed in their own width: 64-bit types use Int64, Cardinal stays Cardinal, and
// all narrower types use Integer. For example, not on a Byte gives an Integer; it also types Abs
// and shl/shr.
const Type *Binder::IntOperand(const Type *t) const {
    return t->bits == 64 ? tInt64_ : (t->bits == 32 && !t->isSigned) ? tCardinal_ : tInteger_;
}

// Returns a signed type holding every value of t: Cardinal and 64-bit types give Int64, everything
// else gives Integer. Negating a Cardinal of 4000000000 therefore stays exact in Int64.
const Type *Binder::SignedHolder(const Type *t) const {
    return t->bits == 64 || (t->bits == 32 && !t->isSigned) ? tInt64_ : tInteger_;
}

// Integers of any width are carried as Int64, while chars, enums and booleans keep their root
// type. Indexes, loop bounds, set items and case labels use it so any valid value fits.
const Type *Binder::OrdinalCarrier(const Type *t) const {
    return t->Root()->kind == TypeKind::Int ? tInt64_ : t->Root();
}

// Any 64-bit operand makes the result Int64. Without an unsigned 32-bit operand the result is
// Integer. With one, the result is Cardinal only if the other side is unsigned or a non-negative
// constant: Cardinal + 5 is Cardinal, while Cardinal + an Integer variable, or + -1 (folded to a
// constant -1), is Int64.
const Type *Binder::IntResult(const Expr &l, const Expr &r) const {
    const Type *a = l.type, *b = r.type;
    if (a->bits == 64 || b->bits == 64)
        return tInt64_;
    const bool au = a->bits == 32 && !a->isSigned;
    const bool bu = b->bits == 32 && !b->isSigned;
    if (!au && !bu)
        return tInteger_;
    const auto fitsUnsigned = [](const Expr &x) {
        if (!x.type->isSigned)
            return true;
        return IsConstNode(x) && static_cast<const ConstExpr &>(x).value.i >= 0;
    };
    return fitsUnsigned(l) && fitsUnsigned(r) ? tCardinal_ : tInt64_;
}

// ------------------------------------------------------------------ expressions

ExprPtr Binder::BindExpr(const ast::Expr &e, const Type *expected) {
    switch (e.kind) {
    case ast::ExprKind::Int: {
        // Literals are never negative here, since a minus sign binds as a unary operator, and
        // values above INT32_MAX become Int64 constants.
        const int64_t v = int64_t(e.intValue);
        return Const(Value::Int(v), v <= INT32_MAX ? tInteger_ : tInt64_, e.pos);
    }
    case ast::ExprKind::Float:
        return Const(Value::Float(e.floatValue), tDouble_, e.pos);
    case ast::ExprKind::Str:
        // A one-character literal is a Char; Coerce and ToStr turn it back into a string wherever
        // one is required.
        if (e.text.size() == 1)
            return Const(Value::Char(e.text[0].unicode()), tChar_, e.pos);
        return Const(Value::Str(e.text), tString_, e.pos);
    case ast::ExprKind::Nil:
        return Const(Value::Heap(VKind::Obj, nullptr), tNil_, e.pos);
    case ast::ExprKind::Ident:
        return BindIdent(e);
    case ast::ExprKind::Unary:
        return BindUnary(e);
    case ast::ExprKind::Binary:
        return BindBinary(e);
    case ast::ExprKind::Call:
        return BindCall(e);
    case ast::ExprKind::Index:
        return BindIndex(e);
    case ast::ExprKind::Field:
        return BindMember(*e.a, e.text, e.pos, nullptr);
    // `[...]` becomes a dynamic array constructor when the expected type is an array, and a set
    // constructor otherwise.
    case ast::ExprKind::SetCons:
        if (expected &&
            (expected->kind == TypeKind::OpenArray || expected->kind == TypeKind::DynArray))
            return BindArrayCons(e, expected->elem);
        return BindSetCons(e, expected);
    case ast::ExprKind::Paren:
        return BindExpr(*e.a, expected);
    case ast::ExprKind::Aggregate:
        Fail(e.pos, QStringLiteral("Expression expected"));
    }
    Fail(e.pos, QStringLiteral("Expression expected"));
}

// A member of a with target is reached through the with scope's hidden variable. A bare routine
// name is a call with no arguments, and a bare intrinsic is bound with an empty argument list.
// Type names cannot appear as values.
ExprPtr Binder::BindIdent(const ast::Expr &e) {
    const Found f = Resolve(e.text, e.pos);
    if (f.with) {
        ExprPtr target = VarOf(f.with->withVar, e.pos);
        if (f.field >= 0)
            return FieldOf(std::move(target), f.field, e.pos);
        return BindRoutineCall(f.method, nullptr, e.pos, std::move(target));
    }
    const Symbol &s = *f.sym;
    switch (s.kind) {
    case SymConst:
        return Const(s.value, s.type, e.pos);
    case SymVar:
        return VarOf(s, e.pos);
    case SymRoutine:
        return BindRoutineCall(s.routine, nullptr, e.pos);
    case SymIntrinsic:
        return BindIntrinsic(s.intrinsic, e, kNoArgs);
    case SymType:
        Fail(e.pos, QStringLiteral("'%1' is a type, not a value").arg(e.text));
    }
    Fail(e.pos, QStringLiteral("Expression expected"));
}

// Unary plus returns its operand as is. not gives Boolean on booleans and IntOperand on integers.
// Negation widens integers with SignedHolder and keeps float types. Any variant operand yields a
// variant. The node folds when its operand is constant.
ExprPtr Binder::BindUnary(const ast::Expr &e) {
    ExprPtr v = BindExpr(*e.a);
    const Type *t = v->type;
    if (e.op == Op::Pos) {
        if (!t->IsNumeric() && t->kind != TypeKind::Variant)
            Fail(e.pos, QStringLiteral("Operator not applicable to this operand type"));
        return v;
    }
    const Type *rt = nullptr;
    if (t->kind == TypeKind::Variant) {
        rt = tVariant_;
    } else if (e.op == Op::Not) {
        if (t->kind == TypeKind::Bool)
            rt = tBoolean_;
        else if (t->kind == TypeKind::Int)
            rt = IntOperand(t);
    } else if (t->kind == TypeKind::Int) {
        rt = SignedHolder(t);
    } else if (t->kind == TypeKind::Float) {
        rt = t;
    }
    if (!rt)
        Fail(e.pos, QStringLiteral("Operator not applicable to this operand type"));
    auto u = Node<UnaryExpr>(rt, e.pos);
    u->op = e.op;
    u->isConst = v->isConst;
    u->operand = std::move(v);
    return Fold(std::move(u));
}

// Dispatches on the operator and the operand types to a BinaryExpr family and result type. The
// make helper marks the node constant when both sides are and folds it, so 2 * 3 becomes a single
// constant.
ExprPtr Binder::BindBinary(const ast::Expr &e) {
    const Op op = e.op;
    const auto make = [&](BinaryExpr::Family fam, const Type *t, ExprPtr l, ExprPtr r) {
        auto b = Node<BinaryExpr>(t, e.pos);
        b->family = fam;
        b->op = op;
        b->isConst = l->isConst && r->isConst;
        b->left = std::move(l);
        b->right = std::move(r);
        return Fold(std::move(b));
    };
    const auto notApplicable = [&]() -> ExprPtr {
        Fail(e.pos, QStringLiteral("Operator not applicable to this operand type"));
    };
    const auto intArith = [&](ExprPtr l, ExprPtr r) {
        const Type *t = IntResult(*l, *r);
        return make(BinaryExpr::IntArith, t, std::move(l), std::move(r));
    };
    const auto floatArith = [&](ExprPtr l, ExprPtr r) {
        return make(BinaryExpr::FloatArith, tDouble_, ToFloat(std::move(l)), ToFloat(std::move(r)));
    };

    if (op == Op::Range)
        Fail(e.pos, QStringLiteral("'..' is only allowed in sets and case labels"));

    // The left side must be ordinal, and a variant is converted to Integer first. The right side
    // is bound with a set of the left's type as its expected type, so a literal `[...]` takes the
    // element's type. An empty set on the right is accepted, but otherwise the element kinds, and
    // for enums the enum type, must agree.
    if (op == Op::In) {
        ExprPtr l = BindExpr(*e.a);
        if (l->type->kind == TypeKind::Variant)
            l = Convert(std::move(l), Conv::FromVariant, tInteger_);
        if (!l->type->IsOrdinal())
            Fail(e.a->pos, QStringLiteral("Ordinal type required"));
        ExprPtr r = BindExpr(*e.b, SetOf(l->type));
        if (r->type->kind != TypeKind::Set)
            Fail(e.b->pos, QStringLiteral("Set type required"));
        if (r->type->elem && r->type->elem->Root()->kind != l->type->Root()->kind)
            Mismatch(e.pos, r->type->elem, l->type);
        if (r->type->elem && l->type->kind == TypeKind::Enum &&
            r->type->elem->Root() != l->type->Root())
            Mismatch(e.pos, r->type->elem, l->type);
        return make(BinaryExpr::InSet, tBoolean_, std::move(l), std::move(r));
    }
    // The right side must name a class type, and only the class is stored. The node is not folded,
    // since it depends on the object's class at run time.
    if (op == Op::Is) {
        ExprPtr l = BindExpr(*e.a);
        const Type *ct = TypeArgument(*e.b);
        if (l->type->kind != TypeKind::Class || !ct || ct->kind != TypeKind::Class)
            Fail(e.pos, QStringLiteral("Class type required"));
        auto b = Node<BinaryExpr>(tBoolean_, e.pos);
        b->family = BinaryExpr::IsClass;
        b->op = op;
        b->cls = ct->cls;
        b->left = std::move(l);
        b->right = Const(Value(), tVoid_, e.pos);
        return b;
    }
    if (op == Op::As)
        Fail(e.pos, QStringLiteral("'as' is not supported"));

    // Set constructors take the type of the other operand.
    ExprPtr l, r;
    // When only the left side is a set constructor, the right side is bound first so that its type
    // can guide the constructor, as in `[a, b] = s`.
    if (e.a->kind == ast::ExprKind::SetCons && e.b->kind != ast::ExprKind::SetCons) {
        r = BindExpr(*e.b);
        l = BindExpr(*e.a, r->type);
    } else {
        l = BindExpr(*e.a);
        r = BindExpr(*e.b, l->type);
    }
    const Type *lt = l->type, *rt = r->type;
    const bool compare = op == Op::Eq || op == Op::NotEq || op == Op::Less || op == Op::Greater ||
                         op == Op::LessEq || op == Op::GreaterEq;

    // A variant on either side turns the other side into a variant too. The comparison then yields
    // Boolean and arithmetic yields Variant.
    if (lt->kind == TypeKind::Variant || rt->kind == TypeKind::Variant) {
        l = ToVariant(std::move(l));
        r = ToVariant(std::move(r));
        return compare ? make(BinaryExpr::VariantCompare, tBoolean_, std::move(l), std::move(r))
                       : make(BinaryExpr::VariantArith, tVariant_, std::move(l), std::move(r));
    }

    // Tried in order: two integers, any numeric pair as floats, two chars, textual pairs as
    // strings, booleans or enums of one type, sets (no < or >), objects or nil (= and <> only),
    // and a dynamic array against nil. Everything else is a type mismatch.
    if (compare) {
        if (lt->kind == TypeKind::Int && rt->kind == TypeKind::Int)
            return make(BinaryExpr::IntCompare, tBoolean_, std::move(l), std::move(r));
        if (lt->IsNumeric() && rt->IsNumeric())
            return make(BinaryExpr::FloatCompare, tBoolean_, ToFloat(std::move(l)),
                        ToFloat(std::move(r)));
        if (lt->kind == TypeKind::Char && rt->kind == TypeKind::Char)
            return make(BinaryExpr::IntCompare, tBoolean_, std::move(l), std::move(r));
        if (lt->IsTextual() && rt->IsTextual())
            return make(BinaryExpr::StrCompare, tBoolean_, ToStr(std::move(l)),
                        ToStr(std::move(r)));
        if ((lt->kind == TypeKind::Bool && rt->kind == TypeKind::Bool) ||
            (lt->kind == TypeKind::Enum && rt->kind == TypeKind::Enum && lt->Root() == rt->Root()))
            return make(BinaryExpr::IntCompare, tBoolean_, std::move(l), std::move(r));
        if (lt->kind == TypeKind::Set && rt->kind == TypeKind::Set) {
            if (!SameType(lt, rt))
                Mismatch(e.pos, lt, rt);
            if (op == Op::Less || op == Op::Greater)
                return notApplicable();
            return make(BinaryExpr::SetCompare, tBoolean_, std::move(l), std::move(r));
        }
        const bool lo = lt->kind == TypeKind::Class || lt->kind == TypeKind::Nil;
        const bool ro = rt->kind == TypeKind::Class || rt->kind == TypeKind::Nil;
        if (lo && ro && (op == Op::Eq || op == Op::NotEq))
            return make(BinaryExpr::ObjCompare, tBoolean_, std::move(l), std::move(r));
        // `a = nil` on a dynamic array is bound as Length(a) = 0, so an allocated array of length
        // zero also compares equal to nil.
        if ((lt->kind == TypeKind::DynArray && rt->kind == TypeKind::Nil) ||
            (lt->kind == TypeKind::Nil && rt->kind == TypeKind::DynArray))
            if (op == Op::Eq || op == Op::NotEq) {
                auto len = Node<IntrinsicExpr>(tInteger_, e.pos);
                len->kind = IntrinsicExpr::Length;
                len->args.push_back(lt->kind == TypeKind::DynArray ? std::move(l) : std::move(r));
                return make(BinaryExpr::IntCompare, tBoolean_, std::move(len),
                            Const(Value::Int(0), tInteger_, e.pos));
            }
        Mismatch(e.pos, lt, rt);
    }

    // Non-comparison operators. The checks run in order, so two integers take integer arithmetic
    // before the mixed-numeric float case applies.
    switch (op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
        if (lt->kind == TypeKind::Int && rt->kind == TypeKind::Int)
            return intArith(std::move(l), std::move(r));
        if (lt->IsNumeric() && rt->IsNumeric())
            return floatArith(std::move(l), std::move(r));
        if (op == Op::Add && lt->IsTextual() && rt->IsTextual())
            return make(BinaryExpr::Concat, tString_, ToStr(std::move(l)), ToStr(std::move(r)));
        if (lt->kind == TypeKind::Set && rt->kind == TypeKind::Set) {
            if (!SameType(lt, rt))
                Mismatch(e.pos, lt, rt);
            // Taking the type from whichever side has an element type keeps `[] + s` typed as s
            // rather than as the untyped empty set.
            const Type *t = lt->elem ? lt : rt;
            return make(BinaryExpr::SetArith, t, std::move(l), std::move(r));
        }
        return notApplicable();
    // `/` is always float division: 7 / 2 gives 3.5 even with two integer operands, while div and
    // mod need integers.
    case Op::FDiv:
        if (lt->IsNumeric() && rt->IsNumeric())
            return floatArith(std::move(l), std::move(r));
        return notApplicable();
    case Op::IDiv:
    case Op::Mod:
        if (lt->kind == TypeKind::Int && rt->kind == TypeKind::Int)
            return intArith(std::move(l), std::move(r));
        return notApplicable();
    // and, or and xor are logical on two booleans and bitwise on two integers; mixing the two
    // kinds is rejected.
    case Op::And:
    case Op::Or:
    case Op::Xor:
        if (lt->kind == TypeKind::Bool && rt->kind == TypeKind::Bool) {
            const auto fam = op == Op::And  ? BinaryExpr::BoolAnd
                             : op == Op::Or ? BinaryExpr::BoolOr
                                            : BinaryExpr::BoolXor;
            return make(fam, tBoolean_, std::move(l), std::move(r));
        }
        if (lt->kind == TypeKind::Int && rt->kind == TypeKind::Int)
            return intArith(std::move(l), std::move(r));
        return notApplicable();
    // Shifts take their type from the left operand alone, so Byte shl 4 is an Integer whatever the
    // shift count's type.
    case Op::Shl:
    case Op::Shr:
        if (lt->kind == TypeKind::Int && rt->kind == TypeKind::Int)
            return make(BinaryExpr::IntArith, IntOperand(lt), std::move(l), std::move(r));
        return notApplicable();
    default:
        return notApplicable();
    }
}

// Returns null instead of failing when the expression is not a plain identifier naming a type, so
// callers can fall back to binding it as a value.
const Type *Binder::TypeArgument(const ast::Expr &e) const {
    if (e.kind == ast::ExprKind::Ident) {
        const Found f = Lookup(e.text);
        if (f.sym && f.sym->kind == SymType)
            return f.sym->type;
    }
    return nullptr;
}

// `x.m(...)` goes to BindMember with its arguments. Any other callee must be an identifier naming
// a routine, an intrinsic, a method of a with target, or a type, in which case a single argument
// makes it a typecast.
ExprPtr Binder::BindCall(const ast::Expr &e) {
    const ast::Expr &callee = *e.a;
    if (callee.kind == ast::ExprKind::Field)
        return BindMember(*callee.a, callee.text, callee.pos, &e.list);
    if (callee.kind != ast::ExprKind::Ident)
        Fail(e.pos, QStringLiteral("Invalid call"));
    const Found f = Resolve(callee.text, callee.pos);
    if (f.with) {
        if (!f.method)
            Fail(e.pos, QStringLiteral("'%1' is not a procedure or function").arg(callee.text));
        return BindRoutineCall(f.method, &e.list, e.pos, VarOf(f.with->withVar, e.pos));
    }
    const Symbol &s = *f.sym;
    switch (s.kind) {
    case SymRoutine:
        return BindRoutineCall(s.routine, &e.list, e.pos);
    case SymIntrinsic:
        return BindIntrinsic(s.intrinsic, e, e.list);
    case SymType:
        if (e.list.size() != 1)
            Fail(e.pos, QStringLiteral("A typecast takes one value"));
        return BindTypecast(s.type, *e.list[0], e.pos);
    default:
        Fail(e.pos, QStringLiteral("'%1' is not a procedure or function").arg(callee.text));
    }
}

// When the base names a class type, the member must be a constructor, and the call is retyped to
// that class, so TSub.Create has type TSub even when the constructor is inherited from TObject. On
// a record value the name is a field and takes no arguments. On an instance it is a method, and
// constructors are refused there.
ExprPtr Binder::BindMember(const ast::Expr &baseAst, const QString &name, SrcPos pos,
                           const std::vector<std::unique_ptr<ast::Expr>> *args) {
    const QString key = name.toLower();
    if (const Type *t = TypeArgument(baseAst)) {
        if (t->kind != TypeKind::Class)
            Fail(pos, QStringLiteral("Record, object or class type required"));
        Routine *m = t->cls->FindMethod(key);
        if (!m || m->kind != RoutineKind::Constructor)
            Fail(pos, QStringLiteral("Constructor expected"));
        auto call = BindRoutineCall(m, args, pos, nullptr, t->cls);
        call->type = t;
        return call;
    }
    ExprPtr base = BindExpr(baseAst);
    const Type *bt = base->type;
    if (bt->kind == TypeKind::Record) {
        const int idx = bt->FieldIndex(name);
        if (idx < 0)
            Fail(pos, QStringLiteral("Unknown field '%1'").arg(name));
        if (args)
            Fail(pos, QStringLiteral("'%1' is not a procedure or function").arg(name));
        return FieldOf(std::move(base), idx, pos);
    }
    if (bt->kind == TypeKind::Class) {
        Routine *m = bt->cls->FindMethod(key);
        if (!m)
            Fail(pos, QStringLiteral("Unknown method '%1' of class %2").arg(name, bt->cls->name));
        if (m->kind == RoutineKind::Constructor)
            Fail(pos, QStringLiteral("Constructors are called on the class"));
        return BindRoutineCall(m, args, pos, std::move(base));
    }
    Fail(pos, QStringLiteral("Record, object or class type required"));
}

// `a[i, j]` is bound as a[i][j]; each step takes the previous result as its base. Static array
// indexes are coerced to the carrier of the index type, with its bounds stored in the node.
// Dynamic arrays and strings take Int64 indexes, and a string yields a Char. readOnly carries from
// the base to each step.
ExprPtr Binder::BindIndex(const ast::Expr &e) {
    ExprPtr base = BindExpr(*e.a);
    for (const auto &ix : e.list) {
        const Type *bt = base->type;
        const bool ro = base->readOnly;
        ExprPtr index = BindExpr(*ix);
        std::unique_ptr<IndexExpr> n;
        switch (bt->kind) {
        case TypeKind::StaticArray: {
            const Type *it = bt->index;
            index = Coerce(std::move(index), OrdinalCarrier(it), ix->pos);
            n = Node<IndexExpr>(bt->elem, e.pos);
            n->kind = IndexExpr::StaticArray;
            n->low = it->low;
            n->high = it->high;
            break;
        }
        case TypeKind::DynArray:
        case TypeKind::OpenArray:
            index = Coerce(std::move(index), tInt64_, ix->pos);
            n = Node<IndexExpr>(bt->elem, e.pos);
            n->kind = IndexExpr::DynArray;
            break;
        case TypeKind::String:
            index = Coerce(std::move(index), tInt64_, ix->pos);
            n = Node<IndexExpr>(tChar_, e.pos);
            n->kind = IndexExpr::String;
            break;
        default:
            Fail(e.pos, QStringLiteral("Array type required"));
        }
        n->readOnly = ro;
        n->base = std::move(base);
        n->index = std::move(index);
        base = std::move(n);
    }
    return base;
}

// The element type comes from the expected set type or, failing that, from the first item. Each
// item, or each end of a lo..hi range, is coerced to that type's carrier. With no items and no
// expected type, the node keeps the untyped empty set. For [1, 3..5], the items are carried as
// Int64 and the type is SetOf(Integer).
ExprPtr Binder::BindSetCons(const ast::Expr &e, const Type *expected) {
    const Type *elem = expected && expected->kind == TypeKind::Set ? expected->elem : nullptr;
    auto s = Node<SetConsExpr>(tEmptySet_, e.pos);
    bool allConst = true;
    for (const auto &item : e.list) {
        const bool range = item->kind == ast::ExprKind::Binary && item->op == Op::Range;
        ExprPtr lo = BindExpr(range ? *item->a : *item);
        ExprPtr hi = range ? BindExpr(*item->b) : nullptr;
        if (!elem)
            elem = lo->type;
        const Type *carrier = OrdinalCarrier(elem);
        lo = Coerce(std::move(lo), carrier, item->pos);
        if (hi)
            hi = Coerce(std::move(hi), carrier, item->pos);
        // Checked after coercion, because with no expected type the first item sets the element
        // type and could itself be non-ordinal.
        if (!lo->type->IsOrdinal())
            Fail(item->pos, QStringLiteral("Ordinal type required"));
        allConst = allConst && lo->isConst && (!hi || hi->isConst);
        s->items.emplace_back(std::move(lo), std::move(hi));
    }
    if (elem)
        s->type = SetOf(elem);
    s->isConst = allConst;
    return Fold(std::move(s));
}

// Each constructor gets a fresh anonymous dynamic array type over elem, and each item is coerced
// to elem; ranges have no meaning here.
ExprPtr Binder::BindArrayCons(const ast::Expr &e, const Type *elem) {
    auto a = Node<ArrayConsExpr>(nullptr, e.pos);
    Type *t = NewType(TypeKind::DynArray);
    t->elem = elem;
    a->type = t;
    a->elemType = elem;
    for (const auto &item : e.list) {
        if (item->kind == ast::ExprKind::Binary && item->op == Op::Range)
            Fail(item->pos, QStringLiteral("'..' is not allowed in an array"));
        a->items.push_back(Coerce(BindExpr(*item, elem), elem, item->pos));
    }
    return a;
}

// Ordinal to ordinal is wrapped to the target's range, or converted with OrdToEnum for enum
// targets, so Byte(300) gives 44. Integers convert to floats. A cast between related classes, up
// or down, changes only the node's type in the bound tree. Everything else follows the implicit
// coercion rules.
ExprPtr Binder::BindTypecast(const Type *t, const ast::Expr &arg, SrcPos pos) {
    ExprPtr v = BindExpr(arg, t);
    const Type *from = v->type;
    if (t->IsOrdinal() && from->IsOrdinal())
        return Convert(std::move(v), t->kind == TypeKind::Enum ? Conv::OrdToEnum : Conv::Wrap, t);
    if (t->kind == TypeKind::Float && from->kind == TypeKind::Int)
        return Convert(std::move(v), Conv::IntToFloat, t);
    if (t->kind == TypeKind::Class && from->kind == TypeKind::Class &&
        (from->cls->InheritsFrom(t->cls) || t->cls->InheritsFrom(from->cls))) {
        v->type = t;
        return v;
    }
    return Coerce(std::move(v), t, pos);
}

// The argument count must lie between MinArgs and the parameter count, and missing trailing
// arguments are filled from their default values. The call folds only for a pure native routine
// without self whose arguments are all constant value or const parameters.
ExprPtr Binder::BindRoutineCall(Routine *r, const std::vector<std::unique_ptr<ast::Expr>> *args,
                                SrcPos pos, ExprPtr self, const ClassInfo *cls) {
    const size_t n = args ? args->size() : 0;
    CheckArgCount(n, size_t(r->MinArgs()), r->params.size(), pos);
    auto call = Node<CallExpr>(r->result ? r->result : tVoid_, pos);
    call->routine = r;
    call->cls = cls;
    bool allConst = r->native && r->pure && !self;
    for (size_t i = 0; i < r->params.size(); ++i) {
        const Param &p = r->params[i];
        ExprPtr a = i < n ? BindArg(p, *(*args)[i]) : Const(*p.defaultValue, p.type, pos);
        allConst =
            allConst && a->isConst && (p.mode == ParamMode::Value || p.mode == ParamMode::Const);
        call->args.push_back(std::move(a));
    }
    // hops is how many levels to climb from the caller to the frame in which the routine was
    // declared. A global routine (level 1) called from the main block gets hops 0, and called from
    // inside another global routine gets hops 1.
    if (r->script)
        call->hops = ctx_->level - (r->level - 1);
    call->self = std::move(self);
    call->isConst = allConst;
    return Fold(std::move(call));
}

// var and out arguments must be assignable, not read-only, and of exactly the formal type. An
// open-array formal accepts any array with the same element type. Other arguments are coerced, and
// a literal `[...]` passed to an open array becomes an array constructor rather than a set.
ExprPtr Binder::BindArg(const Param &p, const ast::Expr &a) {
    if (p.mode == ParamMode::Var || p.mode == ParamMode::Out) {
        ExprPtr e = BindExpr(a);
        if (!e->IsLValue())
            Fail(a.pos, QStringLiteral("Variable required"));
        if (e->readOnly)
            Fail(a.pos, QStringLiteral("Constant object cannot be passed as var parameter"));
        const bool ok = p.type->kind == TypeKind::OpenArray
                            ? e->type->IsArray() && SameType(e->type->elem, p.type->elem)
                            : SameType(e->type, p.type);
        if (!ok)
            Fail(a.pos,
                 QStringLiteral("Types of actual and formal var parameters must be identical"));
        return e;
    }
    if (p.type->kind == TypeKind::OpenArray && a.kind == ast::ExprKind::SetCons)
        return BindArrayCons(a, p.type->elem);
    return Coerce(BindExpr(a, p.type), p.type, a.pos);
}

// The intrinsic helper makes a node constant only when the intrinsic is marked pure and every
// argument is constant. Random, Assigned and the array form of Copy pass false, so they are never
// evaluated at compile time.
ExprPtr Binder::BindIntrinsic(int id, const ast::Expr &e,
                              const std::vector<std::unique_ptr<ast::Expr>> &args) {
    const SrcPos pos = e.pos;
    const auto want = [&](size_t lo, size_t hi) { CheckArgCount(args.size(), lo, hi, pos); };
    const auto intrinsic = [&](IntrinsicExpr::Kind k, const Type *t, std::vector<ExprPtr> a,
                               bool pure) {
        auto n = Node<IntrinsicExpr>(t, pos);
        n->kind = k;
        bool c = pure;
        for (const ExprPtr &x : a)
            c = c && x->isConst;
        n->isConst = c;
        n->args = std::move(a);
        return Fold(std::move(n));
    };
    const auto one = [](ExprPtr a) {
        std::vector<ExprPtr> v;
        v.push_back(std::move(a));
        return v;
    };

    switch (id) {
    // The length of a static array is known from its index type and becomes a constant without
    // evaluating the argument.
    case inLength: {
        want(1, 1);
        ExprPtr a = BindExpr(*args[0]);
        const Type *t = a->type;
        if (t->kind == TypeKind::StaticArray)
            return Const(Value::Int(t->index->Count()), tInteger_, pos);
        if (!t->IsTextual() && t->kind != TypeKind::DynArray && t->kind != TypeKind::OpenArray)
            Fail(pos, QStringLiteral("String or array required"));
        return intrinsic(IntrinsicExpr::Length, tInteger_, one(std::move(a)), true);
    }
    // Accepts a type name or an expression. Ordinal types give their own bounds, and static arrays
    // give their index bounds typed as the index type. For a dynamic or open array or a string
    // expression, Low is the constant 0, or 1 for strings, and only High is computed at run time.
    case inHigh:
    case inLow: {
        want(1, 1);
        const bool high = id == inHigh;
        const Type *t = TypeArgument(*args[0]);
        ExprPtr a;
        if (!t) {
            a = BindExpr(*args[0]);
            t = a->type;
        }
        if (t->IsOrdinal())
            return Const(MakeOrdinal(high ? t->high : t->low, t), t, pos);
        if (t->kind == TypeKind::StaticArray)
            return Const(MakeOrdinal(high ? t->index->high : t->index->low, t->index), t->index,
                         pos);
        if (a && (t->kind == TypeKind::DynArray || t->kind == TypeKind::OpenArray ||
                  t->kind == TypeKind::String)) {
            if (!high)
                return Const(Value::Int(t->kind == TypeKind::String ? 1 : 0), tInteger_, pos);
            return intrinsic(IntrinsicExpr::HighOf, tInteger_, one(std::move(a)), true);
        }
        Fail(pos, QStringLiteral("Ordinal or array type required"));
    }
    // A variant argument is converted to Int64 first. The result is wrapped into SignedHolder of
    // the argument's type, so Ord of a Char or an enum is an Integer and Ord of a Cardinal is an
    // Int64.
    case inOrd: {
        want(1, 1);
        ExprPtr a = BindExpr(*args[0]);
        if (a->type->kind == TypeKind::Variant)
            a = Convert(std::move(a), Conv::FromVariant, tInt64_);
        if (!a->type->IsOrdinal())
            Fail(pos, QStringLiteral("Ordinal type required"));
        const Type *t = SignedHolder(a->type);
        return Convert(std::move(a), Conv::Wrap, t);
    }
    // Enums, chars and booleans keep their root type, integers keep their own type, and 64-bit
    // integers use Int64.
    case inSucc:
    case inPred: {
        want(1, 1);
        ExprPtr a = BindExpr(*args[0]);
        if (!a->type->IsOrdinal())
            Fail(pos, QStringLiteral("Ordinal type required"));
        const Type *t = a->type->kind != TypeKind::Int ? a->type->Root()
                        : a->type->bits == 64          ? tInt64_
                                                       : a->type;
        return intrinsic(id == inSucc ? IntrinsicExpr::Succ : IntrinsicExpr::Pred, t,
                         one(std::move(a)), true);
    }
    // Integer Abs keeps the IntOperand width, and integer Sqr gives Integer or Int64. Floats and
    // variants are converted to Double first.
    case inAbs:
    case inSqr: {
        want(1, 1);
        ExprPtr a = BindExpr(*args[0]);
        if (a->type->kind == TypeKind::Int) {
            const Type *t = id == inAbs           ? IntOperand(a->type)
                            : a->type->bits == 64 ? tInt64_
                                                  : tInteger_;
            return intrinsic(id == inAbs ? IntrinsicExpr::AbsInt : IntrinsicExpr::SqrInt, t,
                             one(std::move(a)), true);
        }
        if (a->type->kind == TypeKind::Float || a->type->kind == TypeKind::Variant)
            return intrinsic(id == inAbs ? IntrinsicExpr::AbsFloat : IntrinsicExpr::SqrFloat,
                             tDouble_, one(ToFloat(std::move(a))), true);
        Fail(pos, QStringLiteral("Number required"));
    }
    case inAssigned: {
        want(1, 1);
        ExprPtr a = BindExpr(*args[0]);
        if (a->type->kind != TypeKind::Class && a->type->kind != TypeKind::DynArray)
            Fail(pos, QStringLiteral("Object or dynamic array required"));
        return intrinsic(IntrinsicExpr::Assigned, tBoolean_, one(std::move(a)), false);
    }
    // Textual or variant sources call the hidden CopyString routine with a start and a count. A
    // missing count becomes INT32_MAX, which reaches past any string's end. Dynamic and open
    // arrays use CopyArray with one to three arguments, and the result gets a fresh dynamic array
    // type over the same element type.
    case inCopy: {
        want(1, 3);
        ExprPtr a = BindExpr(*args[0]);
        if (a->type->IsTextual() || a->type->kind == TypeKind::Variant) {
            want(2, 3);
            Routine *r = Hidden(QStringLiteral("CopyString"));
            auto call = Node<CallExpr>(tString_, pos);
            call->routine = r;
            call->args.push_back(ToStr(std::move(a)));
            call->args.push_back(Coerce(BindExpr(*args[1]), tInteger_, args[1]->pos));
            call->args.push_back(args.size() > 2
                                     ? Coerce(BindExpr(*args[2]), tInteger_, args[2]->pos)
                                     : Const(Value::Int(INT32_MAX), tInteger_, pos));
            call->isConst =
                call->args[0]->isConst && call->args[1]->isConst && call->args[2]->isConst;
            return Fold(std::move(call));
        }
        if (a->type->kind != TypeKind::DynArray && a->type->kind != TypeKind::OpenArray)
            Fail(pos, QStringLiteral("String or dynamic array required"));
        Type *t = NewType(TypeKind::DynArray);
        t->elem = a->type->elem;
        std::vector<ExprPtr> v = one(std::move(a));
        for (size_t i = 1; i < args.size(); ++i)
            v.push_back(Coerce(BindExpr(*args[i]), tInt64_, args[i]->pos));
        return intrinsic(IntrinsicExpr::CopyArray, t, std::move(v), false);
    }
    case inOdd: {
        want(1, 1);
        ExprPtr a = BindExpr(*args[0]);
        if (a->type->kind != TypeKind::Int)
            Fail(pos, QStringLiteral("Integer required"));
        return intrinsic(IntrinsicExpr::Odd, tBoolean_, one(std::move(a)), true);
    }
    // With no argument the result is a Double, and with one it is an Integer below that bound.
    // Either way the node is never folded.
    case inRandom: {
        want(0, 1);
        if (args.empty())
            return intrinsic(IntrinsicExpr::RandomFloat, tDouble_, {}, false);
        return intrinsic(IntrinsicExpr::RandomInt, tInteger_,
                         one(Coerce(BindExpr(*args[0]), tInt64_, args[0]->pos)), false);
    }
    // The argument is first converted to a Variant, so only types ToVariant accepts are allowed.
    case inVarIsNull:
    case inVarIsEmpty: {
        want(1, 1);
        ExprPtr a = ToVariant(BindExpr(*args[0]));
        return intrinsic(id == inVarIsNull ? IntrinsicExpr::VarIsNull : IntrinsicExpr::VarIsEmpty,
                         tBoolean_, one(std::move(a)), true);
    }
    case inNull:
        want(0, 0);
        return Const(Value::Null(), tVariant_, pos);
    case inUnassigned:
        want(0, 0);
        return Const(Value(), tVariant_, pos);
    // Statement intrinsics such as Inc or Break end up here when used inside an expression; the
    // message names the identifier or the callee.
    default:
        Fail(pos, QStringLiteral("'%1' cannot be used in an expression")
                      .arg(e.kind == ast::ExprKind::Call ? e.a->text : e.text));
    }
}

// ------------------------------------------------------------------ statements

std::unique_ptr<CompoundStmt> Binder::BindList(const std::vector<std::unique_ptr<ast::Stmt>> &list,
                                               SrcPos pos) {
    // Empty statements bind to null and are left out, so the compound holds only executable
    // statements.
    auto c = StmtNode<CompoundStmt>(pos);
    for (const auto &s : list)
        if (StmtPtr b = BindStmt(*s))
            c->list.push_back(std::move(b));
    return c;
}

// Binds one statement. Loop bodies are bound with the context's loops counter raised, which lets
// Break and Continue check that they are inside a loop.
StmtPtr Binder::BindStmt(const ast::Stmt &s) {
    switch (s.kind) {
    case ast::StmtKind::Empty:
        return nullptr;
    case ast::StmtKind::Compound:
        return BindList(s.list, s.pos);
    case ast::StmtKind::Assign:
        return BindAssign(s);
    case ast::StmtKind::Call:
        return BindCallStmt(s);
    case ast::StmtKind::If: {
        auto n = StmtNode<IfStmt>(s.pos);
        n->cond = Coerce(BindExpr(*s.e1), tBoolean_, s.e1->pos);
        n->then = s.s1 ? BindStmt(*s.s1) : nullptr;
        n->otherwise = s.s2 ? BindStmt(*s.s2) : nullptr;
        return n;
    }
    case ast::StmtKind::While: {
        auto n = StmtNode<WhileStmt>(s.pos);
        n->cond = Coerce(BindExpr(*s.e1), tBoolean_, s.e1->pos);
        // The condition is bound before the counter is raised and the body after, so only the body
        // counts as inside the loop.
        ++ctx_->loops;
        n->body = BindStmt(*s.s1);
        --ctx_->loops;
        return n;
    }
    case ast::StmtKind::Repeat: {
        auto n = StmtNode<RepeatStmt>(s.pos);
        ++ctx_->loops;
        for (const auto &x : s.list)
            if (StmtPtr b = BindStmt(*x))
                n->body.push_back(std::move(b));
        --ctx_->loops;
        // For repeat, the condition is bound after the body and after the counter is lowered, so a
        // Break in the condition counts as outside the loop.
        n->cond = Coerce(BindExpr(*s.e1), tBoolean_, s.e1->pos);
        return n;
    }
    case ast::StmtKind::For:
        return BindFor(s);
    case ast::StmtKind::Case:
        return BindCase(s);
    case ast::StmtKind::With:
        return BindWith(s);
    case ast::StmtKind::TryExcept:
        return BindTryExcept(s);
    case ast::StmtKind::TryFinally: {
        // Binding the finally part leaves the handlers counter unchanged, so a bare raise there is
        // rejected unless an enclosing except handler surrounds it.
        auto n = StmtNode<TryFinallyStmt>(s.pos);
        n->body = BindList(s.list, s.pos);
        n->final = BindList(s.list2, s.pos);
        return n;
    }
    // An explicit raise object must have a class type. A bare raise re-raises the current
    // exception and is accepted only while a handler is being bound.
    case ast::StmtKind::Raise: {
        auto n = StmtNode<RaiseStmt>(s.pos);
        if (s.e1) {
            n->object = BindExpr(*s.e1);
            if (n->object->type->kind != TypeKind::Class)
                Fail(s.e1->pos, QStringLiteral("Exception object expected"));
        } else if (ctx_->handlers == 0) {
            Fail(s.pos, QStringLiteral(
                            "'raise' without an object is only allowed in an exception handler"));
        }
        return n;
    }
    }
    return nullptr;
}

// Writing a function's own name on the left assigns the Result of the innermost enclosing
// activation of that function, found by walking the Ctx chain outward. Any other target must be
// assignable, not read-only, and not an open array. plainVar is set for direct variables that are
// not references.
StmtPtr Binder::BindAssign(const ast::Stmt &s) {
    ExprPtr target;
    const ast::Expr &lhs = *s.e1;
    if (lhs.kind == ast::ExprKind::Ident) {
        // Assigning to the name of a function being defined sets its result.
        const Found f = Lookup(lhs.text);
        if (f.sym && f.sym->kind == SymRoutine)
            for (Ctx *c = ctx_; c; c = c->outer)
                if (c->routine == f.sym->routine && c->routine->result) {
                    target = ResultVar(*c, lhs.pos);
                    break;
                }
    }
    if (!target)
        target = BindExpr(lhs);
    if (!target->IsLValue() || target->readOnly || target->type->kind == TypeKind::OpenArray)
        Fail(lhs.pos, QStringLiteral("Left side cannot be assigned to"));
    auto n = StmtNode<AssignStmt>(s.pos);
    n->type = target->type;
    n->value = Coerce(BindExpr(*s.e2, target->type), target->type, s.e2->pos);
    if (auto *v = dynamic_cast<const VarExpr *>(target.get()); v && !v->byRef)
        n->plainVar = v;
    n->target = std::move(target);
    return n;
}

// Statement intrinsics are recognised by name before any ordinary binding. The rest must bind to a
// call or an intrinsic expression, or to a constant produced by folding such a call. A bare
// identifier or integer literal that yields a constant is not accepted as a statement.
StmtPtr Binder::BindCallStmt(const ast::Stmt &s) {
    const ast::Expr &e = *s.e1;
    const ast::Expr *name = e.kind == ast::ExprKind::Ident ? &e
                            : (e.kind == ast::ExprKind::Call && e.a->kind == ast::ExprKind::Ident)
                                ? e.a.get()
                                : nullptr;
    if (name) {
        const Found f = Lookup(name->text);
        if (f.sym && f.sym->kind == SymIntrinsic && f.sym->intrinsic >= inInc)
            return BindIntrinsicStmt(f.sym->intrinsic, e,
                                     e.kind == ast::ExprKind::Call ? e.list : kNoArgs);
    }
    ExprPtr x = BindExpr(e);
    if (!dynamic_cast<CallExpr *>(x.get()) && !dynamic_cast<IntrinsicExpr *>(x.get()) &&
        !(dynamic_cast<ConstExpr *>(x.get()) && e.kind != ast::ExprKind::Ident &&
          e.kind != ast::ExprKind::Int))
        Fail(s.pos, QStringLiteral("Statement expected"));
    auto n = StmtNode<ExprStmt>(s.pos);
    n->expr = std::move(x);
    return n;
}

// The modify helper binds the first argument as the changed target; it must be an assignable,
// writable location, and its type drives the checks in each case.
StmtPtr Binder::BindIntrinsicStmt(int id, const ast::Expr &e,
                                  const std::vector<std::unique_ptr<ast::Expr>> &args) {
    const SrcPos pos = e.pos;
    const auto want = [&](size_t lo, size_t hi) { CheckArgCount(args.size(), lo, hi, pos); };
    // Inc, Dec, Include, Exclude and SetLength change their first argument.
    const auto modify = [&](ModifyStmt::Kind kind) {
        auto n = StmtNode<ModifyStmt>(pos);
        n->kind = kind;
        n->target = BindExpr(*args[0]);
        if (!n->target->IsLValue() || n->target->readOnly)
            Fail(args[0]->pos, QStringLiteral("Variable required"));
        n->type = n->target->type;
        return n;
    };
    switch (id) {
    case inBreak:
    case inContinue: {
        want(0, 0);
        // loops belongs to the current Ctx, and a nested routine starts at 0, so a Break in its
        // body fails even when that routine is declared inside a loop.
        if (ctx_->loops == 0)
            Fail(pos, QStringLiteral("BREAK or CONTINUE outside of loop"));
        auto n = StmtNode<JumpStmt>(pos);
        n->flow = id == inBreak ? Flow::Break : Flow::Continue;
        return n;
    }
    // Exit with a value stores that value in the current routine's Result before leaving. This
    // needs a function, while a plain Exit is accepted anywhere, including the main block.
    case inExit: {
        want(0, 1);
        auto n = StmtNode<JumpStmt>(pos);
        n->flow = Flow::Exit;
        if (!args.empty()) {
            Routine *r = ctx_->routine;
            if (!r || !r->result)
                Fail(pos, QStringLiteral("Exit with a value is only allowed in a function"));
            n->resultTarget = ResultVar(*ctx_, pos);
            n->resultType = r->result;
            n->result = Coerce(BindExpr(*args[0], r->result), r->result, args[0]->pos);
        }
        return n;
    }
    // Any ordinal except Boolean can be incremented or decremented. The optional step is carried
    // as Int64.
    case inInc:
    case inDec: {
        want(1, 2);
        auto n = modify(id == inInc ? ModifyStmt::Inc : ModifyStmt::Dec);
        if (!n->type->IsOrdinal() || n->type->kind == TypeKind::Bool)
            Fail(args[0]->pos, QStringLiteral("Ordinal type required"));
        if (args.size() > 1)
            n->args.push_back(Coerce(BindExpr(*args[1]), tInt64_, args[1]->pos));
        return n;
    }
    // The target must be a set with a known element type, and the element argument is coerced to
    // that type's carrier.
    case inInclude:
    case inExclude: {
        want(2, 2);
        auto n = modify(id == inInclude ? ModifyStmt::Include : ModifyStmt::Exclude);
        if (n->type->kind != TypeKind::Set || !n->type->elem)
            Fail(args[0]->pos, QStringLiteral("Set type required"));
        n->args.push_back(Coerce(BindExpr(*args[1]), OrdinalCarrier(n->type->elem), args[1]->pos));
        return n;
    }
    // Strings take exactly one length. Dynamic arrays take one length per nesting level, up to
    // seven, and each extra length must reach another dynamic array level. For an array of array
    // of Integer, SetLength(a, 3, 4) works while a third length fails.
    case inSetLength: {
        want(2, 8);
        auto n = modify(ModifyStmt::SetLengthStr);
        if (n->type->kind == TypeKind::String) {
            want(2, 2);
        } else if (n->type->kind == TypeKind::DynArray) {
            n->kind = ModifyStmt::SetLengthArray;
            const Type *t = n->type;
            for (size_t i = 1; i < args.size(); ++i) {
                if (!t || t->kind != TypeKind::DynArray)
                    Fail(args[i]->pos, QStringLiteral("Too many dimensions"));
                t = t->elem;
            }
        } else {
            Fail(args[0]->pos, QStringLiteral("String or dynamic array required"));
        }
        for (size_t i = 1; i < args.size(); ++i)
            n->args.push_back(Coerce(BindExpr(*args[i]), tInt64_, args[i]->pos));
        return n;
    }
    default:
        break;
    }
    Fail(pos, QStringLiteral("Statement expected"));
}

// The control variable must be a plain variable symbol: not a with member, a var parameter, a
// const parameter or a typed constant. Both bounds are coerced to its carrier, and the body is
// bound as a loop.
StmtPtr Binder::BindFor(const ast::Stmt &s) {
    const Found f = Resolve(s.text, s.textPos);
    if (!f.sym || f.sym->kind != SymVar || f.sym->byRef || f.sym->readOnly)
        Fail(s.textPos, QStringLiteral("For loop control variable must be a simple variable"));
    auto n = StmtNode<ForStmt>(s.pos);
    n->var = VarOf(*f.sym, s.textPos);
    const Type *t = n->var->type;
    if (!t->IsOrdinal())
        Fail(s.textPos, QStringLiteral("Ordinal type required"));
    const Type *bound = OrdinalCarrier(t);
    n->from = Coerce(BindExpr(*s.e1), bound, s.e1->pos);
    n->to = Coerce(BindExpr(*s.e2), bound, s.e2->pos);
    n->downto = s.downto;
    ++ctx_->loops;
    n->body = BindStmt(*s.s1);
    --ctx_->loops;
    return n;
}

// The selector must be ordinal or a string; variants are rejected. Labels must be constants,
// carried as the ordinal carrier or as String. Each label or inclusive range is compared with
// every earlier label in every branch, so `1..5` followed later by `5` fails as a duplicate.
StmtPtr Binder::BindCase(const ast::Stmt &s) {
    auto n = StmtNode<CaseStmt>(s.pos);
    n->selector = BindExpr(*s.e1);
    const Type *st = n->selector->type;
    if (st->kind == TypeKind::Variant)
        Fail(s.e1->pos, QStringLiteral("Ordinal or string type required"));
    n->textual = st->kind == TypeKind::String;
    if (!n->textual && !st->IsOrdinal())
        Fail(s.e1->pos, QStringLiteral("Ordinal or string type required"));
    const Type *labelType = n->textual ? tString_ : OrdinalCarrier(st);
    std::vector<std::pair<Value, Value>> seen;
    for (const ast::CaseBranch &b : s.branches) {
        CaseStmt::Branch br;
        for (const auto &label : b.labels) {
            const bool range = label->kind == ast::ExprKind::Binary && label->op == Op::Range;
            Value lo = ConstValue(range ? *label->a : *label, labelType);
            Value hi = range ? ConstValue(*label->b, labelType) : lo;
            for (const auto &[a, z] : seen) {
                const bool overlap = n->textual ? (QString::compare(lo.s, z.s) <= 0 &&
                                                   QString::compare(hi.s, a.s) >= 0)
                                                : (lo.i <= z.i && hi.i >= a.i);
                if (overlap)
                    Fail(label->pos, QStringLiteral("Duplicate case label"));
            }
            seen.emplace_back(lo, hi);
            br.ranges.emplace_back(std::move(lo), std::move(hi));
        }
        br.body = b.body ? BindStmt(*b.body) : nullptr;
        n->branches.push_back(std::move(br));
    }
    if (s.hasElse)
        n->otherwise = BindList(s.list, s.pos);
    return n;
}

// Each target is evaluated once into its own hidden slot. Assignable records are held by
// reference, so field writes reach the original. Record values that are not assignable, such as a
// function result, are copied and read-only. Each target pushes its own scope, so later targets
// are searched first, and all of them are popped after the body.
StmtPtr Binder::BindWith(const ast::Stmt &s) {
    auto n = StmtNode<WithStmt>(s.pos);
    const size_t depth = scopes_.size();
    for (const auto &x : s.exprs) {
        ExprPtr e = BindExpr(*x);
        const Type *t = e->type;
        if (t->kind != TypeKind::Record && t->kind != TypeKind::Class)
            Fail(x->pos, QStringLiteral("Record or class type required"));
        const bool byRef = t->kind == TypeKind::Record && e->IsLValue();
        const int slot = NewSlot(byRef ? nullptr : t);
        PushScope(ctx_->level);
        Scope &w = Current();
        w.isWith = true;
        w.withVar.kind = SymVar;
        w.withVar.type = t;
        w.withVar.level = ctx_->level;
        w.withVar.slot = slot;
        w.withVar.byRef = byRef;
        w.withVar.readOnly = e->readOnly || (t->kind == TypeKind::Record && !e->IsLValue());
        n->targets.push_back({slot, std::move(e), byRef});
    }
    n->body = BindStmt(*s.s1);
    while (scopes_.size() > depth)
        PopScope();
    return n;
}

// The handlers counter covers both the handler bodies and the else part. Each `on` clause must
// name a class type, and its optional variable lives in a scope of its own with a read-only slot.
// The second statement list is bound as the plain except body when there are no `on` clauses, or
// as the else part when one is present.
StmtPtr Binder::BindTryExcept(const ast::Stmt &s) {
    auto n = StmtNode<TryExceptStmt>(s.pos);
    n->body = BindList(s.list, s.pos);
    ++ctx_->handlers;
    for (const ast::Handler &h : s.handlers) {
        const Found f = Lookup(h.typeName);
        if (!f.sym || f.sym->kind != SymType || f.sym->type->kind != TypeKind::Class)
            Fail(h.pos, QStringLiteral("Exception class expected: '%1'").arg(h.typeName));
        TryExceptStmt::Handler hb;
        hb.cls = f.sym->type->cls;
        PushScope(ctx_->level);
        if (!h.varName.isEmpty()) {
            Symbol *v = Declare(h.varName, h.pos, SymVar, f.sym->type);
            v->slot = NewSlot(f.sym->type);
            v->readOnly = true;
            hb.slot = v->slot;
        }
        hb.body = h.body ? BindStmt(*h.body) : nullptr;
        PopScope();
        n->handlers.push_back(std::move(hb));
    }
    if (s.handlers.empty() || s.hasElse)
        n->otherwise = BindList(s.list2, s.pos);
    --ctx_->handlers;
    return n;
}

// The program scope sits at level 0 above the standard and host scopes, and the main context has
// no routine. The scope is not popped, so its declarations remain in scopes_ after binding, while
// ctx_ is cleared.
void Binder::BindProgram(const ast::Program &program) {
    PushScope(0);
    Ctx c;
    c.slotList = &prog_.main.slotTypes;
    ctx_ = &c;
    BindDecls(program.block.decls, true);
    prog_.main.body = BindList(program.block.body->list, program.block.body->pos);
    CheckForwards();
    ctx_ = nullptr;
}

} // namespace pascal
