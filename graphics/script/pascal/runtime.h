#pragma once
// State of one run: the current frame, the exception being handled, and the
// limits that stop a runaway script (steps, call depth, native stack).

#include "graphics/script/pascal/ir.h"

#include <random>

namespace pascal {

struct Limits {
    uint64_t maxSteps = 100'000'000; // loop iterations and calls per run
    int maxDepth = 5000;             // nested calls
    size_t maxStackBytes = 32u << 20;
    int64_t maxStringLength = kMaxStringLength;
    int64_t maxArrayLength = kMaxArrayLength; // elements of one array, or of all dimensions
};

class Runtime {
public:
    // prog is null while the binder folds constants: no frames, no stack guard.
    Runtime(Program *prog, const Limits &limits);
    ~Runtime();
    Runtime(const Runtime &) = delete;
    Runtime &operator=(const Runtime &) = delete;

    Program *prog;
    Frame *frame = nullptr;
    std::vector<ScriptError> handling; // exceptions whose handler is running

    void Tick() {
        if (++steps_ > limits_.maxSteps)
            Abort(QStringLiteral("Script ran too long (step limit reached)"));
    }
    [[noreturn]] void Abort(const QString &message);

    Value CallScript(const Routine &r, const std::vector<ExprPtr> &args, int hops);
    // From the host: args hold values of the parameter types, Refs for var parameters.
    Value Invoke(const Routine &r, std::vector<Value> args);
    void ResetGlobals();
    void RunMain();

    const ClassInfo *ClassOf(const ScriptError &e) const;
    std::shared_ptr<ObjectInst> ExceptionObject(ScriptError &e) const;

    static std::mt19937_64 &Rng();
    // Random(n): 0 <= result < n, and 0 when n <= 0.
    static int64_t RandomBelow(int64_t n);

private:
    Value Enter(const Routine &r, std::shared_ptr<Frame> f);

    Limits limits_;
    std::shared_ptr<Frame> globalsHold_; // a reentrant run may replace the globals
    uint64_t steps_ = 0;
    int depth_ = 0;
    const char *stackLimit_ = nullptr;
    std::pair<int64_t, int64_t> savedSizes_;
};

// Runs a statement and gives a run error without position the statement's.
Flow Exec(const Stmt &s, Runtime &rt);

// Floating-point arithmetic with the checks the FPU makes in Delphi programs:
// division by zero, overflow and invalid operations raise.
Value CheckedFloat(ast::Op op, double a, double b, SrcPos pos);

// A double stored as Single: rounded to single precision; a finite value
// beyond its range raises EOverflow as the FPU does.
double ToSingle(double v);

// Whether comparison op holds between two values whose order is c (<0, 0, >0).
bool CompareResult(ast::Op op, int c);
template <class T> int ThreeWay(T a, T b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

// A set value's members; an unassigned set is empty.
inline const SetData &SetOf(const Value &v) {
    static const SetData empty;
    return v.h ? *v.SetPtr() : empty;
}

// Ordinal value of the kind its type stores.
Value MakeOrdinal(int64_t v, const Type *t);
int64_t WrapTo(int64_t v, const Type *t);

} // namespace pascal
