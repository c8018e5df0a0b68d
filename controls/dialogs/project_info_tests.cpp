// The project information of the open dialog, from comment lines.
#include "controls/dialogs/project_info.h"

#include "core/util/tests/qt_print.h"

#include <QDate>
#include <QHash>

#include <gtest/gtest.h>

namespace {

const QString kTemplate = QStringLiteral("{productstr}\n{formatstr}\n{pages}\n{changed}\n{comment}");

// Custom strings as the edition has them; anything else is missing.
QString Custom(const QString &name) {
    static const QHash<QString, QString> strings = {
        {QStringLiteral("Morandel"), QStringLiteral("Photo book")},
        {QStringLiteral("Bexamir"), QStringLiteral("Calendar")},
        {QStringLiteral("Hardcover21x28"), QStringLiteral("Photo book 21 x 28 cm, hard cover")},
    };
    return strings.value(name, QStringLiteral("$ERROR:") + name + QLatin1Char('$'));
}

QString Fill(const QString &comment, const QString &tpl = kTemplate) {
    return FillProjectInfo(tpl, ProjectCommentLines(comment), Custom, QLocale::c());
}

TEST(ProjectInfo, VersionTwoShowsWhatACurrentCommentShows) {
    const QString v5 = QStringLiteral(
        "[common]\r\nversion=5\r\nlicenseid=VLB-DEMO\r\nproductstr=Morandel\r\nformatstr=Hardcover 21x28\r\n"
        "pages=24\r\nchanged=45300.5\r\ncomment=Summer");
    const QString v2 = QStringLiteral(
        "[common]\r\nversion=2\r\nproduct=Morandel\r\nformat_details=Hardcover 21x28\r\npages=24\r\n"
        "changed=45300,5\r\ncomment=Summer");
    EXPECT_EQ(Fill(v2), Fill(v5));
    EXPECT_EQ(Fill(v5).section(QLatin1Char('\n'), 0, 0), QStringLiteral("Photo book 21 x 28 cm, hard cover"));
    EXPECT_EQ(Fill(v5).section(QLatin1Char('\n'), 2), QStringLiteral("24\n") +
                                                          QLocale::c().toString(QDate(2024, 1, 9), QLocale::ShortFormat) + QLatin1Char(' ') +
                                                          QLocale::c().toString(QTime(12, 0), QLocale::ShortFormat) +
                                                          QStringLiteral("\nSummer"));
}

TEST(ProjectInfo, RenamesTouchNamesNeverValues) {
    const QStringList lines = ProjectCommentLines(QStringLiteral(
        "[common]\r\nversion=3\r\nProduct=Bexamir\r\ncomment=product=x format_details=y\r\nformat_details=A4"));
    EXPECT_EQ(lines, (QStringList{"version=3", "productstr=Bexamir", "comment=product=x format_details=y",
                                  "formatstr=A4"}));
    // Only the older layouts are renamed.
    EXPECT_EQ(ProjectCommentLines(QStringLiteral("[common]\r\nversion=4\r\nproduct=01")),
              (QStringList{"version=4", "product=01"}));
    EXPECT_EQ(ProjectCommentLines(QStringLiteral("[order]\r\nversion=2")), QStringList());
}

TEST(ProjectInfo, ProductNameFallsBackStepByStep) {
    const struct {
        const char *lines;
        const char *shown;
    } cases[] = {
        {"productstr=Bexamir\r\nformatstr=Hardcover 21x28", "Photo book 21 x 28 cm, hard cover"},
        {"productstr=Bexamir\r\nformatstr=Wall A3", "Calendar"},      // no custom format name
        {"productstr=\r\nformatstr=Wall A3", "Photo book"},           // no product: the photo book
        {"productstr=Yarvenne\r\nformatstr=", "Yarvenne"},            // a missing custom string: the key
    };
    for (const auto &c : cases)
        EXPECT_EQ(Fill(QStringLiteral("[common]\r\nversion=5\r\n") + QString::fromUtf8(c.lines),
                       QStringLiteral("{productstr}")),
                  QString::fromUtf8(c.shown))
            << c.lines;
}

// The format title a book stores, in the language it was made in, is shown
// by the custom string it names without its blanks.
TEST(ProjectInfo, FormatDescriptionOfAStoredTitle) {
    const struct {
        const char *title;
        const char *shown;
    } cases[] = {
        {"Hardcover 21x28", "Photo book 21 x 28 cm, hard cover"},
        {"Hardcover21x28", "Photo book 21 x 28 cm, hard cover"},
        {"Wall A3", "Wall A3"}, // no custom string of it: the title
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDescription(QString::fromUtf8(c.title), Custom), QString::fromUtf8(c.shown)) << c.title;
}

TEST(ProjectInfo, OnePassAndPlainValues) {
    // A comment that holds tokens shows them as typed; unknown tokens and
    // missing lines are "-"; names compare without regard to case.
    EXPECT_EQ(Fill(QStringLiteral("[common]\r\nversion=5\r\ncomment={pages} <b>{x}</b>\r\npages=3"),
                   QStringLiteral("{COMMENT}|{Pages}|{formatstr}|{nothing}")),
              QStringLiteral("{pages} <b>{x}</b>|3|-|-"));
    // The first of two lines of one name counts.
    EXPECT_EQ(Fill(QStringLiteral("[common]\r\npages=1\r\npages=2"), QStringLiteral("{pages}")), QStringLiteral("1"));
    EXPECT_EQ(EmptyProjectInfo(kTemplate), QStringLiteral("-\n-\n-\n-\n-"));
}

TEST(ProjectInfo, UnreadableDatesShowADash) {
    for (const char *bad : {"", "yesterday", "1e400", "-9999999", "12,5,3", "nan"})
        EXPECT_EQ(DayNumberText(QString::fromUtf8(bad), QLocale::c()), QStringLiteral("-")) << bad;
    EXPECT_EQ(Fill(QStringLiteral("[common]\r\nchanged=soon"), QStringLiteral("{changed}")), QStringLiteral("-"));
    const QLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(DayNumberText(QStringLiteral("36526.75"), de), QStringLiteral("01.01.00 18:00"));
}

} // namespace
