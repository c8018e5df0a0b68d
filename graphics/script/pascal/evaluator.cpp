// Evaluation of the bound tree.

#include "graphics/script/pascal/runtime.h"
#include "graphics/script/pascal/runtime_library.h"

#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <pthread.h>

namespace pascal {

namespace {

// Builds a run error that already carries its place, so Locate leaves it alone. The object pointer
// is null; ExceptionObject creates an object later, and only if a handler needs one.
[[noreturn]] void Fail(SrcPos pos, const QString &cls, const QString &msg) {
    throw ScriptError{cls, msg, nullptr, pos, true};
}

const QString kRangeError = QStringLiteral("ERangeError");

// A run error without a place gets the place of the node that met it.
template <class E> void Locate(E &e, SrcPos pos) {
    // Only the first placing counts. Exec and the expression catch blocks are entered innermost
    // first, so the innermost node that sees an unplaced error gives it its place, and every outer
    // node skips it.
    if (!e.hasPos) {
        e.pos = pos;
        e.hasPos = true;
    }
}

} // namespace

// ------------------------------------------------------------------ runtime

Runtime::Runtime(Program *p, const Limits &limits) : prog(p), limits_(limits) {
    // SetSizeLimits hands back the limits it replaces, and the destructor puts them back. It is
    // called before the null check so the destructor always has a pair to restore.
    savedSizes_ = SetSizeLimits(limits_.maxStringLength, limits_.maxArrayLength);
    if (!prog)
        return;
    // The address of this constructor's frame is the reference point. The stack is treated as
    // growing downward: the limit lies `use` bytes below here, and Enter compares its own frame
    // address against it.
    const char *here = static_cast<const char *>(__builtin_frame_address(0));
    // The lowest address of this thread's stack does not change; asking the
    // system reads /proc on the main thread, so it is asked once per thread.
    thread_local const char *stackLow = nullptr;
    // The stack query runs once per thread. If it fails, stackLow stays null and the budget falls
    // back to maxStackBytes alone.
    thread_local bool asked = false;
    if (!asked) {
        asked = true;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void *addr = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0)
                stackLow = static_cast<const char *>(addr);
            pthread_attr_destroy(&attr);
        }
    }
    // Example: with 8 MiB free below here, more than twice the margin, use = min(maxStackBytes, 8
    // MiB - 512 KiB). With 800 KiB free, not above 1 MiB, use = 400 KiB.
    size_t avail = limits_.maxStackBytes;
    if (stackLow && here > stackLow)
        avail = size_t(here - stackLow);
    // Leave room for the host routines and the run-time's own frames.
    constexpr size_t kMargin = 512 * 1024;
    const size_t use =
        std::min(limits_.maxStackBytes, avail > kMargin * 2 ? avail - kMargin : avail / 2);
    stackLimit_ = here - use;
    // Keeps a share of the globals frame, so the raw pointer in frame stays valid for as long as
    // this hold is kept.
    globalsHold_ = prog->globals;
    frame = prog->globals.get();
}

Runtime::~Runtime() {
    SetSizeLimits(savedSizes_.first, savedSizes_.second);
}

void Runtime::Abort(const QString &message) {
    throw ScriptAbort{message, {}, false};
}

std::mt19937_64 &Runtime::Rng() {
    // One generator serves every run-time. It is seeded from random_device on first use only.
    static std::mt19937_64 rng(std::random_device{}());
    return rng;
}

int64_t Runtime::RandomBelow(int64_t n) {
    // A bound of zero or less gives 0. Otherwise the distribution would get the empty range (0,
    // n-1) with n-1 below 0.
    if (n <= 0)
        return 0;
    return std::uniform_int_distribution<int64_t>(0, n - 1)(Rng());
}

// Tags a raw ordinal with the value kind of its type. Bool becomes true for any non-zero value,
// and enums and integers both stay Int.
Value MakeOrdinal(int64_t v, const Type *t) {
    switch (t->kind) {
    case TypeKind::Bool:
        return Value::Bool(v != 0);
    case TypeKind::Char:
        return Value::Char(char16_t(v));
    default:
        return Value::Int(v);
    }
}

// Rounds to single precision. A finite magnitude above the float maximum raises EOverflow instead
// of becoming infinity, while infinities and NaN pass the cast unchanged.
double ToSingle(double v) {
    if (std::isfinite(v) && std::fabs(v) > double(std::numeric_limits<float>::max()))
        Raise(QStringLiteral("EOverflow"), QStringLiteral("Floating point overflow"));
    return double(float(v));
}

// Truncates to the type's width in two's complement. For example, 300 as an unsigned 8-bit value
// gives 44, and 200 as a signed 8-bit value gives -56. Bool collapses to 0 or 1, and any other
// width passes unchanged.
int64_t WrapTo(int64_t v, const Type *t) {
    if (t->kind == TypeKind::Bool)
        return v != 0;
    switch (t->bits) {
    case 8:
        return t->isSigned ? int64_t(int8_t(uint8_t(v))) : int64_t(uint8_t(v));
    case 16:
        return t->isSigned ? int64_t(int16_t(uint16_t(v))) : int64_t(uint16_t(v));
    case 32:
        return t->isSigned ? int64_t(int32_t(uint32_t(v))) : int64_t(uint32_t(v));
    default:
        return v;
    }
}

// Every statement runs through here, so a run error or abort raised without a place gets the place
// of the innermost statement that met it.
Flow Exec(const Stmt &s, Runtime &rt) {
    try {
        return s.Run(rt);
    } catch (ScriptError &e) {
        Locate(e, s.pos);
        throw;
    } catch (ScriptAbort &e) {
        Locate(e, s.pos);
        throw;
    }
}

// Replaces the globals with a fresh frame, so earlier values are gone. Every slot gets its type's
// default before any initializer runs. Initializers then run in globalInits order with the globals
// as the current frame, so each one can read slots set before it.
void Runtime::ResetGlobals() {
    const Routine &m = prog->main;
    prog->globals = std::make_shared<Frame>(m.slotTypes.size());
    prog->globals->isGlobal = true;
    globalsHold_ = prog->globals;
    for (size_t i = 0; i < m.slotTypes.size(); ++i)
        prog->globals->items[i] = DefaultValue(m.slotTypes[i]);
    frame = prog->globals.get();
    for (const auto &[slot, init] : prog->globalInits)
        StoreValue(prog->globals->items[size_t(slot)], init->Eval(*this),
                   m.slotTypes[size_t(slot)]);
}

void Runtime::RunMain() {
    // Reinstates the globals as both the held share and the current frame, whatever an earlier
    // call left there.
    globalsHold_ = prog->globals;
    frame = prog->globals.get();
    if (prog->main.body)
        Exec(*prog->main.body, *this);
}

Value Runtime::Enter(const Routine &r, std::shared_ptr<Frame> f) {
    // Both depth and stack checks come before the Restore guard is built. An abort here therefore
    // leaves depth_ and frame untouched.
    Tick();
    if (depth_ >= limits_.maxDepth)
        Abort(QStringLiteral("Stack overflow (too many nested calls)"));
    if (static_cast<const char *>(__builtin_frame_address(0)) < stackLimit_)
        Abort(QStringLiteral("Stack overflow"));
    Frame *saved = frame;
    struct Restore {
        Runtime &rt;
        Frame *saved;
        // Runs on normal return and when the body throws, so the caller's frame and depth always
        // come back.
        ~Restore() {
            rt.frame = saved;
            --rt.depth_;
        }
    } restore{*this, saved};
    ++depth_;
    frame = f.get();
    if (r.body)
        Exec(*r.body, *this);
    // A routine with a result slot hands back that slot's value; a procedure, with resultSlot -1,
    // gives an empty Value.
    if (r.resultSlot >= 0)
        return std::move(f->items[size_t(r.resultSlot)]);
    return Value();
}

Value Runtime::CallScript(const Routine &r, const std::vector<ExprPtr> &args, int hops) {
    // Slots 0 to np-1 hold the parameters and the remaining slots hold locals. Arguments are
    // evaluated while the caller's frame is still current, because Enter switches frames only
    // afterwards.
    auto f = std::make_shared<Frame>(r.slotTypes.size());
    const size_t np = r.params.size();
    for (size_t i = 0; i < np; ++i) {
        const Param &p = r.params[i];
        switch (p.mode) {
        case ParamMode::Value:
            if (p.type->kind == TypeKind::OpenArray) {
                // A value open array is the callee's own copy.
                const Value v = args[i]->Eval(*this);
                auto copy = std::make_shared<Aggregate>();
                if (v.h)
                    for (const Value &item : v.Agg()->items)
                        copy->items.push_back(CloneValue(item, p.type->elem));
                f->items[i] = Value::Heap(VKind::Agg, std::move(copy));
            } else {
                // Other value parameters are cloned so the callee's changes never reach the
                // caller. Const parameters below share the evaluated value, and Var/Out parameters
                // below hold the reference from Ref.
                f->items[i] = CloneValue(args[i]->Eval(*this), p.type);
            }
            break;
        case ParamMode::Const:
            f->items[i] = args[i]->Eval(*this);
            break;
        case ParamMode::Var:
        case ParamMode::Out:
            f->items[i] = args[i]->Ref(*this);
            break;
        }
    }
    for (size_t i = np; i < r.slotTypes.size(); ++i)
        f->items[i] = DefaultValue(r.slotTypes[i]);
    // Static link: routines at level 1 or less link to the globals. Deeper routines walk `hops` up
    // the caller's chain. If the chain ends early, up stays null.
    if (r.level <= 1) {
        f->up = prog->globals;
    } else {
        Frame *p = frame;
        for (int h = 0; h < hops && p; ++h)
            p = p->up.get();
        if (p)
            f->up = std::static_pointer_cast<Frame>(p->shared_from_this());
    }
    return Enter(r, std::move(f));
}

// Host-side entry with values already made. They are moved in without cloning and without regard
// to parameter mode. Extra values are ignored, and parameters with no value keep a
// default-constructed Value rather than their type's default. The frame always links to the
// globals, whatever the routine's level.
Value Runtime::Invoke(const Routine &r, std::vector<Value> args) {
    auto f = std::make_shared<Frame>(r.slotTypes.size());
    for (size_t i = 0; i < r.params.size() && i < args.size(); ++i)
        f->items[i] = std::move(args[i]);
    for (size_t i = r.params.size(); i < r.slotTypes.size(); ++i)
        f->items[i] = DefaultValue(r.slotTypes[i]);
    f->up = prog->globals;
    return Enter(r, std::move(f));
}

// The class is resolved in a fixed order: the raised object's own class, then the class found
// under the lowercased error class name, then the class stored under "exception". The result is
// null when there is no program or none of these exists.
const ClassInfo *Runtime::ClassOf(const ScriptError &e) const {
    if (e.object && e.object->cls)
        return e.object->cls;
    if (!prog)
        return nullptr;
    const auto it = prog->classByName.constFind(e.className.toLower());
    if (it != prog->classByName.constEnd())
        return *it;
    return prog->classByName.value(QStringLiteral("exception"));
}

// The object is made at most once per error and stored in it, so later calls and a re-raise see
// the same instance.
std::shared_ptr<ObjectInst> Runtime::ExceptionObject(ScriptError &e) const {
    if (!e.object) {
        e.object = std::make_shared<ObjectInst>();
        e.object->cls = ClassOf(e);
        e.object->message = e.message;
    }
    return e.object;
}

// ------------------------------------------------------------------ l-values

Value Expr::Ref(Runtime &) const {
    // The default for expressions that cannot be assigned to: asking for a reference raises
    // "Variable required".
    Fail(pos, QStringLiteral("Exception"), QStringLiteral("Variable required"));
}

namespace {

// The frame a variable lives in: `hops` up the static chain, or the globals.
Frame *FrameOf(Runtime &rt, int hops) {
    // A negative hop count selects the globals. Otherwise the walk starts at the current frame and
    // follows the static chain.
    if (hops < 0)
        return rt.prog->globals.get();
    Frame *f = rt.frame;
    for (int h = 0; h < hops; ++h)
        f = f->up.get();
    return f;
}

} // namespace

// Returns the slot itself. For a byRef variable that slot holds a reference, not the target.
Value &VarExpr::Slot(Runtime &rt) const {
    return FrameOf(rt, hops)->items[size_t(slot)];
}

Value VarExpr::Eval(Runtime &rt) const {
    const Value &v = Slot(rt);
    // byRef marks a slot holding a reference, such as a var parameter or a with-target; LoadRef
    // follows it to the current value.
    return byRef ? LoadRef(v) : v;
}

Value VarExpr::Ref(Runtime &rt) const {
    Frame *f = FrameOf(rt, hops);
    // The slot already holds a reference, so it is passed on unchanged and nested var parameters
    // still reach the original variable.
    if (byRef)
        return f->items[size_t(slot)];
    // The reference shares ownership of the frame, so the frame stays alive for as long as the
    // reference does.
    return MakeRef(f->shared_from_this(), uint32_t(slot));
}

Value FieldExpr::Eval(Runtime &rt) const {
    const Value b = base->Eval(rt);
    const Aggregate *a = b.Agg();
    // A record is an aggregate whose items are its fields by position. A missing aggregate or a
    // position past its end is a range error.
    if (!a || size_t(index) >= a->items.size())
        Fail(pos, kRangeError, QStringLiteral("Invalid record access"));
    return a->items[size_t(index)];
}

Value FieldExpr::Ref(Runtime &rt) const {
    const Value r = base->Ref(rt);
    // RefSlot gives the slot holding the record. The new reference points into the record's
    // aggregate, not into that slot.
    const Value &b = RefSlot(r);
    if (!b.h || size_t(index) >= b.Agg()->items.size())
        Fail(pos, kRangeError, QStringLiteral("Invalid record access"));
    return MakeRef(b.Agg()->shared_from_this(), uint32_t(index));
}

Value IndexExpr::Eval(Runtime &rt) const {
    const Value b = base->Eval(rt);
    const int64_t i = index->Eval(rt).i;
    switch (kind) {
    case String:
        // String indices start at 1 and map to QString position i-1. For 'abc', index 1 gives 'a',
        // and 0 or 4 raise.
        if (i < 1 || i > b.s.size())
            Fail(pos, kRangeError, QStringLiteral("String index %1 out of range").arg(i));
        return Value::Char(b.s[qsizetype(i - 1)].unicode());
    case StaticArray: {
        // Static arrays are offset by their low bound: for array[5..9], i = 7 reads items[2]. An
        // array with no storage also raises.
        if (i < low || i > high || !b.h)
            Fail(pos, kRangeError, QStringLiteral("Array index %1 out of range").arg(i));
        return b.Agg()->items[size_t(i - low)];
    }
    case DynArray:
    default: {
        // Dynamic arrays start at 0. A nil array has no aggregate, so every index raises.
        const Aggregate *a = b.Agg();
        if (!a || i < 0 || size_t(i) >= a->items.size())
            Fail(pos, kRangeError, QStringLiteral("Array index %1 out of range").arg(i));
        return a->items[size_t(i)];
    }
    }
}

Value IndexExpr::Ref(Runtime &rt) const {
    switch (kind) {
    case String: {
        Value r = base->Ref(rt);
        // aux carries a character position inside a string reference. A non-zero aux means the
        // base already names a single character, which cannot be indexed again.
        if (r.aux != 0)
            Fail(pos, QStringLiteral("Exception"), QStringLiteral("Variable required"));
        const int64_t i = index->Eval(rt).i;
        if (i < 1 || i > RefSlot(r).s.size())
            Fail(pos, kRangeError, QStringLiteral("String index %1 out of range").arg(i));
        // The reference still names the string's slot, and the 1-based position travels with it in
        // aux.
        r.aux = int32_t(i);
        return r;
    }
    case StaticArray: {
        const Value r = base->Ref(rt);
        const int64_t i = index->Eval(rt).i;
        const Value &b = RefSlot(r);
        if (i < low || i > high || !b.h)
            Fail(pos, kRangeError, QStringLiteral("Array index %1 out of range").arg(i));
        return MakeRef(b.Agg()->shared_from_this(), uint32_t(i - low));
    }
    case DynArray:
    default: {
        // A dynamic array's value shares its aggregate with the variable, so evaluating the base,
        // instead of taking its reference, still reaches the variable's storage.
        const Value b = base->Eval(rt);
        const int64_t i = index->Eval(rt).i;
        Aggregate *a = b.Agg();
        if (!a || i < 0 || size_t(i) >= a->items.size())
            Fail(pos, kRangeError, QStringLiteral("Array index %1 out of range").arg(i));
        return MakeRef(a->shared_from_this(), uint32_t(i));
    }
    }
}

// ------------------------------------------------------------------ conversions

Value ConvertExpr::Eval(Runtime &rt) const {
    Value v = operand->Eval(rt);
    try {
        switch (conv) {
        case Conv::Wrap:
        case Conv::OrdToEnum:
            // Truncates to the target width, then tags the value. For example, 256 converted to an
            // unsigned 8-bit type gives 0.
            return MakeOrdinal(WrapTo(v.i, type), type);
        case Conv::IntToFloat:
            // Integer-to-single goes through ToSingle, which raises EOverflow when the integer
            // lies beyond the float range.
            return Value::Float(type->single ? ToSingle(double(v.i)) : double(v.i));
        case Conv::ToSingle:
            return Value::Float(ToSingle(v.f));
        case Conv::CharToStr:
            return Value::Str(QString(QChar(char16_t(v.i))));
        case Conv::ToVariant: {
            const Type *from = operand->type;
            // An enum entering a variant is retagged as a plain integer, so the variant holds its
            // ordinal.
            if (from->kind == TypeKind::Enum)
                v.kind = VKind::Int;
            return v;
        }
        case Conv::FromVariant:
            return VariantTo(v, type);
        }
    } catch (ScriptError &e) {
        Locate(e, pos);
        throw;
    }
    // Reached only for a conversion kind the switch does not return from; the operand passes
    // unchanged.
    return v;
}

// ------------------------------------------------------------------ operators

Value UnaryExpr::Eval(Runtime &rt) const {
    Value v = operand->Eval(rt);
    switch (type->kind) {
    case TypeKind::Float:
        // Float negation flips the sign bit, so 0.0 becomes -0.0 and NaN stays NaN.
        v.f = -v.f;
        return v;
    case TypeKind::Bool:
        return Value::Bool(v.i == 0);
    case TypeKind::Int:
        if (op == ast::Op::Not)
            return Value::Int(WrapTo(int64_t(~uint64_t(v.i)), type));
        return Value::Int(WrapTo(int64_t(0 - uint64_t(v.i)), type));
    case TypeKind::Variant:
        try {
            return VariantUnary(op, v);
        } catch (ScriptError &e) {
            Locate(e, pos);
            throw;
        }
    default:
        // Any other kind, such as unary plus, returns the operand unchanged.
        return v;
    }
}

// Maps a three-way result (negative, zero, positive) onto a comparison operator. Any other
// operator gives false.
bool CompareResult(ast::Op op, int c) {
    switch (op) {
    case ast::Op::Eq:
        return c == 0;
    case ast::Op::NotEq:
        return c != 0;
    case ast::Op::Less:
        return c < 0;
    case ast::Op::Greater:
        return c > 0;
    case ast::Op::LessEq:
        return c <= 0;
    case ast::Op::GreaterEq:
        return c >= 0;
    default:
        return false;
    }
}

Value CheckedFloat(ast::Op op, double a, double b, SrcPos pos) {
    double r = 0;
    switch (op) {
    case ast::Op::Add:
        r = a + b;
        break;
    case ast::Op::Sub:
        r = a - b;
        break;
    case ast::Op::Mul:
        r = a * b;
        break;
    case ast::Op::FDiv:
        // Division by zero picks its class by the dividend: 0/0 or NaN/0 raise EInvalidOp, and any
        // other dividend raises EZeroDivide.
        if (b == 0) {
            if (a == 0 || std::isnan(a))
                Fail(pos, QStringLiteral("EInvalidOp"),
                     QStringLiteral("Invalid floating point operation"));
            Fail(pos, QStringLiteral("EZeroDivide"),
                 QStringLiteral("Floating point division by zero"));
        }
        r = a / b;
        break;
    default:
        break;
    }
    // Overflow is reported only when infinity comes from finite inputs: 1e308*10 raises, while
    // inf+1 passes. NaN made from non-NaN inputs, such as inf-inf, raises EInvalidOp.
    if (std::isinf(r) && std::isfinite(a) && std::isfinite(b))
        Fail(pos, QStringLiteral("EOverflow"), QStringLiteral("Floating point overflow"));
    if (std::isnan(r) && !std::isnan(a) && !std::isnan(b))
        Fail(pos, QStringLiteral("EInvalidOp"), QStringLiteral("Invalid floating point operation"));
    return Value::Float(r);
}

Value BinaryExpr::Eval(Runtime &rt) const {
    switch (family) {
    // `and` and `or` return before the general evaluation below, so the right operand is evaluated
    // only when the left does not decide the result.
    case BoolAnd:
        if (left->Eval(rt).i == 0)
            return Value::Bool(false);
        return Value::Bool(right->Eval(rt).i != 0);
    case BoolOr:
        if (left->Eval(rt).i != 0)
            return Value::Bool(true);
        return Value::Bool(right->Eval(rt).i != 0);
    default:
        break;
    }
    // The left operand is always evaluated before the right.
    const Value l = left->Eval(rt);
    const Value r = right->Eval(rt);
    switch (family) {
    case IntArith: {
        const int64_t a = l.i, b = r.i;
        // Unsigned arithmetic makes overflow wrap instead of being undefined; WrapTo then narrows
        // the result to the type's width.
        const uint64_t ua = uint64_t(a), ub = uint64_t(b);
        const bool wide = type->bits == 64;
        int64_t v = 0;
        switch (op) {
        case ast::Op::Add:
            v = int64_t(ua + ub);
            break;
        case ast::Op::Sub:
            v = int64_t(ua - ub);
            break;
        case ast::Op::Mul:
            v = int64_t(ua * ub);
            break;
        case ast::Op::IDiv:
        case ast::Op::Mod:
            if (b == 0)
                Fail(pos, QStringLiteral("EDivByZero"), QStringLiteral("Division by zero"));
            // A divisor of -1 is handled apart because the signed division of INT64_MIN by -1
            // overflows. Unsigned negation wraps INT64_MIN to itself, and mod by -1 is always 0.
            if (b == -1)
                v = op == ast::Op::IDiv ? int64_t(0 - ua) : 0;
            else
                v = op == ast::Op::IDiv ? a / b : a % b;
            break;
        case ast::Op::And:
            v = a & b;
            break;
        case ast::Op::Or:
            v = a | b;
            break;
        case ast::Op::Xor:
            v = a ^ b;
            break;
        case ast::Op::Shl:
            // Shift counts are masked. 64-bit types use the low 6 bits; all narrower types shift
            // as 32-bit unsigned values with the low 5 bits. So 1 shl 33 in 32 bits gives 2, and
            // -1 shr 28 in 32 bits gives 15.
            v = wide ? int64_t(ua << (ub & 63)) : int64_t(uint32_t(ua) << (ub & 31));
            break;
        case ast::Op::Shr:
            v = wide ? int64_t(ua >> (ub & 63)) : int64_t(uint32_t(ua) >> (ub & 31));
            break;
        default:
            break;
        }
        return Value::Int(WrapTo(v, type));
    }
    case FloatArith:
        return CheckedFloat(op, l.f, r.f, pos);
    case Concat: {
        // The combined length is checked before the new string is built.
        CheckStringLength(int64_t(l.s.size()) + r.s.size());
        return Value::Str(l.s + r.s);
    }
    case IntCompare:
        return Value::Bool(CompareResult(op, ThreeWay(l.i, r.i)));
    case FloatCompare:
        // If either side is NaN, every comparison is false except <>.
        if (std::isnan(l.f) || std::isnan(r.f))
            return Value::Bool(op == ast::Op::NotEq);
        return Value::Bool(CompareResult(op, ThreeWay(l.f, r.f)));
    case StrCompare:
        // QString::compare is case-sensitive by default and orders by UTF-16 code unit values.
        return Value::Bool(CompareResult(op, QString::compare(l.s, r.s)));
    case ObjCompare:
        // Objects compare by identity of their handles. Any operator other than = gives the
        // inequality.
        return Value::Bool((l.h == r.h) == (op == ast::Op::Eq));
    case BoolXor:
        return Value::Bool((l.i != 0) != (r.i != 0));
    case SetCompare: {
        // Four words hold the bits for members 0 to 255. Subset (<=) holds when no bit of the left
        // set lies outside the right set, and >= is the same test reversed.
        const SetData &a = SetOf(l), &b = SetOf(r);
        bool res = true;
        switch (op) {
        case ast::Op::Eq:
        case ast::Op::NotEq:
            for (int k = 0; k < 4; ++k)
                res = res && a.bits[k] == b.bits[k];
            return Value::Bool(op == ast::Op::Eq ? res : !res);
        case ast::Op::LessEq:
            for (int k = 0; k < 4; ++k)
                res = res && (a.bits[k] & ~b.bits[k]) == 0;
            return Value::Bool(res);
        case ast::Op::GreaterEq:
            for (int k = 0; k < 4; ++k)
                res = res && (b.bits[k] & ~a.bits[k]) == 0;
            return Value::Bool(res);
        default:
            return Value::Bool(false);
        }
    }
    case SetArith: {
        auto out = std::make_shared<SetData>();
        const SetData &a = SetOf(l), &b = SetOf(r);
        for (int k = 0; k < 4; ++k) {
            switch (op) {
            case ast::Op::Add:
                out->bits[k] = a.bits[k] | b.bits[k];
                break;
            case ast::Op::Sub:
                out->bits[k] = a.bits[k] & ~b.bits[k];
                break;
            default:
                // Any operator other than + and - takes the intersection, as * does.
                out->bits[k] = a.bits[k] & b.bits[k];
                break;
            }
        }
        return Value::Heap(VKind::Set, std::move(out));
    }
    case InSet:
        return Value::Bool(SetOf(r).Has(l.i));
    case VariantArith:
    case VariantCompare:
        try {
            return family == VariantArith ? VariantArithmetic(op, l, r)
                                          : VariantCompareOp(op, l, r);
        } catch (ScriptError &e) {
            Locate(e, pos);
            throw;
        }
    case IsClass: {
        const ObjectInst *o = l.Obj();
        // Gives false for nil and for an object with no class.
        return Value::Bool(o && o->cls && o->cls->InheritsFrom(cls));
    }
    default:
        break;
    }
    return Value();
}

// ------------------------------------------------------------------ calls

Value CallExpr::Eval(Runtime &rt) const {
    const Routine &r = *routine;
    // Script routines evaluate their own arguments in CallScript. The code below handles host
    // routines only.
    if (r.script)
        return rt.CallScript(r, args, hops);

    Value selfValue;
    ObjectInst *obj = nullptr;
    if (self) {
        selfValue = self->Eval(rt);
        obj = selfValue.Obj();
        // The name is matched case-insensitively. Free on nil is a no-op, and Free on a freed
        // object raises EInvalidPointer. Any other method on a nil or freed object raises
        // EAccessViolation.
        const bool isFree = r.name.compare(QLatin1String("Free"), Qt::CaseInsensitive) == 0;
        if (!obj) {
            if (isFree)
                return Value();
            Fail(pos, QStringLiteral("EAccessViolation"),
                 QStringLiteral("Method '%1' called on a nil object").arg(r.name));
        }
        if (obj->freed) {
            if (isFree)
                Fail(pos, QStringLiteral("EInvalidPointer"), QStringLiteral("Object freed twice"));
            Fail(pos, QStringLiteral("EAccessViolation"),
                 QStringLiteral("Method '%1' called on a freed object").arg(r.name));
        }
    }

    // Up to 8 arguments live in a local array; more go into a vector of the exact size.
    Value local[8];
    std::vector<Value> heap;
    Value *vals = local;
    if (args.size() > 8) {
        heap.resize(args.size());
        vals = heap.data();
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const ParamMode m = r.params[i].mode;
        // Var and Out arguments are passed as references; NativeCall::Arg follows them and
        // NativeCall::Set stores through them.
        vals[i] =
            (m == ParamMode::Var || m == ParamMode::Out) ? args[i]->Ref(rt) : args[i]->Eval(rt);
    }
    NativeCall call(rt, r, vals, int(args.size()), obj, cls);
    try {
        return r.native(call);
    } catch (ScriptError &e) {
        Locate(e, pos);
        throw;
    } catch (const std::bad_alloc &) {
        Fail(pos, QStringLiteral("EOutOfMemory"), QStringLiteral("Out of memory"));
    } catch (const std::exception &e) {
        Fail(pos, QStringLiteral("Exception"), QString::fromStdString(e.what()));
    }
}

Value SetConsExpr::Eval(Runtime &rt) const {
    auto out = std::make_shared<SetData>();
    for (const auto &[a, b] : items) {
        const int64_t lo = a->Eval(rt).i;
        const int64_t hi = b ? b->Eval(rt).i : lo;
        // Members are clipped to 0..255. For [250..300] in an integer set, 250 to 255 are added
        // and then the statement raises. An empty range, such as 5..3, adds nothing and raises
        // only when a bound lies outside 0..255.
        for (int64_t v = std::max<int64_t>(lo, 0); v <= hi && v < 256; ++v)
            out->Add(v);
        if (lo < 0 || hi > 255) {
            if (type->elem && type->elem->kind == TypeKind::Char)
                continue; // characters beyond the set's range are simply not members
            Fail(pos, kRangeError, QStringLiteral("Set element out of range"));
        }
    }
    return Value::Heap(VKind::Set, std::move(out));
}

Value ArrayConsExpr::Eval(Runtime &rt) const {
    auto box = std::make_shared<Aggregate>(items.size());
    // Every element is cloned to the element type, so the new array shares no storage with its
    // sources.
    for (size_t i = 0; i < items.size(); ++i)
        box->items[i] = CloneValue(items[i]->Eval(rt), elemType);
    return Value::Heap(VKind::Agg, std::move(box));
}

Value IntrinsicExpr::Eval(Runtime &rt) const {
    switch (kind) {
    case Length: {
        const Value v = args[0]->Eval(rt);
        // Strings count UTF-16 units, a single character counts 1, and an array counts its items,
        // with nil counting 0.
        if (v.kind == VKind::Str)
            return Value::Int(v.s.size());
        if (v.kind == VKind::Char)
            return Value::Int(1);
        return Value::Int(v.h ? int64_t(v.Agg()->items.size()) : 0);
    }
    case HighOf: {
        const Value v = args[0]->Eval(rt);
        // High of a string is its length, the last 1-based index. For arrays it is the item count
        // minus 1, so an empty array gives -1.
        if (v.kind == VKind::Str)
            return Value::Int(v.s.size());
        return Value::Int((v.h ? int64_t(v.Agg()->items.size()) : 0) - 1);
    }
    case Ord:
        // Ordinals are already stored as integers, so Ord returns the raw value for chars,
        // booleans and enums.
        return Value::Int(args[0]->Eval(rt).i);
    case Succ:
    case Pred: {
        const Value v = args[0]->Eval(rt);
        // Steps by one in unsigned arithmetic and then wraps. For example, Succ of 255 as an
        // unsigned 8-bit value gives 0.
        const int64_t n = int64_t(uint64_t(v.i) + (kind == Succ ? 1 : uint64_t(-1)));
        return MakeOrdinal(WrapTo(n, type), type);
    }
    case AbsInt: {
        const int64_t v = args[0]->Eval(rt).i;
        // Negation is unsigned and then wrapped, so the most negative value of a type stays
        // itself: in 32 bits, -2147483648 gives 2147483648, which wraps back to -2147483648.
        return Value::Int(WrapTo(v < 0 ? int64_t(0 - uint64_t(v)) : v, type));
    }
    case AbsFloat:
        return Value::Float(std::fabs(args[0]->Eval(rt).f));
    case SqrInt: {
        const uint64_t v = uint64_t(args[0]->Eval(rt).i);
        // The square is computed in unsigned arithmetic and wraps to the type's width.
        return Value::Int(WrapTo(int64_t(v * v), type));
    }
    case SqrFloat: {
        const double v = args[0]->Eval(rt).f;
        // Reuses the checked multiply, so an overflowing square raises EOverflow.
        return CheckedFloat(ast::Op::Mul, v, v, pos);
    }
    case Assigned: {
        const Value v = args[0]->Eval(rt);
        // An array counts as assigned only if it has storage with at least one item.
        if (v.kind == VKind::Agg)
            return Value::Bool(v.h && !v.Agg()->items.empty());
        return Value::Bool(v.h != nullptr);
    }
    case CopyArray: {
        const Value v = args[0]->Eval(rt);
        const std::vector<Value> none;
        const std::vector<Value> &src = v.h ? v.Agg()->items : none;
        const int64_t n = int64_t(src.size());
        int64_t from = args.size() > 1 ? args[1]->Eval(rt).i : 0;
        int64_t count = args.size() > 2 ? args[2]->Eval(rt).i : n;
        // From is clamped into 0..n and count into 0..n-from. For example, with n = 5, from 3 and
        // count 10 copy 2 items, and a negative from starts at 0. Copied items are cloned.
        from = std::clamp<int64_t>(from, 0, n);
        count = std::clamp<int64_t>(count, 0, n - from);
        auto box = std::make_shared<Aggregate>(size_t(count));
        for (int64_t k = 0; k < count; ++k)
            box->items[size_t(k)] = CloneValue(src[size_t(from + k)], type->elem);
        return Value::Heap(VKind::Agg, std::move(box));
    }
    case Odd:
        // The low bit in two's complement also marks negative odd numbers, so -3 is odd.
        return Value::Bool(args[0]->Eval(rt).i & 1);
    case RandomFloat:
        // The result lies in [0, 1), drawn from the shared generator.
        return Value::Float(std::uniform_real_distribution<double>(0.0, 1.0)(Runtime::Rng()));
    case RandomInt:
        return Value::Int(Runtime::RandomBelow(args[0]->Eval(rt).i));
    case VarIsNull:
        return Value::Bool(args[0]->Eval(rt).kind == VKind::Null);
    case VarIsEmpty:
        return Value::Bool(args[0]->Eval(rt).kind == VKind::Empty);
    }
    return Value();
}

// ------------------------------------------------------------------ statements

Flow CompoundStmt::Run(Runtime &rt) const {
    // Stops at the first statement whose flow is not Normal and hands that flow up to the
    // enclosing loop or routine.
    for (const StmtPtr &s : list) {
        const Flow f = Exec(*s, rt);
        if (f != Flow::Normal)
            return f;
    }
    return Flow::Normal;
}

Flow AssignStmt::Run(Runtime &rt) const {
    // The value is evaluated before the target is resolved. A plain variable writes its slot
    // directly, without building a reference.
    Value v = value->Eval(rt);
    if (plainVar) {
        StoreValue(plainVar->Slot(rt), v, type);
        return Flow::Normal;
    }
    StoreRef(target->Ref(rt), v, type);
    return Flow::Normal;
}

Flow ExprStmt::Run(Runtime &rt) const {
    expr->Eval(rt);
    return Flow::Normal;
}

Flow IfStmt::Run(Runtime &rt) const {
    // Any non-zero condition counts as true. A missing branch gives Normal.
    if (cond->Eval(rt).i != 0)
        return then ? Exec(*then, rt) : Flow::Normal;
    return otherwise ? Exec(*otherwise, rt) : Flow::Normal;
}

Flow WhileStmt::Run(Runtime &rt) const {
    while (cond->Eval(rt).i != 0) {
        // The tick comes once per pass. Continue simply goes on to the next condition test; Break
        // ends the loop as Normal, and Exit is handed up.
        rt.Tick();
        const Flow f = body ? Exec(*body, rt) : Flow::Normal;
        if (f == Flow::Break)
            break;
        if (f == Flow::Exit)
            return f;
    }
    return Flow::Normal;
}

Flow RepeatStmt::Run(Runtime &rt) const {
    for (;;) {
        // Continue skips the rest of the body but still tests the condition. The loop ends when
        // the condition becomes true.
        rt.Tick();
        for (const StmtPtr &s : body) {
            const Flow f = Exec(*s, rt);
            if (f == Flow::Break)
                return Flow::Normal;
            if (f == Flow::Exit)
                return f;
            if (f == Flow::Continue)
                break;
        }
        if (cond->Eval(rt).i != 0)
            return Flow::Normal;
    }
}

Flow ForStmt::Run(Runtime &rt) const {
    const int64_t a = from->Eval(rt).i;
    const int64_t b = to->Eval(rt).i;
    // Both bounds are evaluated once, before the first pass. If the start is already past the end
    // in the loop's direction, the body never runs.
    if (downto ? a < b : a > b)
        return Flow::Normal;
    const Type *t = var->type;
    Value &slot = static_cast<const VarExpr &>(*var).Slot(rt);
    for (int64_t i = a;; downto ? --i : ++i) {
        // The counter is written into the variable on each pass, so any change the body makes to
        // it is overwritten on the next pass.
        slot = MakeOrdinal(i, t);
        rt.Tick();
        const Flow f = body ? Exec(*body, rt) : Flow::Normal;
        if (f == Flow::Break)
            break;
        if (f == Flow::Exit)
            return f;
        // The test against the end comes before the step, so the counter never steps past b, even
        // at the type's largest value.
        if (i == b)
            break;
    }
    return Flow::Normal;
}

// Branches and their ranges are tried in order, and the first hit runs. Textual cases compare
// strings by code unit values. With no hit, the else part runs if it exists.
Flow CaseStmt::Run(Runtime &rt) const {
    const Value v = selector->Eval(rt);
    for (const Branch &br : branches) {
        for (const auto &[lo, hi] : br.ranges) {
            const bool hit =
                textual ? (QString::compare(v.s, lo.s) >= 0 && QString::compare(v.s, hi.s) <= 0)
                        : (v.i >= lo.i && v.i <= hi.i);
            if (hit)
                return br.body ? Exec(*br.body, rt) : Flow::Normal;
        }
    }
    return otherwise ? Exec(*otherwise, rt) : Flow::Normal;
}

Flow JumpStmt::Run(Runtime &rt) const {
    // The result is stored before the flow is returned, so Exit with a value has already set the
    // routine's result slot.
    if (result) {
        Value v = result->Eval(rt);
        StoreValue(static_cast<const VarExpr &>(*resultTarget).Slot(rt), v, resultType);
    }
    return flow;
}

// Each target is placed in a hidden slot of the current frame, as a reference when byRef is set.
// Clear empties these slots on every exit, including a thrown error, so no reference outlives the
// statement.
Flow WithStmt::Run(Runtime &rt) const {
    Frame *f = rt.frame;
    struct Clear {
        Frame *f;
        const std::vector<Target> &targets;
        ~Clear() {
            for (const Target &t : targets)
                f->items[size_t(t.slot)] = Value();
        }
    } clear{f, targets};
    for (const Target &t : targets) {
        Value v = t.byRef ? t.expr->Ref(rt) : t.expr->Eval(rt);
        f->items[size_t(t.slot)] = std::move(v);
    }
    return body ? Exec(*body, rt) : Flow::Normal;
}

Flow TryExceptStmt::Run(Runtime &rt) const {
    std::optional<ScriptError> caught;
    // Only ScriptError is caught, so an abort passes through. The error is moved out first so the
    // handler runs outside the catch block.
    try {
        return Exec(*body, rt);
    } catch (ScriptError &e) {
        caught = std::move(e);
    }
    ScriptError &e = *caught;
    const StmtPtr *handlerBody = nullptr;
    int slot = -1;
    // Handlers are tried in order, and one with no class matches any error. If nothing matches and
    // there is no else part, a copy of the error is thrown again. With no handlers at all, every
    // error is caught and only the else part runs, if it exists.
    if (!handlers.empty()) {
        const ClassInfo *cls = rt.ClassOf(e);
        for (const Handler &h : handlers) {
            if (!h.cls || (cls && cls->InheritsFrom(h.cls))) {
                handlerBody = &h.body;
                slot = h.slot;
                break;
            }
        }
        if (!handlerBody && !otherwise)
            throw e;
    }
    Frame *f = rt.frame;
    struct Pop {
        Runtime &rt;
        Frame *f;
        int slot;
        ~Pop() {
            rt.handling.pop_back();
            if (slot >= 0)
                f->items[size_t(slot)] = Value();
        }
    } pop{rt, f, slot};
    // The handler's variable gets the exception object, and rt.handling holds the error for a bare
    // raise. Pop undoes both on every exit.
    if (slot >= 0)
        f->items[size_t(slot)] = Value::Heap(VKind::Obj, rt.ExceptionObject(e));
    rt.handling.push_back(e);
    if (handlerBody)
        return *handlerBody ? Exec(**handlerBody, rt) : Flow::Normal;
    return otherwise ? Exec(*otherwise, rt) : Flow::Normal;
}

Flow TryFinallyStmt::Run(Runtime &rt) const {
    Flow f = Flow::Normal;
    // Only a ScriptError waits for the final block; an abort skips it. If the final block itself
    // throws, the waiting error is lost.
    std::exception_ptr pending;
    try {
        f = Exec(*body, rt);
    } catch (ScriptError &) {
        pending = std::current_exception();
    }
    const Flow g = Exec(*final, rt);
    if (pending)
        std::rethrow_exception(pending);
    // A non-Normal flow from the final block wins over the body's flow; for example, Exit in the
    // final block beats Break in the body.
    return g != Flow::Normal ? g : f;
}

Flow RaiseStmt::Run(Runtime &rt) const {
    // A bare raise throws a copy of the innermost error now being handled. Outside any handler, it
    // raises an error of its own.
    if (!object) {
        if (rt.handling.empty())
            Fail(pos, QStringLiteral("Exception"), QStringLiteral("No exception to raise again"));
        throw rt.handling.back();
    }
    const Value v = object->Eval(rt);
    ObjectInst *o = v.Obj();
    if (!o)
        Fail(pos, QStringLiteral("EAccessViolation"), QStringLiteral("Raised object is nil"));
    // The class name comes from the object's class and the message from the object. The object
    // itself travels with the error, so a handler receives the same instance.
    throw ScriptError{o->cls ? o->cls->name : QStringLiteral("Exception"), o->message,
                      std::static_pointer_cast<ObjectInst>(v.h), pos, true};
}

namespace {

// Negative lengths count as 0. A shared aggregate is copied first, so other holders keep the old
// contents. Length 0 leaves a null handle. Items kept from before stay, new ones get defaults, and
// shrinking drops the tail. Deeper dimensions then apply to every item: SetLength(a, 2, 3) gives
// two rows of three.
void SetLengthArray(Value &slot, const Type *t, const std::vector<int64_t> &dims, size_t d) {
    const int64_t n = std::max<int64_t>(dims[d], 0);
    CheckArrayLength(n);
    Aggregate *a = slot.Agg();
    if (!a) {
        if (n > 0)
            slot = Value::Heap(VKind::Agg, std::make_shared<Aggregate>());
    } else if (slot.h.use_count() > 1) {
        // Shared with another variable: this one gets its own copy, as with
        // any dynamic array whose length changes.
        auto copy = std::make_shared<Aggregate>(a->items.size());
        for (size_t i = 0; i < a->items.size(); ++i)
            copy->items[i] = CloneValue(a->items[i], t->elem);
        slot = Value::Heap(VKind::Agg, std::move(copy));
    }
    if (n == 0) {
        slot = Value::Heap(VKind::Agg, nullptr);
        return;
    }
    std::vector<Value> &items = slot.Agg()->items;
    const size_t old = items.size();
    items.resize(size_t(n));
    for (size_t i = old; i < size_t(n); ++i)
        items[i] = DefaultValue(t->elem);
    if (d + 1 < dims.size())
        for (Value &item : items)
            SetLengthArray(item, t->elem, dims, d + 1);
}

} // namespace

Flow ModifyStmt::Run(Runtime &rt) const {
    // The target is resolved once and then read and written through that single reference, so its
    // index expressions are evaluated only once.
    const Value ref = target->Ref(rt);
    switch (kind) {
    case Inc:
    case Dec: {
        // The step defaults to 1. Unsigned arithmetic plus wrapping means Inc of 255 as an
        // unsigned 8-bit value gives 0.
        const int64_t by = args.empty() ? 1 : args[0]->Eval(rt).i;
        const Value cur = LoadRef(ref);
        const uint64_t n =
            kind == Inc ? uint64_t(cur.i) + uint64_t(by) : uint64_t(cur.i) - uint64_t(by);
        StoreRef(ref, MakeOrdinal(WrapTo(int64_t(n), type), type), type);
        return Flow::Normal;
    }
    case Include:
    case Exclude: {
        const int64_t v = args[0]->Eval(rt).i;
        const Value cur = LoadRef(ref);
        // The set is copied before the change, so other values sharing the old set data stay as
        // they were. Exclude outside 0..255 does nothing, and Include outside it raises unless the
        // set holds characters.
        auto out = std::make_shared<SetData>(SetOf(cur));
        if (v >= 0 && v < 256) {
            if (kind == Include)
                out->Add(v);
            else
                out->Remove(v);
        } else if (kind == Include && !(type->elem && type->elem->kind == TypeKind::Char)) {
            Fail(pos, kRangeError, QStringLiteral("Set element out of range"));
        }
        StoreRef(ref, Value::Heap(VKind::Set, std::move(out)), type);
        return Flow::Normal;
    }
    case SetLengthStr: {
        // Negative lengths count as 0. Growing pads with #0 characters; shrinking truncates.
        const int64_t n = std::max<int64_t>(args[0]->Eval(rt).i, 0);
        CheckStringLength(n);
        Value &slot = RefSlot(ref);
        slot.s.resize(qsizetype(n), QChar(0));
        return Flow::Normal;
    }
    case SetLengthArray: {
        std::vector<int64_t> dims;
        // Total is the product of the dimensions, each counted as at least 1, and it saturates at
        // the int64 maximum instead of overflowing. It is checked after every factor: dims 1000
        // and 1000 check 1000 first and then 1000000.
        int64_t total = 1;
        for (const ExprPtr &a : args) {
            dims.push_back(a->Eval(rt).i);
            const int64_t dim = std::max<int64_t>(dims.back(), 1);
            total = total > std::numeric_limits<int64_t>::max() / dim
                        ? std::numeric_limits<int64_t>::max()
                        : total * dim;
            CheckArrayLength(total);
        }
        pascal::SetLengthArray(RefSlot(ref), type, dims, 0);
        return Flow::Normal;
    }
    }
    return Flow::Normal;
}

// ------------------------------------------------------------------ native calls

namespace {
void CheckArgIndex(int i, int count) {
    // Raised when host code asks for an argument outside the call. The message counts arguments
    // from 1.
    if (i < 0 || i >= count)
        Raise(QStringLiteral("Exception"),
              QStringLiteral("Host routine asked for argument %1 of %2").arg(i + 1).arg(count));
}
} // namespace

Value NativeCall::Arg(int i) const {
    CheckArgIndex(i, count_);
    const ParamMode m = routine_.params[size_t(i)].mode;
    // Var and Out arguments are references, so the host reads the variable's current value.
    return (m == ParamMode::Var || m == ParamMode::Out) ? LoadRef(args_[i]) : args_[i];
}
int64_t NativeCall::Int(int i) const {
    return Arg(i).i;
}
double NativeCall::Float(int i) const {
    return Arg(i).f;
}
QString NativeCall::Str(int i) const {
    return Arg(i).s;
}
bool NativeCall::Bool(int i) const {
    return Arg(i).i != 0;
}
char16_t NativeCall::Char(int i) const {
    return char16_t(Arg(i).i);
}

// Reads the argument as passed, without following a reference. A nil array gives a shared empty
// vector.
const std::vector<Value> &NativeCall::Items(int i) const {
    static const std::vector<Value> none;
    CheckArgIndex(i, count_);
    const Value &v = args_[i];
    return v.h ? v.Agg()->items : none;
}

void NativeCall::Set(int i, const Value &v) const {
    CheckArgIndex(i, count_);
    const ParamMode m = routine_.params[size_t(i)].mode;
    // Only Var and Out parameters can be written. The store goes through the reference and applies
    // the parameter's type.
    if (m != ParamMode::Var && m != ParamMode::Out)
        Raise(QStringLiteral("Exception"),
              QStringLiteral("Host routine set argument %1, which is no var parameter").arg(i + 1));
    StoreRef(args_[i], v, routine_.params[size_t(i)].type);
}

} // namespace pascal
