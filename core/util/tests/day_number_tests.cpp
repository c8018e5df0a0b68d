// Day numbers (days since 30 December 1899) against Python's datetime.
#include "core/util/day_number.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(DayNumber, AgreesWithPythonDatetime) {
    VTEST_REQUIRE_TOOL("python3");
    // Whole, half and fractional days, a value just short of a midnight, and some large values.
    const double days[] = {0, 1, 0.5, 2.75, 36526.0, 45291.999988426, 45300.123456, 60000.4, 2958465.5};
    // Python adds the days to 30 December 1899, then rounds to whole seconds by adding half a
    // second and dropping the microseconds.
    QStringList args = {QStringLiteral("-c"),
                        QStringLiteral("import sys, datetime\n"
                                       "for a in sys.argv[1:]:\n"
                                       "    t = datetime.datetime(1899, 12, 30) + datetime.timedelta(days=float(a))\n"
                                       "    t = (t + datetime.timedelta(microseconds=500000)).replace(microsecond=0)\n"
                                       "    print(t.strftime('%Y-%m-%d %H:%M:%S'))\n")};
    for (double d : days)
        args << QString::number(d, 'g', 17);
    const auto r = vtest::RunTool(QStringLiteral("python3"), args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList expected = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(expected.size(), std::size(days));
    for (size_t i = 0; i < std::size(days); ++i) {
        QDateTime t;
        ASSERT_TRUE(DayNumberToDateTime(days[i], t)) << days[i];
        // Whole seconds, as Python rounded them.
        const int ms = t.time().msec();
        // Rounds half up like the script: 499 ms drops back to the second, 500 ms moves on to the
        // next.
        const QDateTime rounded = t.addMSecs(ms >= 500 ? 1000 - ms : -ms);
        EXPECT_EQ(rounded.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), expected[i]) << days[i];
        // The reverse conversion must agree within 1e-8 days, under a millisecond.
        EXPECT_NEAR(DateTimeToDayNumber(t), days[i], 1e-8) << days[i];
    }
}

TEST(DayNumber, NegativeDaysKeepTheirTimeForwardAndNonsenseIsRefused) {
    QDateTime t;
    ASSERT_TRUE(DayNumberToDateTime(-1.25, t));
    // The fraction still counts forward: -1.25 is one day back plus six hours, 29 December 06:00,
    // not 28 December 18:00.
    EXPECT_EQ(t, QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_DOUBLE_EQ(DateTimeToDayNumber(t), -1.25);
    // NaN, infinities and values outside the accepted range are refused.
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e12, -693594.0, 2958466.0})
        EXPECT_FALSE(DayNumberToDateTime(bad, t)) << bad;
    // 1e-11 days short of 1 is under a microsecond, so the result rounds to 31 December 00:00.
    ASSERT_TRUE(DayNumberToDateTime(0.99999999999, t)); // rounds up to the next midnight
    EXPECT_EQ(t, QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
}

} // namespace
