// The library as the program sees it: opened by absolute path, its exports
// bound by name, its texts judged through iconv and hebcal.

#include "hebrewcal/kalvend.h"
#include "hebrewcal/tests/hebcal_reference.h"

#include "tests/support/test_support.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <array>
#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <memory>

namespace {

// Holds one GetHebrewDate call: its return value and the three texts, each cut at its first NUL or
// at the buffer end.
struct TDayResult {
    int result = 0;
    QByteArray date;
    QByteArray name;
    QByteArray kind;
};

// Opens the library afresh for each test by absolute path and binds both text exports by name.
// TearDown closes the handle, so a test that closes it itself must set handle_ to null.
class KalvendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW resolves every symbol at load, so a missing one fails here. RTLD_LOCAL keeps
        // the library's symbols out of the global scope.
        handle_ = dlopen(KALVEND_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        date_ = reinterpret_cast<TGetHebrewDateProc>(dlsym(handle_, "GetHebrewDate"));
        title_ = reinterpret_cast<TGetMonthTitleProc>(dlsym(handle_, "GetMonthTitle"));
        ASSERT_NE(date_, nullptr);
        ASSERT_NE(title_, nullptr);
    }
    // handle_ is null when SetUp failed or a test already closed the library.
    void TearDown() override {
        if (handle_)
            dlclose(handle_);
    }

    // The buffers start zeroed and are read with qstrnlen, so an unterminated text yields at most
    // KALVEND_BUFFER_SIZE bytes rather than a read past the end.
    TDayResult Day(int d, int m, int y) const {
        std::array<char, KALVEND_BUFFER_SIZE> date{}, name{}, kind{};
        TDayResult r;
        r.result = date_(d, m, y, date.data(), name.data(), kind.data());
        r.date = QByteArray(date.data(), static_cast<qsizetype>(qstrnlen(date.data(), date.size())));
        r.name = QByteArray(name.data(), static_cast<qsizetype>(qstrnlen(name.data(), name.size())));
        r.kind = QByteArray(kind.data(), static_cast<qsizetype>(qstrnlen(kind.data(), kind.size())));
        return r;
    }
    QByteArray Title(int m, int y) const {
        std::array<char, KALVEND_BUFFER_SIZE> text{};
        const int n = title_(m, y, text.data());
        const auto len = static_cast<qsizetype>(qstrnlen(text.data(), text.size()));
        // The returned count must equal the text's length, for example 0 for an empty title.
        EXPECT_EQ(n, len) << m << "/" << y;
        return QByteArray(text.data(), len);
    }

    void *handle_ = nullptr;
    TGetHebrewDateProc date_ = nullptr;
    TGetMonthTitleProc title_ = nullptr;
};

} // namespace

// Takes the dynamic symbols the library defines and requires exactly these four names. fnKalvend
// must return 42 and nKalvend must resolve.
TEST_F(KalvendTest, ExportsExactlyTheFourNames) {
    VTEST_REQUIRE_TOOL("nm");
    const vtest::ToolResult r =
        vtest::RunTool(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                              QStringLiteral(KALVEND_LIBRARY_PATH)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QSet<QString> names;
    for (const QString &line : QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
        // nm lines hold address, type and name; the part of the name from '@' on, a symbol
        // version, is dropped.
        if (f.size() == 3 && f[1] != u'A') // version nodes are absolute symbols
            names.insert(f[2].section(u'@', 0, 0));
    }
    EXPECT_EQ(names, (QSet<QString>{QStringLiteral("GetHebrewDate"), QStringLiteral("GetMonthTitle"),
                                    QStringLiteral("fnKalvend"), QStringLiteral("nKalvend")}));

    using TFn = int32_t (*)();
    const auto fn = reinterpret_cast<TFn>(dlsym(handle_, "fnKalvend"));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(), 42);
    EXPECT_NE(dlsym(handle_, "nKalvend"), nullptr);
}

// All texts go through one FromCp1255 call, three per case in the order date, name, kind, so case
// i sits at 3i, 3i+1 and 3i+2. The result must be 1 exactly when a holiday name is expected.
TEST_F(KalvendTest, DatesAndHolidays) {
    VTEST_REQUIRE_TOOL("iconv");
    const struct {
        int d, m, y;
        const char *date; // UTF-8; null: not checked
        const char *name;
        const char *kind;
    } cases[] = {
        {30, 9, 2008, "א' תשרי", "ראש השנה", "holiday"},
        {16, 10, 2008, "י\"ז תשרי", "ב דחוה\"מ", "holiday"},
        {17, 4, 2010, "ג' אייר", "", ""}, // a Saturday
        {18, 4, 2010, "ד' אייר", "ע.יום הזכרון", "sadday"},
        {19, 4, 2010, "ה' אייר", "יום הזכרון", "sadday"},
        {20, 4, 2010, "ו' אייר", "יום העצמאות", "holiday"},
        {16, 3, 2014, "י\"ד אדר ב'", "פורים", "happyDay"},
        {14, 2, 2014, "י\"ד אדר א'", "פורים קטן", "happyDay"},
        {10, 12, 2010, "ג' טבת", "", ""},          // Kislev 5771 had 30 days
        {29, 12, 2000, "ג' טבת", "חנוכה", "happyDay"}, // Kislev 5761 had 29
        {28, 2, 2021, "ט\"ז אדר", "שושן פורים", "happyDay"},   // a Sunday
        {27, 3, 2005, "ט\"ז אדר ב'", "שושן פורים", "happyDay"}, // a Sunday
        {2, 3, 2010, "ט\"ז אדר", "", ""},                       // a Tuesday
    };
    QList<QByteArray> ours;
    QList<int> results;
    for (const auto &c : cases) {
        const TDayResult r = Day(c.d, c.m, c.y);
        ours << r.date << r.name << r.kind;
        results << r.result;
    }
    const QStringList text = FromCp1255(ours);
    ASSERT_EQ(text.size(), ours.size());
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(QStringLiteral("%1.%2.%3").arg(c.d).arg(c.m).arg(c.y).toStdString());
        EXPECT_EQ(text[3 * i], QString::fromUtf8(c.date));
        EXPECT_EQ(text[3 * i + 1], QString::fromUtf8(c.name));
        EXPECT_EQ(text[3 * i + 2], QString::fromUtf8(c.kind));
        EXPECT_EQ(results[i], *c.name ? 1 : 0);
    }

    // The September 2008 title spans the end of 5768 and the start of 5769, so both months carry
    // their own year.
    const QStringList title = FromCp1255({Title(9, 2008)});
    ASSERT_EQ(title.size(), 1);
    EXPECT_EQ(title[0], QStringLiteral("אלול ה'תשס\"ח - תשרי ה'תשס\"ט"));
}

// Whatever a script passes, nothing is written beyond the 50 bytes of a
// buffer, every text ends within them, and dates outside the supported span
// empty all texts.
TEST_F(KalvendTest, KeepsToTheBuffersForAnyInput) {
    // Covers int limits and small and boundary values for days, months and the year span, each
    // tried as day, month and year: 15³ = 3375 combinations.
    const int values[] = {INT_MIN, INT_MIN + 1, -100000, -1, 0, 1, 2, 12, 13, 31, 9999,
                          6239, 100000, INT_MAX - 1, INT_MAX};
    const auto terminated = [](const char *b) {
        return std::memchr(b, 0, KALVEND_BUFFER_SIZE) != nullptr;
    };
    for (const int d : values) {
        for (const int m : values) {
            for (const int y : values) {
                // Exact-size heap buffers, so AddressSanitizer sees any overrun.
                auto date = std::make_unique<char[]>(KALVEND_BUFFER_SIZE);
                auto name = std::make_unique<char[]>(KALVEND_BUFFER_SIZE);
                auto kind = std::make_unique<char[]>(KALVEND_BUFFER_SIZE);
                auto title = std::make_unique<char[]>(KALVEND_BUFFER_SIZE);
                // name and kind start full of 'x' with no NUL, so they pass the check below only
                // if GetHebrewDate writes a terminator into them; date starts zeroed by
                // make_unique.
                std::memset(name.get(), 'x', KALVEND_BUFFER_SIZE);
                std::memset(kind.get(), 'x', KALVEND_BUFFER_SIZE);
                date_(d, m, y, date.get(), name.get(), kind.get());
                ASSERT_TRUE(terminated(date.get()) && terminated(name.get()) &&
                            terminated(kind.get()))
                    << d << "/" << m << "/" << y;
                const int n = title_(m, y, title.get());
                ASSERT_TRUE(terminated(title.get()));
                ASSERT_EQ(n, static_cast<int>(std::strlen(title.get())));
            }
        }
    }

    // Year INT_MAX is outside the span: all texts are empty and the result is 0. A negative year
    // gives an empty title.
    TDayResult far = Day(1, 1, INT_MAX);
    EXPECT_EQ(far.date, "");
    EXPECT_EQ(far.name, "");
    EXPECT_EQ(far.result, 0);
    EXPECT_EQ(Title(1, -5), "");
    // Null buffers are accepted. The date call still returns 1 for Rosh Hashana, and the title
    // call reports 0 written.
    EXPECT_EQ(date_(30, 9, 2008, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(title_(9, 2008, nullptr), 0);
}

// The holiday table is built on load and freed on unload; a second load
// builds it again.
TEST_F(KalvendTest, TableLivesFromLoadToUnload) {
    // After the last handle closes, RTLD_NOLOAD must find no loaded copy. The reopen through
    // SetUp() therefore runs the load-time table build again, and the holiday is found once more.
    EXPECT_EQ(Day(30, 9, 2008).result, 1);
    dlclose(handle_);
    // Cleared so TearDown does not close the same handle a second time.
    handle_ = nullptr;
    EXPECT_EQ(dlopen(KALVEND_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "the library stays loaded after its last handle closed";
    SetUp();
    EXPECT_EQ(Day(30, 9, 2008).result, 1);
    EXPECT_EQ(Day(30, 9, 2008).kind, "holiday");
}

// Every day of 1900-2100: our date text against hebcal's Hebrew output, and
// every month's title against the first and last day hebcal gives for it.
TEST_F(KalvendTest, DateTextsAndMonthTitlesAgreeWithHebcal) {
    VTEST_REQUIRE_TOOL("hebcal");
    VTEST_REQUIRE_TOOL("iconv");
    // Same per-day run as the English check, but with Hebrew names, which NormalizeHebrew brings
    // to our spelling.
    const QList<THebcalLine> lines =
        RunHebcal({QStringLiteral("-d"), QStringLiteral("-h"), QStringLiteral("-x"),
                   QStringLiteral("--lang"), QStringLiteral("he")},
                  1900, 201);
    ASSERT_EQ(lines.size(), QDate(1900, 1, 1).daysTo(QDate(2101, 1, 1)));

    // hebcal's day, month and year words; the year already carries the thousands prefix.
    struct THebrewDay {
        QString day, month, year;
    };
    QHash<QDate, THebrewDay> reference;
    QList<QByteArray> ours;
    for (const THebcalLine &line : lines) {
        // Split on spaces: the first word is the day, the last is the year, and everything between
        // is the month, which may be two words as in Adar II.
        const QStringList f = NormalizeHebrew(line.text).split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(f.size(), 3) << line.text.toStdString();
        // The year comes without its thousands; all of these lie in the 5000s.
        reference.insert(line.date, {f.first(), f.mid(1, f.size() - 2).join(u' '),
                                     QStringLiteral("ה'") + f.last()});
        // ours holds one date text per hebcal line first, then one title per Gregorian month, so
        // the titles start at index lines.size().
        ours << Day(line.date.day(), line.date.month(), line.date.year()).date;
    }
    QList<QDate> months;
    // 201 years of 12 months give 2412 titles.
    for (int y = 1900; y <= 2100; ++y)
        for (int m = 1; m <= 12; ++m) {
            months << QDate(y, m, 1);
            ours << Title(m, y);
        }

    const QStringList text = FromCp1255(ours);
    ASSERT_EQ(text.size(), ours.size());
    int failures = 0;
    for (int i = 0; i < lines.size() && failures < 20; ++i) {
        // The expected date text is the day and month, without the year.
        const THebrewDay &h = reference[lines[i].date];
        const QString expected = h.day + u' ' + h.month;
        if (text[i] != expected) {
            ++failures;
            ADD_FAILURE() << lines[i].date.toString(Qt::ISODate).toStdString() << ": ours "
                          << text[i].toStdString() << ", hebcal " << expected.toStdString();
        }
    }
    // Each title is derived from the Hebrew dates of the month's first and last Gregorian day.
    // Both years appear if the years differ, one shared year if only the month changes, and a
    // single month otherwise.
    for (int i = 0; i < months.size() && failures < 20; ++i) {
        const QDate first = months[i];
        const THebrewDay &a = reference[first];
        // addDays(daysInMonth() - 1) is the month's last day, for example 30 September for
        // September.
        const THebrewDay &b = reference[first.addDays(first.daysInMonth() - 1)];
        QString expected;
        if (a.year != b.year)
            expected = a.month + u' ' + a.year + QStringLiteral(" - ") + b.month + u' ' + b.year;
        else if (a.month != b.month)
            expected = a.month + QStringLiteral(" - ") + b.month + u' ' + b.year;
        else
            expected = a.month + u' ' + a.year;
        const QString &got = text[lines.size() + i];
        if (got != expected) {
            ++failures;
            ADD_FAILURE() << first.toString(QStringLiteral("yyyy-MM")).toStdString() << ": ours "
                          << got.toStdString() << ", hebcal " << expected.toStdString();
        }
    }
}

namespace {

// hebcal's Israeli holidays under the table's names and kinds. Events of
// hebcal that the table does not know (Rosh Chodesh, special Sabbaths, Erev
// Purim, ...) are left out of the comparison.
QHash<QString, QPair<QString, QString>> HebcalHolidayNames() {
    const QString holiday = QStringLiteral("holiday");
    const QString happy = QStringLiteral("happyDay");
    const QString sad = QStringLiteral("sadday");
    // Keys are hebcal's English event names without a trailing year. Both Rosh Hashana days map to
    // one name, as do both forms of Tish'a B'Av.
    QHash<QString, QPair<QString, QString>> map = {
        {QStringLiteral("Rosh Hashana"), {QStringLiteral("ראש השנה"), holiday}},
        {QStringLiteral("Rosh Hashana II"), {QStringLiteral("ראש השנה"), holiday}},
        {QStringLiteral("Erev Rosh Hashana"), {QStringLiteral("ע.ראש השנה"), happy}},
        {QStringLiteral("Tzom Gedaliah"), {QStringLiteral("צום גדליה"), sad}},
        {QStringLiteral("Erev Yom Kippur"), {QStringLiteral("ע.יום כיפור"), happy}},
        {QStringLiteral("Yom Kippur"), {QStringLiteral("יום כיפור"), holiday}},
        {QStringLiteral("Erev Sukkot"), {QStringLiteral("ע.סוכות"), happy}},
        {QStringLiteral("Sukkot I"), {QStringLiteral("סוכות"), holiday}},
        {QStringLiteral("Sukkot VII (Hoshana Raba)"), {QStringLiteral("הושענא רבה"), holiday}},
        {QStringLiteral("Shmini Atzeret"), {QStringLiteral("שמחת תורה"), holiday}},
        {QStringLiteral("Chanukah: 1 Candle"), {QStringLiteral("ע.חנוכה"), happy}},
        {QStringLiteral("Chanukah: 8th Day"), {QStringLiteral("חנוכה"), happy}},
        {QStringLiteral("Asara B'Tevet"), {QStringLiteral("תענית"), sad}},
        {QStringLiteral("Tu BiShvat"), {QStringLiteral("ראש השנה לאילנות"), happy}},
        {QStringLiteral("Ta'anit Esther"), {QStringLiteral("תענית אסתר"), sad}},
        {QStringLiteral("Purim"), {QStringLiteral("פורים"), happy}},
        {QStringLiteral("Shushan Purim"), {QStringLiteral("שושן פורים"), happy}},
        {QStringLiteral("Purim Katan"), {QStringLiteral("פורים קטן"), happy}},
        {QStringLiteral("Erev Pesach"), {QStringLiteral("ע.פסח"), happy}},
        {QStringLiteral("Pesach I"), {QStringLiteral("פסח"), holiday}},
        {QStringLiteral("Pesach VII"), {QStringLiteral("שביעי של פסח"), holiday}},
        {QStringLiteral("Yom HaShoah"), {QStringLiteral("יום השואה"), sad}},
        {QStringLiteral("Yom HaZikaron"), {QStringLiteral("יום הזכרון"), sad}},
        {QStringLiteral("Yom HaAtzma'ut"), {QStringLiteral("יום העצמאות"), holiday}},
        {QStringLiteral("Lag BaOmer"), {QStringLiteral("ל\"ג בעומר"), happy}},
        {QStringLiteral("Yom Yerushalayim"), {QStringLiteral("יום שחרור ירושלים"), happy}},
        {QStringLiteral("Erev Shavuot"), {QStringLiteral("ע.שבועות"), happy}},
        {QStringLiteral("Shavuot I"), {QStringLiteral("שבועות"), holiday}},
        {QStringLiteral("Tzom Tammuz"), {QStringLiteral("תענית"), sad}},
        {QStringLiteral("Tish'a B'Av"), {QStringLiteral("צום תשעה באב"), sad}},
        {QStringLiteral("Tish'a B'Av (observed)"), {QStringLiteral("צום תשעה באב"), sad}},
    };
    // The Chol HaMoed days II to VI of Sukkot and Pesach become the table's names with the letters
    // א to ה. For example, "Sukkot III (CH''M)" maps to "ב דחוה"מ".
    const char *const cholHamoed[] = {"א", "ב", "ג", "ד", "ה"};
    const char *const roman[] = {"II", "III", "IV", "V", "VI"};
    for (int i = 0; i < 5; ++i) {
        const QString name = QString::fromUtf8(cholHamoed[i]) + QStringLiteral(" דחוה\"מ");
        for (const char *feast : {"Sukkot", "Pesach"})
            map.insert(QStringLiteral("%1 %2 (CH''M)").arg(QLatin1String(feast), QLatin1String(roman[i])),
                       {name, holiday});
    }
    // Candles 2 to 8 all map to plain Chanukah; only the first candle maps to the eve name above.
    for (int n = 2; n <= 8; ++n)
        map.insert(QStringLiteral("Chanukah: %1 Candles").arg(n), {QStringLiteral("חנוכה"), happy});
    return map;
}

// Holds one Gregorian day as both sides see it: hebcal's Hebrew day and month name, our holiday
// name, and hebcal's mapped name and kind. hebcal's fields stay empty when it lists nothing the
// table knows.
struct TCalendarDay {
    QDate date;
    int hebrewDay = 0;
    QString hebrewMonth;
    QString ours; // holiday name, UTF-8
    QString theirs;
    QString theirsKind;
};

// Where the table deliberately differs from hebcal's Israeli calendar.
struct TKnownDifference {
    const char *what;
    // applies picks out the days this difference explains, and seen counts them; in a run with no
    // failures, every entry must be seen at least once.
    std::function<bool(const TCalendarDay &)> applies;
    int seen = 0;
};

} // namespace

// Every day of 1950-2100: the table's holiday against hebcal -i.
TEST_F(KalvendTest, HolidaysAgreeWithHebcalIsraeliCalendar) {
    VTEST_REQUIRE_TOOL("hebcal");
    VTEST_REQUIRE_TOOL("iconv");
    // This run lists holidays, so each day's date line is followed by zero or more event lines.
    const QList<THebcalLine> lines =
        RunHebcal({QStringLiteral("-d"), QStringLiteral("-i")}, 1950, 151);
    ASSERT_FALSE(lines.isEmpty());

    const auto names = HebcalHolidayNames();
    static const QRegularExpression dateLine(
        QStringLiteral("^(\\d+)(?:st|nd|rd|th) of (.+), (\\d+)$"));
    // Strips a space and four trailing digits from an event, so names that carry a year match the
    // map keys.
    static const QRegularExpression yearSuffix(QStringLiteral(" \\d{4}$"));
    QList<TCalendarDay> days;
    QList<QByteArray> ours;
    for (const THebcalLine &line : lines) {
        const QRegularExpressionMatch m = dateLine.match(line.text);
        // A date line opens a new day and queues our name and kind for it, two entries per day.
        if (m.hasMatch()) {
            TCalendarDay d;
            d.date = line.date;
            d.hebrewDay = m.captured(1).toInt();
            d.hebrewMonth = m.captured(2);
            days << d;
            const TDayResult r = Day(d.date.day(), d.date.month(), d.date.year());
            ours << r.name << r.kind;
            continue;
        }
        // Any other line is an event and must follow the date line of the same day.
        ASSERT_FALSE(days.isEmpty() || days.last().date != line.date) << line.text.toStdString();
        QString event = line.text;
        event.remove(yearSuffix);
        const auto it = names.constFind(event);
        if (it == names.cend())
            continue;
        // Two known events on one day must map to the same name, since our side gives only one
        // name per day.
        EXPECT_TRUE(days.last().theirs.isEmpty() || days.last().theirs == it->first)
            << line.date.toString(Qt::ISODate).toStdString();
        days.last().theirs = it->first;
        days.last().theirsKind = it->second;
    }
    // Every day from 1950 through 2100 must have had its date line.
    ASSERT_EQ(days.size(), QDate(1950, 1, 1).daysTo(QDate(2101, 1, 1)));

    const QStringList text = FromCp1255(ours);
    ASSERT_EQ(text.size(), ours.size());

    // Matches Adar of a common year or Adar II of a leap year.
    const auto isAdar = [](const TCalendarDay &d) {
        return d.hebrewMonth == u"Adar" || d.hebrewMonth == u"Adar II";
    };
    TKnownDifference known[] = {
        {"Isru Chag after Sukkot, Pesach and Shavuot",
         [](const TCalendarDay &d) {
             return d.ours == QStringLiteral("אסרו חג") &&
                    ((d.hebrewMonth == u"Tishrei" && d.hebrewDay == 23) ||
                     (d.hebrewMonth == u"Nisan" && d.hebrewDay == 22) ||
                     (d.hebrewMonth == u"Sivan" && d.hebrewDay == 7));
         }},
        {"the eve of Yom HaZikaron",
         [](const TCalendarDay &d) { return d.ours == QStringLiteral("ע.יום הזכרון"); }},
        {"the eve of Lag BaOmer, 17 Iyar",
         [](const TCalendarDay &d) { return d.ours == QStringLiteral("ע.ל\"ג בעומר"); }},
        {"Shushan Purim Katan, 15 Adar I",
         [](const TCalendarDay &d) { return d.ours == QStringLiteral("שושן פורים קטן"); }},
        {"Shushan Purim kept on 15 Adar (II) when that is a Saturday; hebcal has it on the Sunday only",
         [&](const TCalendarDay &d) {
             // Saturday is 6 in QDate's dayOfWeek, and the case counts only when hebcal names
             // nothing that day.
             return d.ours == QStringLiteral("שושן פורים") && isAdar(d) && d.hebrewDay == 15 &&
                    d.date.dayOfWeek() == 6 && d.theirs.isEmpty();
         }},
        {"Yom HaShoah before 1959, which the table leaves out",
         [](const TCalendarDay &d) {
             return d.ours.isEmpty() && d.theirs == QStringLiteral("יום השואה") &&
                    d.date.year() < 1959;
         }},
        {"Yom Yerushalayim 1967, the day itself, which hebcal marks from 1968",
         [](const TCalendarDay &d) {
             return d.ours == QStringLiteral("יום שחרור ירושלים") && d.theirs.isEmpty() &&
                    d.date.year() == 1967;
         }},
    };

    // The loop stops after 20 failures. agreed counts the days on which both sides name the same
    // holiday; days where both are empty are excluded.
    int failures = 0;
    int agreed = 0;
    for (int i = 0; i < days.size() && failures < 20; ++i) {
        TCalendarDay &d = days[i];
        d.ours = text[2 * i];
        const QString &kind = text[2 * i + 1];
        // Equal names still need equal kinds; two empty names expect an empty kind.
        if (d.ours == d.theirs) {
            if (kind != d.theirsKind) {
                ++failures;
                ADD_FAILURE() << d.date.toString(Qt::ISODate).toStdString() << ": kind "
                              << kind.toStdString();
            }
            agreed += d.theirs.isEmpty() ? 0 : 1;
            continue;
        }
        bool explained = false;
        // The first matching known difference explains the day; a mismatch that no entry explains
        // is a failure.
        for (TKnownDifference &k : known)
            if (k.applies(d)) {
                ++k.seen;
                explained = true;
                break;
            }
        if (!explained) {
            ++failures;
            ADD_FAILURE() << d.date.toString(Qt::ISODate).toStdString() << " (" << d.hebrewDay
                          << " " << d.hebrewMonth.toStdString() << ", weekday "
                          << d.date.dayOfWeek() << "): ours '" << d.ours.toStdString()
                          << "', hebcal '" << d.theirs.toStdString() << "'";
        }
    }
    // Checked only when nothing failed: more than 151 × 40 = 6040 named days must agree, and every
    // listed difference must have occurred.
    if (failures == 0) {
        EXPECT_GT(agreed, 151 * 40); // about 45 named days a year
        for (const TKnownDifference &k : known)
            EXPECT_GT(k.seen, 0) << "listed difference never seen: " << k.what;
    }
}
