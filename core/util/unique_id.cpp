#include "core/util/unique_id.h"

#include "core/util/day_number.h"
#include "core/util/numbers.h"
#include "core/util/system_check.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <atomic>

namespace {

// Seeded once from the clock: round(Now * 100) plus the millisecond tick
// count, Now being days since 1899-12-30 with the time as a fraction.
qint32 Seed() {
    const double days = DateTimeToDayNumber(QDateTime::currentDateTime());
    return static_cast<qint32>(static_cast<quint32>(RoundHalfEvenInt64(days * 100)) + TickCount());
}

std::atomic<quint32> &Counter() {
    static std::atomic<quint32> counter{static_cast<quint32>(Seed())};
    return counter;
}

} // namespace

QString UniqueIdOf(qint32 Counter) {
    const QByteArray text = QByteArray::number(Counter);
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

QString NewUniqueId() {
    // Wraps around like the signed 32-bit counter it stands for.
    return UniqueIdOf(static_cast<qint32>(Counter().fetch_add(1) + 1u));
}

bool IsValidObjectId(const QString &Id) {
    if (Id.isEmpty() || Id.size() > 64)
        return false;
    for (QChar c : Id) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
              u == u'_' || u == u'-'))
            return false;
    }
    return true;
}
