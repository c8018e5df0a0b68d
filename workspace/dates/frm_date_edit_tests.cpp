// The date table editor's loading and saving, judged by python's dbfread on
// the written files, and a save that fails half-way.

#include "workspace/dates/frm_date_edit.h"

#include "core/environment/placeholders.h"
#include "core/i18n/message_dlg.h"
#include "document/files/dates_table.h"
#include "platform/dbf/dbf_table.h"
#include "tests/support/test_support.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QTreeView>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct TFixtureRecord {
    QByteArray Id, Text, Style;
    std::optional<qint64> Type;
};

class TRecordingHost : public TMessageDialogHost {
public:
    QStringList Shown;
    TMessageDialogResult Run(const TMessageDialogRequest &Request) override {
        Shown << Request.Msg;
        return {};
    }
};

class DateEditTest : public vtest::TempDirTest {
protected:
    void SetUp() override { SetMessageDialogHost(&host_); }
    void TearDown() override { SetMessageDialogHost(nullptr); }

    QString Table() const { return Path(QStringLiteral("dates.dbf")); }

    void WriteFixture(const std::vector<TFixtureRecord> &Records) {
        TDbfTable t = TDbfTable::CreateNew(Table(), DatesTableFields(), 4);
        for (const TFixtureRecord &r : Records) {
            const int n = t.Append();
            t.SetBytes(n, 0, r.Id);
            t.SetBytes(n, 1, r.Text);
            t.SetBytes(n, 2, r.Style);
            if (r.Type)
                t.SetInteger(n, 3, *r.Type);
        }
        t.Save();
    }

    // One line per record: id|repr(text)|style|type.
    QString ReadWithDbfread(const QString &File) {
        const vtest::ToolResult r = vtest::RunTool(
            QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import dbfread,sys\n"
                            "sys.stdout.reconfigure(encoding='utf-8')\n"
                            "for r in dbfread.DBF(sys.argv[1],encoding='utf-8'):\n"
                            "    print(r['ID'],repr(r['TEXT']),r['STYLE'],r['TYPE'],sep='|')"),
             File});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QString::fromUtf8(r.out);
    }

    static QString Shown(const std::vector<TDateRow> &Rows) {
        QStringList out;
        for (const TDateRow &r : Rows)
            out << QStringLiteral("%1.%2 %3").arg(r.Day).arg(r.Month).arg(r.Text);
        return out.join(u'|');
    }

    TRecordingHost host_;
};

struct TLoadSaveCase {
    const char *Name;
    std::vector<TFixtureRecord> Fixture;
    bool LoseMemo;
    QString Loaded; // the rows as shown after loading
    std::function<void(std::vector<TDateRow> &)> Edit;
    QString Saved; // dbfread's lines
};

} // namespace

TEST_F(DateEditTest, LoadAndSaveCases) {
    VTEST_REQUIRE_PYTHON_MODULE("dbfread");
    const QString shalom = QStringLiteral("\u05e9\u05dc\u05d5\u05dd");
    const std::vector<TLoadSaveCase> cases = {
        {"one day's rows merge, Hebrew kept",
         {},
         false,
         QString(),
         [&](std::vector<TDateRow> &Rows) {
             Rows = {{12, 24, QStringLiteral("A")}, {1, 5, shalom + u'\n' + shalom}, {12, 24, QStringLiteral("B")},
                     {12, 24, QStringLiteral("C")}};
         },
         QStringLiteral("105|'%1\\r\\n%1'||None\n1224|'A\\r\\nB\\r\\nC'||None\n").arg(shalom)},
        {"an empty first text takes no line break",
         {},
         false,
         QString(),
         [](std::vector<TDateRow> &Rows) { Rows = {{2, 29, QString()}, {2, 29, QStringLiteral("Leap")}}; },
         QStringLiteral("229|'Leap'||None\n")},
        {"an empty list leaves an empty table",
         {{"1224", "A", "", 1}, {"0101", "B", "", 2}},
         false,
         QStringLiteral("1.1 B|24.12 A"),
         [](std::vector<TDateRow> &Rows) { Rows.clear(); },
         QString()},
        {"a table without its memo file starts empty",
         {{"1224", "A", "", 1}},
         true,
         QString(),
         [](std::vector<TDateRow> &Rows) { Rows.push_back({7, 4, QStringLiteral("New")}); },
         QStringLiteral("704|'New'||None\n")},
        {"ids that name no day are kept; style and type survive",
         {{"1224", "A", "red", 3}, {"easter", "E", "x", 1}, {"1332", "bad", "", 0}, {"0229", "Leap\r\nDay", "", 2}},
         false,
         QStringLiteral("29.2 Leap\nDay|24.12 A"),
         [](std::vector<TDateRow> &Rows) {
             Rows[0].Day = 28; // the record keeps its type when its day moves
             Rows.push_back({12, 24, QStringLiteral("B")});
         },
         QStringLiteral("easter|'E'|x|1\n1332|'bad'||0\n228|'Leap\\r\\nDay'||2\n1224|'A\\r\\nB'|red|3\n")},
    };
    for (const TLoadSaveCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(Table());
        QFile::remove(TDbfTable::MemoFileName(Table()));
        WriteFixture(c.Fixture);
        if (c.LoseMemo) {
            ASSERT_TRUE(QFile::remove(TDbfTable::MemoFileName(Table())));
        }
        TfrmDateEdit form;
        ASSERT_TRUE(form.LoadDates(Table()));
        EXPECT_EQ(Shown(form.Rows()), c.Loaded);
        std::vector<TDateRow> rows = form.Rows();
        c.Edit(rows);
        form.SetRows(rows);
        ASSERT_TRUE(form.SaveDates());
        EXPECT_EQ(ReadWithDbfread(Table()), c.Saved);
        // A second editor reads what the first wrote.
        TfrmDateEdit again;
        ASSERT_TRUE(again.LoadDates(Table()));
        EXPECT_EQ(again.Rows().size(), form.Rows().size());
    }
    EXPECT_TRUE(host_.Shown.isEmpty()) << host_.Shown.join(u'\n').toStdString();
}

TEST_F(DateEditTest, FailedSaveKeepsFilesAndRows) {
    WriteFixture({{"1224", "A", "red", 3}, {"0101", "B", "", 1}});
    const QByteArray dbf = vtest::ReadFileBytes(Table());
    const QByteArray dbt = vtest::ReadFileBytes(TDbfTable::MemoFileName(Table()));
    TfrmDateEdit form;
    ASSERT_TRUE(form.LoadDates(Table()));
    std::vector<TDateRow> rows = form.Rows();
    rows.push_back({3, 1, QStringLiteral("C")});
    rows.erase(rows.begin());
    form.SetRows(rows);
    // The table's pending name is taken: the memo is written, the table is not.
    ASSERT_TRUE(QDir().mkdir(TDbfTable::PendingName(Table())));
    EXPECT_FALSE(form.SaveDates());
    EXPECT_EQ(host_.Shown.size(), 1);
    EXPECT_EQ(vtest::ReadFileBytes(Table()), dbf);
    EXPECT_EQ(vtest::ReadFileBytes(TDbfTable::MemoFileName(Table())), dbt);
    EXPECT_FALSE(QFile::exists(TDbfTable::PendingName(TDbfTable::MemoFileName(Table()))));
    EXPECT_EQ(Shown(form.Rows()), Shown(rows));

    // Once the way is free the same rows save.
    ASSERT_TRUE(QDir().rmdir(TDbfTable::PendingName(Table())));
    EXPECT_TRUE(form.SaveDates());
    TfrmDateEdit again;
    ASSERT_TRUE(again.LoadDates(Table()));
    EXPECT_EQ(Shown(again.Rows()), QStringLiteral("1.3 C|24.12 A"));
}

TEST_F(DateEditTest, DefaultTableAndUnreadableTable) {
    const QString data = Path(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(data));
    RegisterVirtualPath(QStringLiteral("_data"), data, 0);
    // The default table is made when missing and offers no "default" box.
    {
        TfrmDateEdit form;
        ASSERT_TRUE(form.LoadDates(QString()));
        EXPECT_TRUE(form.chkbDefault()->isHidden());
        EXPECT_TRUE(QFile::exists(data + QStringLiteral("/dates.dbt")));
    }
    // A project's table checked as the default is copied there whole.
    WriteFixture({{"1224", "A", "red", 3}});
    TfrmDateEdit form;
    ASSERT_TRUE(form.LoadDates(Table()));
    EXPECT_FALSE(form.chkbDefault()->isHidden());
    form.chkbDefault()->setChecked(true);
    ASSERT_TRUE(form.SaveDates());
    EXPECT_EQ(vtest::ReadFileBytes(data + QStringLiteral("/dates.dbf")), vtest::ReadFileBytes(Table()));
    EXPECT_EQ(vtest::ReadFileBytes(data + QStringLiteral("/dates.dbt")),
              vtest::ReadFileBytes(TDbfTable::MemoFileName(Table())));

    // A file that is no table is reported and left as it is.
    QFile bad(Table());
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write("not a table");
    bad.close();
    TfrmDateEdit broken;
    EXPECT_FALSE(broken.LoadDates(Table()));
    EXPECT_EQ(host_.Shown.size(), 1);
    EXPECT_EQ(vtest::ReadFileBytes(Table()), QByteArray("not a table"));
}

// In a right-to-left program the day picker still reads day, then month,
// from the left: its first section is the day.
TEST_F(DateEditTest, DayComesFirstInRightToLeftPrograms) {
    const Qt::LayoutDirection before = QGuiApplication::layoutDirection();
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    {
        TfrmDateEdit form;
        form.SetRows({TDateRow{12, 15, QStringLiteral("x")}});
        form.show();
        form.VST()->edit(form.VST()->model()->index(0, 0));
        auto *date = form.VST()->findChild<QDateEdit *>();
        ASSERT_NE(date, nullptr);
        EXPECT_EQ(date->layoutDirection(), Qt::LeftToRight);
        EXPECT_EQ(date->text(), QStringLiteral("15.12"));
        EXPECT_EQ(date->sectionAt(0), QDateTimeEdit::DaySection);
        date->setCurrentSectionIndex(0);
        date->stepDown();
        EXPECT_EQ(date->date(), QDate(2000, 12, 14));
    }
    QGuiApplication::setLayoutDirection(before);
}
