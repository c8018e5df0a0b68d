#include "core/util/errors.h"
#include "core/util/numbers.h"
#include "core/util/tests/german_locale.h"

#include "core/util/tests/qt_print.h"
#include "tests/support/test_support.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Runs "for x in [items]: <body>" in python3 and returns its output lines.
QList<QByteArray> PythonLines(const QStringList &items, const QString &loop, const QString &body) {
    const QString script = QStringLiteral("for %1 in [%2]: %3").arg(loop, items.join(u','), body);
    const auto r = vtest::RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.out.trimmed().split('\n');
}

TEST(Numbers, RoundHalfEvenMatchesPythonRound) {
    VTEST_REQUIRE_TOOL("python3");
    const std::vector<double> values = {0.5,  1.5,   2.5,  3.5,   -0.5, -1.5,  -2.5,   2.4999999, 2.5000001,
                                        0.0,  -0.0,  7.0,  1e15 + 0.5, 4503599627370495.5, -123456.5,
                                        99.49, 99.51, 1234.5, 1235.5};
    QStringList items;
    for (double v : values)
        items << FloatToStrDot(v, 17);
    const QList<QByteArray> lines = PythonLines(items, QStringLiteral("x"), QStringLiteral("print(round(x))"));
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(RoundHalfEvenInt64(values[i]), lines[static_cast<qsizetype>(i)].trimmed().toLongLong())
            << values[i];
}

TEST(Numbers, RoundHalfEvenSaturates) {
    EXPECT_EQ(RoundHalfEvenInt(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(RoundHalfEvenInt(1e300), std::numeric_limits<qint32>::max());
    EXPECT_EQ(RoundHalfEvenInt(-1e300), std::numeric_limits<qint32>::min());
    EXPECT_EQ(RoundHalfEvenInt64(std::numeric_limits<double>::infinity()), std::numeric_limits<qint64>::max());
}

TEST(Numbers, FixedMatchesPythonFormatting) {
    VTEST_REQUIRE_TOOL("python3");
    struct Case { double v; int d; };
    const std::vector<Case> cases = {{0.125, 2}, {0.375, 2}, {1.005, 2}, {2.675, 2}, {1.0005, 3},
                                     {-2.5, 0},  {3.5, 0},   {1e21, 3},  {123.456789, 1}, {0.0005, 3},
                                     {-1.25, 1}, {10.0, 3}};
    QStringList items;
    for (const Case &c : cases)
        items << u'(' + FloatToStrDot(c.v, 17) + u',' + QString::number(c.d) + u')';
    const QList<QByteArray> lines = PythonLines(items, QStringLiteral("x, d"), QStringLiteral("print('%.*f' % (d, x))"));
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(FloatToFixedDot(cases[i].v, cases[i].d), QString::fromLatin1(lines[static_cast<qsizetype>(i)].trimmed()))
            << cases[i].v;
}

TEST(Numbers, FloatToStrGeneralForm) {
    const struct { double v; const char *text; } cases[] = {
        {static_cast<double>(0.1f), "0.100000001490116"},
        {0.1, "0.1"},
        {2.5, "2.5"},
        {-0.25, "-0.25"},
        {0, "0"},
        {42, "42"},
        {1e-6, "1E-6"},
        {0.00001, "0.00001"},
        {-1.5e-7, "-1.5E-7"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1e20, "1E20"},
        {1.0 / 3.0, "0.333333333333333"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FloatToStrDot(c.v), QString::fromLatin1(c.text)) << c.text;
}

TEST(Numbers, ParseFloatDotIsStrict) {
    const struct { const char *text; bool ok; double v; } cases[] = {
        {"12.5", true, 12.5}, {"  -3", true, -3}, {"+.5", true, 0.5}, {"1E3", true, 1000},
        {"5.", true, 5},      {"12,5", false, 0}, {"", false, 0},     {"1.5x", false, 0},
        {"1.5 ", false, 0},   {"inf", false, 0},  {"nan", false, 0},  {"-", false, 0},
        {"1e999", false, 0},  {"--1", false, 0},
    };
    for (const auto &c : cases) {
        double v = -77;
        EXPECT_EQ(ParseFloatDot(QString::fromLatin1(c.text), v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.v : -77) << c.text;
    }
}

TEST(Numbers, ParseIntText) {
    const struct { const char *text; bool ok; qint32 v; } cases[] = {
        {"42", true, 42},         {" -7", true, -7},      {"0x1F", true, 31},     {"$ff", true, 255},
        {"$FFFFFFFF", true, -1},  {"2147483647", true, 2147483647}, {"2147483648", false, 0},
        {"-2147483648", true, std::numeric_limits<qint32>::min()},  {"", false, 0}, {"0x", false, 0},
        {"12a", false, 0},        {"1 ", false, 0},       {"$1FFFFFFFF", false, 0},
    };
    for (const auto &c : cases) {
        qint32 v = -77;
        EXPECT_EQ(ParseIntText(QString::fromLatin1(c.text), v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.v : -77) << c.text;
    }
}

TEST(Numbers, SplitIntegerText) {
    const struct { const char *text; bool bareX; bool ok; bool negative; int base; quint64 magnitude; } cases[] = {
        {" -$1f", false, true, true, 16, 31},  {"x1F", true, true, false, 16, 31}, {"x1F", false, false, false, 10, 0},
        {"18446744073709551615", false, true, false, 10, std::numeric_limits<quint64>::max()},
        {"18446744073709551616", false, false, false, 10, 0}, {"+", false, false, false, 10, 0},
    };
    for (const auto &c : cases) {
        IntegerText p;
        EXPECT_EQ(SplitIntegerText(QString::fromLatin1(c.text), c.bareX, p), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(p.negative, c.negative) << c.text;
            EXPECT_EQ(p.base, c.base) << c.text;
            EXPECT_EQ(p.magnitude, c.magnitude) << c.text;
        }
    }
}

TEST(Numbers, FormatTextDirectives) {
    EXPECT_EQ(FormatText(u"%d;%s;%0.3f", {-5, QStringLiteral("ab"), 1.5}), QStringLiteral("-5;ab;1.500"));
    EXPECT_EQ(FormatText(u"#%.2x%.2x", {10, 255}), QStringLiteral("#0AFF"));
    EXPECT_EQ(FormatText(u"%x", {-1}), QStringLiteral("FFFFFFFF"));
    EXPECT_EQ(FormatText(u"[%5d][%-5d][%.3d]", {42, 42, -5}), QStringLiteral("[   42][42   ][-005]"));
    EXPECT_EQ(FormatText(u"%1:s%0:s", {QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("ba"));
    EXPECT_EQ(FormatText(u"%*d|%.*f", {4, 7, 1, 2.25}), QStringLiteral("   7|2.2"));
    EXPECT_EQ(FormatText(u"%f", {2.0}), QStringLiteral("2.00"));
    EXPECT_EQ(FormatText(u"%n", {1234567.891}), QStringLiteral("1,234,567.89"));
    EXPECT_EQ(FormatText(u"%e", {1234.5}), QStringLiteral("1.23450000000000E+003"));
    EXPECT_EQ(FormatText(u"%.3e", {-0.00012}), QStringLiteral("-1.20E-004"));
    EXPECT_EQ(FormatText(u"%g", {0.5}), QStringLiteral("0.5"));
    EXPECT_EQ(FormatText(u"%.2s|%u|100%%", {QStringLiteral("abc"), 7u}), QStringLiteral("ab|7|100%"));
    EXPECT_EQ(FormatText(u"%d", {qint64(-9000000000)}), QStringLiteral("-9000000000"));
}

TEST(Numbers, FormatTextRejectsBadFormats) {
    const char16_t *bad[] = {u"%", u"%d %d", u"%q", u"%s", u"%d", u"%5:d", u"%.*f"};
    const std::initializer_list<TFormatArg> args[] = {{}, {1}, {1}, {1}, {QStringLiteral("x")}, {1}, {1.5}};
    for (size_t i = 0; i < std::size(bad); ++i)
        EXPECT_THROW(FormatText(bad[i], args[i]), EZuError) << i;
}

TEST(Numbers, FormatWithDotReplacesEveryComma) {
    EXPECT_EQ(FormatWithDot(u"%s,%0.1f", {QStringLiteral("a,b"), 2.25}), QStringLiteral("a.b.2.2"));
}

TEST(Numbers, NothingDependsOnTheLocale) {
    GermanLocale german;
    if (german.CLocaleActive()) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", 1.5);
        ASSERT_STREQ(buf, "1,5") << "the German C locale is not in effect";
    }
    EXPECT_EQ(FormatWithDot(u"%0.3f;%0.3f", {1.5, -0.25}), QStringLiteral("1.500;-0.250"));
    EXPECT_EQ(FormatText(u"%n", {1234.5}), QStringLiteral("1,234.50"));
    EXPECT_EQ(FloatToStrDot(0.25), QStringLiteral("0.25"));
    double v = 0;
    EXPECT_TRUE(ParseFloatDot(u"0.75", v));
    EXPECT_EQ(v, 0.75);
    EXPECT_FALSE(ParseFloatDot(u"0,75", v));
}

} // namespace
