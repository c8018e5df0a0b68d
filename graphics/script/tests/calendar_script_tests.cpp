// The demo edition's calendar script, run as the editor and the start
// assistant run it: the acceptance test of the interpreter on a real script.

#include "graphics/script/script_engine.h"

#include "core/environment/placeholders.h"
#include "platform/dbf/dbf_table.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

// The style folder of the demo lab's calendar format 240 (product 03), where
// the editor and the start assistant find the script.
const QString kScript = QStringLiteral("{styledir}/calendar.scrp");

class CalendarScript : public ::testing::Test {
protected:
    // Registration order matters: the styledir path is expanded from {libroot} at this moment, so
    // libroot must already be registered or the calendar script would not be found.
    void SetUp() override {
        RegisterVirtualPath(QStringLiteral("data"), vtest::DataPath(QString()), 0);
        RegisterVirtualPath(QStringLiteral("libroot"),
                            vtest::SourcePath(QStringLiteral("edition/lib")), 0);
        RegisterVirtualPath(QStringLiteral("styledir"),
                            ExpandPath(QStringLiteral("{libroot}/03/240/style")), 0);
        engine = std::make_unique<TZuScriptEngine>();
        // Every script warning lands in the warnings list, which several tests require to stay
        // empty; the lambda captures this, so TearDown removes the presenter before the fixture is
        // destroyed.
        SetScriptWarningPresenter([this](const QString &t) { warnings << t; });
    }
    void TearDown() override { SetScriptWarningPresenter(nullptr); }

    // What the editor's calendar command does: options as properties,
    // CalendarInit, then one page after the other.
    void Open(const QString &options) {
        // ASSERT_TRUE in a void helper returns only from Open; the calling test goes on and fails
        // at its next check instead.
        ASSERT_TRUE(engine->LoadScriptFile(ExpandPath(kScript)))
            << engine->Messages.join(u'\n').toStdString();
        // Execute runs the script's top level before the options are set, so CalendarInit (not the
        // top level) must be what reads cal_year, cal_month and cal_language.
        ASSERT_TRUE(engine->Execute()) << engine->Messages.join(u'\n').toStdString();
        engine->Properties.SetText(options);
        QVariant v;
        ASSERT_TRUE(engine->CallFunction(QStringLiteral("CalendarInit"), v));
    }
    // Sets doublepageindex before each call because the script picks the month from it; a failed
    // call is recorded and yields the empty string of the untouched QVariant.
    QString Call(const QString &text, int page) {
        engine->Properties.SetValue(QStringLiteral("doublepageindex"), QString::number(page));
        QVariant v;
        EXPECT_TRUE(engine->CallFunction(text, v)) << text.toStdString();
        return v.toString();
    }

    std::unique_ptr<TZuScriptEngine> engine;
    QStringList warnings;
};

} // namespace

// The page shows the zero-based month cal_month + page - 1, rolling into the next year: page 1
// gives February, page 11 December (1 + 11 - 1 = 11) and page 12 January 2025.
TEST_F(CalendarScript, LaysOutEnglishMonthsSundayFirst) {
    Open(QStringLiteral("cal_year=2024|cal_month=1|cal_language=409"));
    EXPECT_EQ(Call(QStringLiteral("MonthTitle"), 1), QStringLiteral("February 2024"));
    EXPECT_EQ(Call(QStringLiteral("MonthTitle"), 11), QStringLiteral("December 2024"));
    EXPECT_EQ(Call(QStringLiteral("MonthTitle"), 12), QStringLiteral("January 2025"));
    EXPECT_EQ(Call(QStringLiteral("CoverTitle"), 0), QStringLiteral("2024/25"));
    EXPECT_EQ(Call(QStringLiteral("WeekdayName(1)"), 1), QStringLiteral("Sun"));
    // 1 February 2024 is a Thursday: column 5 of the first row.
    EXPECT_EQ(Call(QStringLiteral("DayText(4)"), 1), QString());
    // Cell n holds day n - 4 this month, so cell 33 is the 29th and cell 34 is past the leap-day
    // end.
    EXPECT_EQ(Call(QStringLiteral("DayText(5)"), 1), QStringLiteral("1"));
    EXPECT_EQ(Call(QStringLiteral("DayText(33)"), 1), QStringLiteral("29"));
    EXPECT_EQ(Call(QStringLiteral("DayText(34)"), 1), QString());
    // Cell 7 is Saturday the 3rd in a Sunday-first row; cell 1 precedes the 1st and is empty.
    EXPECT_EQ(Call(QStringLiteral("DayClass(7)"), 1), QStringLiteral("weekend"));
    EXPECT_EQ(Call(QStringLiteral("DayClass(9)"), 1), QStringLiteral("day"));
    EXPECT_EQ(Call(QStringLiteral("DayClass(1)"), 1), QStringLiteral("empty"));
    EXPECT_EQ(Call(QStringLiteral("HebrewTitle"), 1), QString());
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

TEST_F(CalendarScript, LaysOutGermanMonthsMondayFirst) {
    // With cal_month=0, page 3 is month 0 + 3 - 1 = 2, March.
    Open(QStringLiteral("cal_year=2025|cal_month=0|cal_language=407"));
    EXPECT_EQ(Call(QStringLiteral("MonthTitle"), 3), QStringLiteral("März 2025"));
    EXPECT_EQ(Call(QStringLiteral("WeekdayName(1)"), 1), QStringLiteral("Mo"));
    EXPECT_EQ(Call(QStringLiteral("WeekdayName(7)"), 1), QStringLiteral("So"));
    // 1 January 2025 is a Wednesday: column 3 when weeks start on Monday.
    EXPECT_EQ(Call(QStringLiteral("DayText(3)"), 1), QStringLiteral("1"));
    // Cell 5 is Friday the 3rd, a working day; cell 6 is Saturday the 4th.
    EXPECT_EQ(Call(QStringLiteral("DayClass(5)"), 1), QStringLiteral("day"));
    EXPECT_EQ(Call(QStringLiteral("DayClass(6)"), 1), QStringLiteral("weekend"));
}

TEST_F(CalendarScript, HebrewCalendarsNameHolidaysThroughKalvend) {
    // Checked first because the expected Hebrew texts come from the same library; unloaded, they
    // could be empty and match empty script output.
    ASSERT_TRUE(engine->CalendarLibrary().IsLoaded());
    Open(QStringLiteral("cal_year=2024|cal_month=2|cal_language=40D"));
    // March 2024: the 1st is a Friday (cell 6); Purim falls on the 24th.
    EXPECT_EQ(Call(QStringLiteral("MonthTitle"), 1), QStringLiteral("מרץ 2024"));
    EXPECT_EQ(Call(QStringLiteral("HebrewTitle"), 1),
              engine->CalendarLibrary().GetHebrewMonth(3, 2024));
    EXPECT_EQ(Call(QStringLiteral("DayText(6)"), 1), QStringLiteral("1"));
    EXPECT_EQ(Call(QStringLiteral("HebrewDayText(6)"), 1),
              engine->CalendarLibrary().GetHebrewDate(1, 3, 2024));
    const QString purim = engine->CalendarLibrary().GetHebrewHoliday(24, 3, 2024);
    ASSERT_FALSE(purim.isEmpty());
    // Cell n holds day n - 5 here, so cell 29 is the 24th.
    EXPECT_EQ(Call(QStringLiteral("HolidayText(29)"), 1), purim);
    EXPECT_EQ(Call(QStringLiteral("DayClass(29)"), 1), QStringLiteral("holiday"));
    EXPECT_EQ(Call(QStringLiteral("DayClass(7)"), 1), QStringLiteral("weekend")) << "Saturday";
    EXPECT_EQ(Call(QStringLiteral("DayClass(8)"), 1), QStringLiteral("day"))
        << "Sunday is a working day";
}

TEST_F(CalendarScript, MonthGridIsWellFormedDrawingText) {
    Open(QStringLiteral("cal_year=2024|cal_month=2|cal_language=40D"));
    const QString grid = Call(QStringLiteral("MonthGrid(10,40,25.5,18)"), 1);
    QXmlStreamReader xml(QStringLiteral("<g>") + grid + QStringLiteral("</g>"));
    int texts = 0, days = 0, holidays = 0;
    QString firstX;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"text") {
            ++texts;
            const QString cls = xml.attributes().value(QStringLiteral("class")).toString();
            if (texts == 1)
                firstX = xml.attributes().value(QStringLiteral("x")).toString();
            // Each text is counted once: weekday headers are neither days nor holiday names, so
            // texts = 7 headers + days + holidays.
            if (cls == u"holidayname")
                ++holidays;
            else if (cls != u"weekday")
                ++days;
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // 31 day numbers for March.
    EXPECT_EQ(days, 31);
    EXPECT_GE(holidays, 1);
    EXPECT_EQ(texts, 7 + days + holidays);
    // The expected 163 equals 10 + 6 × 25.5.
    EXPECT_EQ(firstX, QStringLiteral("163")) << "right to left, with a full stop for decimals";
}

// The project's personal dates table as the date editor writes it: one
// record per day, id month * 100 + day, the text in the memo.
TEST_F(CalendarScript, MonthsCarryThePersonalDatesOfTheProject) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The test registers its own home path and puts the earlier set back at its end.
    const QList<TVirtualPath> paths = VirtualPaths();
    RegisterVirtualPath(QStringLiteral("home"), home.path(), 0);
    const QString file = home.filePath(QStringLiteral("dates.dbf"));
    const auto write = [&](const QList<std::pair<QByteArray, QString>> &rows) {
        TDbfTable table = TDbfTable::CreateNew(file, {{QStringLiteral("id"), TDbfFieldType::Character, 20, 0},
                                                      {QStringLiteral("text"), TDbfFieldType::Memo, 0, 0}});
        for (const auto &[id, text] : rows) {
            const int r = table.Append();
            table.SetBytes(r, 0, id);
            table.SetBytes(r, 1, text.toUtf8());
        }
        table.Save();
    };
    // Id 315 is 15 March; 1301 would be month 13, which no page shows, so its text never appears.
    write({{"315", QStringLiteral("יום הולדת לנועה\r\nDavid")}, {"1301", QStringLiteral("no day")}});
    Open(QStringLiteral("cal_year=2024|cal_month=2|cal_language=40D"));
    // 15 March 2024 lies in cell 20; its lines in one.
    EXPECT_EQ(Call(QStringLiteral("PersonalText(20)"), 1), QStringLiteral("יום הולדת לנועה, David"));
    // Cell 21 is 16 March, which has no record.
    EXPECT_EQ(Call(QStringLiteral("PersonalText(21)"), 1), QString());
    // Page 2 shows April, where no record matches day 15.
    EXPECT_EQ(Call(QStringLiteral("PersonalText(20)"), 2), QString()) << "15 April";
    EXPECT_TRUE(Call(QStringLiteral("MonthGrid(10,40,25.5,18)"), 1)
                    .contains(QStringLiteral("class=\"personal\">יום הולדת לנועה, David</text>")));

    // A change of the table (the date editor saved) shows on the next page drawn.
    write({{"316", QStringLiteral("Anniversary")}});
    // The table is rewritten without calling Open again, so the script must read it at call time
    // rather than once in CalendarInit: the 15th is now empty and the 16th (cell 21) has the new
    // text.
    EXPECT_EQ(Call(QStringLiteral("PersonalText(20)"), 1), QString());
    EXPECT_EQ(Call(QStringLiteral("PersonalText(21)"), 1), QStringLiteral("Anniversary"));

    // A damaged table draws the calendar without them.
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a table");
    damaged.close();
    // A file that is no table gives no personal text and no warning, while the day numbers still
    // come out.
    EXPECT_EQ(Call(QStringLiteral("PersonalText(21)"), 1), QString());
    EXPECT_EQ(Call(QStringLiteral("DayText(21)"), 1), QStringLiteral("16"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    RestoreVirtualPaths(paths);
}

TEST_F(CalendarScript, AssistantPreviewRunsStandalone) {
    // The define must be added before the script is loaded; unlike Open, the properties are set
    // before Execute, since the standalone top level reads them itself.
    engine->AddDefine(QStringLiteral("STANDALONE"));
    ASSERT_TRUE(engine->LoadScriptFile(ExpandPath(kScript)))
        << engine->Messages.join(u'\n').toStdString();
    engine->Properties.SetText(QStringLiteral("doublepageindex=1|cal_month=0|cal_language=409"));
    ASSERT_TRUE(engine->Execute()) << engine->Messages.join(u'\n').toStdString();
    // doublepageindex=1 with cal_month=0 is January; the output is the one line the script
    // emitted.
    EXPECT_EQ(engine->Output, QStringList{QStringLiteral("preview of January 2025")});
}
