#pragma once
// Exceptions of the program. A routine that the design lets raise throws one
// of these; readers report failure through their result instead.

#include <QString>

#include <stdexcept>

class EZuError : public std::runtime_error {
public:
    explicit EZuError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &Message() const noexcept { return message_; }

private:
    QString message_;
};

// A file could not be opened for reading.
class EFOpenError : public EZuError {
public:
    using EZuError::EZuError;
};

// A file could not be created or written.
class EFCreateError : public EZuError {
public:
    using EZuError::EZuError;
};

// A stream ended early or a read failed.
class EReadError : public EZuError {
public:
    using EZuError::EZuError;
};

class EWriteError : public EZuError {
public:
    using EZuError::EZuError;
};

// Malformed data in a stored file.
class EFormatError : public EZuError {
public:
    using EZuError::EZuError;
};
