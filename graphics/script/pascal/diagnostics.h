#pragma once
// Source positions and the messages of the compiler and the run-time.

#include <QString>

namespace pascal {

struct SrcPos {
    int line = 0;
    int col = 0;
};

// Thrown by the lexer, the preprocessor, the parser and the binder; the
// first error ends a compile.
struct CompileError {
    SrcPos pos;
    QString message;
};

struct Message {
    enum Kind { Error, RuntimeError };
    Kind kind = Error;
    SrcPos pos;
    QString text;
    // "[Error] (12:5): Unknown identifier 'x'"
    QString ToString() const;
};

} // namespace pascal
