// The template manager as a real window of the demo installation: in
// Hebrew a new category "C" beside the user's "A" and "B" is renamed, the
// two templates of an installation category are dropped onto it, one of
// them is hidden and the installation category is hidden with the space
// key; Escape closes. Python's configparser reads what was written, and in
// English the manager shows the same state again.

#include "orders/tests/demo_lab.h"
#include "tests/support/gui_session.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QRegularExpression>
#include <QThread>

namespace {

// The "item" lines of the last "state" answer, by key.
QMap<QString, QStringList> StateItems(vtest::TGuiDriver &app) {
    // Sends "state" and waits for "end". If that wait returns nothing, the map stays empty.
    app.Send({QStringLiteral("state")});
    QMap<QString, QStringList> items;
    if (app.WaitLine(QStringLiteral("end")).isEmpty())
        return items;
    // The whole transcript is scanned, so earlier "state" answers are included. insert replaces
    // older entries, so each key keeps the fields of the latest answer that listed it.
    for (const QString &line : app.Transcript().split(u'\n'))
        if (line.startsWith(QLatin1String("item\t"))) {
            const QStringList fields = line.split(u'\t');
            items.insert(fields.value(1), fields);
        }
    return items;
}

// The descriptor as Python's configparser reads it: the categories' lines
// joined by "|", the sorted [templates] lines joined by "|"; Python's error
// alone when it failed.
QStringList ReadDescriptor(const QString &descriptor) {
    // Python prints two lines. strict=True makes a duplicate section or option an error,
    // optionxform=str keeps key case, and interpolation=None reads "%" literally.
    const vtest::ToolResult r = vtest::RunTool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import configparser,sys\n"
                        "c=configparser.ConfigParser(interpolation=None,strict=True)\n"
                        "c.optionxform=str\n"
                        "c.read(sys.argv[1],encoding='utf-8')\n"
                        "n=int(c['categories']['count'])\n"
                        "print('|'.join(c['categories'][str(i)] for i in range(n)))\n"
                        "print('|'.join(sorted(v for v in c['templates'].values())))\n"),
         descriptor});
    // On failure the list holds only Python's error output, so the callers' check for three lines
    // fails and shows that error.
    if (r.exitCode != 0)
        return {QString::fromUtf8(r.err)};
    // The output ends with a newline, so splitting it gives the two printed lines plus an empty
    // third.
    return QString::fromUtf8(r.out).split(u'\n');
}

class TemplateManagerOnScreen : public vtest::DemoOnScreenTest {
protected:
    TemplateManagerOnScreen() : DemoOnScreenTest(QStringLiteral("workspace")) {}
};

TEST_F(TemplateManagerOnScreen, CategoriesDropsAndHidingSurviveReopening) {
    VTEST_REQUIRE_TOOL("python3");
    SetLanguage(QStringLiteral("hebrew"));
    QString descriptor;
    {
        // The "seed" argument makes the scene write the categories A and B before the manager
        // opens.
        const auto app = Start({QStringLiteral("manager"), QStringLiteral("seed")});
        const QString window = app->WaitWindow(QStringLiteral("manager"));
        ASSERT_FALSE(window.isEmpty()) << app->Transcript().toStdString();
        EXPECT_EQ(vtest::WindowGeometry(window).size(), QSize(702, 466));
        // Sends a command, then waits for the line that starts with the expected answer and
        // returns its fields.
        const auto command = [&](const QStringList &fields, const QString &answer) {
            app->Send(fields);
            return app->WaitLine(answer);
        };
        EXPECT_EQ(command({"focus", "A"}, "focused").value(1), QLatin1String("A"));
        // With A and B seeded, the new category's key is expected to be C.
        EXPECT_EQ(command({"new"}, "new").value(1), QLatin1String("C"));
        EXPECT_EQ(command({"rename", QStringLiteral("קיץ")}, "renamed").value(1), QStringLiteral("קיץ"));
        // The installation category 02two is expected to show two cells.
        EXPECT_EQ(command({"focus", "02two"}, "focused").value(2), QLatin1String("2"));
        // All of 02two's cells are dropped onto C, and 02two is then expected to show none.
        EXPECT_EQ(command({"drop", "C"}, "dropped").value(1), QLatin1String("0"));
        EXPECT_EQ(command({"focus", "C"}, "focused").value(2), QLatin1String("2"));
        // A 1 means the first of C's cells ended up disabled, which is how a hidden template is
        // shown.
        EXPECT_EQ(command({"hidefirst"}, "hidden").value(1), QLatin1String("1"));
        vtest::Screenshot(window, QStringLiteral("template-manager-he"));
        EXPECT_EQ(command({"focus", "02two"}, "focused").value(1), QLatin1String("02two"));
        // The space key on the focused 02two unchecks it, so its checked field in the state answer
        // becomes 0.
        ASSERT_TRUE(vtest::Key(window, QStringLiteral("space")));
        EXPECT_EQ(StateItems(*app).value(QStringLiteral("02two")).value(2), QLatin1String("0"))
            << app->Transcript().toStdString();
        // The program is finished inside the block, before the descriptor is read, so the file
        // holds what the manager wrote when it closed.
        ASSERT_TRUE(vtest::Key(window, QStringLiteral("Escape")));
        const QStringList closed = app->WaitLine(QStringLiteral("closed"));
        ASSERT_EQ(closed.size(), 2) << app->Transcript().toStdString();
        descriptor = closed.value(1);
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
    }

    const QStringList lines = ReadDescriptor(descriptor);
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    const QStringList categories = lines.value(0).split(u'|');
    // The user categories are expected to keep "1;0", and the unchecked installation category is
    // expected to start with "02two;0;1;". The rest of that line is not checked.
    EXPECT_TRUE(categories.contains(QStringLiteral("C;1;0;קיץ"))) << lines.value(0).toStdString();
    EXPECT_TRUE(categories.contains(QStringLiteral("A;1;0;Holidays")));
    EXPECT_TRUE(categories.contains(QStringLiteral("B;1;0;Family")));
    EXPECT_TRUE(categories.filter(QRegularExpression(QStringLiteral("^02two;0;1;"))).size() == 1)
        << lines.value(0).toStdString();
    // The sorted [templates] values are expected to be exactly two, both naming C, one ending in 0
    // and one in 1.
    EXPECT_EQ(lines.value(1), QLatin1String("C;0|C;1"));

    // A second run in English without "seed" can only show the Hebrew name and the unchecked state
    // by reading them back from the descriptor.
    SetLanguage(QStringLiteral("english"));
    const auto app = Start({QStringLiteral("manager")});
    const QString window = app->WaitWindow(QStringLiteral("manager"));
    ASSERT_FALSE(window.isEmpty()) << app->Transcript().toStdString();
    const QMap<QString, QStringList> items = StateItems(*app);
    EXPECT_EQ(items.value(QStringLiteral("C")).value(3), QStringLiteral("קיץ")) << app->Transcript().toStdString();
    EXPECT_EQ(items.value(QStringLiteral("02two")).value(2), QLatin1String("0"));
    app->Send({QStringLiteral("focus"), QStringLiteral("C")});
    EXPECT_EQ(app->WaitLine(QStringLiteral("focused")).value(2), QLatin1String("2"));
    vtest::Screenshot(window, QStringLiteral("template-manager-en"));
    ASSERT_TRUE(vtest::Key(window, QStringLiteral("Escape")));
    EXPECT_EQ(app->WaitLine(QStringLiteral("closed")).size(), 2) << app->Transcript().toStdString();
    EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
}

// The same as a user does it, in Hebrew: the new category's name typed into
// its in-place editor, two cells dragged onto it with the mouse, one hidden
// with the tool bar's button, the installation category clicked and
// unchecked with the space key, Close pressed.
TEST_F(TemplateManagerOnScreen, MouseAndKeysOnlyInHebrew) {
    VTEST_REQUIRE_TOOL("python3");
    SetLanguage(QStringLiteral("hebrew"));
    const QString summer = QStringLiteral("קיץ");
    QString descriptor;
    {
        const auto app = Start({QStringLiteral("manager"), QStringLiteral("seed")});
        const QString window = app->WaitWindow(QStringLiteral("manager"));
        ASSERT_FALSE(window.isEmpty()) << app->Transcript().toStdString();
        // Returns the centre the driver reports. Something not found gives the null point (0, 0).
        const auto at = [&](const QString &what, const QString &which) {
            app->Send({QStringLiteral("at"), what, which});
            const QStringList r = app->WaitLine(QStringLiteral("at"));
            return QPoint(r.value(1).toInt(), r.value(2).toInt());
        };
        const auto click = [&](const QString &what, const QString &which) {
            const QPoint p = at(what, which);
            EXPECT_FALSE(p.isNull()) << what.toStdString() << " " << which.toStdString();
            vtest::Click(window, p.x(), p.y());
        };
        // Keys and clicks reach the form through the X server, questions
        // through the driver's input: ask until the answer is the awaited one.
        const auto until = [&](const auto &ask, const auto &done) {
            const QDeadlineTimer deadline(vtest::ScaledWaitMs(20000));
            for (;;) {
                const auto answer = ask();
                if (done(answer))
                    return true;
                if (deadline.hasExpired())
                    break;
                QThread::msleep(50);
            }
            ADD_FAILURE() << app->Transcript().toStdString();
            return false;
        };
        const auto cells = [&](const QStringList &expected) {
            until(
                [&] {
                    app->Send({QStringLiteral("cells")});
                    return app->WaitLine(QStringLiteral("cells")).mid(1);
                },
                [&](const QStringList &shown) { return shown == expected; });
        };
        // Polls "state" answers until the given condition holds on the item map.
        const auto state = [&](const auto &done) { until([&] { return StateItems(*app); }, done); };

        // A is selected first, as in the command-driven test, before the new category is made.
        click(QStringLiteral("item"), QStringLiteral("A"));
        click(QStringLiteral("widget"), QStringLiteral("tbCatNew"));
        state([](const QMap<QString, QStringList> &items) { return items.contains(QStringLiteral("C")); });
        vtest::Screenshot(window, QStringLiteral("template-manager-typing-he"));
        // Selects the in-place editor's text so that the typed name replaces it.
        ASSERT_TRUE(vtest::Key(window, QStringLiteral("ctrl+a")));
        // Letters outside the keyboard map need the slower pace.
        ASSERT_TRUE(vtest::Activate(window));
        ASSERT_EQ(vtest::XDoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("150"), summer})
                      .exitCode,
                  0);
        // Return ends the edit, and the wait lasts until the state shows C under the typed name.
        ASSERT_TRUE(vtest::Key(window, QStringLiteral("Return")));
        state([&](const QMap<QString, QStringList> &items) {
            return items.value(QStringLiteral("C")).value(3) == summer;
        });

        // Both cells of an installation category, the second one pressed
        // with Ctrl, dragged from the second onto the new category.
        click(QStringLiteral("item"), QStringLiteral("02two"));
        // Two cells, both unselected and enabled.
        cells({QStringLiteral("01"), QStringLiteral("01")});
        click(QStringLiteral("cell"), QStringLiteral("0"));
        const QPoint second = at(QStringLiteral("cell"), QStringLiteral("1"));
        vtest::XDoTool({QStringLiteral("keydown"), QStringLiteral("ctrl")});
        vtest::Click(window, second.x(), second.y());
        vtest::XDoTool({QStringLiteral("keyup"), QStringLiteral("ctrl")});
        // The click and the Ctrl-click leave both cells selected.
        cells({QStringLiteral("11"), QStringLiteral("11")});
        // The target is measured before the button goes down.
        const QPoint target = at(QStringLiteral("item"), QStringLiteral("C"));
        vtest::MouseMove(window, second.x(), second.y());
        vtest::MouseDown(1);
        // Steps with a nonzero y move relative to the second cell and the others relative to the
        // target. For example, (0,12) then (0,30) go below the second cell, then (-4,0) and (0,0)
        // end on C.
        for (const QPoint step : {QPoint(0, 12), QPoint(0, 30), QPoint(-4, 0), QPoint(0, 0)}) {
            QThread::msleep(vtest::ScaledWaitMs(150));
            const QPoint p = step.y() ? second + step : target + step;
            vtest::MouseMove(window, p.x(), p.y());
        }
        QThread::msleep(vtest::ScaledWaitMs(300));
        vtest::MouseUp(1);
        // After the drop, 02two is expected to show no cells.
        cells({});

        click(QStringLiteral("item"), QStringLiteral("C"));
        cells({QStringLiteral("01"), QStringLiteral("01")});
        click(QStringLiteral("cell"), QStringLiteral("0"));
        cells({QStringLiteral("11"), QStringLiteral("01")});
        // With only the first cell selected, the tool bar's hide button turns it from "11" into
        // "10".
        click(QStringLiteral("widget"), QStringLiteral("tbItemHideShow"));
        cells({QStringLiteral("10"), QStringLiteral("01")});
        vtest::Screenshot(window, QStringLiteral("template-manager-mouse-he"));

        // The installation category, clicked and unchecked with the space key.
        click(QStringLiteral("item"), QStringLiteral("02two"));
        // 02two still shows no cells.
        cells({});
        // The space key unchecks the current category, 02two.
        ASSERT_TRUE(vtest::Key(window, QStringLiteral("space")));
        state([](const QMap<QString, QStringList> &items) {
            return items.value(QStringLiteral("02two")).value(2) == u"0";
        });
        click(QStringLiteral("widget"), QStringLiteral("btClose"));
        const QStringList closed = app->WaitLine(QStringLiteral("closed"));
        ASSERT_EQ(closed.size(), 2) << app->Transcript().toStdString();
        descriptor = closed.value(1);
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
    }

    // The same descriptor checks as in the command-driven test, now after mouse and keyboard
    // input.
    const QStringList lines = ReadDescriptor(descriptor);
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    const QStringList categories = lines.value(0).split(u'|');
    EXPECT_TRUE(categories.contains(QStringLiteral("C;1;0;") + summer)) << lines.value(0).toStdString();
    EXPECT_TRUE(categories.contains(QStringLiteral("A;1;0;Holidays")));
    EXPECT_EQ(categories.filter(QRegularExpression(QStringLiteral("^02two;0;1;"))).size(), 1)
        << lines.value(0).toStdString();
    EXPECT_EQ(lines.value(1), QLatin1String("C;0|C;1"));

    SetLanguage(QStringLiteral("english"));
    const auto app = Start({QStringLiteral("manager")});
    const QString window = app->WaitWindow(QStringLiteral("manager"));
    ASSERT_FALSE(window.isEmpty()) << app->Transcript().toStdString();
    const QMap<QString, QStringList> items = StateItems(*app);
    EXPECT_EQ(items.value(QStringLiteral("C")).value(3), summer) << app->Transcript().toStdString();
    // C is still checked after reopening.
    EXPECT_EQ(items.value(QStringLiteral("C")).value(2), QLatin1String("1"));
    EXPECT_EQ(items.value(QStringLiteral("02two")).value(2), QLatin1String("0"));
    app->Send({QStringLiteral("focus"), QStringLiteral("C")});
    EXPECT_EQ(app->WaitLine(QStringLiteral("focused")).value(2), QLatin1String("2"));
    app->Send({QStringLiteral("cells")});
    QString enabled;
    // The last digit of each cell is IsEnabled, so "01" means that only the first cell is
    // disabled.
    for (const QString &cell : app->WaitLine(QStringLiteral("cells")).mid(1))
        enabled += cell.right(1);
    EXPECT_EQ(enabled, QLatin1String("01")) << "the first cell is still hidden";
    vtest::Screenshot(window, QStringLiteral("template-manager-reopened-en"));
    ASSERT_TRUE(vtest::Key(window, QStringLiteral("Escape")));
    EXPECT_EQ(app->WaitLine(QStringLiteral("closed")).size(), 2) << app->Transcript().toStdString();
    EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
}

// The manager's download in Hebrew: the lab's download page for the open
// group, in the browser window with the lab's address filled in; Escape
// closes it and the manager stays.
TEST_F(TemplateManagerOnScreen, DownloadShowsTheLabsPageForTheGroup) {
    // crudini writes the lab's download page address into the [libdownload] section's url key of
    // the installation's license file.
    VTEST_REQUIRE_TOOL("crudini");
    otest::DemoLab lab;
    OTEST_START_LAB(lab);
    const QString license = inst_.Folder() + QStringLiteral("/inst/data/license.dat");
    ASSERT_EQ(vtest::RunTool(QStringLiteral("crudini"),
                             {QStringLiteral("--set"), license, QStringLiteral("libdownload"), QStringLiteral("url"),
                              lab.DownloadPageUrl(QStringLiteral("libdownload"))})
                  .exitCode,
              0);
    SetLanguage(QStringLiteral("hebrew"));
    // The driver is built here rather than through Start, so that AllowWebEngine can be set before
    // the program starts.
    auto app = std::make_unique<vtest::TGuiDriver>(inst_.Exe());
    inst_.ApplyTo(*app);
    app->AllowWebEngine();
    ASSERT_TRUE(app->Start({QStringLiteral("manager")})) << app->Transcript().toStdString();
    const QString window = app->WaitWindow(QStringLiteral("manager"));
    ASSERT_FALSE(window.isEmpty()) << app->Transcript().toStdString();
    app->Send({QStringLiteral("download")});
    const QString browser = app->WaitWindow(QStringLiteral("browser"), 60000);
    // A browser window that never appears skips the test instead of failing it.
    if (browser.isEmpty())
        GTEST_SKIP() << "the web engine did not start here: " << app->Transcript().toStdString();
    QString asked;
    // Polls the lab's log every 100 ms, up to ScaledWaitMs(300) times, until a LIBDOWNLOAD request
    // shows up.
    for (int i = 0; i < vtest::ScaledWaitMs(300) && !asked.contains(QLatin1String("LIBDOWNLOAD")); ++i) {
        QThread::msleep(100);
        asked = lab.Log().join(u'\n');
    }
    // The request is expected to name the layout group and the Hebrew language.
    EXPECT_TRUE(asked.contains(QLatin1String("LIBDOWNLOAD layout hebrew"))) << asked.toStdString();
    QThread::msleep(vtest::ScaledWaitMs(1500));
    vtest::SyncDisplay();
    vtest::Screenshot(browser, QStringLiteral("template-manager-download-he"));
    ASSERT_TRUE(vtest::Key(browser, QStringLiteral("Escape")));
    // "downloaded" follows only after OpenDownloadPage has returned, which happens once the
    // browser closes.
    EXPECT_FALSE(app->WaitLine(QStringLiteral("downloaded"), 30000).isEmpty()) << app->Transcript().toStdString();
    // The manager is still open after the browser closes, and Escape closes it.
    ASSERT_TRUE(vtest::Key(window, QStringLiteral("Escape")));
    EXPECT_EQ(app->WaitLine(QStringLiteral("closed")).size(), 2) << app->Transcript().toStdString();
    EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
}

} // namespace
