// The calendar arithmetic and numerals inside the library.

#include "hebrewcal/hebrew_date.h"
#include "hebrewcal/holiday_table.h"
#include "hebrewcal/tests/hebcal_reference.h"

#include "tests/support/test_support.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include <cstring>
#include <string>


// All numerals go through one FromCp1255 call, so text[i] belongs to cases[i]; 0 writes a bare
// geresh and values outside 0 to 9999 write nothing.
TEST(HebrewNumeral, WritesLettersWithGereshOrGershayim) {
    VTEST_REQUIRE_TOOL("iconv");
    const struct {
        int n;
        const char *expected; // UTF-8
    } cases[] = {
        {0, "'"},
        {1, "א'"},
        {10, "י'"},
        {15, "ט\"ו"},
        {16, "ט\"ז"},
        {17, "י\"ז"},
        {30, "ל'"},
        {115, "קט\"ו"},
        {400, "ת'"},
        {899, "תתצ\"ט"},
        {5715, "ה'תשט\"ו"},
        {5784, "ה'תשפ\"ד"},
        {9999, "ט'תתקצ\"ט"},
        // A bare thousand keeps its own geresh; one letter after it takes a geresh.
        {5000, "ה'"},
        {5001, "ה'א'"},
        {-1, ""},
        {10000, ""},
    };
    QList<QByteArray> ours;
    for (const auto &c : cases)
        ours << QByteArray(HebrewNumeral(c.n));
    const QStringList text = FromCp1255(ours);
    ASSERT_EQ(text.size(), ours.size());
    for (int i = 0; i < text.size(); ++i)
        EXPECT_EQ(text[i], QString::fromUtf8(cases[i].expected)) << cases[i].n;
}

TEST(GregorianToHebrew, KnownDates) {
    const struct {
        int d, m, y;
        THebrewDate expected;
    } cases[] = {
        {1, 1, 2000, {22, 3, 5760, 6, 1}},  // 23 Tevet, a Saturday; 5760 has 385 days
        {30, 9, 2008, {0, 0, 5769, 2, 0}},  // Rosh Hashana 5769, a regular year
        {1, 3, 2000, {23, 12, 5760, 3, 1}}, // 24 Adar I of a leap year
        {16, 3, 2014, {13, 13, 5774, 0, 1}},
        {1, 3, 2010, {14, 5, 5770, 1, 1}}, // Shushan Purim of a common year
    };
    for (const auto &c : cases) {
        const THebrewDate *h = GregorianToHebrew(c.d, c.m, c.y);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->day, c.expected.day) << c.d << "." << c.m << "." << c.y;
        EXPECT_EQ(h->month, c.expected.month) << c.d << "." << c.m << "." << c.y;
        EXPECT_EQ(h->year, c.expected.year) << c.d << "." << c.m << "." << c.y;
        EXPECT_EQ(h->weekday, c.expected.weekday) << c.d << "." << c.m << "." << c.y;
        EXPECT_EQ(h->yearKind, c.expected.yearKind) << c.d << "." << c.m << "." << c.y;
    }
}

// Days and months outside their ranges count on from the given month, in
// both directions, and dates outside the supported span give no result.
TEST(GregorianToHebrew, CountsOnAndStopsAtTheSpan) {
    // Copies the first result before the second call, so the comparison holds even if both calls
    // return pointers to the same storage; a null second result counts as different.
    const auto same = [](const THebrewDate *a, int d, int m, int y) {
        THebrewDate first = *a;
        const THebrewDate *b = GregorianToHebrew(d, m, y);
        return b && first.day == b->day && first.month == b->month && first.year == b->year &&
               first.weekday == b->weekday;
    };
    // span is the number of days from 1990-01-01 to 2024-01-01, so day 1 - span of January 2024 is
    // 1 January 1990, and day 1 + span of January 1990 is 1 January 2024.
    const int span = static_cast<int>(QDate(1990, 1, 1).daysTo(QDate(2024, 1, 1)));
    EXPECT_TRUE(same(GregorianToHebrew(1 - span, 1, 2024), 1, 1, 1990));
    EXPECT_TRUE(same(GregorianToHebrew(1 + span, 1, 1990), 1, 1, 2024));
    // Day 0 of March is 29 February in the leap year 2024, month 13 of 2023 is January 2024, and
    // month 0 of 2024 is December 2023.
    EXPECT_TRUE(same(GregorianToHebrew(0, 3, 2024), 29, 2, 2024));
    EXPECT_TRUE(same(GregorianToHebrew(1, 13, 2023), 1, 1, 2024));
    EXPECT_TRUE(same(GregorianToHebrew(1, 0, 2024), 1, 12, 2023));
    // A year a hundred million years off that the months bring back.
    EXPECT_TRUE(same(GregorianToHebrew(3981207, -1194359409, 100000000), 1, 1, 2024));

    // These checks pin the edges of the span. Gregorian year 1 maps to Hebrew 3761, while 31
    // December of year 0 is outside. 1 January 6239 still falls in 9999, but 31 December 6239 does
    // not. Extreme int32 inputs give null.
    ASSERT_NE(GregorianToHebrew(1, 1, 1), nullptr);
    EXPECT_EQ(GregorianToHebrew(1, 1, 1)->year, 3761);
    EXPECT_EQ(GregorianToHebrew(31, 12, 0), nullptr);
    ASSERT_NE(GregorianToHebrew(1, 1, 6239), nullptr);
    EXPECT_EQ(GregorianToHebrew(1, 1, 6239)->year, 9999);
    EXPECT_EQ(GregorianToHebrew(31, 12, 6239), nullptr);
    EXPECT_EQ(GregorianToHebrew(INT32_MAX, INT32_MAX, INT32_MAX), nullptr);
    EXPECT_EQ(GregorianToHebrew(INT32_MIN, INT32_MIN, INT32_MIN), nullptr);
}

// Every day of 1900-2100 against hebcal: day, month (Adar I and II apart),
// year and weekday; the kind of year against the year's length there.
TEST(GregorianToHebrew, AgreesWithHebcalFrom1900To2100) {
    VTEST_REQUIRE_TOOL("hebcal");
    const QList<THebcalLine> lines =
        RunHebcal({QStringLiteral("-d"), QStringLiteral("-h"), QStringLiteral("-x")}, 1900, 201);
    // One line per day from 1900-01-01 through 2100-12-31, so the count equals the days to
    // 2101-01-01.
    ASSERT_EQ(lines.size(), QDate(1900, 1, 1).daysTo(QDate(2101, 1, 1)));

    const QHash<QString, int> months = {
        {QStringLiteral("Tishrei"), 0}, {QStringLiteral("Cheshvan"), 1},
        {QStringLiteral("Kislev"), 2},  {QStringLiteral("Tevet"), 3},
        {QStringLiteral("Sh'vat"), 4},  {QStringLiteral("Adar"), 5},
        {QStringLiteral("Nisan"), 6},   {QStringLiteral("Iyyar"), 7},
        {QStringLiteral("Sivan"), 8},   {QStringLiteral("Tamuz"), 9},
        {QStringLiteral("Av"), 10},     {QStringLiteral("Elul"), 11},
        {QStringLiteral("Adar I"), 12}, {QStringLiteral("Adar II"), 13},
    };
    // Matches lines such as "23rd of Tevet, 5760", capturing the day, the month name and the year.
    static const QRegularExpression re(QStringLiteral("^(\\d+)(?:st|nd|rd|th) of (.+), (\\d+)$"));
    QMap<int, int> yearLength;
    QMap<int, int> yearKind;
    int failures = 0;
    for (const THebcalLine &line : lines) {
        const QRegularExpressionMatch m = re.match(line.text);
        ASSERT_TRUE(m.hasMatch()) << line.text.toStdString();
        ASSERT_TRUE(months.contains(m.captured(2))) << line.text.toStdString();
        const int day = m.captured(1).toInt();
        const int month = months.value(m.captured(2));
        const int year = m.captured(3).toInt();

        const QDate g = line.date;
        const THebrewDate *h = GregorianToHebrew(g.day(), g.month(), g.year());
        ASSERT_NE(h, nullptr);
        // The library's day is zero-based, hence the +1. QDate numbers Monday 1 to Sunday 7, so %
        // 7 makes Sunday 0 and Saturday 6.
        if (h->day + 1 != day || h->month != month || h->year != year ||
            h->weekday != g.dayOfWeek() % 7) {
            ADD_FAILURE() << g.toString(Qt::ISODate).toStdString() << ": hebcal "
                          << line.text.toStdString() << ", ours " << h->day + 1 << "/"
                          << h->month << "/" << h->year << " weekday " << h->weekday;
            if (++failures > 20)
                return;
        }
        // Counts the days hebcal gives each Hebrew year and keeps the kind our code reported for
        // it.
        ++yearLength[year];
        yearKind[year] = h->yearKind;
    }
    // The first and last Hebrew years are cut off by the span.
    yearLength.remove(yearLength.firstKey());
    yearLength.remove(yearLength.lastKey());
    // A year has 353 to 355 or 383 to 385 days, so length % 10 - 4 is -1, 0 or 1; 354 gives 0 and
    // 385 gives 1.
    for (auto it = yearLength.cbegin(); it != yearLength.cend(); ++it)
        EXPECT_EQ(yearKind.value(it.key()), it.value() % 10 - 4) << it.key();
}

TEST(HolidayTable, IsBuiltOnceAndFreed) {
    // After two builds there must still be one valid table: every record has a name shorter than
    // kHolidayNameSize and one of the three kinds.
    BuildHolidayTable();
    BuildHolidayTable();
    for (std::size_t i = 0; i < kHolidayCount; ++i) {
        const THolidayRecord *r = HolidayRecord(i);
        ASSERT_NE(r, nullptr) << i;
        EXPECT_LT(std::strlen(r->name), kHolidayNameSize);
        EXPECT_TRUE(std::string(r->kind) == "holiday" || std::string(r->kind) == "happyDay" ||
                    std::string(r->kind) == "sadday")
            << i;
    }
    // An index equal to kHolidayCount is past the end and yields null.
    EXPECT_EQ(HolidayRecord(kHolidayCount), nullptr);
    EXPECT_TRUE(HolidayRecord(25)->extraRule); // 3 Tevet
    EXPECT_EQ(HolidayRecord(43)->weekdays->from, 2);
    EXPECT_EQ(HolidayRecord(43)->years->to, 99999);

    // Once the table is freed, records are null and FindHoliday finds nothing even on Rosh
    // Hashana, emptying both prefilled buffers. The date arithmetic itself still works.
    FreeHolidayTable();
    EXPECT_EQ(HolidayRecord(0), nullptr);
    const THebrewDate *h = GregorianToHebrew(30, 9, 2008);
    char name[kHolidayNameSize] = "x";
    char kind[kHolidayKindSize] = "x";
    EXPECT_FALSE(FindHoliday(*h, 30, 9, 2008, name, kind));
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(kind, "");
}
