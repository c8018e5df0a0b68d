#pragma once
// What tells one version of a file from another without reading it, and
// answers worked out from a file's content that are kept while the file
// stays as it was (every save looks at every picture and thumbnail again).

#include <QHash>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

// A plain file's state on disk, which any write or replacement changes.
struct TFileIdentity {
    quint64 device = 0, inode = 0;
    qint64 size = -1, modified = 0, changed = 0; // times in nanoseconds
    bool operator==(const TFileIdentity &) const = default;
};

// False for anything but a plain file (or a missing one).
bool FileIdentityOf(const QString &file, TFileIdentity &identity);

// True once the file's last change lies long enough back (two seconds)
// that a second write within the file system's clock tick, which would
// leave its times as they are, is ruled out.
bool IsSettled(const TFileIdentity &identity);

// Values of files by path, each kept while its file stays as it was.
template <typename T>
class TFileMemo {
public:
    explicit TFileMemo(qsizetype most = 20000) : most_(most) {}

    // The value of File: the one kept while the file is as it was then,
    // else Compute's, kept when the file did not change while Compute ran
    // and had settled. Nothing for a path that is not a plain file (which
    // is not read: a pipe would wait for a writer).
    std::optional<T> Get(const QString &file, const std::function<T()> &compute) {
        TFileIdentity before;
        if (!FileIdentityOf(file, before))
            return std::nullopt;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            const auto it = known_.constFind(file);
            if (it != known_.constEnd() && it->identity == before)
                return it->value;
        }
        T value = compute();
        TFileIdentity after;
        if (FileIdentityOf(file, after) && after == before && IsSettled(before)) {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (known_.size() >= most_)
                known_.clear();
            known_.insert(file, Known{before, value});
        }
        return value;
    }

private:
    struct Known {
        TFileIdentity identity;
        T value;
    };
    std::mutex mutex_;
    QHash<QString, Known> known_;
    qsizetype most_;
};
