#pragma once
// The syntax tree the parser builds. It holds names and shapes only; the
// binder gives it types and meaning.

#include "graphics/script/pascal/diagnostics.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace pascal::ast {

enum class Op : uint8_t {
    None,
    Add,
    Sub,
    Mul,
    FDiv,
    IDiv,
    Mod,
    And,
    Or,
    Xor,
    Shl,
    Shr,
    Eq,
    NotEq,
    Less,
    Greater,
    LessEq,
    GreaterEq,
    In,
    Is,
    As,
    Not,
    Neg,
    Pos,
    Range, // a..b inside a set constructor or a case label
};

enum class ExprKind : uint8_t {
    Int,
    Float,
    Str,
    Nil,
    Ident,
    Unary,
    Binary,
    Call,      // a = callee, list = arguments
    Index,     // a = base, list = indices
    Field,     // a = base, text = field name
    SetCons,   // list = elements, a Range element for a..b
    Paren,     // a = inner expression
    Aggregate, // typed-constant initialiser: list = items, names = field names (records)
};

struct Expr {
    ExprKind kind;
    SrcPos pos;
    int height = 1; // depth of the tree below, bounded by the parser
    Op op = Op::None;
    uint64_t intValue = 0;
    double floatValue = 0;
    QString text;
    std::unique_ptr<Expr> a, b;
    std::vector<std::unique_ptr<Expr>> list;
    QStringList names;
    bool hasParens = false; // Call: written with brackets
};

enum class TypeKind : uint8_t {
    Named,
    String,
    Enum,
    Subrange,
    Set,
    Record,
    StaticArray, // indices = index types, elem
    DynArray,
    ArrayOfConst,
};

struct TypeSpec;

struct FieldDecl {
    QStringList names;
    std::vector<SrcPos> positions;
    std::unique_ptr<TypeSpec> type;
};

struct TypeSpec {
    TypeKind kind;
    SrcPos pos;
    QString name;                   // Named
    QStringList enumNames;          // Enum
    std::vector<SrcPos> enumPos;    // Enum
    std::unique_ptr<Expr> lo, hi;   // Subrange
    std::unique_ptr<TypeSpec> elem; // Set, arrays
    std::vector<std::unique_ptr<TypeSpec>> indices;
    std::vector<FieldDecl> fields;
};

enum class ParamMode : uint8_t { Value, Const, Var, Out };

struct ParamDecl {
    ParamMode mode = ParamMode::Value;
    QStringList names;
    std::vector<SrcPos> positions;
    std::unique_ptr<TypeSpec> type; // an "array of T" spec is an open array here
    std::unique_ptr<Expr> defaultValue;
};

enum class RoutineKind : uint8_t { Procedure, Function, Constructor, Destructor };

struct RoutineHeader {
    RoutineKind kind = RoutineKind::Procedure;
    SrcPos pos;
    QString name;
    bool hasParamList = false;
    std::vector<ParamDecl> params;
    std::unique_ptr<TypeSpec> result;
    bool forward = false;
};

enum class StmtKind : uint8_t {
    Empty,
    Compound,
    Assign, // e1 := e2
    Call,   // e1
    If,     // e1, s1, s2
    Case,   // e1, branches, list (else)
    For,    // text = variable, e1 from, e2 to, downto, s1
    While,  // e1, s1
    Repeat, // list, e1
    With,   // exprs, s1
    TryExcept,
    TryFinally, // list, list2
    Raise,      // e1 or none
};

struct Stmt;

struct CaseBranch {
    SrcPos pos;
    std::vector<std::unique_ptr<Expr>> labels; // Range binaries for a..b
    std::unique_ptr<Stmt> body;
};

struct Handler {
    SrcPos pos;
    QString varName; // may be empty
    QString typeName;
    std::unique_ptr<Stmt> body;
};

struct Stmt {
    StmtKind kind;
    SrcPos pos;
    std::unique_ptr<Expr> e1, e2;
    std::unique_ptr<Stmt> s1, s2;
    std::vector<std::unique_ptr<Stmt>> list, list2;
    std::vector<std::unique_ptr<Expr>> exprs;
    std::vector<CaseBranch> branches;
    std::vector<Handler> handlers;
    bool hasElse = false; // Case and TryExcept: an else part (in list2 for handlers)
    bool downto = false;
    QString text;
    SrcPos textPos;
};

struct Block;

enum class DeclKind : uint8_t { Const, Type, Var, Routine };

struct Decl {
    DeclKind kind;
    SrcPos pos;
    QString name;                   // Const, Type
    QStringList names;              // Var
    std::vector<SrcPos> positions;  // Var
    std::unique_ptr<TypeSpec> type; // Type, Var, typed Const
    std::unique_ptr<Expr> value;    // Const, initialised Var
    std::unique_ptr<RoutineHeader> header;
    std::unique_ptr<Block> block; // Routine body, none when forward
};

struct Block {
    std::vector<Decl> decls;
    std::unique_ptr<Stmt> body; // Compound
    SrcPos endPos;
};

struct Program {
    QString name;
    Block block;
};

} // namespace pascal::ast
