#pragma once
// Types of the language as the binder and the run-time see them.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace pascal {

struct ClassInfo;

enum class TypeKind : uint8_t {
    Int,
    Bool,
    Char,
    Enum,
    Float,
    String,
    Variant,
    Set,
    Record,
    StaticArray,
    DynArray,
    OpenArray, // parameters only; "array of const" has a Variant element
    Class,
    Nil,
    ClassRef, // a class name used as a value: TFoo.Create
    Void,
};

struct Field {
    QString name;
    const struct Type *type = nullptr;
};

struct Type {
    TypeKind kind = TypeKind::Void;
    QString name;

    // Ordinals (Int, Bool, Char, Enum): storage width and value range.
    int bits = 32;
    bool isSigned = true;
    int64_t low = 0;
    int64_t high = 0;
    const Type *base = nullptr; // enumerations: the full enumeration of a subrange
    QStringList enumNames;      // on the full enumeration

    bool single = false; // Float stored as Single

    const Type *elem = nullptr;  // Set, arrays
    const Type *index = nullptr; // StaticArray
    bool arrayOfConst = false;   // OpenArray of Variant written "array of const"

    std::vector<Field> fields; // Record

    const ClassInfo *cls = nullptr; // Class, ClassRef

    int depth = 1; // levels of records and arrays inside each other, bounded

    bool IsOrdinal() const {
        return kind == TypeKind::Int || kind == TypeKind::Bool || kind == TypeKind::Char ||
               kind == TypeKind::Enum;
    }
    bool IsNumeric() const { return kind == TypeKind::Int || kind == TypeKind::Float; }
    bool IsTextual() const { return kind == TypeKind::String || kind == TypeKind::Char; }
    // Records and static arrays are copied as a whole on assignment.
    bool IsAggregateValue() const {
        return kind == TypeKind::Record || kind == TypeKind::StaticArray;
    }
    bool IsArray() const {
        return kind == TypeKind::StaticArray || kind == TypeKind::DynArray ||
               kind == TypeKind::OpenArray;
    }
    // Number of values of an ordinal; saturates for the full Int64 range.
    int64_t Count() const {
        if (high < low)
            return 0;
        const uint64_t n = uint64_t(high) - uint64_t(low) + 1;
        return n == 0 || n > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(n);
    }
    const Type *Root() const { return base ? base : this; }
    int FieldIndex(const QString &name) const;
};

// "Integer", "array of string", "set of TColor": for messages.
QString TypeName(const Type *t);

} // namespace pascal
