// The outline font families against fontconfig's own command-line listing.
#include "platform/fonts/font_families.h"

#include "tests/support/test_support.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// The first family name of every font fc-list reports for a format.
QSet<QString> FcListFamilies(const QString &format) {
    const auto r = vtest::RunTool(QStringLiteral("fc-list"), {QStringLiteral(":fontformat=") + format,
                                                              QStringLiteral("family")});
    QSet<QString> names;
    for (const QString &line : QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        names.insert(line.section(QLatin1Char(','), 0, 0).trimmed());
    return names;
}

TEST(FontFamilies, EqualFcListOfTrueTypeAndCff) {
    VTEST_REQUIRE_TOOL("fc-list");
    const QStringList ours = OutlineFontFamilies();
    const QSet<QString> expected = FcListFamilies(QStringLiteral("TrueType")) + FcListFamilies(QStringLiteral("CFF"));
    EXPECT_EQ(QSet<QString>(ours.begin(), ours.end()), expected);
    EXPECT_EQ(QSet<QString>(ours.begin(), ours.end()).size(), ours.size()); // each once
    EXPECT_TRUE(std::is_sorted(ours.begin(), ours.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }));
    // The edition's fonts are there (fonts-dejavu-core, fonts-liberation).
    EXPECT_TRUE(ours.contains(QStringLiteral("DejaVu Sans")));
}

} // namespace
