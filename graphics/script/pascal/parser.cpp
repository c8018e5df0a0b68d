/*
 * Builds the syntax tree of a Pascal script from Tokenize's token vector by recursive descent, one
 * method per construct, looking one token past the current one through Peek where a choice needs
 * it. ParseProgram, ParseDeclaration and ParseTypeText are the entry points. Declarations collect
 * in Block::decls in source order, and the body is a begin..end compound. Every error is thrown as
 * a CompileError through Fail, and unsupported Delphi features get their own messages. Nesting is
 * bounded two ways: Guard counts recursion depth against kMaxNesting, and Grow tracks each
 * expression node's height against kMaxHeight.
 */
#include "graphics/script/pascal/parser.h"

namespace pascal {

using namespace ast;

// Each nested type, statement, routine, initializer or factor raises depth_; once depth_ passes
// kMaxNesting, the parse fails at the current token.
Parser::Guard::Guard(Parser &parser) : p(parser) {
    if (++p.depth_ > kMaxNesting)
        p.Fail(QStringLiteral("Nesting too deep"));
}

// Guarantees a final Eof token, even for an empty vector or one not built by Tokenize, so loops
// that stop at Eof have an end.
Parser::Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {
    if (t_.empty() || t_.back().kind != Tok::Eof)
        t_.push_back(Token{});
}

// Words such as forward, out, on and otherwise reach the parser as identifiers and are compared
// case-insensitively here.
bool Parser::IsIdent(const char16_t *word) const {
    return Is(Tok::Ident) && Cur().text.compare(QString::fromUtf16(word), Qt::CaseInsensitive) == 0;
}

// Reports at the current token; the other overload takes a position saved earlier.
void Parser::Fail(const QString &msg) const {
    throw CompileError{Cur().pos, msg};
}
void Parser::Fail(SrcPos pos, const QString &msg) const {
    throw CompileError{pos, msg};
}

void Parser::Expect(Tok k) {
    if (!Is(k)) {
        const QString what = TokenName(k);
        // TokenName's first character is capitalised, so an expected identifier reads "Identifier
        // expected".
        Fail(QStringLiteral("%1 expected").arg(what.left(1).toUpper() + what.mid(1)));
    }
    Next();
}

QString Parser::ExpectIdent() {
    if (!Is(Tok::Ident))
        Fail(QStringLiteral("Identifier expected"));
    QString s = Cur().text;
    Next();
    return s;
}

// ---------------------------------------------------------------- program

Program Parser::ParseProgram() {
    Program prog;
    // The program header is optional; a script may start straight with declarations or begin.
    if (Accept(Tok::kProgram)) {
        prog.name = ExpectIdent();
        Expect(Tok::Semicolon);
    }
    if (Is(Tok::kUnit))
        Fail(QStringLiteral("Units are not supported"));
    if (Is(Tok::kUses))
        Fail(QStringLiteral("Units are not supported"));
    ParseBlock(prog.block);
    // The final '.' after the main block's END.
    Expect(Tok::Dot);
    return prog;
}

std::unique_ptr<RoutineHeader> Parser::ParseDeclaration() {
    // Parses a lone routine header, with an optional ';' and nothing after it.
    auto h = ParseHeader();
    Accept(Tok::Semicolon);
    if (!Is(Tok::Eof))
        Fail(QStringLiteral("End of declaration expected"));
    return h;
}

std::unique_ptr<TypeSpec> Parser::ParseTypeText() {
    // Parses a lone type, with an optional ';' and nothing after it.
    auto t = ParseType();
    Accept(Tok::Semicolon);
    if (!Is(Tok::Eof))
        Fail(QStringLiteral("End of type expected"));
    return t;
}

void Parser::ParseBlock(Block &block) {
    // Sections may repeat and come in any order until begin, which starts the body and ends the
    // block.
    for (;;) {
        switch (Cur().kind) {
        case Tok::kConst:
            ParseConstSection(block);
            break;
        case Tok::kType:
            ParseTypeSection(block);
            break;
        case Tok::kVar:
            ParseVarSection(block);
            break;
        case Tok::kProcedure:
        case Tok::kFunction:
            ParseRoutine(block);
            break;
        case Tok::kConstructor:
        case Tok::kDestructor:
        case Tok::kClass:
            // Fail throws, so these cases do not fall through.
            Fail(QStringLiteral("Classes cannot be declared in scripts"));
        case Tok::kLabel:
            Fail(QStringLiteral("Labels are not supported"));
        case Tok::kBegin:
            block.body = ParseCompound();
            // t_[i_ - 1] is the token ParseCompound consumed last, i.e. the block's END.
            block.endPos = t_[i_ - 1].pos;
            return;
        default:
            Fail(QStringLiteral("'BEGIN' expected"));
        }
    }
}

void Parser::ParseConstSection(Block &block) {
    // Skips the section keyword; entries go on while an identifier follows, so any reserved word
    // ends the section.
    Next();
    do {
        Decl d;
        d.kind = DeclKind::Const;
        d.pos = Cur().pos;
        d.name = ExpectIdent();
        // A typed constant may take an aggregate initializer; an untyped one takes a plain
        // expression.
        if (Accept(Tok::Colon)) {
            d.type = ParseType();
            Expect(Tok::Eq);
            d.value = ParseInitializer();
        } else {
            Expect(Tok::Eq);
            d.value = ParseExpression();
        }
        Expect(Tok::Semicolon);
        block.decls.push_back(std::move(d));
    } while (Is(Tok::Ident));
}

void Parser::ParseTypeSection(Block &block) {
    Next();
    do {
        Decl d;
        d.kind = DeclKind::Type;
        d.pos = Cur().pos;
        d.name = ExpectIdent();
        Expect(Tok::Eq);
        Accept(Tok::kType); // "type X = type Integer" names a new type: same values here
        d.type = ParseType();
        Expect(Tok::Semicolon);
        block.decls.push_back(std::move(d));
    } while (Is(Tok::Ident));
}

void Parser::ParseVarSection(Block &block) {
    Next();
    do {
        Decl d;
        d.kind = DeclKind::Var;
        d.pos = Cur().pos;
        // Several names share one Decl; positions runs parallel to names.
        do {
            d.positions.push_back(Cur().pos);
            d.names << ExpectIdent();
        } while (Accept(Tok::Comma));
        Expect(Tok::Colon);
        d.type = ParseType();
        if (Accept(Tok::Eq)) {
            // "A, B: Integer = 1" fails; an initializer needs a single name.
            if (d.names.size() != 1)
                Fail(QStringLiteral("Only one variable can be initialised"));
            d.value = ParseInitializer();
        }
        Expect(Tok::Semicolon);
        block.decls.push_back(std::move(d));
    } while (Is(Tok::Ident));
}

void Parser::ParseRoutine(Block &block) {
    Guard g(*this);
    Decl d;
    d.kind = DeclKind::Routine;
    d.pos = Cur().pos;
    d.header = ParseHeader();
    Expect(Tok::Semicolon);
    // Each directive is followed by ';'. forward sets a flag, and the other listed directives are
    // accepted and dropped. Any other identifier ends the loop, after which ParseBlock fails with
    // "'BEGIN' expected".
    while (Is(Tok::Ident)) {
        if (IsIdent(u"forward")) {
            d.header->forward = true;
        } else if (!IsIdent(u"overload") && !IsIdent(u"stdcall") && !IsIdent(u"register") &&
                   !IsIdent(u"cdecl") && !IsIdent(u"pascal") && !IsIdent(u"safecall")) {
            break;
        }
        Next();
        Expect(Tok::Semicolon);
    }
    // A forward declaration has no block; others end with ';' after their END.
    if (!d.header->forward) {
        d.block = std::make_unique<Block>();
        ParseBlock(*d.block);
        Expect(Tok::Semicolon);
    }
    block.decls.push_back(std::move(d));
}

std::unique_ptr<RoutineHeader> Parser::ParseHeader() {
    auto h = std::make_unique<RoutineHeader>();
    h->pos = Cur().pos;
    switch (Cur().kind) {
    case Tok::kProcedure:
        h->kind = RoutineKind::Procedure;
        break;
    case Tok::kFunction:
        h->kind = RoutineKind::Function;
        break;
    case Tok::kConstructor:
        h->kind = RoutineKind::Constructor;
        break;
    case Tok::kDestructor:
        h->kind = RoutineKind::Destructor;
        break;
    default:
        Fail(QStringLiteral("'PROCEDURE' or 'FUNCTION' expected"));
    }
    Next();
    // The header's position moves from the keyword to the routine name.
    h->pos = Cur().pos;
    h->name = ExpectIdent();
    // A qualified name such as "T.M" is refused here.
    if (Is(Tok::Dot))
        Fail(QStringLiteral("Methods cannot be declared in scripts"));
    if (Is(Tok::LParen)) {
        h->hasParamList = true;
        ParseParams(*h);
    }
    // Only functions take ": type"; a procedure written with one fails later, when ';' is
    // expected.
    if (h->kind == RoutineKind::Function) {
        Expect(Tok::Colon);
        h->result = ParseParamType();
    }
    return h;
}

void Parser::ParseParams(RoutineHeader &h) {
    Expect(Tok::LParen);
    // "()" leaves hasParamList true with no parameters, which tells "P()" apart from "P".
    if (Accept(Tok::RParen))
        return;
    for (;;) {
        ParamDecl p;
        if (Accept(Tok::kVar)) {
            p.mode = ParamMode::Var;
        } else if (Accept(Tok::kConst)) {
            p.mode = ParamMode::Const;
        } else if (IsIdent(u"out") && Peek().kind == Tok::Ident) {
            Next();
            p.mode = ParamMode::Out;
        }
        // The names in one group share its mode, type and default value.
        do {
            p.positions.push_back(Cur().pos);
            p.names << ExpectIdent();
        } while (Accept(Tok::Comma));
        if (!Is(Tok::Colon))
            Fail(QStringLiteral("Untyped parameters are not supported"));
        Next();
        p.type = ParseParamType();
        if (Accept(Tok::Eq)) {
            if (p.mode == ParamMode::Var || p.mode == ParamMode::Out)
                Fail(QStringLiteral("A var parameter cannot have a default value"));
            p.defaultValue = ParseExpression();
        }
        h.params.push_back(std::move(p));
        // Groups are separated by ';' and the list ends at ')'.
        if (Accept(Tok::Semicolon))
            continue;
        Expect(Tok::RParen);
        return;
    }
}

// "array of T" in a parameter list is an open array, "array of const" a
// list of variants.
std::unique_ptr<TypeSpec> Parser::ParseParamType() {
    // Only type names, string and nested "array of" are allowed here, so "array of array of
    // Integer" nests; bounds and subranges are not parsed.
    if (Is(Tok::kArray) && Peek().kind == Tok::kOf) {
        auto t = std::make_unique<TypeSpec>();
        t->pos = Cur().pos;
        Next();
        Next();
        if (Accept(Tok::kConst)) {
            t->kind = TypeKind::ArrayOfConst;
            return t;
        }
        t->kind = TypeKind::DynArray;
        t->elem = ParseParamType();
        return t;
    }
    if (Is(Tok::kString)) {
        auto t = std::make_unique<TypeSpec>();
        t->kind = TypeKind::String;
        t->pos = Cur().pos;
        Next();
        return t;
    }
    auto t = std::make_unique<TypeSpec>();
    t->kind = TypeKind::Named;
    t->pos = Cur().pos;
    t->name = ExpectIdent();
    return t;
}

std::unique_ptr<TypeSpec> Parser::ParseType() {
    Guard g(*this);
    auto t = std::make_unique<TypeSpec>();
    t->pos = Cur().pos;
    // packed is accepted and dropped.
    Accept(Tok::kPacked);
    switch (Cur().kind) {
    case Tok::kString:
        Next();
        t->kind = TypeKind::String;
        // A short-string length expression is parsed and thrown away.
        if (Accept(Tok::LBracket)) { // short strings are long strings here
            ParseExpression();
            Expect(Tok::RBracket);
        }
        return t;
    case Tok::kArray:
        Next();
        if (Accept(Tok::LBracket)) {
            t->kind = TypeKind::StaticArray;
            do {
                // Each index is a full type, so "array[1..10, Boolean]" gives a subrange and a
                // named index.
                t->indices.push_back(ParseType());
            } while (Accept(Tok::Comma));
            Expect(Tok::RBracket);
        } else {
            t->kind = TypeKind::DynArray;
        }
        Expect(Tok::kOf);
        if (Is(Tok::kConst))
            Fail(QStringLiteral("'array of const' is only allowed for parameters"));
        t->elem = ParseType();
        return t;
    case Tok::kSet:
        Next();
        Expect(Tok::kOf);
        t->kind = TypeKind::Set;
        t->elem = ParseType();
        return t;
    case Tok::kRecord:
        Next();
        t->kind = TypeKind::Record;
        // A ';' after the last field is optional, and "record end" gives a record with no fields.
        while (!Is(Tok::kEnd)) {
            if (Is(Tok::kCase))
                Fail(QStringLiteral("Variant records are not supported"));
            FieldDecl f;
            do {
                f.positions.push_back(Cur().pos);
                f.names << ExpectIdent();
            } while (Accept(Tok::Comma));
            Expect(Tok::Colon);
            f.type = ParseType();
            t->fields.push_back(std::move(f));
            if (!Accept(Tok::Semicolon))
                break;
        }
        Expect(Tok::kEnd);
        return t;
    case Tok::LParen:
        Next();
        t->kind = TypeKind::Enum;
        do {
            t->enumPos.push_back(Cur().pos);
            t->enumNames << ExpectIdent();
            if (Is(Tok::Eq))
                Fail(QStringLiteral("Enumeration values cannot be assigned"));
        } while (Accept(Tok::Comma));
        Expect(Tok::RParen);
        return t;
    case Tok::kClass:
        Fail(QStringLiteral("Classes cannot be declared in scripts"));
    case Tok::kProcedure:
    case Tok::kFunction:
        Fail(QStringLiteral("Procedural types are not supported"));
    case Tok::Caret:
        Fail(QStringLiteral("Pointers are not supported"));
    default:
        break;
    }
    // An identifier is a type name unless '..', '(' or '.' follows; those start a constant bound,
    // as in "Ord('a')..Ord('z')".
    if (Is(Tok::Ident) && Peek().kind != Tok::DotDot && Peek().kind != Tok::LParen &&
        Peek().kind != Tok::Dot) {
        t->kind = TypeKind::Named;
        t->name = ExpectIdent();
        return t;
    }
    t->kind = TypeKind::Subrange;
    // Bounds are simple expressions so that relational operators stay outside. In "const X: 1..5 =
    // 3", the '=' must end the type instead of becoming part of "5 = 3".
    t->lo = ParseSimple();
    Expect(Tok::DotDot);
    t->hi = ParseSimple();
    return t;
}

// ---------------------------------------------------------------- statements

std::unique_ptr<Stmt> Parser::ParseCompound() {
    auto s = std::make_unique<Stmt>();
    s->kind = StmtKind::Compound;
    s->pos = Cur().pos;
    Expect(Tok::kBegin);
    ParseStatementList(s->list);
    Expect(Tok::kEnd);
    return s;
}

void Parser::ParseStatementList(std::vector<std::unique_ptr<Stmt>> &out) {
    for (;;) {
        // ParseStatement returns an empty statement before END, so a ';' before END is accepted.
        out.push_back(ParseStatement());
        if (!Accept(Tok::Semicolon))
            return;
    }
}

std::unique_ptr<Stmt> Parser::ParseStatement() {
    Guard g(*this);
    switch (Cur().kind) {
    case Tok::kBegin:
        return ParseCompound();
    case Tok::kIf:
        return ParseIf();
    case Tok::kCase:
        return ParseCase();
    case Tok::kFor:
        return ParseFor();
    case Tok::kWhile:
        return ParseWhile();
    case Tok::kRepeat:
        return ParseRepeat();
    case Tok::kWith:
        return ParseWith();
    case Tok::kTry:
        return ParseTry();
    case Tok::kRaise:
        return ParseRaise();
    case Tok::kGoto:
        Fail(QStringLiteral("Labels are not supported"));
    // Tokens that can end a statement give an Empty statement without being consumed.
    case Tok::Semicolon:
    case Tok::kEnd:
    case Tok::kElse:
    case Tok::kUntil:
    case Tok::kExcept:
    case Tok::kFinally:
    case Tok::Eof: {
        auto s = std::make_unique<Stmt>();
        s->kind = StmtKind::Empty;
        s->pos = Cur().pos;
        return s;
    }
    default:
        break;
    }
    auto s = std::make_unique<Stmt>();
    s->pos = Cur().pos;
    // Any expression is accepted here: ':=' makes it an assignment, otherwise it is a call
    // statement, and nothing checks that the left side can be assigned.
    s->e1 = ParseExpression();
    if (Accept(Tok::Assign)) {
        s->kind = StmtKind::Assign;
        s->e2 = ParseExpression();
    } else {
        s->kind = StmtKind::Call;
    }
    return s;
}

std::unique_ptr<Stmt> Parser::ParseIf() {
    auto s = std::make_unique<Stmt>();
    s->kind = StmtKind::If;
    s->pos = Cur().pos;
    Next();
    s->e1 = ParseExpression();
    Expect(Tok::kThen);
    s->s1 = ParseStatement();
    // The inner ParseStatement takes an else first, so in "if a then if b then x else y" the else
    // belongs to the inner if.
    if (Accept(Tok::kElse))
        s->s2 = ParseStatement();
    return s;
}

std::unique_ptr<Stmt> Parser::ParseCase() {
    auto s = std::make_unique<Stmt>();
    s->kind = StmtKind::Case;
    s->pos = Cur().pos;
    Next();
    s->e1 = ParseExpression();
    Expect(Tok::kOf);
    // otherwise is accepted as a synonym for else; a label range "1..5" becomes an Op::Range
    // binary node.
    while (!Is(Tok::kElse) && !Is(Tok::kEnd) && !IsIdent(u"otherwise")) {
        CaseBranch b;
        b.pos = Cur().pos;
        do {
            auto lo = ParseExpression();
            if (Is(Tok::DotDot)) {
                const SrcPos p = Cur().pos;
                Next();
                lo = Binary(Op::Range, p, std::move(lo), ParseExpression());
            }
            b.labels.push_back(std::move(lo));
        } while (Accept(Tok::Comma));
        Expect(Tok::Colon);
        b.body = ParseStatement();
        s->branches.push_back(std::move(b));
        // A ';' after the last branch is optional.
        if (!Accept(Tok::Semicolon))
            break;
    }
    if (Is(Tok::kElse) || IsIdent(u"otherwise")) {
        Next();
        s->hasElse = true;
        // The else part is a statement list, not a single statement.
        ParseStatementList(s->list);
    }
    Expect(Tok::kEnd);
    return s;
}

std::unique_ptr<Stmt> Parser::ParseFor() {
    auto s = std::make_unique<Stmt>();
    s->kind = StmtKind::For;
    s->pos = Cur().pos;
    Next();
    if (Is(Tok::kVar))
        Fail(QStringLiteral("Inline variables are not supported"));
    s->textPos = Cur().pos;
    s->text = ExpectIdent();
    if (Is(Tok::kIn))
        Fail(QStringLiteral("'for ... in' is not supported"));
    Expect(Tok::Assign);
    s->e1 = ParseExpression();
    if (Accept(Tok::kDownto))
        s->downto = true;
    else
        Expect(Tok::kTo);
    s->e2 = ParseExpression();
    Expect(Tok::kDo);
    s->s1 = ParseStatement();
    return s;
}

std::unique_ptr<Stmt> Parser::ParseWhile() {
    auto s = std::make_unique<Stmt>();
    s->kind = StmtKind::While;
    s->pos = Cur().pos;
    Next();
    s->e1 = ParseExpression();
    Expect(Tok::kDo);
    s->s1 = ParseStatement();
    return s;
}

std::unique_ptr<Stmt> Parser::ParseRepeat() {
    auto s = std::make_unique<Stmt>();
    s->kind = StmtKind::Repeat;
    s->pos = Cur().pos;
    Next();
    ParseStatementList(s->list);
    Expect(Tok::kUntil);
    s->e1 = ParseExpression();
    return s;
}

std::unique_ptr<Stmt> Parser::ParseWith() {
    auto s = std::make_unique<Stmt>();
    s->kind = StmtKind::With;
    s->pos = Cur().pos;
    Next();
    do {
        s->exprs.push_back(ParseExpression());
    } while (Accept(Tok::Comma));
    Expect(Tok::kDo);
    s->s1 = ParseStatement();
    return s;
}

std::unique_ptr<Stmt> Parser::ParseTry() {
    auto s = std::make_unique<Stmt>();
    s->pos = Cur().pos;
    Next();
    ParseStatementList(s->list);
    // The kind is decided only after the body, by finally or except.
    if (Accept(Tok::kFinally)) {
        s->kind = StmtKind::TryFinally;
        ParseStatementList(s->list2);
        Expect(Tok::kEnd);
        return s;
    }
    Expect(Tok::kExcept);
    s->kind = StmtKind::TryExcept;
    if (IsIdent(u"on")) {
        while (IsIdent(u"on")) {
            Handler h;
            h.pos = Cur().pos;
            Next();
            // In "on E: EFoo do", a ':' after the next identifier marks a variable name; the Next
            // skips that ':'.
            if (Peek().kind == Tok::Colon) {
                h.varName = ExpectIdent();
                Next();
            }
            h.typeName = ExpectIdent();
            Expect(Tok::kDo);
            h.body = ParseStatement();
            s->handlers.push_back(std::move(h));
            // Handlers are separated by ';', and an else list can follow them.
            if (!Accept(Tok::Semicolon))
                break;
        }
        if (Accept(Tok::kElse)) {
            s->hasElse = true;
            ParseStatementList(s->list2);
        }
    } else {
        // Without on handlers, the except part is a plain statement list kept in list2.
        ParseStatementList(s->list2);
    }
    Expect(Tok::kEnd);
    return s;
}

std::unique_ptr<Stmt> Parser::ParseRaise() {
    auto s = std::make_unique<Stmt>();
    s->kind = StmtKind::Raise;
    s->pos = Cur().pos;
    Next();
    // Takes the same ending tokens as the empty statement; after them, raise has no expression.
    if (!Is(Tok::Semicolon) && !Is(Tok::kEnd) && !Is(Tok::kElse) && !Is(Tok::kUntil) &&
        !Is(Tok::kExcept) && !Is(Tok::kFinally) && !Is(Tok::Eof))
        s->e1 = ParseExpression();
    return s;
}

// ---------------------------------------------------------------- expressions

std::unique_ptr<Expr> Parser::NewExpr(ExprKind kind, SrcPos pos) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->pos = pos;
    return e;
}

void Parser::Grow(Expr &e, int childHeight) {
    // A node is one taller than its tallest child, so children of heights 2 and 5 give 6. The
    // error points at the node.
    e.height = std::max(e.height, childHeight + 1);
    if (e.height > kMaxHeight)
        Fail(e.pos, QStringLiteral("Expression too complex"));
}

std::unique_ptr<Expr> Parser::Binary(Op op, SrcPos pos, std::unique_ptr<Expr> a,
                                     std::unique_ptr<Expr> b) {
    auto e = NewExpr(ExprKind::Binary, pos);
    e->op = op;
    // Heights are read before the children are moved into the node.
    Grow(*e, a->height);
    Grow(*e, b->height);
    e->a = std::move(a);
    e->b = std::move(b);
    return e;
}

// A typed constant's value: an expression, "(1, 2, 3)" for arrays or
// "(X: 1; Y: 2)" for records.
std::unique_ptr<Expr> Parser::ParseInitializer() {
    Guard g(*this);
    if (!Is(Tok::LParen))
        return ParseExpression();
    auto agg = NewExpr(ExprKind::Aggregate, Cur().pos);
    Next();
    // "Ident :" right after '(' selects the named-field record form; ';' between fields is
    // optional after the last.
    if (Is(Tok::Ident) && Peek().kind == Tok::Colon) {
        while (!Is(Tok::RParen)) {
            agg->names << ExpectIdent();
            Expect(Tok::Colon);
            agg->list.push_back(ParseInitializer());
            Grow(*agg, agg->list.back()->height);
            if (!Accept(Tok::Semicolon))
                break;
        }
        Expect(Tok::RParen);
        return agg;
    }
    do {
        agg->list.push_back(ParseInitializer());
        Grow(*agg, agg->list.back()->height);
    } while (Accept(Tok::Comma));
    Expect(Tok::RParen);
    // A one-element list is not returned as an aggregate.
    if (agg->list.size() > 1)
        return agg;
    // "(expr)" may be an ordinary bracketed expression that goes on.
    auto paren = NewExpr(ExprKind::Paren, agg->pos);
    Grow(*paren, agg->list[0]->height);
    paren->a = std::move(agg->list[0]);
    // The single item is rebuilt as a Paren node, and parsing resumes after it, so "(1 + 2) * 3"
    // is read whole.
    return ParseExpression(ParsePostfix(std::move(paren)));
}

namespace {

struct OpToken {
    Tok tok;
    Op op;
};

// The binary operators of each precedence level, loosest first.
constexpr OpToken kRelational[] = {
    {Tok::Eq, Op::Eq},           {Tok::NotEq, Op::NotEq},   {Tok::Less, Op::Less},
    {Tok::Greater, Op::Greater}, {Tok::LessEq, Op::LessEq}, {Tok::GreaterEq, Op::GreaterEq},
    {Tok::kIn, Op::In},          {Tok::kIs, Op::Is},
};
constexpr OpToken kAdding[] = {
    {Tok::Plus, Op::Add},
    {Tok::Minus, Op::Sub},
    {Tok::kOr, Op::Or},
    {Tok::kXor, Op::Xor},
};
constexpr OpToken kMultiplying[] = {
    {Tok::Star, Op::Mul}, {Tok::Slash, Op::FDiv}, {Tok::kDiv, Op::IDiv}, {Tok::kMod, Op::Mod},
    {Tok::kAnd, Op::And}, {Tok::kShl, Op::Shl},   {Tok::kShr, Op::Shr},  {Tok::kAs, Op::As},
};

// A linear scan; Op::None means the token is not at this level, which ends the caller's loop.
template <size_t N> Op OperatorOf(const OpToken (&level)[N], Tok tok) {
    for (const OpToken &o : level)
        if (o.tok == tok)
            return o.op;
    return Op::None;
}

} // namespace

std::unique_ptr<Expr> Parser::ParseExpression(std::unique_ptr<Expr> first) {
    // first, when given, is a factor that was already parsed and enters at the lowest level.
    // Operators chain left, so "a - b - c" is "(a - b) - c".
    auto l = ParseSimple(std::move(first));
    // Relational operators bind loosest, so "a < b and c" parses as "a < (b and c)".
    for (Op op; (op = OperatorOf(kRelational, Cur().kind)) != Op::None;) {
        const SrcPos p = Cur().pos;
        Next();
        l = Binary(op, p, std::move(l), ParseSimple());
    }
    return l;
}

std::unique_ptr<Expr> Parser::ParseSimple(std::unique_ptr<Expr> first) {
    // The adding level: + - or xor.
    auto l = ParseTerm(std::move(first));
    for (Op op; (op = OperatorOf(kAdding, Cur().kind)) != Op::None;) {
        const SrcPos p = Cur().pos;
        Next();
        l = Binary(op, p, std::move(l), ParseTerm());
    }
    return l;
}

std::unique_ptr<Expr> Parser::ParseTerm(std::unique_ptr<Expr> first) {
    // The multiplying level also holds and, shl, shr and as.
    auto l = first ? std::move(first) : ParseFactor();
    for (Op op; (op = OperatorOf(kMultiplying, Cur().kind)) != Op::None;) {
        const SrcPos p = Cur().pos;
        Next();
        l = Binary(op, p, std::move(l), ParseFactor());
    }
    return l;
}

std::unique_ptr<Expr> Parser::ParseFactor() {
    Guard g(*this);
    const Token &tok = Cur();
    const SrcPos p = tok.pos;
    switch (tok.kind) {
    // Number literals take no postfix, while string literals do, as in "'abc'[1]".
    case Tok::Int: {
        auto e = NewExpr(ExprKind::Int, p);
        e->intValue = tok.intValue;
        Next();
        return e;
    }
    case Tok::Float: {
        auto e = NewExpr(ExprKind::Float, p);
        e->floatValue = tok.floatValue;
        Next();
        return e;
    }
    case Tok::String: {
        auto e = NewExpr(ExprKind::Str, p);
        e->text = tok.text;
        Next();
        return ParsePostfix(std::move(e));
    }
    case Tok::kNil:
        Next();
        return NewExpr(ExprKind::Nil, p);
    case Tok::kNot:
    case Tok::Minus:
    case Tok::Plus: {
        auto e = NewExpr(ExprKind::Unary, p);
        e->op = tok.kind == Tok::kNot ? Op::Not : tok.kind == Tok::Minus ? Op::Neg : Op::Pos;
        Next();
        // A sign or not applies only to the next factor, so "-a * b" is "(-a) * b".
        e->a = ParseFactor();
        Grow(*e, e->a->height);
        return e;
    }
    case Tok::LParen: {
        Next();
        auto e = NewExpr(ExprKind::Paren, p);
        e->a = ParseExpression();
        Grow(*e, e->a->height);
        Expect(Tok::RParen);
        return ParsePostfix(std::move(e));
    }
    case Tok::LBracket:
        return ParseSetConstructor();
    case Tok::Ident:
    // The string keyword becomes an identifier named "string" so "string(X)" parses as a call.
    case Tok::kString: {
        auto e = NewExpr(ExprKind::Ident, p);
        e->text = tok.kind == Tok::kString ? QStringLiteral("string") : tok.text;
        Next();
        return ParsePostfix(std::move(e));
    }
    case Tok::kInherited:
        Fail(QStringLiteral("'inherited' is not supported"));
    case Tok::At:
        Fail(QStringLiteral("Pointers are not supported"));
    default:
        Fail(QStringLiteral("Expression expected"));
    }
}

std::unique_ptr<Expr> Parser::ParsePostfix(std::unique_ptr<Expr> e) {
    // Calls, indexing and fields chain left to right: "F(1)[2].X" gives Field(Index(Call(F))). A
    // call keeps its callee's position; an index keeps its bracket's position and a field its
    // name's.
    for (;;) {
        const SrcPos p = Cur().pos;
        if (Is(Tok::LParen)) {
            Next();
            auto c = NewExpr(ExprKind::Call, e->pos);
            c->hasParens = true;
            ParseArgs(c->list, Tok::RParen);
            Grow(*c, e->height);
            for (const auto &a : c->list)
                Grow(*c, a->height);
            c->a = std::move(e);
            e = std::move(c);
        } else if (Is(Tok::LBracket)) {
            Next();
            auto c = NewExpr(ExprKind::Index, p);
            ParseArgs(c->list, Tok::RBracket);
            // "A[]" is refused, while "F()" gives a call with no arguments.
            if (c->list.empty())
                Fail(p, QStringLiteral("Index expected"));
            Grow(*c, e->height);
            for (const auto &a : c->list)
                Grow(*c, a->height);
            c->a = std::move(e);
            e = std::move(c);
        } else if (Is(Tok::Dot)) {
            Next();
            auto c = NewExpr(ExprKind::Field, Cur().pos);
            c->text = ExpectIdent();
            Grow(*c, e->height);
            c->a = std::move(e);
            e = std::move(c);
        } else if (Is(Tok::Caret)) {
            Fail(QStringLiteral("Pointers are not supported"));
        } else {
            return e;
        }
    }
}

void Parser::ParseArgs(std::vector<std::unique_ptr<Expr>> &out, Tok close) {
    // An immediate closing token gives an empty list.
    if (Accept(close))
        return;
    do {
        out.push_back(ParseExpression());
    } while (Accept(Tok::Comma));
    Expect(close);
}

std::unique_ptr<Expr> Parser::ParseSetConstructor() {
    auto e = NewExpr(ExprKind::SetCons, Cur().pos);
    Next();
    // "[]" is the empty set; items may be ranges, as in "['a'..'z', '_']".
    if (Accept(Tok::RBracket))
        return e;
    do {
        auto item = ParseExpression();
        if (Is(Tok::DotDot)) {
            const SrcPos p = Cur().pos;
            Next();
            item = Binary(Op::Range, p, std::move(item), ParseExpression());
        }
        Grow(*e, item->height);
        e->list.push_back(std::move(item));
    } while (Accept(Tok::Comma));
    Expect(Tok::RBracket);
    return e;
}

} // namespace pascal
