/*
 * Counts one extraction's files and unpacked bytes: StartFile counts a file and sets its allowance
 * and the tighter limit in binding_, Allows checks bytes against that allowance, EndFile adds the
 * real size to the total, and Breach words the binding limit.
 */
#include "platform/files/extract_budget.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace {

QString Tr(const char *text) { return QCoreApplication::translate("Extract", text); }

} // namespace

ExtractBudget::ExtractBudget(const ExtractLimits &limits) : limits_(limits) {}

qint64 ExtractBudget::StartFile(qint64 storedBytes) {
    if (files_ >= limits_.maxFiles) {
        binding_ = TLimit::Files;
        allowance_ = -1;
        return allowance_;
    }
    ++files_;
    const qint64 stored = std::max<qint64>(storedBytes, 0);
    // The test keeps stored * maxRatio from overflowing: a stored size above max / maxRatio gets
    // the largest value instead. Example: 2000 stored bytes give max(1 MiB, 2,000,000) =
    // 2,000,000, and 0 stored bytes give 1 MiB.
    const qint64 byRatio = stored > std::numeric_limits<qint64>::max() / std::max<qint64>(limits_.maxRatio, 1)
                               ? std::numeric_limits<qint64>::max()
                               : std::max(limits_.ratioFreeBytes, stored * limits_.maxRatio);
    const qint64 left = std::max<qint64>(limits_.maxTotalBytes - total_, 0);
    // On a tie the total limit is the one named.
    binding_ = byRatio < left ? TLimit::Ratio : TLimit::Total;
    allowance_ = std::min(byRatio, left);
    return allowance_;
}

void ExtractBudget::EndFile(qint64 unpackedBytes) { total_ += std::max<qint64>(unpackedBytes, 0); }

QString ExtractBudget::Breach(const QString &source) const {
    switch (binding_) {
    case TLimit::Files:
        return Tr("%1 holds more than %2 files; nothing of it was extracted.").arg(source).arg(limits_.maxFiles);
    case TLimit::Total:
        return Tr("%1 unpacks to more than %2 MB; nothing of it was extracted.")
            .arg(source)
            .arg(limits_.maxTotalBytes >> 20);
    case TLimit::Ratio:
        return Tr("%1 holds a file that unpacks to more than %2 times its size; nothing of it was extracted.")
            .arg(source)
            .arg(limits_.maxRatio);
    case TLimit::None:
        break;
    }
    // Reached only before the first StartFile, while binding_ is still None.
    return Tr("%1 unpacks to more than allowed.").arg(source);
}
