/*
 * Splits 8-bit RTF into tokens and replays them. TRtfLex walks a byte range it does not own.
 * TRtfParser pulls tokens one at a time in Parse and hands each to a virtual Do handler, and
 * TRtfWriter's handlers append every token back to Output. The parser keeps its own copy of the
 * source so the lexer's pointers stay valid, and Execute rebuilds the lexer for new text. After a
 * positive \binN the parser takes N raw bytes past the lexer, so that data is never tokenised, and
 * the writer tracks NeedsDelimiter to restore the space the lexer ate after a control word.
 */
#include "graphics/richtext/rtf_parser.h"

#include <climits>

namespace {

// NUL, tab, LF and CR are dropped wherever NextToken or ReadText meet them, so a literal line
// break in the source never becomes text.
bool IsSkipped(int c) { return c == 0 || c == '\t' || c == '\n' || c == '\r'; }
bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Longest control word and parameter that RTF allows; longer runs are cut so
// that hostile input can neither overflow nor make one token of everything.
constexpr int kMaxWord = 32;

} // namespace

// Keeps only two pointers into Text's buffer; Current moves toward Stop and input ends when they
// meet.
TRtfLex::TRtfLex(const QByteArray &Text)
    : Current(Text.constData()), Stop(Text.constData() + Text.size()) {}

int TRtfLex::Peek() const {
    // Bytes go through unsigned char so that 0x80..0xFF come out as 128..255, never negative and
    // never equal to EndOfText (256).
    return Current < Stop ? static_cast<unsigned char>(*Current) : EndOfText;
}

int TRtfLex::Next() {
    if (Current >= Stop)
        return EndOfText;
    return static_cast<unsigned char>(*Current++);
}

void TRtfLex::NextToken(TRtfToken &Token) {
    // Token is reset first so that Text, HasParam and Param from the previous call never leak into
    // this one.
    Token = TRtfToken();
    for (;;) {
        const int c = Next();
        if (IsSkipped(c))
            continue;
        switch (c) {
        case EndOfText: Token.Kind = TRtfToken::End; return;
        case '\\': ReadControl(Token); return;
        case '{': Token.Kind = TRtfToken::GroupStart; return;
        case '}': Token.Kind = TRtfToken::GroupEnd; return;
        default: ReadText(Token, c); return;
        }
    }
}

// Runs with the backslash already consumed. A non-letter makes a one-character control symbol,
// except that \\, \{ and \} become a literal one-character TextRun; letters make a control word
// with an optional signed decimal parameter and one delimiting space.
void TRtfLex::ReadControl(TRtfToken &Token) {
    int c = Peek();
    if (c == EndOfText) {
        // A lone backslash at the very end: nothing follows it.
        Token.Kind = TRtfToken::End;
        return;
    }
    if (!IsLetter(c)) {
        Next();
        if (c == '\\' || c == '{' || c == '}') {
            Token.Kind = TRtfToken::TextRun;
            Token.Text = QByteArray(1, static_cast<char>(c));
        } else {
            Token.Kind = TRtfToken::ControlSymbol;
            Token.Text = QByteArray(1, static_cast<char>(c));
        }
        return;
    }
    Token.Kind = TRtfToken::ControlWord;
    // Letters past kMaxWord are still consumed but not stored, so an overlong word ends as one
    // truncated ControlWord instead of spilling into the following text.
    while (IsLetter(Peek())) {
        const char l = static_cast<char>(Next());
        if (Token.Text.size() < kMaxWord)
            Token.Text.append(l);
    }
    c = Peek();
    if (c == '-' || IsDigit(c)) {
        Token.HasParam = true;
        bool negative = false;
        if (c == '-') {
            negative = true;
            Next();
        }
        long long value = 0;
        // Once value passes INT_MAX, further digits are read but ignored, so value stays below
        // about ten times INT_MAX and the long long cannot overflow; \fs999999999999 ends up
        // clamped to INT_MAX.
        while (IsDigit(Peek())) {
            const int d = Next() - '0';
            if (value <= INT_MAX)
                value = value * 10 + d;
        }
        // A bare '-' with no digits still sets HasParam, with Param 0. Negating before clamping
        // keeps -2147483648 exact, since INT_MIN lies inside the clamp range.
        if (negative)
            value = -value;
        Token.Param = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
    }
    // One space after a control word is its delimiter, not text, so it is eaten here; the writer
    // restores it through NeedsDelimiter.
    if (Peek() == ' ')
        Next();
}

// first is the byte NextToken already consumed. The run stops before the next backslash or brace
// so that each of those starts the next token; skipped bytes are filtered out while copying, so
// the reserve may be larger than needed.
void TRtfLex::ReadText(TRtfToken &Token, int first) {
    Token.Kind = TRtfToken::TextRun;
    Token.Text.append(static_cast<char>(first));
    const char *start = Current;
    while (Current < Stop && *Current != '\\' && *Current != '{' && *Current != '}')
        ++Current;
    Token.Text.reserve(Token.Text.size() + (Current - start));
    for (const char *p = start; p < Current; ++p)
        if (!IsSkipped(static_cast<unsigned char>(*p)))
            Token.Text.append(*p);
}

QByteArray TRtfLex::TakeRaw(qint64 Count) {
    // Count is clamped to the bytes that remain: \bin2147483647 near the end yields only what is
    // left and leaves the lexer at Stop, and a negative Count yields nothing.
    const qint64 n = std::clamp<qint64>(Count, 0, Stop - Current);
    QByteArray out(Current, static_cast<qsizetype>(n));
    Current += n;
    return out;
}

TRtfParser::TRtfParser() = default;

TRtfParser::TRtfParser(const QByteArray &Rtf) : source_(Rtf) {
    // source_ is filled before the lexer is made, because TRtfLex points into it.
    Lexer = std::make_unique<TRtfLex>(source_);
    // Virtual calls from a constructor reach this class only; subclasses
    // construct empty and call Execute.
    Parse();
}

TRtfParser::~TRtfParser() = default;

void TRtfParser::Execute(const QByteArray &Rtf) {
    // The old lexer goes before source_ is replaced, so no lexer ever outlives the buffer it
    // points into.
    Lexer.reset();
    source_ = Rtf;
    Lexer = std::make_unique<TRtfLex>(source_);
    Parse();
}

bool TRtfParser::Parse() {
    // A default-constructed parser has no lexer until Execute, so Parse returns false then;
    // otherwise it runs to End, or returns false on an unknown token kind.
    if (!Lexer)
        return false;
    for (;;) {
        Lexer->NextToken(Token);
        switch (Token.Kind) {
        case TRtfToken::End: return true;
        case TRtfToken::ControlWord: {
            // A copy, so the \bin check below still sees the word as lexed even if the handler
            // reads further tokens into the shared Token.
            const TRtfToken t = Token;
            DoControlWord(t.Text, t.HasParam, t.Param);
            // Only a positive \binN takes raw bytes, and the check uses the word as lexed, not the
            // one a writer filter may have changed.
            if (t.Text == "bin" && t.HasParam && t.Param > 0)
                DoBinary(Lexer->TakeRaw(t.Param));
            break;
        }
        case TRtfToken::ControlSymbol: DoControlSymbol(Token.Text, Token.HasParam, Token.Param); break;
        case TRtfToken::TextRun: DoText(Token.Text); break;
        case TRtfToken::GroupStart: DoGroupStart(); break;
        case TRtfToken::GroupEnd: DoGroupEnd(); break;
        default: return false;
        }
    }
}

void TRtfParser::DoControlSymbol(const QByteArray &, bool, int) {}
// The base handler only records the latest word; the writer passes its filtered word, so
// LastControlWord is empty when a filter dropped one.
void TRtfParser::DoControlWord(const QByteArray &Text, bool, int) { LastControlWord = Text; }
void TRtfParser::DoGroupStart() {}
void TRtfParser::DoGroupEnd() {}
void TRtfParser::DoText(const QByteArray &) {}
void TRtfParser::DoBinary(const QByteArray &) {}

TRtfWriter::TRtfWriter() = default;

TRtfWriter::TRtfWriter(const QByteArray &Rtf) { Execute(Rtf); }

// Hook for subclasses: it may rename the word, change or drop its parameter, or clear Word to
// leave it out of Output; the default changes nothing.
void TRtfWriter::FilterControlWord(QByteArray &, bool &, int &) {}

// Writes \word[param] and sets NeedsDelimiter so that following text is separated: \b then text
// "x" gives "\b x", not "\bx".
void TRtfWriter::DoControlWord(const QByteArray &Text, bool HasParam, int Param) {
    QByteArray word = Text;
    FilterControlWord(word, HasParam, Param);
    if (!word.isEmpty()) {
        Output += '\\';
        Output += word;
        if (HasParam)
            Output += QByteArray::number(Param);
        NeedsDelimiter = true;
    }
    TRtfParser::DoControlWord(word, HasParam, Param);
}

void TRtfWriter::DoControlSymbol(const QByteArray &Text, bool HasParam, int Param) {
    Output += '\\';
    Output += Text;
    if (HasParam)
        Output += QByteArray::number(Param);
    // A control symbol ends at its single character, so text may follow it directly.
    NeedsDelimiter = false;
}

// A brace delimits the word before it; a space after it would be text.
void TRtfWriter::DoGroupStart() {
    Output += '{';
    NeedsDelimiter = false;
}

void TRtfWriter::DoGroupEnd() {
    Output += '}';
    NeedsDelimiter = false;
}

// Re-escapes the three bytes the lexer unescaped: a TextRun "{" that came from \{ is written back
// as \{, so the output reads back as the same tokens.
QByteArray TRtfWriter::EscapeText(const QByteArray &Text) {
    QByteArray out;
    out.reserve(Text.size() + 4);
    for (char c : Text) {
        if (c == '\\' || c == '{' || c == '}')
            out += '\\';
        out += c;
    }
    return out;
}

void TRtfWriter::DoText(const QByteArray &Text) {
    // The space goes in only when the last thing written was a control word.
    if (NeedsDelimiter)
        Output += ' ';
    Output += EscapeText(Text);
    NeedsDelimiter = false;
}

void TRtfWriter::DoBinary(const QByteArray &Data) {
    // \binN takes its delimiting space itself; the data follows as it was.
    Output += ' ';
    Output += Data;
    // Raw data cannot merge with a word before it, so no delimiter is pending.
    NeedsDelimiter = false;
}
