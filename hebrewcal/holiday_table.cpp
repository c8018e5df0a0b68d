/*
 * Turns a compile-time list of holiday specs into heap records at library load, and searches them
 * for a converted Hebrew date. BuildHolidayTable copies each spec into a TOwnedHoliday whose
 * record points at ranges owned by the same object. FreeHolidayTable deletes those objects and
 * empties the slots, so both functions may be called again. FindHoliday walks the slots through
 * HolidayRecord in spec order, filtering by month, day, weekday and Gregorian year. For a flagged
 * record it also asks HolidayExtraRule, which converts a second date. Name and kind texts are cut
 * to their fields when copied.
 */
#include "hebrewcal/holiday_table.h"

#include "hebrewcal/cp1255_text.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

// A range whose from is 0 means no limit: MakeRange turns it into a null pointer, and InRange lets
// every value through a null pointer.
constexpr THolidayRange kAny{0, 0};
// The open upper bound that From gives a year range.
constexpr int kNoEnd = 99999;

// One holiday as written in the table below. Day and month are 1-based as in THolidayRecord,
// weekdays run 1 Sunday .. 7 Saturday, and years are Gregorian.
struct THolidaySpec {
    int day;
    int month;
    THolidayRange weekdays;
    THolidayRange years;
    bool extraRule;
    Cp1255Text<kHolidayNameSize> name;
    const char *kind;
};

// Kind texts are copied into the 20-byte kind field, and the longest of them, eight letters, fits.
constexpr const char *kHoliday = "holiday";
constexpr const char *kHappyDay = "happyDay";
constexpr const char *kSadDay = "sadday";

// Fails the build when a name's code-page-1255 bytes plus the NUL exceed kHolidayNameSize; each
// Hebrew letter becomes one byte.
template <std::size_t N>
consteval Cp1255Text<kHolidayNameSize> Name(const char (&utf8)[N]) {
    return ToCp1255<kHolidayNameSize>(utf8);
}

constexpr THolidayRange Days(int from, int to) { return {from, to}; }
constexpr THolidayRange Day(int d) { return {d, d}; }
constexpr THolidayRange From(int year) { return {year, kNoEnd}; }

// clang-format off
constexpr THolidaySpec kHolidaySpecs[kHolidayCount] = {
    {1, 1, kAny, kAny, false, Name("ראש השנה"), kHoliday},
    {2, 1, kAny, kAny, false, Name("ראש השנה"), kHoliday},
    {3, 1, Days(1, 6), kAny, false, Name("צום גדליה"), kSadDay},
    {4, 1, Day(1), kAny, false, Name("צום גדליה"), kSadDay},
    {9, 1, kAny, kAny, false, Name("ע.יום כיפור"), kHappyDay},
    {10, 1, kAny, kAny, false, Name("יום כיפור"), kHoliday},
    {14, 1, kAny, kAny, false, Name("ע.סוכות"), kHappyDay},
    {15, 1, kAny, kAny, false, Name("סוכות"), kHoliday},
    {16, 1, kAny, kAny, false, Name("א דחוה\"מ"), kHoliday},
    {17, 1, kAny, kAny, false, Name("ב דחוה\"מ"), kHoliday},
    {18, 1, kAny, kAny, false, Name("ג דחוה\"מ"), kHoliday},
    {19, 1, kAny, kAny, false, Name("ד דחוה\"מ"), kHoliday},
    {20, 1, kAny, kAny, false, Name("ה דחוה\"מ"), kHoliday},
    {21, 1, kAny, kAny, false, Name("הושענא רבה"), kHoliday},
    {22, 1, kAny, kAny, false, Name("שמחת תורה"), kHoliday},
    {23, 1, kAny, kAny, false, Name("אסרו חג"), kHappyDay},
    {24, 3, kAny, kAny, false, Name("ע.חנוכה"), kHappyDay},
    {25, 3, kAny, kAny, false, Name("חנוכה"), kHappyDay},
    {26, 3, kAny, kAny, false, Name("חנוכה"), kHappyDay},
    {27, 3, kAny, kAny, false, Name("חנוכה"), kHappyDay},
    {28, 3, kAny, kAny, false, Name("חנוכה"), kHappyDay},
    {29, 3, kAny, kAny, false, Name("חנוכה"), kHappyDay},
    {30, 3, kAny, kAny, false, Name("חנוכה"), kHappyDay},
    {1, 4, kAny, kAny, false, Name("חנוכה"), kHappyDay},
    {2, 4, kAny, kAny, false, Name("חנוכה"), kHappyDay},
    {3, 4, kAny, kAny, true, Name("חנוכה"), kHappyDay},
    {10, 4, kAny, kAny, false, Name("תענית"), kSadDay},
    {15, 5, kAny, kAny, false, Name("ראש השנה לאילנות"), kHappyDay},
    {11, 6, Day(5), kAny, false, Name("תענית אסתר"), kSadDay},
    {13, 6, Days(1, 6), kAny, false, Name("תענית אסתר"), kSadDay},
    {14, 6, kAny, kAny, false, Name("פורים"), kHappyDay},
    {15, 6, kAny, kAny, false, Name("שושן פורים"), kHappyDay},
    {16, 6, Day(1), kAny, false, Name("שושן פורים"), kHappyDay},
    {14, 7, kAny, kAny, false, Name("ע.פסח"), kHappyDay},
    {15, 7, kAny, kAny, false, Name("פסח"), kHoliday},
    {16, 7, kAny, kAny, false, Name("א דחוה\"מ"), kHoliday},
    {17, 7, kAny, kAny, false, Name("ב דחוה\"מ"), kHoliday},
    {18, 7, kAny, kAny, false, Name("ג דחוה\"מ"), kHoliday},
    {19, 7, kAny, kAny, false, Name("ד דחוה\"מ"), kHoliday},
    {20, 7, kAny, kAny, false, Name("ה דחוה\"מ"), kHoliday},
    {21, 7, kAny, kAny, false, Name("שביעי של פסח"), kHoliday},
    {22, 7, kAny, kAny, false, Name("אסרו חג"), kHappyDay},
    {26, 7, Day(5), From(1959), false, Name("יום השואה"), kSadDay},
    {27, 7, Days(2, 5), From(1959), false, Name("יום השואה"), kSadDay},
    {28, 7, Day(2), From(1959), false, Name("יום השואה"), kSadDay},
    {1, 8, Day(3), From(1949), false, Name("ע.יום הזכרון"), kSadDay},
    {2, 8, Day(3), From(1949), false, Name("ע.יום הזכרון"), kSadDay},
    {2, 8, Day(4), From(1949), false, Name("יום הזכרון"), kSadDay},
    {3, 8, Day(4), From(1949), false, Name("יום הזכרון"), kSadDay},
    {3, 8, Day(5), From(1949), false, Name("יום העצמאות"), kHoliday},
    {3, 8, Day(2), From(2004), false, Name("ע.יום הזכרון"), kSadDay},
    {4, 8, Days(1, 4), {1949, 2003}, false, Name("יום הזכרון"), kSadDay},
    {4, 8, Day(3), From(2004), false, Name("יום הזכרון"), kSadDay},
    {4, 8, Day(5), From(1949), false, Name("יום העצמאות"), kHoliday},
    {4, 8, Day(1), From(2004), false, Name("ע.יום הזכרון"), kSadDay},
    {5, 8, Days(1, 5), {1949, 2003}, false, Name("יום העצמאות"), kHoliday},
    {5, 8, Day(4), From(2004), false, Name("יום העצמאות"), kHoliday},
    {5, 8, Day(2), From(2004), false, Name("יום הזכרון"), kSadDay},
    {6, 8, Day(3), From(2004), false, Name("יום העצמאות"), kHoliday},
    {17, 8, kAny, kAny, false, Name("ע.ל\"ג בעומר"), kHappyDay},
    {18, 8, kAny, kAny, false, Name("ל\"ג בעומר"), kHappyDay},
    {28, 8, kAny, From(1967), false, Name("יום שחרור ירושלים"), kHappyDay},
    {5, 9, kAny, kAny, false, Name("ע.שבועות"), kHappyDay},
    {6, 9, kAny, kAny, false, Name("שבועות"), kHoliday},
    {7, 9, kAny, kAny, false, Name("אסרו חג"), kHappyDay},
    {17, 10, Days(1, 6), kAny, false, Name("תענית"), kSadDay},
    {18, 10, Day(1), kAny, false, Name("תענית"), kSadDay},
    {9, 11, Days(1, 6), kAny, false, Name("צום תשעה באב"), kSadDay},
    {10, 11, Day(1), kAny, false, Name("צום תשעה באב"), kSadDay},
    {29, 12, kAny, kAny, false, Name("ע.ראש השנה"), kHappyDay},
    {14, 13, kAny, kAny, false, Name("פורים קטן"), kHappyDay},
    {15, 13, kAny, kAny, false, Name("שושן פורים קטן"), kHappyDay},
    {11, 14, Day(5), kAny, false, Name("תענית אסתר"), kSadDay},
    {13, 14, Days(1, 6), kAny, false, Name("תענית אסתר"), kSadDay},
    {14, 14, kAny, kAny, false, Name("פורים"), kHappyDay},
    {15, 14, kAny, kAny, false, Name("שושן פורים"), kHappyDay},
    {16, 14, Day(1), kAny, false, Name("שושן פורים"), kHappyDay},
};
// clang-format on

// A record owns its two optional ranges.
struct TOwnedHoliday {
    // The record's weekdays and years point into the two ranges below, so they stay valid while
    // this object lives.
    THolidayRecord record{};
    std::unique_ptr<THolidayRange> weekdays;
    std::unique_ptr<THolidayRange> years;
};

// Plain pointers on purpose: the array has no destructor of its own, so the
// library's unload hook is the one and only path that frees the records. A
// static destructor freeing them too would free twice when the host exits
// without unloading the library.
TOwnedHoliday *g_table[kHolidayCount] = {};

// Null both for an open range and when allocation fails; the caller tells the two apart by
// checking the spec's from.
std::unique_ptr<THolidayRange> MakeRange(const THolidayRange &r) {
    if (r.from == 0)
        return nullptr;
    return std::unique_ptr<THolidayRange>(new (std::nothrow) THolidayRange(r));
}

bool InRange(const THolidayRange *r, int value) {
    // Both ends are inclusive: Days(2, 5) matches weekdays 2, 3, 4 and 5.
    return r == nullptr || (value >= r->from && value <= r->to);
}

// Copies a NUL-terminated text into a field of the given size, cut to fit.
void CopyText(char *out, std::size_t size, const char *text) {
    // size must be at least 1. A 60-byte text copied into a 50-byte field gives 49 bytes and the
    // NUL.
    const std::size_t n = strnlen(text, size - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

} // namespace

void BuildHolidayTable() {
    // A filled first slot means a finished build. A failed build frees every slot, so a later call
    // starts over.
    if (g_table[0])
        return;
    // Slots are filled in spec order, so HolidayRecord's index is FindHoliday's search order.
    for (std::size_t i = 0; i < kHolidayCount; ++i) {
        const THolidaySpec &spec = kHolidaySpecs[i];
        // Held by unique_ptr until the record is complete, so a failure below frees it along with
        // the slots already filled.
        std::unique_ptr<TOwnedHoliday> h(new (std::nothrow) TOwnedHoliday);
        if (!h) {
            FreeHolidayTable();
            return;
        }
        h->weekdays = MakeRange(spec.weekdays);
        h->years = MakeRange(spec.years);
        // A range that was asked for but came back null means the allocation failed.
        if ((spec.weekdays.from != 0 && !h->weekdays) || (spec.years.from != 0 && !h->years)) {
            FreeHolidayTable();
            return;
        }
        THolidayRecord &r = h->record;
        r.day = spec.day;
        r.month = spec.month;
        CopyText(r.name, sizeof r.name, spec.name.bytes);
        CopyText(r.kind, sizeof r.kind, spec.kind);
        r.extraRule = spec.extraRule;
        // Raw pointers into the ranges h owns; a range left null matches any value.
        r.weekdays = h->weekdays.get();
        r.years = h->years.get();
        // The slot takes ownership, and FreeHolidayTable deletes it.
        g_table[i] = h.release();
    }
}

void FreeHolidayTable() {
    // Runs backwards from the last slot and nulls each one after deleting it, so a second call
    // finds only null slots and deletes nothing more.
    for (std::size_t i = kHolidayCount; i-- > 0;) {
        delete g_table[i];
        g_table[i] = nullptr;
    }
}

const THolidayRecord *HolidayRecord(std::size_t index) {
    // Null for an index past the table, or for a slot left empty by a failed or freed build.
    if (index >= kHolidayCount || !g_table[index])
        return nullptr;
    return &g_table[index]->record;
}

bool HolidayExtraRule(int day, int month, int year) {
    // Three days back on the running day count; day 0 and below reach into
    // the months before.
    const THebrewDate *earlier = GregorianToHebrew(int64_t{day} - 3, month, year);
    // A 0-based day of 28 is the 29th. With a 29-day Kislev, the day three back from 3 Tevet is 29
    // Kislev (index 28). With a 30-day Kislev it is 30 Kislev (index 29), and the rule fails. An
    // earlier day outside the supported span also gives false.
    return earlier != nullptr && earlier->day == 28;
}

bool FindHoliday(THebrewDate h, int day, int month, int year, char *nameOut,
                 char *kindOut) {
    // Emptied first so the caller sees empty texts when nothing matches.
    nameOut[0] = '\0';
    kindOut[0] = '\0';
    // Years beyond the 16 bits the ranges were written for wrap.
    const int year16 = static_cast<int16_t>(year);
    for (std::size_t i = 0; i < kHolidayCount; ++i) {
        const THolidayRecord *r = HolidayRecord(i);
        // Records are 1-based and the conversion is 0-based, so 1 Tishrei (month 0, day 0) matches
        // the record {1, 1}.
        if (r == nullptr || r->month != h.month + 1 || r->day != h.day + 1)
            continue;
        // The weekday moves from the conversion's 0..6 to the ranges' 1..7.
        if (!InRange(r->weekdays, h.weekday + 1) || !InRange(r->years, year16))
            continue;
        // Tested last because it converts another date, which overwrites the static result that
        // the caller's h was copied from.
        if (r->extraRule && !HolidayExtraRule(day, month, year))
            continue;
        // Several records share a date but have disjoint weekdays or years, e.g. the three for 3
        // Iyar; the first one that passes, in table order, is returned.
        CopyText(nameOut, kHolidayNameSize, r->name);
        CopyText(kindOut, kHolidayKindSize, r->kind);
        return true;
    }
    return false;
}
