// The library's exports and its load and unload hooks.

#define KALVEND_BUILDING 1
#include "hebrewcal/kalvend.h"

#include "hebrewcal/hebrew_date.h"
#include "hebrewcal/holiday_table.h"

#include <cstdio>

namespace {

// The size of every output buffer the exports take; WriteText never writes more than this.
constexpr std::size_t kBufferSize = KALVEND_BUFFER_SIZE;
// Guarantees that holiday names and kinds copied through "%s" into the export buffers are never
// cut.
static_assert(kHolidayNameSize <= kBufferSize && kHolidayKindSize <= kBufferSize);

// Writes through snprintf with the caller's buffer size: never more than 49
// bytes and the NUL. Returns the length written.
template <typename... Args>
int WriteText(char *out, const char *format, Args... args) {
    // A 60-character result gives n of 60: snprintf writes 49 bytes and the NUL, and the function
    // returns 49.
    const int n = std::snprintf(out, kBufferSize, format, args...);
    // snprintf reports an encoding error with a negative value; the buffer is then emptied.
    if (n < 0) {
        out[0] = '\0';
        return 0;
    }
    return n < static_cast<int>(kBufferSize) ? n : static_cast<int>(kBufferSize) - 1;
}

// Gives the last day of the month for the title. February follows the Gregorian leap rule, e.g.
// 1900 gives 28 and 2000 gives 29.
int DaysInGregorianMonth(int month, int year) {
    switch (month) {
    case 2:
        return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        return month >= 1 && month <= 12 ? 31 : 30;
    }
}

// Builds all three texts in locals first, so each non-null output gets a text, which is empty when
// the date is out of the span or no holiday matches.
bool FormatHebrewDate(int day, int month, int year, char *dateText, char *nameOut,
                      char *kindOut) {
    char name[kHolidayNameSize] = {};
    char kind[kHolidayKindSize] = {};
    char date[kBufferSize] = {};
    bool found = false;
    if (const THebrewDate *converted = GregorianToHebrew(day, month, year)) {
        // Copied before FindHoliday, whose extra rule converts again into the same static result.
        const THebrewDate h = *converted;
        // h.day is 0-based, so day 0 prints as the numeral of 1.
        WriteText(date, "%s %s", HebrewNumeral(h.day + 1), HebrewMonthName(h.month));
        found = FindHoliday(h, day, month, year, name, kind);
    }
    if (dateText)
        WriteText(dateText, "%s", date);
    if (nameOut)
        WriteText(nameOut, "%s", name);
    if (kindOut)
        WriteText(kindOut, "%s", kind);
    return found;
}

int FormatMonthTitle(int month, int year, char *text) {
    // Converting the month's first and last days yields the Hebrew months and years it spans; if
    // either is out of range, the title is empty and the return is 0.
    const THebrewDate *converted = GregorianToHebrew(1, month, year);
    if (converted == nullptr)
        return WriteText(text, "%s", "");
    const THebrewDate first = *converted;
    converted = GregorianToHebrew(DaysInGregorianMonth(month, year), month, year);
    if (converted == nullptr)
        return WriteText(text, "%s", "");
    const THebrewDate last = *converted;

    // HebrewNumeral reuses one buffer: keep the first year's text.
    char firstYear[kBufferSize];
    WriteText(firstYear, "%s", HebrewNumeral(first.year));
    const char *lastYear = HebrewNumeral(last.year);
    const char *firstMonth = HebrewMonthName(first.month);
    const char *lastMonth = HebrewMonthName(last.month);
    // A month crossing the Hebrew new year names both years. A month within one year names both
    // months and the year once.
    if (first.year != last.year)
        return WriteText(text, "%s %s - %s %s", firstMonth, firstYear, lastMonth, lastYear);
    if (first.month != last.month)
        return WriteText(text, "%s - %s %s", firstMonth, lastMonth, lastYear);
    return WriteText(text, "%s %s", firstMonth, lastYear);
}

// The holiday table lives from load to unload of the library.
__attribute__((constructor)) void KalvendAttach() { BuildHolidayTable(); }
// Frees the table on unload. Since FreeHolidayTable leaves null slots, running after an earlier
// free does nothing more.
__attribute__((destructor)) void KalvendDetach() { FreeHolidayTable(); }

} // namespace

extern "C" {

// Exported for the ABI only; nothing here reads or writes it.
int32_t nKalvend = 0;

// FormatHebrewDate skips null outputs one by one.
int32_t GetHebrewDate(int32_t day, int32_t month, int32_t year, char *dateText,
                      char *holidayName, char *holidayKind) {
    return FormatHebrewDate(day, month, year, dateText, holidayName, holidayKind) ? 1 : 0;
}

int32_t GetMonthTitle(int32_t month, int32_t year, char *text) {
    // The title is the only output, so a null buffer returns 0 at once.
    if (text == nullptr)
        return 0;
    return FormatMonthTitle(month, year, text);
}

// Returns a fixed value, independent of any calendar state.
int32_t fnKalvend(void) { return 42; }

} // extern "C"
