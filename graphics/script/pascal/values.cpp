/*
 * Run-time value storage: releasing nested aggregates without deep recursion, references to
 * aggregate slots and string characters, default values, and deep copies and in-place stores for
 * records and static arrays. Aggregate and Frame destructors hand their children to Release, which
 * queues sole-owned boxes on a thread-local list and drains it in one loop. StoreValue and
 * StoreRef copy record and array contents into the existing storage instead of replacing the box,
 * so Ref values pointing into it keep working. SetSizeLimits sets the thresholds that
 * CheckStringLength and CheckArrayLength enforce on the calling thread.
 */
#include "graphics/script/pascal/values.h"
#include "graphics/script/pascal/types.h"

namespace pascal {

namespace {

// Set while a drain loop is running on this thread, so destructors called from inside it only
// enqueue.
thread_local bool tDraining = false;
thread_local std::vector<std::shared_ptr<HeapObj>> tPending;

// Moves each aggregate child that nothing else holds onto tPending instead of letting it die here;
// only the outermost call loops, so freeing a chain of N nested records uses constant stack depth
// instead of N nested destructors.
void Release(std::vector<Value> &items) {
    for (Value &v : items)
        if (v.kind == VKind::Agg && v.h && v.h.use_count() == 1)
            tPending.push_back(std::move(v.h));
    if (tDraining)
        return;
    tDraining = true;
    while (!tPending.empty()) {
        std::shared_ptr<HeapObj> h = std::move(tPending.back());
        tPending.pop_back();
        h.reset(); // its destructor queues its own children
    }
    tDraining = false;
}

// The type of item i of a record or array value.
const Type *ItemType(const Type *t, size_t i) {
    // Arrays share one element type; for records, an index past the field list yields null, which
    // the copy routines treat as a plain value.
    if (t->kind != TypeKind::Record)
        return t->elem;
    return i < t->fields.size() ? t->fields[i].type : nullptr;
}

} // namespace

Aggregate::~Aggregate() {
    Release(items);
}

Frame::~Frame() {
    if (isGlobal) {
        // Everything reachable from here dies with the program's globals;
        // emptying it breaks reference cycles a script may have built.
        std::vector<std::shared_ptr<HeapObj>> work;
        // Collects every aggregate a global holds, then walks the graph with an explicit stack,
        // emptying each box; a box reached again is already empty, so a cycle ends the walk.
        for (Value &v : items)
            if (v.kind == VKind::Agg && v.h)
                work.push_back(v.h);
        while (!work.empty()) {
            std::shared_ptr<HeapObj> h = std::move(work.back());
            work.pop_back();
            auto *a = static_cast<Aggregate *>(h.get());
            for (Value &v : a->items)
                if (v.kind == VKind::Agg && v.h)
                    work.push_back(v.h);
            // Swaps the items out before releasing them, so the box stays empty even while other
            // holders still point at it.
            std::vector<Value> items;
            items.swap(a->items);
            Release(items);
        }
    }
    Release(items);
}

void Raise(const QString &className, const QString &message) {
    // Run-time errors carry no script object and no source position.
    throw ScriptError{className, message, nullptr, {}, false};
}

Value MakeRef(std::shared_ptr<Aggregate> box, uint32_t index, int32_t charIndex) {
    Value r;
    r.kind = VKind::Ref;
    r.i = index;
    r.aux = charIndex;
    r.h = std::move(box);
    return r;
}

Value &RefSlot(const Value &ref) {
    Aggregate *box = ref.Agg();
    // A negative or past-the-end index, for example into a dynamic array that has since shrunk, is
    // raised as ERangeError instead of being read.
    if (!box || ref.i < 0 || size_t(ref.i) >= box->items.size())
        Raise(QStringLiteral("ERangeError"),
              QStringLiteral("Reference to an element that no longer exists"));
    return box->items[size_t(ref.i)];
}

Value LoadRef(const Value &ref) {
    const Value &slot = RefSlot(ref);
    // aux 0 names the whole slot; otherwise aux is a 1-based character index, so aux 3 on "abc"
    // reads 'c'.
    if (ref.aux == 0)
        return slot;
    if (ref.aux > slot.s.size())
        Raise(QStringLiteral("ERangeError"), QStringLiteral("String index out of range"));
    return Value::Char(slot.s[ref.aux - 1].unicode());
}

void StoreRef(const Value &ref, const Value &v, const Type *t) {
    Value &slot = RefSlot(ref);
    if (ref.aux == 0) {
        StoreValue(slot, v, t);
        return;
    }
    if (ref.aux > slot.s.size())
        Raise(QStringLiteral("ERangeError"), QStringLiteral("String index out of range"));
    // Writes one UTF-16 unit in place; the string keeps its length.
    slot.s[ref.aux - 1] = QChar(char16_t(v.i));
}

Value DefaultValue(const Type *t) {
    if (!t)
        return Value();
    switch (t->kind) {
    case TypeKind::Int:
    case TypeKind::Enum:
        return Value::Int(0);
    case TypeKind::Bool:
        return Value::Bool(false);
    case TypeKind::Char:
        return Value::Char(0);
    case TypeKind::Float:
        return Value::Float(0);
    case TypeKind::String:
        return Value::Str(QString());
    case TypeKind::Set:
        // A null set pointer stands for the empty set.
        return Value::Heap(VKind::Set, nullptr);
    case TypeKind::Record: {
        auto box = std::make_shared<Aggregate>(t->fields.size());
        for (size_t i = 0; i < t->fields.size(); ++i)
            box->items[i] = DefaultValue(t->fields[i].type);
        return Value::Heap(VKind::Agg, std::move(box));
    }
    case TypeKind::StaticArray: {
        const size_t n = size_t(t->index->Count());
        auto box = std::make_shared<Aggregate>(n);
        // Element types that live on the heap get a fresh default per element, so no two elements
        // share one box; scalar elements copy a single default.
        if (t->elem->kind == TypeKind::Record || t->elem->kind == TypeKind::StaticArray ||
            t->elem->kind == TypeKind::DynArray || t->elem->kind == TypeKind::Set ||
            t->elem->kind == TypeKind::Class) {
            for (size_t i = 0; i < n; ++i)
                box->items[i] = DefaultValue(t->elem);
        } else {
            const Value d = DefaultValue(t->elem);
            for (size_t i = 0; i < n; ++i)
                box->items[i] = d;
        }
        return Value::Heap(VKind::Agg, std::move(box));
    }
    case TypeKind::DynArray:
    case TypeKind::OpenArray:
        // A null box stands for an empty dynamic array.
        return Value::Heap(VKind::Agg, nullptr);
    case TypeKind::Class:
    case TypeKind::Nil:
        return Value::Heap(VKind::Obj, nullptr);
    default:
        return Value();
    }
}

Value CloneValue(const Value &v, const Type *t) {
    // Only records and static arrays are copied; dynamic arrays, sets, objects and scalars come
    // back as they are, sharing their heap storage.
    if (!t || !t->IsAggregateValue() || !v.h)
        return v;
    const Aggregate *src = v.Agg();
    auto box = std::make_shared<Aggregate>(src->items.size());
    for (size_t i = 0; i < src->items.size(); ++i) {
        box->items[i] = CloneValue(src->items[i], ItemType(t, i));
    }
    return Value::Heap(VKind::Agg, std::move(box));
}

void StoreValue(Value &slot, const Value &v, const Type *t) {
    if (!t || !t->IsAggregateValue()) {
        slot = v;
        return;
    }
    // Storing an aggregate into itself changes nothing.
    if (slot.h == v.h)
        return;
    Aggregate *dst = slot.Agg();
    const Aggregate *src = v.Agg();
    // Without existing storage of the same size the slot gets a fresh deep copy, which leaves old
    // references pointing at the discarded box.
    if (!dst || !src || dst->items.size() != src->items.size()) {
        slot = CloneValue(v, t);
        return;
    }
    // Same size: copies element by element into the existing box, so references into it and into
    // nested records stay valid.
    for (size_t i = 0; i < src->items.size(); ++i) {
        StoreValue(dst->items[i], src->items[i], ItemType(t, i));
    }
}

namespace {
// Limits are per thread, so runs on different threads can use different sizes.
thread_local int64_t tMaxString = kMaxStringLength;
thread_local int64_t tMaxArray = kMaxArrayLength;
} // namespace

std::pair<int64_t, int64_t> SetSizeLimits(int64_t maxString, int64_t maxArray) {
    // Returns the previous pair so a caller can restore it after a run.
    const std::pair<int64_t, int64_t> old{tMaxString, tMaxArray};
    tMaxString = maxString;
    tMaxArray = maxArray;
    return old;
}

void CheckStringLength(int64_t n) {
    // Only lengths above the limit fail; a length equal to it is allowed.
    if (n > tMaxString)
        Raise(QStringLiteral("EOutOfMemory"), QStringLiteral("String too long"));
}

void CheckArrayLength(int64_t n) {
    if (n > tMaxArray)
        Raise(QStringLiteral("EOutOfMemory"), QStringLiteral("Array too large"));
}

} // namespace pascal
