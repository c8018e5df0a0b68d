#pragma once
// The semantic pass: resolves names, checks and infers types, inserts the
// implicit conversions, lays out frames and builds the bound tree.

#include "graphics/script/pascal/ast.h"
#include "graphics/script/pascal/ir.h"

#include <QHash>

#include <memory>
#include <vector>

namespace pascal {

class Binder {
public:
    explicit Binder(Program &prog);
    ~Binder();

    // Library and host registrations; each throws CompileError when its text
    // does not parse or names an unknown type.
    Routine *RegisterRoutine(const QString &declaration, NativeFn fn, bool pure = false,
                             bool hidden = false);
    void RegisterType(const QString &name, const QString &typeText);
    ClassInfo *RegisterClass(const QString &name, const QString &parent);
    Routine *RegisterMethod(ClassInfo *cls, const QString &declaration, NativeFn fn);
    // Later registrations shadow the library (a host may replace Random).
    void BeginHostScope();

    void BindProgram(const ast::Program &program);

    Routine *Hidden(const QString &name) const { return hidden_.value(name.toLower()); }

private:
    struct Symbol;
    struct Scope;
    struct Ctx;
    struct Found;

    Program &prog_;
    std::vector<std::unique_ptr<Symbol>> symbols_;
    std::vector<std::unique_ptr<Scope>> scopes_;
    Ctx *ctx_ = nullptr;
    QHash<QString, Routine *> hidden_;
    QHash<const Type *, Type *> setTypes_;

    // Standard types.
    const Type *tInteger_, *tCardinal_, *tInt64_, *tByte_, *tWord_, *tShortInt_, *tSmallInt_;
    const Type *tBoolean_, *tChar_, *tDouble_, *tSingle_, *tDateTime_, *tString_, *tVariant_;
    const Type *tNil_, *tVoid_, *tEmptySet_;
    ClassInfo *tObject_ = nullptr;
    ClassInfo *exception_ = nullptr;

    Type *NewType(TypeKind kind, const QString &name = {});
    Type *NewOrdinal(TypeKind kind, const QString &name, int bits, bool isSigned, int64_t low,
                     int64_t high);
    const Type *SetOf(const Type *elem);
    void DeclareStandard();
    ClassInfo *NewClass(const QString &name, ClassInfo *parent, bool isException);

    // Scopes and symbols.
    Scope &Current();
    void PushScope(int level);
    void PopScope();
    Symbol *Declare(const QString &name, SrcPos pos, int kind, const Type *type = nullptr);
    Symbol *FindLocal(const QString &name) const;
    Found Lookup(const QString &name) const;
    Found Resolve(const QString &name, SrcPos pos) const;
    int NewSlot(const Type *t);
    ExprPtr VarOf(const Symbol &s, SrcPos pos) const;
    // The Result variable of the routine being bound in c, from the current routine.
    ExprPtr ResultVar(const Ctx &c, SrcPos pos) const;

    // Declarations.
    void BindDecls(const std::vector<ast::Decl> &decls, bool global);
    void BindRoutineDecl(const ast::Decl &d, bool global);
    void FillHeader(Routine &r, const ast::RoutineHeader &h);
    bool SameHeader(const Routine &r, const ast::RoutineHeader &h);
    void CheckForwards();
    const Type *BindType(const ast::TypeSpec &spec, bool param = false, const QString &name = {});
    ExprPtr BindInitializer(const ast::Expr &e, const Type *t);

    // Expressions.
    ExprPtr BindExpr(const ast::Expr &e, const Type *expected = nullptr);
    ExprPtr BindIdent(const ast::Expr &e);
    ExprPtr BindUnary(const ast::Expr &e);
    ExprPtr BindBinary(const ast::Expr &e);
    ExprPtr BindCall(const ast::Expr &e);
    ExprPtr BindMember(const ast::Expr &base, const QString &name, SrcPos pos,
                       const std::vector<std::unique_ptr<ast::Expr>> *args);
    ExprPtr BindIndex(const ast::Expr &e);
    ExprPtr BindSetCons(const ast::Expr &e, const Type *expected);
    ExprPtr BindArrayCons(const ast::Expr &e, const Type *elem);
    ExprPtr BindTypecast(const Type *t, const ast::Expr &arg, SrcPos pos);
    ExprPtr BindRoutineCall(Routine *r, const std::vector<std::unique_ptr<ast::Expr>> *args,
                            SrcPos pos, ExprPtr self = nullptr, const ClassInfo *cls = nullptr);
    ExprPtr BindArg(const Param &p, const ast::Expr &a);
    ExprPtr BindIntrinsic(int id, const ast::Expr &e,
                          const std::vector<std::unique_ptr<ast::Expr>> &args);
    const Type *TypeArgument(const ast::Expr &e) const;

    ExprPtr Coerce(ExprPtr e, const Type *to, SrcPos pos);
    bool CanCoerce(const Type *from, const Type *to) const;
    ExprPtr Convert(ExprPtr e, Conv conv, const Type *to);
    ExprPtr ToFloat(ExprPtr e);
    ExprPtr ToStr(ExprPtr e);
    ExprPtr ToVariant(ExprPtr e);
    ExprPtr Fold(ExprPtr e);
    // A constant expression, folded; of type t when one is given.
    ExprPtr BindConst(const ast::Expr &e, const Type *t = nullptr);
    Value ConstValue(const ast::Expr &e, const Type *t = nullptr);
    bool SameType(const Type *a, const Type *b) const;
    const Type *IntResult(const Expr &l, const Expr &r) const;
    // Integer, Cardinal or Int64: what "not", shifts and Abs of a t compute in.
    const Type *IntOperand(const Type *t) const;
    // Integer or Int64, whichever holds every value of t: negation and Ord.
    const Type *SignedHolder(const Type *t) const;
    // Int64 for integers, else the root type: what bounds, labels and set
    // elements of t are compared in.
    const Type *OrdinalCarrier(const Type *t) const;

    // Statements.
    StmtPtr BindStmt(const ast::Stmt &s);
    std::unique_ptr<CompoundStmt> BindList(const std::vector<std::unique_ptr<ast::Stmt>> &list,
                                           SrcPos pos);
    StmtPtr BindAssign(const ast::Stmt &s);
    StmtPtr BindCallStmt(const ast::Stmt &s);
    StmtPtr BindIntrinsicStmt(int id, const ast::Expr &e,
                              const std::vector<std::unique_ptr<ast::Expr>> &args);
    StmtPtr BindFor(const ast::Stmt &s);
    StmtPtr BindCase(const ast::Stmt &s);
    StmtPtr BindWith(const ast::Stmt &s);
    StmtPtr BindTryExcept(const ast::Stmt &s);

    [[noreturn]] static void Fail(SrcPos pos, const QString &message);
    [[noreturn]] void Mismatch(SrcPos pos, const Type *to, const Type *from) const;
};

} // namespace pascal
