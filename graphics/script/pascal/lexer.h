#pragma once
// Tokens of the Pascal Script language. Keywords are matched without regard
// to case; positions are 1-based line and column in UTF-16 units.

#include "graphics/script/pascal/diagnostics.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace pascal {

enum class Tok : uint8_t {
    Eof,
    Ident,
    Int,
    Float,
    String,
    Plus,
    Minus,
    Star,
    Slash,
    Eq,
    NotEq,
    Less,
    Greater,
    LessEq,
    GreaterEq,
    Assign,
    Colon,
    Semicolon,
    Comma,
    Dot,
    DotDot,
    LParen,
    RParen,
    LBracket,
    RBracket,
    Caret,
    At,
    // reserved words
    kAnd,
    kArray,
    kAs,
    kBegin,
    kCase,
    kClass,
    kConst,
    kConstructor,
    kDestructor,
    kDiv,
    kDo,
    kDownto,
    kElse,
    kEnd,
    kExcept,
    kFinally,
    kFor,
    kFunction,
    kGoto,
    kIf,
    kIn,
    kInherited,
    kIs,
    kLabel,
    kMod,
    kNil,
    kNot,
    kOf,
    kOr,
    kPacked,
    kProcedure,
    kProgram,
    kRaise,
    kRecord,
    kRepeat,
    kSet,
    kShl,
    kShr,
    kString,
    kThen,
    kTo,
    kTry,
    kType,
    kUnit,
    kUntil,
    kUses,
    kVar,
    kWhile,
    kWith,
    kXor,
};

struct Token {
    Tok kind = Tok::Eof;
    SrcPos pos;
    QString text;          // identifier as written, decoded string literal
    uint64_t intValue = 0; // Int: the magnitude
    double floatValue = 0;
};

// Splits the whole text into tokens, ending with one Eof token. Comments,
// including directive comments left by the preprocessor, are skipped.
// Throws CompileError.
std::vector<Token> Tokenize(const QString &source);

// "'BEGIN'", "';'", "identifier": how a token kind is named in messages.
QString TokenName(Tok kind);

} // namespace pascal
