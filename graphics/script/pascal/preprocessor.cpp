/*
 * Preprocessor scans the source once, character by character, and writes exactly one output
 * character for each input character. Comments, // lines and string literals are copied whole, so
 * braces inside them are never read as directives. stack_ holds one Branch per open conditional,
 * and Active() decides whether Put copies a character or writes a blank. Directive handles the
 * {$...} forms, and line_ and lineStart_ give the positions used in errors.
 */
#include "graphics/script/pascal/preprocessor.h"

#include <vector>

namespace pascal {

namespace {

// parentActive is recorded when the conditional opens, so a whole nested conditional inside
// skipped text stays inactive whichever branch it would choose.
struct Branch {
    bool parentActive;
    bool taken; // some branch of this conditional was active
    bool inElse;
    SrcPos pos;
};

class Preprocessor {
public:
    Preprocessor(const QString &src, QSet<QString> defines)
        : s_(src), defines_(std::move(defines)) {
        out_.reserve(src.size());
    }

    QString Run() {
        while (i_ < s_.size()) {
            const QChar c = s_[i_];
            if (c == u'{' && At(i_ + 1) == u'$') {
                Directive();
            } else if (c == u'{') {
                CopyUntil(QStringLiteral("}"), QStringLiteral("Unterminated comment"));
            } else if (c == u'(' && At(i_ + 1) == u'*') {
                CopyUntil(QStringLiteral("*)"), QStringLiteral("Unterminated comment"));
            } else if (c == u'/' && At(i_ + 1) == u'/') {
                while (i_ < s_.size() && s_[i_] != u'\n')
                    Put(s_[i_++]);
            } else if (c == u'\'') {
                Put(s_[i_++]);
                while (i_ < s_.size() && s_[i_] != u'\'' && s_[i_] != u'\n')
                    Put(s_[i_++]);
                if (i_ < s_.size() && s_[i_] == u'\'')
                    Put(s_[i_++]);
            } else {
                Put(s_[i_++]);
            }
        }
        if (!stack_.empty())
            throw CompileError{stack_.back().pos, QStringLiteral("Missing {$ENDIF}")};
        return out_;
    }

private:
    const QString &s_;
    QSet<QString> defines_;
    QString out_;
    qsizetype i_ = 0;
    int line_ = 1;
    qsizetype lineStart_ = 0;
    std::vector<Branch> stack_;

    QChar At(qsizetype k) const { return k < s_.size() ? s_[k] : QChar(); }
    // For example, {$IFDEF A} with A undefined gives taken false, so the text is skipped. After
    // {$ELSE}, inElse flips the test, so the text is active if the parent was.
    bool Active() const {
        return stack_.empty() ||
               (stack_.back().parentActive &&
                (stack_.back().inElse ? !stack_.back().taken : stack_.back().taken));
    }
    // Output length always equals i_, so lineStart_, which is taken from out_, also indexes the
    // source. Columns are 1-based.
    SrcPos Pos() const { return {line_, int(i_ - lineStart_) + 1}; }

    // Skipped text keeps its line breaks so that later positions stay right.
    void Put(QChar c) {
        if (c == u'\n') {
            ++line_;
            lineStart_ = out_.size() + 1;
            out_ += c;
        } else {
            // A carriage return is kept even in skipped text, so CRLF line ends stay whole.
            out_ += (Active() || c == u'\r') ? c : QChar(u' ');
        }
    }
    // Directive text always becomes spaces, active or not. Line breaks still go through Put, so
    // line_ counts them.
    void Blank(QChar c) { c == u'\n' || c == u'\r' ? Put(c) : void(out_ += u' '); }

    void CopyUntil(const QString &end, const QString &error) {
        const SrcPos p = Pos();
        const qsizetype e = s_.indexOf(end, i_ + 1);
        if (e < 0)
            throw CompileError{p, error};
        while (i_ < e + end.size())
            Put(s_[i_++]);
    }

    void Directive() {
        const SrcPos p = Pos();
        const qsizetype e = s_.indexOf(u'}', i_);
        if (e < 0)
            throw CompileError{p, QStringLiteral("Unterminated directive")};
        // The body is the text between "{$" and the first "}". For example, "{$ifdef Debug x}"
        // gives the name IFDEF and the argument DEBUG, and the words after it are ignored.
        const QString body = s_.mid(i_ + 2, e - i_ - 2).trimmed();
        qsizetype sp = 0;
        while (sp < body.size() && !body[sp].isSpace())
            ++sp;
        const QString name = body.left(sp).toUpper();
        const QString rest = body.mid(sp).trimmed();
        qsizetype ae = 0;
        while (ae < rest.size() && !rest[ae].isSpace())
            ++ae;
        const QString arg = rest.left(ae).toUpper();
        const auto wantArg = [&] {
            if (arg.isEmpty())
                throw CompileError{p, QStringLiteral("Directive {$%1} needs a name").arg(name)};
        };

        bool handled = true;
        if (name == u"IFDEF" || name == u"IFNDEF") {
            wantArg();
            // cond is true when the name is defined for IFDEF, or undefined for IFNDEF.
            const bool cond = defines_.contains(arg) == (name == u"IFDEF");
            // Active() is read before the push, so it gives the state of the enclosing text.
            stack_.push_back({Active(), cond, false, p});
        } else if (name == u"ELSE") {
            // A second ELSE in the same conditional is rejected like an ELSE with no IFDEF.
            if (stack_.empty() || stack_.back().inElse)
                throw CompileError{p, QStringLiteral("{$ELSE} without {$IFDEF}")};
            stack_.back().inElse = true;
        } else if (name == u"ENDIF") {
            if (stack_.empty())
                throw CompileError{p, QStringLiteral("{$ENDIF} without {$IFDEF}")};
            stack_.pop_back();
        } else if (name == u"DEFINE" || name == u"UNDEF") {
            wantArg();
            // IFDEF, ELSE and ENDIF are handled even in skipped text, so nesting stays counted,
            // but DEFINE and UNDEF there change nothing.
            if (Active()) {
                if (name == u"DEFINE")
                    defines_.insert(arg);
                else
                    defines_.remove(arg);
            }
        } else if (name == u"I" || name == u"INCLUDE") {
            // An include directive inside a skipped branch is accepted and blanked.
            if (Active())
                throw CompileError{p, QStringLiteral("Include files are not supported")};
        } else {
            handled = false;
        }

        if (handled) {
            while (i_ <= e)
                Blank(s_[i_++]);
        } else {
            // An unknown directive such as {$R+} is copied through Put, so it stays a comment for
            // the tokenizer, or turns to blanks when its text is skipped.
            while (i_ <= e)
                Put(s_[i_++]);
        }
    }
};

} // namespace

QString Preprocess(const QString &source, QSet<QString> defines) {
    // Defines are trimmed and upper-cased so that they match the upper-cased directive arguments.
    QSet<QString> upper;
    for (const QString &d : defines)
        upper.insert(d.trimmed().toUpper());
    return Preprocessor(source, std::move(upper)).Run();
}

} // namespace pascal
