#pragma once
// One budget for everything a single extraction writes: archives,
// containers and libraries are outside input, and what they declare or
// inflate to is not believed. A call that extracts counts every file
// against the budget and stops at the first breach (removing what it wrote).
//
// - Files: at most MaxFiles per extraction.
// - Bytes: at most MaxTotalBytes unpacked per extraction.
// - Ratio: a file may unpack to RatioFreeBytes whatever its stored size;
//   past that, to at most MaxRatio times its stored (compressed) size.
//   Deflate cannot pass about 1030:1; pictures and templates stay far below
//   1000:1, so only a bomb comes near it.

#include <QString>

struct ExtractLimits {
    qint64 maxFiles = 100000;
    qint64 maxTotalBytes = qint64(16) << 30; // 16 GiB
    qint64 ratioFreeBytes = qint64(1) << 20; // 1 MiB
    qint64 maxRatio = 1000;
};

class ExtractBudget {
public:
    explicit ExtractBudget(const ExtractLimits &limits = ExtractLimits());

    // Counts one more file of StoredBytes and returns the most it may unpack
    // to; -1 when no further file is allowed (see Breach).
    qint64 StartFile(qint64 storedBytes);
    // Counts what the file started last really unpacked to.
    void EndFile(qint64 unpackedBytes);
    // Whether Unpacked bytes stay within what StartFile allowed.
    bool Allows(qint64 unpackedBytes) const { return unpackedBytes <= allowance_; }
    // The translated reason why the current file (or the next one) may not
    // unpack further, naming Source (the archive, container or library).
    QString Breach(const QString &source) const;

    const ExtractLimits &Limits() const { return limits_; }
    qint64 Files() const { return files_; }
    qint64 TotalBytes() const { return total_; }

private:
    enum class TLimit { None, Files, Total, Ratio };

    ExtractLimits limits_;
    qint64 files_ = 0;
    qint64 total_ = 0;
    qint64 allowance_ = 0;
    TLimit binding_ = TLimit::None;
};
