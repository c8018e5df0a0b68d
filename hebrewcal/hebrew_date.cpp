#include "hebrewcal/hebrew_date.h"

#include "hebrewcal/cp1255_text.h"

namespace {

// Time units of the molad arithmetic, in parts (1080 to the hour).
constexpr int64_t kPartsPerDay = 25920;
constexpr int64_t kPartsPerWeek = 181440;
constexpr int64_t kPartsPerMonth = 39673; // 29 days 12 hours 793 parts, less 28 days
constexpr int64_t kEpochParts = 8339;     // 7 hours 779 parts: the epoch's molad plus six hours

// Hebrew years are counted from this index (year = index + 3744).
constexpr int64_t kYearIndexBase = 3744;

constexpr Cp1255Text<12> kMonthNames[28] = {
    ToCp1255<12>("תשרי"), ToCp1255<12>("חשון"), ToCp1255<12>("כסלו"), ToCp1255<12>("טבת"),
    ToCp1255<12>("שבט"), ToCp1255<12>("אדר"), ToCp1255<12>("ניסן"), ToCp1255<12>("אייר"),
    ToCp1255<12>("סיון"), ToCp1255<12>("תמוז"), ToCp1255<12>("אב"), ToCp1255<12>("אלול"),
    ToCp1255<12>("אדר א'"), ToCp1255<12>("אדר ב'"),
    ToCp1255<12>("Tishrey"), ToCp1255<12>("Cheshvan"), ToCp1255<12>("Kislev"),
    ToCp1255<12>("Tevet"), ToCp1255<12>("Shvat"), ToCp1255<12>("Adar"), ToCp1255<12>("Nissan"),
    ToCp1255<12>("Iyar"), ToCp1255<12>("Sivan"), ToCp1255<12>("Tamuz"), ToCp1255<12>("Av"),
    ToCp1255<12>("Elul"), ToCp1255<12>("Adar I"), ToCp1255<12>("Adar II"),
};

constexpr auto kUnits = ToCp1255<16>("אבגדהוזחט");   // 1..9
constexpr auto kTens = ToCp1255<16>("טיכלמנסעפצ");   // index 0 serves 15 and 16
constexpr auto kHundreds = ToCp1255<8>("קרשת");      // 1..4
constexpr char kTav = kHundreds.bytes[3];
constexpr char kGeresh = '\'';
constexpr char kGershayim = '"';

// Running day number of a Gregorian date, the year counted from March.
int64_t GregorianDayNumber(int64_t day, int64_t month, int64_t year) {
    int64_t m = month - 2;
    int64_t y = year;
    if (m <= 0) {
        m += 12;
        y -= 1;
    }
    return day + 365 * y + y / 4 - y / 100 + y / 400 + 367 * m / 12 + 5970;
}

// The supported span: from 1 January 1 to the last day of the Hebrew year
// 9999. Outside it the year numerals would need a fifth digit.
const int64_t kFirstDay = GregorianDayNumber(1, 1, 1);
const int64_t kLastDay = DaysToHebrewNewYear(10000 - kYearIndexBase) - 1;

THebrewDate g_result;
char g_numeral[16];

} // namespace

int64_t DaysToHebrewNewYear(int64_t yearIndex) {
    int64_t l = 7 * yearIndex + 1;
    const int64_t months = 12 * yearIndex + l / 19;
    l %= 19; // place in the 19-year cycle, which picks the postponement rules
    int64_t p = months * kPartsPerMonth + kEpochParts;
    int64_t s = 28 * months + p / kPartsPerDay - 2;
    p %= kPartsPerWeek;
    int64_t w = p / kPartsPerDay; // weekday of the molad
    p %= kPartsPerDay;
    if ((l < 12 && w == 3 && p >= 16404) || (l < 7 && w == 2 && p >= 23269)) {
        s += 1;
        w += 1;
    }
    if (w == 1 || w == 4 || w == 6)
        s += 1;
    return s;
}

const THebrewDate *GregorianToHebrew(int64_t day, int64_t month, int64_t year) {
    int64_t d = GregorianDayNumber(day, month, year);
    if (d < kFirstDay || d > kLastDay)
        return nullptr;
    const int weekday = static_cast<int>((d + 1) % 7);

    // The Hebrew year in which the date falls: guessed from the day number
    // (a mean year of 365.2468 days), so that a year far off which months or
    // days counted beyond their range bring back is not stepped through.
    int64_t y = (d - DaysToHebrewNewYear(0)) * 10000 / 3652468;
    int64_t s = DaysToHebrewNewYear(y);
    int64_t n = DaysToHebrewNewYear(y + 1);
    while (d < s) {
        n = s;
        --y;
        s = DaysToHebrewNewYear(y);
    }
    while (d >= n) {
        s = n;
        ++y;
        n = DaysToHebrewNewYear(y + 1);
    }
    d -= s;
    const int64_t length = n - s; // 353..355 or 383..385

    int64_t m;
    if (d >= length - 236) {
        // The last eight months always have 236 days: 30, 29, 30, 29 ...
        d -= length - 236;
        m = 2 * d / 59;
        d -= (59 * m + 1) / 2;
        m += 4;
        if (length > 365 && m <= 5)
            m += 8; // Adar I and Adar II
    } else {
        const int64_t k = 114 + length % 10;
        m = 4 * d / k;
        d -= (k * m + 3) / 4;
    }

    g_result.day = static_cast<int>(d);
    g_result.month = static_cast<int>(m);
    g_result.year = static_cast<int>(y + kYearIndexBase);
    g_result.weekday = weekday;
    g_result.yearKind = static_cast<int>(length % 10 - 4);
    return &g_result;
}

const char *HebrewNumeral(int number) {
    char *out = g_numeral;
    *out = '\0';
    if (number < 0 || number > 9999)
        return g_numeral;
    int n = number;
    if (n >= 1000) {
        *out++ = kUnits.bytes[n / 1000 - 1];
        *out++ = kGeresh;
        n %= 1000;
    }
    char *const below = out; // the marks go on the part under a thousand
    while (n >= 400) {
        *out++ = kTav;
        n -= 400;
    }
    if (n >= 100) {
        *out++ = kHundreds.bytes[n / 100 - 1];
        n %= 100;
    }
    if (n >= 10) {
        if (n == 15 || n == 16)
            n -= 9; // ט"ו and ט"ז, never the letters of the Name
        *out++ = kTens.bytes[n / 10];
        n %= 10;
    }
    if (n > 0)
        *out++ = kUnits.bytes[n - 1];

    const auto len = out - below;
    if (len >= 2) {
        out[0] = out[-1];
        out[-1] = kGershayim;
        ++out;
    } else if (len == 1 || number < 1000) {
        *out++ = kGeresh;
    }
    *out = '\0';
    return g_numeral;
}

const char *HebrewMonthName(int month) {
    if (month < 0 || month >= 28)
        return "";
    return kMonthNames[month].bytes;
}
