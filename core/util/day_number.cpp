/*
 * Converts between QDateTime values and day numbers counted from 30 December 1899; for negative
 * numbers the time fraction is subtracted rather than added, so it always counts forwards from
 * midnight.
 */
#include "core/util/day_number.h"

#include <cmath>

namespace {

const QDate kDayZero(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

} // namespace

double DateTimeToDayNumber(const QDateTime &dateTime) {
    const double days = static_cast<double>(kDayZero.daysTo(dateTime.date()));
    const double time = dateTime.time().msecsSinceStartOfDay() / kMsPerDay;
    return days < 0 ? days - time : days + time;
}

bool DayNumberToDateTime(double days, QDateTime &dateTime) {
    // 1 January 0001 and 1 January 10000.
    if (!std::isfinite(days) || days < -693593.0 || days >= 2958466.0)
        return false;
    double whole = std::trunc(days);
    qint64 ms = std::llround(std::fabs(days - whole) * kMsPerDay);
    // Example: 0.9999999999 days gives 86399999.99 ms, which rounds to 86400000, so the result
    // becomes 31 December 1899 00:00 instead of an impossible time.
    if (ms >= qint64(kMsPerDay)) { // rounded up to the next midnight
        ms = 0;
        whole += days < 0 ? -1 : 1;
    }
    const QDate date = kDayZero.addDays(static_cast<qint64>(whole));
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return false;
    dateTime = QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
    return true;
}
