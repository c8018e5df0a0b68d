// TDateTime: days since 30 December 1899 as a double, the fraction being
// the time of day. Encoding, decoding and FormatDateTime as Delphi has them.

#include "graphics/script/pascal/runtime_library.h"

#include <QDate>

#include <cmath>

namespace pascal {

namespace {

// Every TDateTime is scaled by this to whole milliseconds, so times are handled as integers and
// the fraction of a day never drifts.
constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kUnixDelta = 25569; // 1 January 1970

// Gregorian rule: a year divisible by 100 is a leap year only when it is also divisible by 400, so
// 1900 is not a leap year and 2000 is.
bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Callers must pass m in 1..12; TryEncodeDate checks the month before it gets here, because the ||
// stops at the first failing test.
int MonthDays(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls last in the counted year. Trace for 1970-01-01: y becomes 1969, era 4, yoe 369,
    // doy 306, doe 135080, and 4*146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the March-based year: March is month 0, so m + 9 maps January to 10 and February to
    // 11.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil: splits a day count into a 400-year era, the year within it and the day
// within a March-based year, then maps back to a civil month and adds one to the year for January
// and February.
void CivilFromDays(int64_t z, int *y, int *m, int *d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    *d = int(doy - (153 * mp + 2) / 5 + 1);
    *m = int(mp < 10 ? mp + 3 : mp - 9);
    *y = int(yoe + era * 400 + (*m <= 2));
}

// Days 0001-01-01 .. 9999-12-31 as TDateTime values.
constexpr double kMinDate = -693593.0;
// kMaxDate is 10000-01-01 and is excluded, so any value that passes decodes to a year in 1..9999.
constexpr double kMaxDate = 2958466.0;

// Rounding to the nearest millisecond before splitting keeps values such as 0.1 days from decoding
// as 2:23:59.999. Division truncates toward zero and the time part is taken as an absolute value,
// so -1.25 gives days -1 and 6:00. This is the sign rule TDateTime uses before 1899-12-30.
void Split(double dt, int64_t *days, int64_t *ms) {
    if (!std::isfinite(dt) || dt < kMinDate || dt >= kMaxDate)
        Raise(QStringLiteral("EConvertError"), QStringLiteral("Invalid date/time value"));
    const int64_t total = int64_t(std::nearbyint(dt * double(kMsPerDay)));
    *days = total / kMsPerDay;
    *ms = (total < 0 ? -total : total) % kMsPerDay;
}

// Used when the locale's short format cannot be read: day-month-year with '/'.
struct DateNames {
    QString shortDate = QStringLiteral("dd/mm/yyyy");
    QString longDate = QStringLiteral("dddd, d mmmm yyyy");
    QChar dateSep = u'/';
    QString order = QStringLiteral("dmy");
};

// The short date format of the default locale, spelt as Delphi does.
DateNames LocaleDateNames() {
    DateNames n;
    // Walks the Qt short format and records the order in which d, M and y first appear, together
    // with the first non-letter after a field. For example "M/d/yy" gives order "mdy" and
    // shortDate "m/d/yyyy", and "dd.MM.yyyy" gives "dd.mm.yyyy".
    const QString q = QLocale().dateFormat(QLocale::ShortFormat);
    QString order, fmt;
    QChar sep;
    // i is moved forward inside the body, since quoted text and runs of one letter are consumed
    // whole.
    for (qsizetype i = 0; i < q.size();) {
        const QChar c = q[i];
        // Quoted literal text is dropped. A quote with no closing quote drops the rest of the
        // format.
        if (c == u'\'') {
            const qsizetype e = q.indexOf(u'\'', i + 1);
            i = e < 0 ? q.size() : e + 1;
            continue;
        }
        // Only the first run of each letter counts; later runs are skipped. The month is always
        // numeric here, so MMM also becomes mm. The year is always four digits.
        if (c == u'd' || c == u'M' || c == u'y') {
            qsizetype j = i;
            while (j < q.size() && q[j] == c)
                ++j;
            const qsizetype run = j - i;
            if (!order.contains(c.toLower())) {
                // A \x01 stands in for the separator, which may not be known until after this
                // field; it is replaced once the scan ends.
                if (!order.isEmpty())
                    fmt += u'\x01';
                order += c.toLower();
                if (c == u'd')
                    fmt += run >= 2 ? QStringLiteral("dd") : QStringLiteral("d");
                else if (c == u'M')
                    fmt += run == 2 || run >= 3 ? QStringLiteral("mm") : QStringLiteral("m");
                else
                    fmt += QStringLiteral("yyyy");
            }
            i = j;
            continue;
        }
        // Only the first non-letter found after a field is kept. Dots, dashes and slashes qualify;
        // letters such as a weekday name never do.
        if (sep.isNull() && !order.isEmpty() && !c.isLetter())
            sep = c;
        ++i;
    }
    // A format that lacks any of day, month or year cannot be mapped to the digit order StrToDate
    // needs, so the defaults are used in full.
    if (order.size() != 3)
        return n;
    // A space or comma would clash with StrToDate's splitting and the 'c' output, so '/' is used
    // in its place.
    if (sep.isNull() || sep.isSpace() || sep == u',')
        sep = u'/';
    n.order = order;
    n.dateSep = sep;
    n.shortDate = fmt.replace(u'\x01', sep);
    return n;
}

// Zero-pads on the left, for example Pad(5, 2) gives "05". Wider values are kept whole.
QString Pad(int v, int width) {
    return QString::number(v).rightJustified(width, u'0');
}

} // namespace

// Ranges are checked first, so MonthDays only sees a valid month. The result counts whole days
// from 1899-12-30: 1970-01-01 maps to 0 + 25569.
bool TryEncodeDate(int y, int m, int d, double *out) {
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > MonthDays(y, m))
        return false;
    *out = double(DaysFromCivil(y, m, d) + kUnixDelta);
    return true;
}

// Only the fraction of a day; 12:00:00.000 gives 43200000 / 86400000 = 0.5.
bool TryEncodeTime(int h, int n, int s, int ms, double *out) {
    if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
        return false;
    *out = double(((int64_t(h) * 60 + n) * 60 + s) * 1000 + ms) / double(kMsPerDay);
    return true;
}

// Split raises EConvertError for NaN, infinity or years outside 1..9999, so every caller that
// decodes inherits that check.
void DecodeDateTime(double dt, int *y, int *m, int *d, int *h, int *n, int *s, int *ms) {
    int64_t days, t;
    Split(dt, &days, &t);
    CivilFromDays(days - kUnixDelta, y, m, d);
    *h = int(t / 3600000);
    *n = int(t / 60000 % 60);
    *s = int(t / 1000 % 60);
    *ms = int(t % 1000);
}

// Expands a format one character at a time, in the letter set of Delphi's FormatDateTime, against
// the decoded parts. Letters are not case-sensitive, quoted text is copied as it stands and
// unknown characters pass through.
QString FormatDateTimeText(const QString &format, double dt) {
    int y, m, d, h, n, s, ms;
    DecodeDateTime(dt, &y, &m, &d, &h, &n, &s, &ms);
    int64_t days, t;
    Split(dt, &days, &t);
    // Day 0 (1899-12-30) was a Saturday, and (0 + 13) % 7 = 6. Adding 7 before the last % keeps
    // the index from going negative for days before that date.
    const int dow = int(((days % 7) + 7 + 6) % 7); // 0 = Sunday
    const QLocale loc;
    const DateNames names = LocaleDateNames();
    const QString lower = format.toLower();
    // The clock switches to 12 hours if any am/pm marker appears anywhere, so an 'h' placed before
    // "am/pm" is already rendered as 1..12.
    const bool twelve = lower.contains(QLatin1String("am/pm")) ||
                        lower.contains(QLatin1String("a/p")) ||
                        lower.contains(QLatin1String("ampm"));
    QString out;
    // An 'm' or 'mm' right after an hour field means minutes. Characters such as ':' and quoted
    // text do not clear this flag, so "hh:mm" prints minutes and "hh:mm dd/mm" prints the month.
    bool lastWasHour = false;
    int depth = 0;

    // Recursive so that c, ddddd, dddddd and t can expand to other formats. depth caps the nesting
    // at four levels, and deeper calls output nothing.
    std::function<void(const QString &)> put = [&](const QString &f) {
        if (++depth > 4) { // formats that name formats: bounded
            --depth;
            return;
        }
        qsizetype i = 0;
        const qsizetype len = f.size();
        // Length of the run of c, ignoring case, from i. It is measured before each field so that,
        // for example, "dddd" is read as one field and not four.
        const auto run = [&](QChar c) {
            qsizetype j = i;
            while (j < len && f[j].toLower() == c)
                ++j;
            return int(j - i);
        };
        while (i < len) {
            const QChar c = f[i];
            const QChar lc = c.toLower();
            if (c == u'\'' || c == u'"') {
                const qsizetype e = f.indexOf(c, i + 1);
                out += f.mid(i + 1, (e < 0 ? len : e) - i - 1);
                i = e < 0 ? len : e + 1;
                continue;
            }
            // "AM/PM" and "a/p" reproduce the case written in the format: "am/pm" gives "am" or
            // "pm", and "A/P" gives "A" or "P". "ampm" uses the locale texts. A lone 'a' is
            // copied.
            if (lc == u'a') {
                const QString rest = f.mid(i, 5).toLower();
                if (rest.startsWith(QLatin1String("am/pm"))) {
                    const QString v = h < 12 ? f.mid(i, 2) : f.mid(i + 3, 2);
                    out += v;
                    i += 5;
                    continue;
                }
                if (rest.startsWith(QLatin1String("a/p"))) {
                    out += h < 12 ? f.mid(i, 1) : f.mid(i + 2, 1);
                    i += 3;
                    continue;
                }
                if (rest.startsWith(QLatin1String("ampm"))) {
                    out += h < 12 ? loc.amText() : loc.pmText();
                    i += 4;
                    continue;
                }
                out += c;
                ++i;
                continue;
            }
            // The run is computed for every character, but only the letter cases below use it.
            const int r = run(lc);
            switch (lc.unicode()) {
            // The time is appended only when the value has a time-of-day part, so a pure date
            // prints without "00:00:00".
            case u'c':
                put(names.shortDate);
                if (t != 0) {
                    out += u' ';
                    put(QStringLiteral("hh:nn:ss"));
                }
                i += 1;
                lastWasHour = false;
                continue;
            // One d gives the day, two give it padded, three and four give the short and long
            // weekday name, five gives the short date and six the long date. A longer run consumes
            // six and starts again with the rest.
            case u'd':
                if (r == 1)
                    out += QString::number(d);
                else if (r == 2)
                    out += Pad(d, 2);
                else if (r == 3)
                    out += loc.dayName(dow == 0 ? 7 : dow, QLocale::ShortFormat);
                else if (r == 4)
                    out += loc.dayName(dow == 0 ? 7 : dow, QLocale::LongFormat);
                else if (r == 5)
                    put(names.shortDate);
                else
                    put(names.longDate);
                i += std::min(r, 6);
                lastWasHour = false;
                continue;
            case u'm':
                // Minutes take at most two letters; "hhmmm" therefore still reads the three m's as
                // a month name.
                if (lastWasHour && r <= 2) {
                    out += r == 1 ? QString::number(n) : Pad(n, 2);
                } else if (r == 1) {
                    out += QString::number(m);
                } else if (r == 2) {
                    out += Pad(m, 2);
                } else if (r == 3) {
                    out += loc.monthName(m, QLocale::ShortFormat);
                } else {
                    out += loc.monthName(m, QLocale::LongFormat);
                }
                i += std::min(r, 4);
                lastWasHour = false;
                continue;
            case u'y':
                // yy and y print the last two digits; three or more print four digits and consume
                // the whole run.
                out += r <= 2 ? Pad(y % 100, 2) : Pad(y, 4);
                i += r;
                lastWasHour = false;
                continue;
            case u'h': {
                int hh = h;
                // Hour 0 and hour 12 both show as 12.
                if (twelve) {
                    hh = h % 12;
                    if (hh == 0)
                        hh = 12;
                }
                out += r == 1 ? QString::number(hh) : Pad(hh, 2);
                // Longer runs are consumed two at a time, so "hhh" prints the hour padded and then
                // unpadded.
                i += std::min(r, 2);
                lastWasHour = true;
                continue;
            }
            case u'n':
                out += r == 1 ? QString::number(n) : Pad(n, 2);
                i += std::min(r, 2);
                lastWasHour = false;
                continue;
            case u's':
                out += r == 1 ? QString::number(s) : Pad(s, 2);
                i += std::min(r, 2);
                lastWasHour = false;
                continue;
            // z and zz print milliseconds unpadded; zzz pads them to three digits.
            case u'z':
                out += r < 3 ? QString::number(ms) : Pad(ms, 3);
                i += std::min(r, 3);
                lastWasHour = false;
                continue;
            case u't':
                // t gives the short time and tt the long time. Both go through put, so the 12-hour
                // setting still applies.
                put(r == 1 ? QStringLiteral("hh:nn") : QStringLiteral("hh:nn:ss"));
                i += std::min(r, 2);
                lastWasHour = false;
                continue;
            // '/' prints the locale's date separator, not a literal slash.
            case u'/':
                out += names.dateSep;
                ++i;
                continue;
            case u':':
                out += u':';
                ++i;
                continue;
            default:
                out += c;
                ++i;
                continue;
            }
        }
        --depth;
    };
    put(format);
    CheckStringLength(out.size());
    return out;
}

namespace {

double DateOf(NativeCall &c, int i) {
    return c.Float(i);
}

Value Word(int v) {
    return Value::Int(v);
}

// Date leaves the fraction at zero, so it is midnight today. Time leaves the day part at zero, so
// the result is only the fraction of the current day.
double NowValue(bool withDate, bool withTime) {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    double v = 0;
    if (withDate)
        TryEncodeDate(date.year(), date.month(), date.day(), &v);
    if (withTime)
        v += double(time.msecsSinceStartOfDay()) / double(kMsPerDay);
    return v;
}

// Splits text into runs of ASCII digits at the locale separator, '/', '-', '.' or spaces, then
// assigns them to day, month and year in the locale's order. Any other character makes the parse
// fail.
double StrToDateValue(const QString &text) {
    const DateNames names = LocaleDateNames();
    std::vector<int> parts;
    QString cur;
    const auto flush = [&] {
        if (!cur.isEmpty()) {
            parts.push_back(cur.toInt());
            cur.clear();
        }
    };
    bool ok = true;
    for (QChar c : text.trimmed()) {
        // The length is checked before the digit is added, so a part of six or more digits fails;
        // year ranges are then left to TryEncodeDate.
        if (c.isDigit() && c.unicode() < 128) {
            if (cur.size() > 4)
                ok = false;
            cur += c;
        } else if (c == names.dateSep || c == u'/' || c == u'-' || c == u'.' || c == u' ') {
            // Several separators in a row add no empty part, because flush ignores an empty run.
            flush();
        } else {
            ok = false;
        }
    }
    flush();
    int y = QDate::currentDate().year(), m = 0, d = 0;
    // With two parts the year field is skipped in the locale order and stays at the current year.
    if (ok && (parts.size() == 2 || parts.size() == 3)) {
        int k = 0;
        for (QChar f : names.order) {
            if (f == u'y' && parts.size() == 2)
                continue;
            const int v = parts[size_t(k++)];
            if (f == u'd')
                d = v;
            else if (f == u'm')
                m = v;
            else
                y = v;
        }
        // Two-digit years are placed in the current century and then moved by 100 to land within
        // 50 years of now. With a current year of 2040, 95 first becomes 2095, which is more than
        // 2090, so it becomes 1995.
        if (parts.size() == 3 && y < 100) {
            const int now = QDate::currentDate().year();
            y += now / 100 * 100;
            if (y > now + 50)
                y -= 100;
            else if (y < now - 50)
                y += 100;
        }
        double v;
        if (TryEncodeDate(y, m, d, &v))
            return v;
    }
    Raise(QStringLiteral("EConvertError"), QStringLiteral("'%1' is not a valid date").arg(text));
}

} // namespace

// Each entry pairs a Pascal declaration with its native body. Argument and var-parameter indices
// follow the order of the declared parameters. The trailing true appears only on entries that read
// neither clock nor locale and set no var parameter.
std::vector<LibraryEntry> DateLibrary() {
    std::vector<LibraryEntry> lib;
    lib.push_back({"function EncodeDate(Year, Month, Day: Word): TDateTime;",
                   [](NativeCall &c) {
                       double v;
                       if (!TryEncodeDate(int(c.Int(0)), int(c.Int(1)), int(c.Int(2)), &v))
                           Raise(QStringLiteral("EConvertError"),
                                 QStringLiteral("Invalid argument to date encode"));
                       return Value::Float(v);
                   },
                   true});
    lib.push_back(
        {"function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime;",
         [](NativeCall &c) {
             double v;
             if (!TryEncodeTime(int(c.Int(0)), int(c.Int(1)), int(c.Int(2)), int(c.Int(3)), &v))
                 Raise(QStringLiteral("EConvertError"),
                       QStringLiteral("Invalid argument to time encode"));
             return Value::Float(v);
         },
         true});
    lib.push_back({"function TryEncodeDate(Year, Month, Day: Word; var Date: TDateTime): Boolean;",
                   [](NativeCall &c) {
                       double v;
                       if (!TryEncodeDate(int(c.Int(0)), int(c.Int(1)), int(c.Int(2)), &v))
                           return Value::Bool(false);
                       // Index 3 is the var Date parameter. It is written only on success, so a
                       // failed call leaves the caller's variable as it was.
                       c.Set(3, Value::Float(v));
                       return Value::Bool(true);
                   }});
    lib.push_back(
        {"function TryEncodeTime(Hour, Min, Sec, MSec: Word; var Time: TDateTime): Boolean;",
         [](NativeCall &c) {
             double v;
             if (!TryEncodeTime(int(c.Int(0)), int(c.Int(1)), int(c.Int(2)), int(c.Int(3)), &v))
                 return Value::Bool(false);
             c.Set(4, Value::Float(v));
             return Value::Bool(true);
         }});
    lib.push_back({"procedure DecodeDate(const DateTime: TDateTime; var Year, Month, Day: Word);",
                   [](NativeCall &c) {
                       int y, m, d, h, n, s, ms;
                       DecodeDateTime(DateOf(c, 0), &y, &m, &d, &h, &n, &s, &ms);
                       c.Set(1, Word(y));
                       c.Set(2, Word(m));
                       c.Set(3, Word(d));
                       return Value();
                   }});
    lib.push_back(
        {"procedure DecodeTime(const DateTime: TDateTime; var Hour, Min, Sec, MSec: Word);",
         [](NativeCall &c) {
             int y, m, d, h, n, s, ms;
             DecodeDateTime(DateOf(c, 0), &y, &m, &d, &h, &n, &s, &ms);
             c.Set(1, Word(h));
             c.Set(2, Word(n));
             c.Set(3, Word(s));
             c.Set(4, Word(ms));
             return Value();
         }});
    lib.push_back({"function DayOfWeek(const DateTime: TDateTime): Word;",
                   [](NativeCall &c) {
                       int64_t days, t;
                       Split(DateOf(c, 0), &days, &t);
                       // Maps the Sunday-based index to Delphi's 1 = Sunday .. 7 = Saturday: day 0
                       // gives 6 + 1 = 7.
                       return Value::Int(((days % 7) + 7 + 6) % 7 + 1);
                   },
                   true});
    lib.push_back({"function Date: TDateTime;",
                   [](NativeCall &) { return Value::Float(NowValue(true, false)); }});
    lib.push_back({"function Time: TDateTime;",
                   [](NativeCall &) { return Value::Float(NowValue(false, true)); }});
    lib.push_back({"function Now: TDateTime;",
                   [](NativeCall &) { return Value::Float(NowValue(true, true)); }});
    lib.push_back({"function DateTimeToUnix(D: TDateTime): Int64;",
                   [](NativeCall &c) {
                       const double v = (c.Float(0) - double(kUnixDelta)) * 86400.0;
                       // The check keeps the rounded number of seconds inside Int64 before the
                       // cast. The result is rounded to whole seconds, so milliseconds are lost.
                       if (!std::isfinite(v) || std::fabs(v) > 9.2e18)
                           Raise(QStringLiteral("EInvalidOp"),
                                 QStringLiteral("Invalid floating point operation"));
                       return Value::Int(int64_t(std::nearbyint(v)));
                   },
                   true});
    lib.push_back({"function UnixToDateTime(U: Int64): TDateTime;",
                   [](NativeCall &c) {
                       // Exact inverse of DateTimeToUnix apart from its rounding to seconds: 0
                       // maps to 25569.0.
                       return Value::Float(double(c.Int(0)) / 86400.0 + double(kUnixDelta));
                   },
                   true});
    lib.push_back({"function DateToStr(D: TDateTime): string;", [](NativeCall &c) {
                       return Value::Str(
                           FormatDateTimeText(LocaleDateNames().shortDate, c.Float(0)));
                   }});
    lib.push_back({"function StrToDate(const s: string): TDateTime;",
                   [](NativeCall &c) { return Value::Float(StrToDateValue(c.Str(0))); }});
    lib.push_back(
        {"function FormatDateTime(const fmt: string; D: TDateTime): string;",
         [](NativeCall &c) { return Value::Str(FormatDateTimeText(c.Str(0), c.Float(1))); }});
    lib.push_back({"function ISOWeekToDateTime(Year, Week, Day: Word): TDateTime;",
                   [](NativeCall &c) {
                       // Week 1 is the week that holds 4 January; weeks start on Monday (day 1).
                       double jan4;
                       if (!TryEncodeDate(int(c.Int(0)), 1, 4, &jan4) || c.Int(1) < 1 ||
                           c.Int(1) > 53 || c.Int(2) < 1 || c.Int(2) > 7)
                           Raise(QStringLiteral("EConvertError"),
                                 QStringLiteral("Invalid argument to date encode"));
                       // jan4 is a whole number of days, so the cast is exact. isoDow moves the
                       // Sunday-based index so that Monday is 1: day 0, a Saturday, gives 6. The
                       // result is that year's week-1 Monday plus 7 * (Week - 1) + (Day - 1).
                       const int64_t days = int64_t(jan4);
                       const int64_t isoDow = ((days % 7) + 7 + 5) % 7 + 1; // 1 = Monday
                       const int64_t monday = days - (isoDow - 1);
                       return Value::Float(double(monday + (c.Int(1) - 1) * 7 + (c.Int(2) - 1)));
                   },
                   true});
    // The decode also validates the value, so a date outside years 1..9999 raises EConvertError
    // here and in IsLeapYear.
    lib.push_back({"function DaysInMonth(const DateTime: TDateTime): Integer;",
                   [](NativeCall &c) {
                       int y, m, d, h, n, s, ms;
                       DecodeDateTime(c.Float(0), &y, &m, &d, &h, &n, &s, &ms);
                       return Value::Int(MonthDays(y, m));
                   },
                   true});
    lib.push_back({"function IsLeapYear(const DateTime: TDateTime): Boolean;",
                   [](NativeCall &c) {
                       int y, m, d, h, n, s, ms;
                       DecodeDateTime(c.Float(0), &y, &m, &d, &h, &n, &s, &ms);
                       return Value::Bool(IsLeap(y));
                   },
                   true});
    return lib;
}

} // namespace pascal
