/*
 * Turns script source text into a token vector that always ends with one Eof token, and builds the
 * text for messages and token names used in diagnostics. A private Lexer walks the string once
 * with a cursor. Before each token it skips blanks and the three comment forms, then branches on
 * the first character to scan an identifier or keyword, a decimal or hex number, a string literal
 * or punctuation. It tracks the current line and where that line starts, so each token gets a
 * 1-based line and column. Errors are thrown as CompileError at the position where the bad
 * construct began.
 */
#include "graphics/script/pascal/lexer.h"

#include "core/util/numbers.h"

#include <QHash>

#include <charconv>
#include <limits>

namespace pascal {

// Gives text like "[Error] (3:7): text": RuntimeError messages are labelled "Runtime Error" and
// every other kind "Error".
QString Message::ToString() const {
    const QString kind =
        this->kind == RuntimeError ? QStringLiteral("Runtime Error") : QStringLiteral("Error");
    return QStringLiteral("[%1] (%2:%3): %4").arg(kind).arg(pos.line).arg(pos.col).arg(text);
}

namespace {

// The table is built once, on the first call. Its keys are lower-case, so callers must lower-case
// a word before looking it up.
const QHash<QString, Tok> &Keywords() {
    static const QHash<QString, Tok> table = {
        {QStringLiteral("and"), Tok::kAnd},
        {QStringLiteral("array"), Tok::kArray},
        {QStringLiteral("as"), Tok::kAs},
        {QStringLiteral("begin"), Tok::kBegin},
        {QStringLiteral("case"), Tok::kCase},
        {QStringLiteral("class"), Tok::kClass},
        {QStringLiteral("const"), Tok::kConst},
        {QStringLiteral("constructor"), Tok::kConstructor},
        {QStringLiteral("destructor"), Tok::kDestructor},
        {QStringLiteral("div"), Tok::kDiv},
        {QStringLiteral("do"), Tok::kDo},
        {QStringLiteral("downto"), Tok::kDownto},
        {QStringLiteral("else"), Tok::kElse},
        {QStringLiteral("end"), Tok::kEnd},
        {QStringLiteral("except"), Tok::kExcept},
        {QStringLiteral("finally"), Tok::kFinally},
        {QStringLiteral("for"), Tok::kFor},
        {QStringLiteral("function"), Tok::kFunction},
        {QStringLiteral("goto"), Tok::kGoto},
        {QStringLiteral("if"), Tok::kIf},
        {QStringLiteral("in"), Tok::kIn},
        {QStringLiteral("inherited"), Tok::kInherited},
        {QStringLiteral("is"), Tok::kIs},
        {QStringLiteral("label"), Tok::kLabel},
        {QStringLiteral("mod"), Tok::kMod},
        {QStringLiteral("nil"), Tok::kNil},
        {QStringLiteral("not"), Tok::kNot},
        {QStringLiteral("of"), Tok::kOf},
        {QStringLiteral("or"), Tok::kOr},
        {QStringLiteral("packed"), Tok::kPacked},
        {QStringLiteral("procedure"), Tok::kProcedure},
        {QStringLiteral("program"), Tok::kProgram},
        {QStringLiteral("raise"), Tok::kRaise},
        {QStringLiteral("record"), Tok::kRecord},
        {QStringLiteral("repeat"), Tok::kRepeat},
        {QStringLiteral("set"), Tok::kSet},
        {QStringLiteral("shl"), Tok::kShl},
        {QStringLiteral("shr"), Tok::kShr},
        {QStringLiteral("string"), Tok::kString},
        {QStringLiteral("then"), Tok::kThen},
        {QStringLiteral("to"), Tok::kTo},
        {QStringLiteral("try"), Tok::kTry},
        {QStringLiteral("type"), Tok::kType},
        {QStringLiteral("unit"), Tok::kUnit},
        {QStringLiteral("until"), Tok::kUntil},
        {QStringLiteral("uses"), Tok::kUses},
        {QStringLiteral("var"), Tok::kVar},
        {QStringLiteral("while"), Tok::kWhile},
        {QStringLiteral("with"), Tok::kWith},
        {QStringLiteral("xor"), Tok::kXor},
    };
    return table;
}

struct Punctuation {
    const char *text;
    Tok kind;
};

// Two-character symbols come before their one-character beginnings.
constexpr Punctuation kPunctuation[] = {
    {"<>", Tok::NotEq},  {"<=", Tok::LessEq},   {">=", Tok::GreaterEq}, {":=", Tok::Assign},
    {"..", Tok::DotDot}, {"+", Tok::Plus},      {"-", Tok::Minus},      {"*", Tok::Star},
    {"/", Tok::Slash},   {"=", Tok::Eq},        {"<", Tok::Less},       {">", Tok::Greater},
    {":", Tok::Colon},   {";", Tok::Semicolon}, {",", Tok::Comma},      {".", Tok::Dot},
    {"(", Tok::LParen},  {")", Tok::RParen},    {"[", Tok::LBracket},   {"]", Tok::RBracket},
    {"^", Tok::Caret},   {"@", Tok::At},
};

// QChar::isLetter accepts non-ASCII letters, so these can appear in identifiers. Digits are
// allowed only after the first character.
bool IsIdentStart(QChar c) {
    return c == u'_' || c.isLetter();
}
bool IsIdentPart(QChar c) {
    return c == u'_' || c.isLetterOrNumber();
}
// Limited to ASCII digits, so the text a number scan collects can always be handed to from_chars.
bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
class Lexer {
public:
    explicit Lexer(const QString &src) : s_(src) {}

    // Each pass either adds a token or throws, because Scan always consumes at least one character
    // or fails. The Eof token carries the position after any trailing blanks and comments.
    std::vector<Token> Run() {
        std::vector<Token> out;
        for (;;) {
            SkipBlanks();
            Token t;
            t.pos = Pos();
            if (i_ >= s_.size()) {
                t.kind = Tok::Eof;
                out.push_back(std::move(t));
                return out;
            }
            Scan(t);
            out.push_back(std::move(t));
        }
    }

private:
    // This is a reference, so the source must outlive the Lexer. Tokenize keeps it alive for the
    // whole scan.
    const QString &s_;
    qsizetype i_ = 0;
    int line_ = 1;
    qsizetype lineStart_ = 0;

    // The column counts UTF-16 units from the line start. For example, i_ = 12 and lineStart_ = 10
    // give column 3.
    SrcPos Pos() const { return {line_, int(i_ - lineStart_) + 1}; }
    // Past the end this returns a null QChar, which matches none of the characters tested for.
    // Lookahead callers therefore need no bounds check of their own.
    QChar At(qsizetype k) const { return k < s_.size() ? s_[k] : QChar(); }

    [[noreturn]] void Fail(SrcPos p, const QString &msg) { throw CompileError{p, msg}; }

    // Any step that may pass a newline must go through here, or later line numbers drift. Raw ++i_
    // is used only over characters already known not to be newlines.
    void Advance() {
        if (s_[i_] == u'\n') {
            ++line_;
            lineStart_ = i_ + 1;
        }
        ++i_;
    }

    // Brace and (* *) comments do not nest: the first closer ends them. An unterminated one is
    // reported at its opener. A // comment stops before its newline, which the next pass then
    // skips as a blank.
    void SkipBlanks() {
        while (i_ < s_.size()) {
            const QChar c = s_[i_];
            if (c == u'{') {
                const SrcPos p = Pos();
                while (i_ < s_.size() && s_[i_] != u'}')
                    Advance();
                if (i_ >= s_.size())
                    Fail(p, QStringLiteral("Unterminated comment"));
                Advance();
            } else if (c == u'(' && At(i_ + 1) == u'*') {
                const SrcPos p = Pos();
                Advance();
                Advance();
                while (i_ < s_.size() && !(s_[i_] == u'*' && At(i_ + 1) == u')'))
                    Advance();
                if (i_ >= s_.size())
                    Fail(p, QStringLiteral("Unterminated comment"));
                Advance();
                Advance();
            } else if (c == u'/' && At(i_ + 1) == u'/') {
                while (i_ < s_.size() && s_[i_] != u'\n')
                    Advance();
            } else if (c.isSpace() || c.unicode() < 32) {
                Advance();
            } else {
                return;
            }
        }
    }

    // t.text keeps the identifier as written, but the keyword lookup lower-cases it, so "BEGIN"
    // and "Begin" both give kBegin.
    void Scan(Token &t) {
        const QChar c = s_[i_];
        if (IsIdentStart(c)) {
            const qsizetype b = i_;
            while (i_ < s_.size() && IsIdentPart(s_[i_]))
                ++i_;
            t.text = s_.mid(b, i_ - b);
            const auto it = Keywords().constFind(t.text.toLower());
            t.kind = it == Keywords().constEnd() ? Tok::Ident : *it;
            return;
        }
        if (IsDigit(c)) {
            ScanNumber(t);
            return;
        }
        if (c == u'$') {
            ScanHex(t);
            return;
        }
        if (c == u'\'' || c == u'#') {
            ScanString(t);
            return;
        }
        // The table is searched in order and the first prefix that matches wins.
        for (const Punctuation &p : kPunctuation) {
            const QLatin1StringView text(p.text);
            if (QStringView(s_).sliced(i_).startsWith(text)) {
                i_ += text.size();
                t.kind = p.kind;
                return;
            }
        }
        Fail(t.pos, QStringLiteral("Unexpected character '%1'").arg(c));
    }

    // A dot counts as a decimal point only when a digit follows it. So "1..5" scans as Int 1,
    // DotDot, Int 5.
    void ScanNumber(Token &t) {
        const qsizetype b = i_;
        while (IsDigit(At(i_)))
            ++i_;
        bool isFloat = false;
        if (At(i_) == u'.' && IsDigit(At(i_ + 1))) {
            isFloat = true;
            ++i_;
            while (IsDigit(At(i_)))
                ++i_;
        }
        // An exponent is taken only when a digit, or a sign and then a digit, follows the e.
        // Otherwise "2e" scans as Int 2 followed by the identifier e. The += 2 skips the e and
        // then either the sign or the first digit.
        if ((At(i_) == u'e' || At(i_) == u'E') &&
            (IsDigit(At(i_ + 1)) ||
             ((At(i_ + 1) == u'+' || At(i_ + 1) == u'-') && IsDigit(At(i_ + 2))))) {
            isFloat = true;
            i_ += 2;
            while (IsDigit(At(i_)))
                ++i_;
        }
        const std::string text = s_.mid(b, i_ - b).toStdString();
        if (isFloat) {
            t.kind = Tok::Float;
            const auto r = std::from_chars(text.data(), text.data() + text.size(), t.floatValue);
            // An exponent too large for a double makes from_chars fail, and that is reported as an
            // invalid number.
            if (r.ec != std::errc())
                Fail(t.pos, QStringLiteral("Invalid number"));
            return;
        }
        t.kind = Tok::Int;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), t.intValue);
        // Decimal values above 9223372036854775807 are rejected, even though intValue is compared
        // as unsigned.
        if (r.ec != std::errc() || t.intValue > uint64_t(std::numeric_limits<int64_t>::max()))
            Fail(t.pos, QStringLiteral("Integer constant too large"));
    }

    // Up to 16 hex digits are accepted, so a full 64-bit pattern such as $FFFFFFFFFFFFFFFF passes
    // here although the same value in decimal would not. A 17th digit throws, and a lone $ is an
    // invalid number.
    void ScanHex(Token &t) {
        ++i_;
        uint64_t v = 0;
        int digits = 0;
        while (HexDigitValue(At(i_)) >= 0) {
            if (digits == 16)
                Fail(t.pos, QStringLiteral("Integer constant too large"));
            v = (v << 4) | uint64_t(HexDigitValue(At(i_)));
            ++digits;
            ++i_;
        }
        if (digits == 0)
            Fail(t.pos, QStringLiteral("Invalid number"));
        t.kind = Tok::Int;
        t.intValue = v;
    }

    // 'abc''d'#13#$0A'more': adjacent quoted parts and character codes form one literal.
    void ScanString(Token &t) {
        t.kind = Tok::String;
        QString out;
        for (;;) {
            // Inside quotes a doubled quote adds one quote, so '''' gives a one-character string
            // and '' gives an empty one. A quoted part may not run past the end of its line.
            if (At(i_) == u'\'') {
                const SrcPos p = Pos();
                ++i_;
                for (;;) {
                    if (i_ >= s_.size() || s_[i_] == u'\n' || s_[i_] == u'\r')
                        Fail(p, QStringLiteral("Unterminated string"));
                    if (s_[i_] == u'\'') {
                        if (At(i_ + 1) == u'\'') {
                            out += u'\'';
                            i_ += 2;
                            continue;
                        }
                        ++i_;
                        break;
                    }
                    out += s_[i_++];
                }
            } else if (At(i_) == u'#') {
                const SrcPos p = Pos();
                ++i_;
                uint32_t code = 0;
                int digits = 0;
                if (At(i_) == u'$') {
                    ++i_;
                    // Reading stops once the code passes 0xFFFF, so long digit runs cannot
                    // overflow. For example, #70000 reads 7000, then 70000, stops, and fails with
                    // "Invalid character code".
                    while (HexDigitValue(At(i_)) >= 0 && code <= 0xFFFF) {
                        code = code * 16 + uint32_t(HexDigitValue(At(i_++)));
                        ++digits;
                    }
                } else {
                    while (IsDigit(At(i_)) && code <= 0xFFFF) {
                        code = code * 10 + uint32_t(At(i_++).unicode() - u'0');
                        ++digits;
                    }
                }
                if (digits == 0 || code > 0xFFFF)
                    Fail(p, QStringLiteral("Invalid character code"));
                out += QChar(char16_t(code));
            } else {
                // Any other character ends the literal, including a blank between parts, so 'a'
                // #13 becomes two tokens.
                break;
            }
        }
        t.text = out;
    }
};

} // namespace

std::vector<Token> Tokenize(const QString &source) {
    return Lexer(source).Run();
}

// Keywords are shown in upper case, so kBegin gives "'BEGIN'". Kinds found in neither table fall
// back to "token".
QString TokenName(Tok kind) {
    switch (kind) {
    case Tok::Eof:
        return QStringLiteral("end of file");
    case Tok::Ident:
        return QStringLiteral("identifier");
    case Tok::Int:
    case Tok::Float:
        return QStringLiteral("number");
    case Tok::String:
        return QStringLiteral("string");
    default:
        break;
    }
    for (const Punctuation &p : kPunctuation)
        if (p.kind == kind)
            return QStringLiteral("'%1'").arg(QLatin1StringView(p.text));
    for (auto it = Keywords().constBegin(); it != Keywords().constEnd(); ++it)
        if (it.value() == kind)
            return QStringLiteral("'%1'").arg(it.key().toUpper());
    return QStringLiteral("token");
}

} // namespace pascal
