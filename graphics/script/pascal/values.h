#pragma once
// Run-time values. Scalars live inline; records, static and dynamic arrays,
// sets and objects live on the heap behind shared pointers, so every
// reference a script can hold stays valid (an index that has become stale
// is reported, never followed).

#include "graphics/script/pascal/diagnostics.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace pascal {

struct Type;
struct ClassInfo;
struct Routine;

enum class VKind : uint8_t { Empty, Null, Bool, Int, Char, Float, Str, Agg, Set, Obj, Ref };

struct HeapObj {
    virtual ~HeapObj() = default;
};

struct Value {
    VKind kind = VKind::Empty;
    int32_t aux = 0; // Ref: 1-based character index into a string slot, 0 for the slot
    union {
        int64_t i = 0;
        double f;
    };
    QString s;
    std::shared_ptr<HeapObj> h;

    static Value Ordinal(VKind kind, int64_t v) {
        Value r;
        r.kind = kind;
        r.i = v;
        return r;
    }
    static Value Int(int64_t v) { return Ordinal(VKind::Int, v); }
    static Value Bool(bool v) { return Ordinal(VKind::Bool, v ? 1 : 0); }
    static Value Char(char16_t v) { return Ordinal(VKind::Char, v); }
    static Value Float(double v) {
        Value r;
        r.kind = VKind::Float;
        r.f = v;
        return r;
    }
    static Value Str(QString v) {
        Value r;
        r.kind = VKind::Str;
        r.s = std::move(v);
        return r;
    }
    static Value Null() {
        Value r;
        r.kind = VKind::Null;
        return r;
    }
    static Value Heap(VKind kind, std::shared_ptr<HeapObj> obj) {
        Value r;
        r.kind = kind;
        r.h = std::move(obj);
        return r;
    }

    // A string's text; a character as a one-letter string.
    QString Text() const { return kind == VKind::Char ? QString(QChar(char16_t(i))) : s; }
    struct Aggregate *Agg() const;
    struct SetData *SetPtr() const;
    struct ObjectInst *Obj() const;
};

// Records, static arrays, dynamic arrays and call frames.
struct Aggregate : HeapObj, std::enable_shared_from_this<Aggregate> {
    std::vector<Value> items;
    Aggregate() = default;
    explicit Aggregate(size_t n) : items(n) {}
    // Frees nested storage one level at a time, so that a long chain built
    // by a script cannot exhaust the stack while it is released.
    ~Aggregate() override;
};

struct Frame : Aggregate {
    explicit Frame(size_t n) : Aggregate(n) {}
    ~Frame() override;
    std::shared_ptr<Frame> up; // frame of the enclosing routine
    // The global frame of a program: when it goes, nothing else can reach
    // what it holds, and cycles among that storage are broken.
    bool isGlobal = false;
};

// Sets of ordinals 0..255; never changed once built.
struct SetData : HeapObj {
    uint64_t bits[4] = {0, 0, 0, 0};
    bool Has(int64_t v) const { return v >= 0 && v < 256 && (bits[v >> 6] >> (v & 63)) & 1; }
    void Add(int64_t v) { bits[v >> 6] |= uint64_t(1) << (v & 63); }
    void Remove(int64_t v) { bits[v >> 6] &= ~(uint64_t(1) << (v & 63)); }
};

// A native object behind an instance of a host class.
class ScriptObject {
public:
    virtual ~ScriptObject() = default;
};

struct ObjectInst : HeapObj {
    const ClassInfo *cls = nullptr;
    std::unique_ptr<ScriptObject> native;
    QString message; // exception classes
    bool freed = false;
};

inline Aggregate *Value::Agg() const {
    return static_cast<Aggregate *>(h.get());
}
inline SetData *Value::SetPtr() const {
    return static_cast<SetData *>(h.get());
}
inline ObjectInst *Value::Obj() const {
    return static_cast<ObjectInst *>(h.get());
}

// A script exception in flight: raised by the script or by the run-time
// (division by zero, a failed conversion, a bad index ...).
struct ScriptError {
    QString className;
    QString message;
    std::shared_ptr<ObjectInst> object; // the raised object, when the script made one
    SrcPos pos;
    bool hasPos = false;
};

// Ends a run at once, past every handler of the script: step and depth
// limits, stack exhaustion.
struct ScriptAbort {
    QString message;
    SrcPos pos;
    bool hasPos = false;
};

[[noreturn]] void Raise(const QString &className, const QString &message);

// Reference helpers: a Ref value names a slot of an aggregate, or one
// character of the string held there.
Value MakeRef(std::shared_ptr<Aggregate> box, uint32_t index, int32_t charIndex = 0);
Value &RefSlot(const Value &ref);
Value LoadRef(const Value &ref);

// Default value of a type: 0, '', empty set, a fresh record or array.
Value DefaultValue(const Type *t);
// Deep copy of records and static arrays (dynamic arrays inside are shared,
// as their reference semantics demand).
Value CloneValue(const Value &v, const Type *t);
// Stores v into slot: records and static arrays are copied into the
// existing storage, so references into it stay valid.
void StoreValue(Value &slot, const Value &v, const Type *t);
void StoreRef(const Value &ref, const Value &v, const Type *t);

// Largest string and array the run-time builds; beyond it a run error. A run
// may lower them (see Limits).
constexpr int64_t kMaxStringLength = 16 * 1024 * 1024;
constexpr int64_t kMaxArrayLength = 4 * 1024 * 1024;
void CheckStringLength(int64_t n);
void CheckArrayLength(int64_t n);
// The sizes in force on this thread; returns the previous pair.
std::pair<int64_t, int64_t> SetSizeLimits(int64_t maxString, int64_t maxArray);

} // namespace pascal
