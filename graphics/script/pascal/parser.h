#pragma once
// Recursive-descent parser from tokens to the syntax tree. Nesting and
// expression depth are bounded so that hostile sources cannot exhaust the
// stack of the parser, the binder or the evaluator.

#include "graphics/script/pascal/ast.h"
#include "graphics/script/pascal/lexer.h"

#include <memory>
#include <vector>

namespace pascal {

class Parser {
public:
    explicit Parser(std::vector<Token> tokens);

    // A whole program: [program X;] declarations begin ... end.
    ast::Program ParseProgram();
    // A host declaration such as "function F(const A: string): Integer;"
    // (the final semicolon is optional).
    std::unique_ptr<ast::RoutineHeader> ParseDeclaration();
    // A type text such as "(a, b, c)" or "set of TFoo".
    std::unique_ptr<ast::TypeSpec> ParseTypeText();

    static constexpr int kMaxNesting = 256;
    static constexpr int kMaxHeight = 400;

private:
    std::vector<Token> t_;
    size_t i_ = 0;
    int depth_ = 0;

    struct Guard {
        explicit Guard(Parser &p);
        ~Guard() { --p.depth_; }
        Parser &p;
    };

    const Token &Cur() const { return t_[i_]; }
    const Token &Peek(size_t n = 1) const { return t_[std::min(i_ + n, t_.size() - 1)]; }
    bool Is(Tok k) const { return t_[i_].kind == k; }
    bool IsIdent(const char16_t *word) const;
    void Next() {
        if (i_ + 1 < t_.size())
            ++i_;
    }
    bool Accept(Tok k) {
        if (!Is(k))
            return false;
        Next();
        return true;
    }
    void Expect(Tok k);
    QString ExpectIdent();
    [[noreturn]] void Fail(const QString &msg) const;
    [[noreturn]] void Fail(SrcPos pos, const QString &msg) const;

    void ParseBlock(ast::Block &block);
    void ParseConstSection(ast::Block &block);
    void ParseTypeSection(ast::Block &block);
    void ParseVarSection(ast::Block &block);
    void ParseRoutine(ast::Block &block);
    std::unique_ptr<ast::RoutineHeader> ParseHeader();
    void ParseParams(ast::RoutineHeader &h);
    std::unique_ptr<ast::TypeSpec> ParseType();
    std::unique_ptr<ast::TypeSpec> ParseParamType();

    std::unique_ptr<ast::Stmt> ParseStatement();
    std::unique_ptr<ast::Stmt> ParseCompound();
    void ParseStatementList(std::vector<std::unique_ptr<ast::Stmt>> &out);
    std::unique_ptr<ast::Stmt> ParseIf();
    std::unique_ptr<ast::Stmt> ParseCase();
    std::unique_ptr<ast::Stmt> ParseFor();
    std::unique_ptr<ast::Stmt> ParseWhile();
    std::unique_ptr<ast::Stmt> ParseRepeat();
    std::unique_ptr<ast::Stmt> ParseWith();
    std::unique_ptr<ast::Stmt> ParseTry();
    std::unique_ptr<ast::Stmt> ParseRaise();

    std::unique_ptr<ast::Expr> ParseInitializer();
    std::unique_ptr<ast::Expr> ParseExpression(std::unique_ptr<ast::Expr> first = nullptr);
    std::unique_ptr<ast::Expr> ParseSimple(std::unique_ptr<ast::Expr> first = nullptr);
    std::unique_ptr<ast::Expr> ParseTerm(std::unique_ptr<ast::Expr> first = nullptr);
    std::unique_ptr<ast::Expr> ParseFactor();
    std::unique_ptr<ast::Expr> ParsePostfix(std::unique_ptr<ast::Expr> e);
    std::unique_ptr<ast::Expr> ParseSetConstructor();
    void ParseArgs(std::vector<std::unique_ptr<ast::Expr>> &out, Tok close);

    std::unique_ptr<ast::Expr> NewExpr(ast::ExprKind kind, SrcPos pos);
    std::unique_ptr<ast::Expr> Binary(ast::Op op, SrcPos pos, std::unique_ptr<ast::Expr> a,
                                      std::unique_ptr<ast::Expr> b);
    void Grow(ast::Expr &e, int childHeight);
};

} // namespace pascal
