#pragma once
// Dates as day numbers, the form project comments store them in: days since
// 30 December 1899, the time of day as the fraction. A negative number
// counts its days backwards, but its fraction still runs forwards from
// midnight (-1.25 is 29 December 1899, 06:00).

#include <QDateTime>

double DateTimeToDayNumber(const QDateTime &dateTime);
// False for a number that is not finite or lies outside the years 1 to 9999.
bool DayNumberToDateTime(double days, QDateTime &dateTime);
