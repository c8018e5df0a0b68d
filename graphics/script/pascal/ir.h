#pragma once
// The bound tree: what the binder makes of the syntax tree, with every name
// resolved to a slot or a routine, every type known and every implicit
// conversion spelt out. The evaluator walks it.

#include "graphics/script/pascal/ast.h"
#include "graphics/script/pascal/types.h"
#include "graphics/script/pascal/values.h"

#include <QHash>

#include <functional>
#include <memory>
#include <vector>

namespace pascal {

class Runtime;
class NativeCall;
using NativeFn = std::function<Value(NativeCall &)>;
using ParamMode = ast::ParamMode;
using RoutineKind = ast::RoutineKind;

struct Expr;
struct Stmt;

struct Param {
    QString name;
    const Type *type = nullptr;
    ParamMode mode = ParamMode::Value;
    std::unique_ptr<Value> defaultValue; // constant, when the parameter may be left out
};

struct Routine {
    QString name;
    SrcPos pos;
    RoutineKind kind = RoutineKind::Procedure;
    std::vector<Param> params;
    const Type *result = nullptr; // functions
    const ClassInfo *ownerClass = nullptr;

    // Script routines.
    int level = 1; // global routines 1, nested ones deeper
    int resultSlot = -1;
    std::vector<const Type *> slotTypes; // every slot of the frame, params first
    std::unique_ptr<Stmt> body;
    bool defined = false; // a forward declaration not yet followed by its body
    bool script = false;

    // Host and library routines.
    NativeFn native;
    bool pure = false; // folded when its arguments are constant

    int MinArgs() const;
};

struct ClassInfo {
    QString name;
    const ClassInfo *parent = nullptr;
    bool isException = false;
    QHash<QString, Routine *> methods; // lower-case name
    const Type *type = nullptr;        // instances
    const Type *refType = nullptr;     // the class name as a value

    Routine *FindMethod(const QString &lowerName) const;
    bool InheritsFrom(const ClassInfo *other) const;
};

// The result of a compile: types, routines, classes, the main block and the
// layout of the global frame. Shared by every run of the script.
struct Program {
    std::vector<std::unique_ptr<Type>> types;
    std::vector<std::unique_ptr<Routine>> routines;
    std::vector<std::unique_ptr<ClassInfo>> classes;
    QHash<QString, const ClassInfo *> classByName; // lower-case
    Routine main;                                  // level 0: its frame is the global frame
    std::vector<std::pair<int, std::unique_ptr<Expr>>> globalInits;
    QHash<QString, Routine *> exports; // script routines at global level, lower-case
    std::shared_ptr<Frame> globals;

    Program();
    ~Program();
};

enum class Flow : uint8_t { Normal, Break, Continue, Exit };

// ------------------------------------------------------------- expressions

struct Expr {
    const Type *type = nullptr;
    SrcPos pos;
    bool isConst = false;  // foldable at compile time
    bool readOnly = false; // const parameters, typed constants
    virtual ~Expr() = default;
    virtual Value Eval(Runtime &rt) const = 0;
    virtual bool IsLValue() const { return false; }
    // A Ref to the storage of an l-value.
    virtual Value Ref(Runtime &rt) const;
};
using ExprPtr = std::unique_ptr<Expr>;

struct ConstExpr : Expr {
    Value value;
    Value Eval(Runtime &) const override { return value; }
};

// A variable: hops frames up the static chain (-1: the global frame).
struct VarExpr : Expr {
    int hops = 0;
    int slot = 0;
    bool byRef = false; // var/out parameters and with-targets hold a Ref
    bool IsLValue() const override { return true; }
    Value Eval(Runtime &rt) const override;
    Value Ref(Runtime &rt) const override;
    Value &Slot(Runtime &rt) const;
};

struct FieldExpr : Expr {
    ExprPtr base;
    int index = 0;
    bool IsLValue() const override { return base->IsLValue(); }
    Value Eval(Runtime &rt) const override;
    Value Ref(Runtime &rt) const override;
};

struct IndexExpr : Expr {
    enum Kind : uint8_t { StaticArray, DynArray, String };
    Kind kind = StaticArray;
    ExprPtr base, index;
    int64_t low = 0, high = 0; // static arrays
    bool IsLValue() const override { return kind == DynArray || base->IsLValue(); }
    Value Eval(Runtime &rt) const override;
    Value Ref(Runtime &rt) const override;
};

enum class Conv : uint8_t {
    Wrap, // to an ordinal of another width or kind
    IntToFloat,
    ToSingle,
    CharToStr,
    ToVariant,
    FromVariant, // to the node's type
    OrdToEnum,   // range-checked typecast to an enumeration
};

struct ConvertExpr : Expr {
    Conv conv = Conv::Wrap;
    ExprPtr operand;
    Value Eval(Runtime &rt) const override;
};

struct UnaryExpr : Expr {
    ast::Op op = ast::Op::None;
    ExprPtr operand;
    Value Eval(Runtime &rt) const override;
};

// Typed binary operators. The binder picks the family; op says which.
struct BinaryExpr : Expr {
    enum Family : uint8_t {
        IntArith, // + - * div mod and or xor shl shr, wrapped to the node's type
        FloatArith,
        Concat,
        IntCompare,
        FloatCompare,
        StrCompare,
        SetCompare,
        ObjCompare,
        BoolAnd, // short-circuit
        BoolOr,
        BoolXor,
        SetArith,
        InSet,
        VariantArith,
        VariantCompare,
        IsClass,
    };
    Family family = IntArith;
    ast::Op op = ast::Op::None;
    ExprPtr left, right;
    const ClassInfo *cls = nullptr; // IsClass
    Value Eval(Runtime &rt) const override;
};

struct CallExpr : Expr {
    Routine *routine = nullptr;
    std::vector<ExprPtr> args;      // one per parameter; var parameters pass l-values
    ExprPtr self;                   // methods
    const ClassInfo *cls = nullptr; // constructors: the class named in the call
    int hops = 0;                   // script routines: static-chain hops to the parent frame
    Value Eval(Runtime &rt) const override;
};

// A fresh default value, for record fields an initialiser leaves out.
struct DefaultExpr : Expr {
    Value Eval(Runtime &) const override { return DefaultValue(type); }
};

struct SetConsExpr : Expr {
    std::vector<std::pair<ExprPtr, ExprPtr>> items; // second empty for single values
    Value Eval(Runtime &rt) const override;
};

struct ArrayConsExpr : Expr {
    std::vector<ExprPtr> items;
    const Type *elemType = nullptr;
    Value Eval(Runtime &rt) const override;
};

// Built-in routines that depend on the type of their argument.
struct IntrinsicExpr : Expr {
    enum Kind : uint8_t {
        Length, // string or array
        HighOf, // High of a dynamic or open array, or of a string
        Ord,
        Succ,
        Pred,
        AbsInt,
        AbsFloat,
        SqrInt,
        SqrFloat,
        Assigned,
        CopyArray, // Copy(dynamic array [, index, count])
        Odd,
        RandomFloat,
        RandomInt,
        VarIsNull,
        VarIsEmpty,
    };
    Kind kind = Length;
    std::vector<ExprPtr> args;
    Value Eval(Runtime &rt) const override;
};

// ------------------------------------------------------------- statements

struct Stmt {
    SrcPos pos;
    virtual ~Stmt() = default;
    virtual Flow Run(Runtime &rt) const = 0;
};
using StmtPtr = std::unique_ptr<Stmt>;

struct CompoundStmt : Stmt {
    std::vector<StmtPtr> list;
    Flow Run(Runtime &rt) const override;
};

struct AssignStmt : Stmt {
    ExprPtr target, value;
    const Type *type = nullptr;
    const VarExpr *plainVar = nullptr; // target is a variable held directly in a frame
    Flow Run(Runtime &rt) const override;
};

struct ExprStmt : Stmt {
    ExprPtr expr;
    Flow Run(Runtime &rt) const override;
};

struct IfStmt : Stmt {
    ExprPtr cond;
    StmtPtr then, otherwise;
    Flow Run(Runtime &rt) const override;
};

struct WhileStmt : Stmt {
    ExprPtr cond;
    StmtPtr body;
    Flow Run(Runtime &rt) const override;
};

struct RepeatStmt : Stmt {
    std::vector<StmtPtr> body;
    ExprPtr cond;
    Flow Run(Runtime &rt) const override;
};

struct ForStmt : Stmt {
    ExprPtr var; // an l-value of ordinal type
    ExprPtr from, to;
    bool downto = false;
    StmtPtr body;
    Flow Run(Runtime &rt) const override;
};

struct CaseStmt : Stmt {
    struct Branch {
        std::vector<std::pair<Value, Value>> ranges;
        StmtPtr body;
    };
    ExprPtr selector;
    bool textual = false;
    std::vector<Branch> branches;
    std::unique_ptr<CompoundStmt> otherwise;
    Flow Run(Runtime &rt) const override;
};

struct JumpStmt : Stmt {
    Flow flow = Flow::Break;
    ExprPtr result;       // Exit(value)
    ExprPtr resultTarget; // the Result slot
    const Type *resultType = nullptr;
    Flow Run(Runtime &rt) const override;
};

struct WithStmt : Stmt {
    struct Target {
        int slot;
        ExprPtr expr;
        bool byRef;
    };
    std::vector<Target> targets; // slots of the current frame
    StmtPtr body;
    Flow Run(Runtime &rt) const override;
};

struct TryExceptStmt : Stmt {
    struct Handler {
        const ClassInfo *cls = nullptr;
        int slot = -1; // the handler's variable in the current frame
        StmtPtr body;
    };
    std::unique_ptr<CompoundStmt> body;
    std::vector<Handler> handlers;
    std::unique_ptr<CompoundStmt> otherwise; // the else part, or the whole except part
    Flow Run(Runtime &rt) const override;
};

struct TryFinallyStmt : Stmt {
    std::unique_ptr<CompoundStmt> body, final;
    Flow Run(Runtime &rt) const override;
};

struct RaiseStmt : Stmt {
    ExprPtr object; // none re-raises
    Flow Run(Runtime &rt) const override;
};

// Inc, Dec, Include, Exclude, SetLength: statements on an l-value.
struct ModifyStmt : Stmt {
    enum Kind : uint8_t { Inc, Dec, Include, Exclude, SetLengthStr, SetLengthArray };
    Kind kind = Inc;
    ExprPtr target;
    std::vector<ExprPtr> args;
    const Type *type = nullptr; // of the target
    Flow Run(Runtime &rt) const override;
};

// Native routine calls: the arguments as the routine declared them.
class NativeCall {
public:
    NativeCall(Runtime &rt, const Routine &routine, Value *args, int count, ObjectInst *self,
               const ClassInfo *cls)
        : rt_(rt), routine_(routine), args_(args), count_(count), self_(self), cls_(cls) {}

    int Count() const { return count_; }
    Value Arg(int i) const; // var parameters are read through their reference
    int64_t Int(int i) const;
    double Float(int i) const;
    QString Str(int i) const;
    bool Bool(int i) const;
    char16_t Char(int i) const;
    const std::vector<Value> &Items(int i) const; // open arrays
    void Set(int i, const Value &v) const;        // var and out parameters

    ObjectInst *Self() const { return self_; }
    const ClassInfo *Class() const { return cls_; }
    Runtime &Rt() const { return rt_; }
    const Routine &Callee() const { return routine_; }

private:
    Runtime &rt_;
    const Routine &routine_;
    Value *args_;
    int count_;
    ObjectInst *self_;
    const ClassInfo *cls_;
};

} // namespace pascal
