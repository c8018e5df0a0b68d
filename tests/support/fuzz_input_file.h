#pragma once
// The current fuzz input as a file, for readers that take a file name. One
// file per fuzzer process in the temporary folder, removed when it ends.

#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>

#include <unistd.h>

namespace vtest {

class FuzzInputFile {
public:
    // Name: a prefix and an extension, "archive-fuzz.vbk" -> archive-fuzz-<pid>.vbk.
    explicit FuzzInputFile(const QString &name) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString base = dot < 0 ? name : name.left(dot);
        const QString ext = dot < 0 ? QString() : name.mid(dot);
        path_ = QDir::tempPath() + QLatin1Char('/') + base + QLatin1Char('-') + QString::number(::getpid()) + ext;
    }
    ~FuzzInputFile() { QFile::remove(path_); }
    FuzzInputFile(const FuzzInputFile &) = delete;
    FuzzInputFile &operator=(const FuzzInputFile &) = delete;

    const QString &Path() const { return path_; }

    // False when the file cannot be written (the input is then skipped).
    bool Write(const uint8_t *data, size_t size) const {
        QFile f(path_);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               f.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size);
    }

private:
    QString path_;
};

} // namespace vtest
