// A Hebrew calendar for the next year from the start assistant: the year,
// January as the first month and Hebrew as the calendar's language chosen
// in its lists, a family birthday added in the date table editor that its
// button opens (its text pasted). The month with the most holidays of that year is then
// drawn with the birthday on its day, and with the holidays and the Hebrew
// months that Kalvend (the installation's library, asked here) gives for
// it. Saved under a typed name, the book (Python's zipfile and
// configparser) holds the calendar's options, its files folder the date
// table with the birthday. In English and in Hebrew.

#include "app/tests/journeys/journey_fixture.h"

#include "graphics/script/kalvend_loader.h"

#include <QDate>
#include <QFile>
#include <QThread>

#include <cstdlib>

namespace vjourney {
namespace {

class CalendarJourney : public JourneyOnScreen {
protected:
    // Keys and text for the open pop-up, which holds the keyboard: no
    // window is activated for them.
    static void Keys(const QString &keys) {
        vtest::XDoTool(QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers")} + keys.split(u' '));
        vtest::SyncDisplay();
    }
    static void Text(const QString &text) {
        vtest::XDoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
        vtest::SyncDisplay();
    }
    // The X id of the open pop-up or modal window once it is not Window.
    QString WaitOther(const QString &window) {
        for (int i = 0; i < 200; ++i) {
            const QStringList m = Ask({QStringLiteral("modal")}, QStringLiteral("modal"));
            if (m.size() == 3 && m[2].toULongLong(nullptr, 0) != window.toULongLong(nullptr, 0))
                return m[2];
            QThread::msleep(50);
        }
        return {};
    }
    // Opens the list Combo of Window and picks the item that typing Search
    // finds (or that Keys reach).
    void Choose(const QString &window, const QString &combo, const QString &search, const QString &keys = {}) {
        Press(window, combo);
        ASSERT_FALSE(WaitOther(window).isEmpty()) << combo.toStdString() << "\n" << app_->Transcript().toStdString();
        if (!search.isEmpty())
            Text(search);
        if (!keys.isEmpty())
            Keys(keys);
        Keys(QStringLiteral("Return"));
        for (int i = 0; i < 200; ++i) {
            const QStringList m = Ask({QStringLiteral("modal")}, QStringLiteral("modal"));
            if (m.size() == 3 && m[2].toULongLong(nullptr, 0) == window.toULongLong(nullptr, 0))
                return;
            QThread::msleep(50);
        }
        ADD_FAILURE() << "the list " << combo.toStdString() << " stays open";
    }
    // What the shown spread's calendar draws, as "<class>:<text>".
    QStringList Drawn() { return Ask({QStringLiteral("calendar")}, QStringLiteral("calendar")).mid(1); }
};

TEST_P(CalendarJourney, NextYearsHebrewCalendarWithABirthday) {
    const QString kalvendFile = inst_.Folder() + QStringLiteral("/inst/data/libKalvend.so");
    const TKalvendLibrary kalvend(kalvendFile);
    ASSERT_TRUE(kalvend.HasHebrewDate() && kalvend.HasMonthTitle()) << kalvend.ErrorString().toStdString();

    // The month of next year with the most holidays, and a day in it without one.
    const int year = QDate::currentDate().year() + 1;
    int month = 1, most = -1;
    for (int m = 1; m <= 12; ++m) {
        int n = 0;
        for (int d = 1; d <= QDate(year, m, 1).daysInMonth(); ++d)
            n += kalvend.GetHebrewHoliday(d, m, year).isEmpty() ? 0 : 1;
        if (n > most) {
            most = n;
            month = m;
        }
    }
    int day = 10;
    while (!kalvend.GetHebrewHoliday(day, month, year).isEmpty())
        ++day;
    ASSERT_GT(most, 0);
    ASSERT_LE(day, 28);
    const QString birthday = Hebrew() ? QStringLiteral("יום הולדת לסבתא רחל") : QStringLiteral("Grandma Rachel's birthday");

    Start({}, true);
    const QString form = app_->WaitWindow(QStringLiteral("frmAssistant"), 60000);
    ASSERT_FALSE(form.isEmpty()) << app_->Transcript().toStdString();
    Press(form, QStringLiteral("sbtNew"));
    // The last product, the calendars (End, however often a slow key
    // repeats), then its first format.
    vtest::Key(form, QStringLiteral("End"));
    Press(form, QStringLiteral("btOK"));
    Press(form, QStringLiteral("btOK"));
    ASSERT_EQ(Ask({QStringLiteral("geometry"), QStringLiteral("cbCalYear")}, QStringLiteral("geometry")).size(), 7)
        << app_->Transcript().toStdString();
    Choose(form, QStringLiteral("cbCalYear"), QString::number(year));
    Choose(form, QStringLiteral("cbCalMonth"), {}, QStringLiteral("Home"));
    // The Hebrew program offers its own language first.
    if (!Hebrew())
        Choose(form, QStringLiteral("cbCalLanguage"), QStringLiteral("Hebrew"));
    Press(form, QStringLiteral("chkbCalDates"));
    QThread::msleep(vtest::ScaledWaitMs(300));
    Shot(QStringLiteral("calendar-1-assistant"));

    // The date table: a new row starts on today; its day and month stepped
    // with the arrow keys, Enter, then its text.
    Press(form, QStringLiteral("btCalDatesEdit"));
    const QString dates = app_->WaitWindow(QStringLiteral("frmDateEdit"), 60000);
    ASSERT_FALSE(dates.isEmpty()) << app_->Transcript().toStdString();
    const QDate today = QDate::currentDate();
    Press(dates, QStringLiteral("btAdd"));
    QThread::msleep(vtest::ScaledWaitMs(300));
    const auto steps = [](int from, int to) {
        return QStringList(std::abs(to - from), to > from ? QStringLiteral("Up") : QStringLiteral("Down")).join(u' ');
    };
    // Day and month read left to right in every language.
    Keys(QStringLiteral("Home"));
    if (day != today.day())
        Keys(steps(today.day(), day));
    Keys(QStringLiteral("End"));
    if (month != today.month())
        Keys(steps(today.month(), month));
    Keys(QStringLiteral("Return"));
    // The text pasted: typed Hebrew letters need a Hebrew keyboard.
    ClipboardText(birthday);
    Keys(QStringLiteral("ctrl+v"));
    Shot(QStringLiteral("calendar-2-dates"));
    Press(dates, QStringLiteral("btOK"));
    ASSERT_FALSE(WaitOther(dates).isEmpty());

    Press(form, QStringLiteral("btOK"));
    const QStringList result = app_->WaitLine(QStringLiteral("assistant-result"), 60000);
    ASSERT_GE(result.size(), 5) << app_->Transcript().toStdString();
    EXPECT_EQ(result.mid(1, 3), (QStringList{QStringLiteral("0"), QStringLiteral("03"), QStringLiteral("240")}));
    EXPECT_TRUE(result[4].startsWith(QStringLiteral("cal_year=%1|cal_month=0|cal_language=40D|").arg(year)))
        << result[4].toStdString();
    WaitPageView();
    Ready();
    Shot(QStringLiteral("calendar-3-new"));

    // The month's page (the cover is spread 0).
    for (int i = 0; i < month; ++i)
        ASSERT_EQ(Ask({QStringLiteral("next")}, QStringLiteral("spread")).value(1), QString::number(i + 1));
    Ready();
    ShootPage(QStringLiteral("calendar-4-month"));
    QString title, hebrewTitle, shownDay;
    QStringList holidayDays, holidays, personal;
    for (const QString &text : Drawn()) {
        const QString kind = text.section(u':', 0, 0), value = text.mid(kind.size() + 1);
        if (kind == u"title")
            title = value;
        else if (kind == u"hebrew")
            hebrewTitle = value;
        else if (kind == u"holidayname")
            holidays << value;
        else if (kind == u"personal")
            personal << shownDay + u' ' + value;
        else if (kind == u"holiday" || kind == u"day" || kind == u"weekend")
            shownDay = value;
        if (kind == u"holiday")
            holidayDays << value;
    }
    QStringList expectedDays, expected;
    for (int d = 1; d <= QDate(year, month, 1).daysInMonth(); ++d) {
        const QString holiday = kalvend.GetHebrewHoliday(d, month, year);
        if (!holiday.isEmpty()) {
            expectedDays << QString::number(d);
            expected << holiday;
        }
    }
    EXPECT_TRUE(title.endsWith(QString::number(year))) << title.toStdString();
    EXPECT_EQ(hebrewTitle, kalvend.GetHebrewMonth(month, year));
    EXPECT_EQ(holidayDays.join(u' '), expectedDays.join(u' '));
    EXPECT_EQ(holidays.join(u'|'), expected.join(u'|'));
    EXPECT_EQ(personal.join(u'|'), QString::number(day) + u' ' + birthday);
    // Only its own month has it.
    ASSERT_EQ(Ask({QStringLiteral("next")}, QStringLiteral("spread")).value(1),
              QString::number((month + 1) % State().value(3).toInt()));
    Ready();
    EXPECT_FALSE(Drawn().join(u'\n').contains(QLatin1String("personal:")));

    // Ctrl+S asks for the name.
    const QString book = inst_.Folder() + QStringLiteral("/home/Family calendar %1.vbk").arg(Lang());
    vtest::Key(main_, QStringLiteral("ctrl+s"));
    const QString save = app_->WaitWindow(QStringLiteral("ZuSaveDialog"), 60000);
    ASSERT_FALSE(save.isEmpty()) << app_->Transcript().toStdString();
    vtest::Key(save, QStringLiteral("ctrl+a"));
    Type(save, book);
    Shot(QStringLiteral("calendar-5-save"));
    vtest::Key(save, QStringLiteral("Return"));
    Ready();
    const QStringList state = State();
    EXPECT_EQ(state.value(2), QStringLiteral("0")) << "still modified";
    EXPECT_EQ(state.value(7), book);
    EXPECT_EQ(Exit(), 0);

    // The book: the calendar's options in its index, and beside it, among
    // the project's files, the date table with the birthday (dbfread).
    const QStringList saved = ProjectIni(book, QStringLiteral(
        "import dbfread\n"
        "for s in ini.sections():\n"
        "    for k in ('cal_year', 'cal_month', 'cal_language'):\n"
        "        if ini.has_option(s, k):\n"
        "            print(k, ini.get(s, k))\n"
        "side = os.path.splitext(sys.argv[1])[0] + ' Files'\n"
        "for r in dbfread.DBF(os.path.join(side, 'dates.dbf'), encoding='utf-8'):\n"
        "    print('date', r['ID'], r['TEXT'].encode().hex())\n"));
    EXPECT_EQ(saved, (QStringList{QStringLiteral("cal_year %1").arg(year), QStringLiteral("cal_month 0"),
                                  QStringLiteral("cal_language 40D"),
                                  QStringLiteral("date %1 %2").arg(month * 100 + day).arg(QString::fromLatin1(birthday.toUtf8().toHex()))}))
        << saved.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, CalendarJourney, ::testing::Values("en", "he"), LanguageName);

} // namespace
} // namespace vjourney
