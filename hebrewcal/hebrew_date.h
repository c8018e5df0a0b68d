#pragma once
// Gregorian to Hebrew dates by the molad arithmetic, and numbers written in
// Hebrew letters. Texts are code page 1255. Results live in static storage
// and are overwritten by the next call: one thread at a time.

#include <cstdint>

struct THebrewDate {
    int day;      // day of the Hebrew month, 0-based
    int month;    // 0 Tishrei .. 11 Elul; 12 Adar I and 13 Adar II replace 5 in leap years
    int year;     // Hebrew year, e.g. 5784
    int weekday;  // of the Gregorian date, 0 Sunday .. 6 Saturday
    int yearKind; // -1 deficient, 0 regular, 1 complete
};

// Month and day may lie outside their usual ranges; they count on from the
// given year and month (day 0 is the last day of the month before). Null
// when the date falls before 1 January 1 or after the Hebrew year 9999, where
// neither the arithmetic nor the numerals hold.
const THebrewDate *GregorianToHebrew(int64_t day, int64_t month, int64_t year);

// Day number of the Hebrew new year of a year index (Hebrew year - 3744), on
// the same count as the conversion. Meant for indexes from 0 up.
int64_t DaysToHebrewNewYear(int64_t yearIndex);

// The number in Hebrew letters with geresh/gershayim, e.g. 5784 as ה'תשפ"ד.
// Numbers outside 0..9999 give "".
const char *HebrewNumeral(int number);

// Names of the months 0..13 in Hebrew, 14..27 in English; "" outside.
const char *HebrewMonthName(int month);
