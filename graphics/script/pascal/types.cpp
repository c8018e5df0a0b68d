/*
 * Lookups over binder types and routine and class metadata: case-insensitive field search,
 * readable type names for messages, the count of required arguments, and method and ancestry
 * searches that walk the parent chain from a class upward.
 */
#include "graphics/script/pascal/types.h"
#include "graphics/script/pascal/ir.h"

namespace pascal {

int Type::FieldIndex(const QString &name) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString TypeName(const Type *t) {
    if (!t)
        return QStringLiteral("untyped");
    // A declared name wins; only anonymous types are spelled out from their structure, so an
    // unnamed set whose element is named TColor gives "set of TColor".
    if (!t->name.isEmpty())
        return t->name;
    switch (t->kind) {
    case TypeKind::Set:
        return QStringLiteral("set of ") + TypeName(t->elem);
    case TypeKind::DynArray:
    case TypeKind::OpenArray:
        return t->arrayOfConst ? QStringLiteral("array of const")
                               : QStringLiteral("array of ") + TypeName(t->elem);
    case TypeKind::StaticArray:
        return QStringLiteral("array[%1..%2] of %3")
            .arg(t->index->low)
            .arg(t->index->high)
            .arg(TypeName(t->elem));
    case TypeKind::Record:
        return QStringLiteral("record");
    case TypeKind::Int:
    case TypeKind::Char:
    case TypeKind::Enum:
        // Unnamed ordinals show their range, so low 1 and high 10 gives "1..10".
        return QStringLiteral("%1..%2").arg(t->low).arg(t->high);
    case TypeKind::Nil:
        return QStringLiteral("nil");
    case TypeKind::Void:
        return QStringLiteral("procedure");
    default:
        return QStringLiteral("type");
    }
}

// Counts the leading parameters that have no default and stops at the first defaulted one, so (a,
// b = 1, c) gives 1.
int Routine::MinArgs() const {
    int n = 0;
    for (const Param &p : params) {
        if (p.defaultValue)
            break;
        ++n;
    }
    return n;
}

// Searches this class and then each ancestor, so a method in a descendant hides one of the same
// name further up; the key must already be lower case.
Routine *ClassInfo::FindMethod(const QString &lowerName) const {
    for (const ClassInfo *c = this; c; c = c->parent) {
        const auto it = c->methods.constFind(lowerName);
        if (it != c->methods.constEnd())
            return *it;
    }
    return nullptr;
}

// A class counts as inheriting from itself, since the walk starts at this.
bool ClassInfo::InheritsFrom(const ClassInfo *other) const {
    for (const ClassInfo *c = this; c; c = c->parent)
        if (c == other)
            return true;
    return false;
}

Program::Program() {
    // The main routine sits at nesting level 0.
    main.level = 0;
}
Program::~Program() = default;

} // namespace pascal
