// The date table editor as a real window in English and Hebrew: a row is
// added, its day confirmed in the picker, a Hebrew text typed in the cell
// the editor moves to, and OK writes the table that dbfread reads.

#include "document/files/dates_table.h"
#include "platform/dbf/dbf_table.h"
#include "tests/support/gui_session.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class DateEditOnScreen : public vtest::DemoOnScreenTest {
protected:
    DateEditOnScreen() : DemoOnScreenTest(QStringLiteral("workspace")) {}

    QPoint Centre(vtest::TGuiDriver &App, const QString &Name) {
        App.Send({QStringLiteral("geometry"), Name});
        const QStringList g = App.WaitLine(QStringLiteral("geometry"));
        EXPECT_EQ(g.size(), 6) << App.Transcript().toStdString();
        return {g.value(2).toInt() + g.value(4).toInt() / 2, g.value(3).toInt() + g.value(5).toInt() / 2};
    }

    // Waits until a widget of Class has the focus (an editor has opened).
    bool WaitFocus(vtest::TGuiDriver &App, const QString &Class) {
        const QDeadlineTimer deadline(vtest::ScaledWaitMs(10000));
        do {
            App.Send({QStringLiteral("focus")});
            if (App.WaitLine(QStringLiteral("focus")).value(1) == Class)
                return true;
            vtest::SyncDisplay();
        } while (!deadline.hasExpired());
        return false;
    }
};

} // namespace

TEST_F(DateEditOnScreen, AddRowTypeHebrewAndSave) {
    VTEST_REQUIRE_PYTHON_MODULE("dbfread");
    const QString hebrew = QStringLiteral("\u05d9\u05d5\u05dd \u05d4\u05d5\u05dc\u05d3\u05ea");
    for (const char *language : {"english", "hebrew"}) {
        SCOPED_TRACE(language);
        SetLanguage(QLatin1String(language));
        const QString table = Path(QStringLiteral("%1.dbf").arg(QLatin1String(language)));
        TDbfTable t = TDbfTable::CreateNew(table, DatesTableFields(), 4);
        const int n = t.Append();
        t.SetBytes(n, 0, "1224");
        t.SetBytes(n, 1, "Christmas");
        t.SetBytes(n, 2, "red");
        t.Save();

        auto app = Start({QStringLiteral("dateedit"), table});
        const QString w = app->WaitWindow(QStringLiteral("dateedit"));
        ASSERT_FALSE(w.isEmpty()) << app->Transcript().toStdString();
        const QPoint add = Centre(*app, QStringLiteral("btAdd"));
        const QPoint ok = Centre(*app, QStringLiteral("btOK"));
        vtest::SyncDisplay();
        ASSERT_TRUE(vtest::Click(w, add.x(), add.y()));
        ASSERT_TRUE(WaitFocus(*app, QStringLiteral("QDateEdit"))) << app->Transcript().toStdString();
        // The new row's picker shows today; Enter confirms it and the text
        // cell opens by itself.
        const QDate today = QDate::currentDate();
        ASSERT_TRUE(vtest::Key(w, QStringLiteral("Return")));
        ASSERT_TRUE(WaitFocus(*app, QStringLiteral("QPlainTextEdit"))) << app->Transcript().toStdString();
        // The text is read back and typed again when it came out wrong.
        QString typed;
        for (int attempt = 0; attempt < 3 && typed != hebrew; ++attempt) {
            ASSERT_TRUE(vtest::Key(w, QStringLiteral("ctrl+a")));
            ASSERT_TRUE(vtest::TypeText(w, hebrew, 60));
            const QDeadlineTimer deadline(vtest::ScaledWaitMs(3000));
            do {
                vtest::SyncDisplay();
                app->Send({QStringLiteral("focus")});
                typed = app->WaitLine(QStringLiteral("focus")).value(2);
            } while (typed != hebrew && !deadline.hasExpired());
        }
        ASSERT_EQ(typed, hebrew) << app->Transcript().toStdString();
        EXPECT_FALSE(vtest::Screenshot(w, QStringLiteral("date-edit-%1").arg(QLatin1String(language))).isNull());
        ASSERT_TRUE(vtest::Click(w, ok.x(), ok.y()));
        EXPECT_EQ(app->WaitLine(QStringLiteral("closed")).value(1), QStringLiteral("1"))
            << app->Transcript().toStdString();
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();

        const vtest::ToolResult r = vtest::RunTool(
            QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import dbfread,sys\n"
                            "sys.stdout.reconfigure(encoding='utf-8')\n"
                            "for r in dbfread.DBF(sys.argv[1],encoding='utf-8'):\n"
                            "    print(r['ID'],r['TEXT'],r['STYLE'],sep='|')"),
             table});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(QString::fromUtf8(r.out).toStdString(),
                  (today.month() * 100 + today.day() < 1224
                       ? QStringLiteral("%1|%2|\n1224|Christmas|red\n")
                       : QStringLiteral("1224|Christmas|red\n%1|%2|\n"))
                      .arg(today.month() * 100 + today.day())
                      .arg(hebrew)
                      .toStdString());
    }
}
