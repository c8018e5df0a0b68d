#pragma once
// The holidays Kalvend names: 77 records searched in order, the first match
// wins. The table exists while the library is loaded.

#include "hebrewcal/hebrew_date.h"

#include <cstddef>

constexpr std::size_t kHolidayCount = 77;
constexpr std::size_t kHolidayNameSize = 50; // including the terminating NUL
constexpr std::size_t kHolidayKindSize = 20;

struct THolidayRange {
    int from;
    int to; // inclusive
};

struct THolidayRecord {
    int day;   // of the Hebrew month, 1-based
    int month; // 1 Tishrei .. 12 Elul, 13 Adar I, 14 Adar II: the conversion's month + 1
    char name[kHolidayNameSize];
    char kind[kHolidayKindSize]; // "holiday", "happyDay" or "sadday"
    bool extraRule;
    const THolidayRange *weekdays; // 1 Sunday .. 7 Saturday; null for any day
    const THolidayRange *years;    // Gregorian; null for any year
};

// Both are idempotent; a table that could not be built names no holidays.
void BuildHolidayTable();
void FreeHolidayTable();

// The record at a position of the search order, null when the table is not built.
const THolidayRecord *HolidayRecord(std::size_t index);

// Empties both outputs, then copies the name and kind of the first record
// matching the converted date h of the Gregorian date. h is a copy because the
// extra rule converts again. Outputs hold kHolidayNameSize and
// kHolidayKindSize bytes at least. True when a record matched.
bool FindHoliday(THebrewDate h, int day, int month, int year, char *nameOut,
                 char *kindOut);

// The eighth day of Hanukkah, 3 Tevet, is one only after a Kislev of 29 days:
// true when the Hebrew day three days before the Gregorian date is the 29th.
bool HolidayExtraRule(int day, int month, int year);
