// The template box on a real display: a user picks a category, clicks,
// Ctrl-clicks, uses the keys and the wheel, opens the menu and drags a
// template onto a drop target; in English and in Hebrew (mirrored).

#include "tests/support/gui_session.h"

#include <QMap>
#include <QThread>

namespace {

// Starts the "controls" demo on screen. Each helper sends the demo a one-word command and reads
// the reply line that WaitLine returns as a list of fields, with the values from field 1 on.
class TemplateBoxOnScreen : public vtest::DemoOnScreenTest {
protected:
    TemplateBoxOnScreen() : DemoOnScreenTest(QStringLiteral("controls")) {}
    // Centres of the visible cells, in window coordinates.
    QMap<int, QPoint> Cells(vtest::TGuiDriver &app) {
        QMap<int, QPoint> cells;
        for (int attempt = 0; attempt < 50; ++attempt) {
            app.Send({QStringLiteral("cells")});
            const QStringList f = app.WaitLine(QStringLiteral("cells"));
            // Cleared on every attempt, so only the newest reply's cells survive; a cell that has
            // gone since the last poll does not linger.
            cells.clear();
            // Fields from index 2 on are "index:x:y" triples. For example, "1:120:30" maps cell 1
            // to the point (120, 30). A short triple yields 0 for the missing parts through
            // value() and toInt().
            for (int i = 2; i < f.size(); ++i) {
                const QStringList c = f[i].split(u':');
                cells.insert(c.value(0).toInt(), QPoint(c.value(1).toInt(), c.value(2).toInt()));
            }
            if (f.value(1) == QLatin1String("0"))
                break; // every picture is in
            QThread::msleep(100);
        }
        return cells;
    }
    // Reads fields 1 and 2 as a point. A reply that is missing either field gives 0 for it, not a
    // failure.
    QPoint Reported(vtest::TGuiDriver &app, const QString &what) {
        app.Send({what});
        const QStringList f = app.WaitLine(what);
        return QPoint(f.value(1).toInt(), f.value(2).toInt());
    }
};

TEST_F(TemplateBoxOnScreen, AUserBrowsesSelectsAndDragsTemplates) {
    // The whole scenario runs once per language. SetLanguage comes before Start, so each run is a
    // fresh demo process in that language.
    for (const char *language : {"english", "hebrew"}) {
        SCOPED_TRACE(language);
        SetLanguage(QLatin1String(language));
        const auto driver = Start({QStringLiteral("templatebox")});
        vtest::TGuiDriver &app = *driver;
        // The first category is "$": the hidden shipped background (dimmed)
        // and the user's own (red frame).
        const QStringList shown = app.WaitLine(QStringLiteral("shown"));
        // An empty id means the window never showed up. The ASSERT ends this run before any click
        // could land on nothing.
        const QString w = app.WaitWindow(QStringLiteral("templatebox"));
        ASSERT_FALSE(w.isEmpty()) << app.Transcript().toStdString();
        // Field 2 of a "shown" line is the number of templates shown: the first category holds
        // exactly two.
        EXPECT_EQ(shown.value(2), QStringLiteral("2")) << app.Transcript().toStdString();
        EXPECT_EQ(shown.value(1), QString::fromUtf8(QByteArray(language) == "hebrew" ? "פופולרי" : "Popular"));
        QMap<int, QPoint> cells = Cells(app);
        ASSERT_EQ(cells.size(), 2) << app.Transcript().toStdString();
        // Brought to the front first so that the screenshot and the following clicks reach this
        // window.
        vtest::Activate(w);
        EXPECT_FALSE(vtest::Screenshot(w, QStringLiteral("templatebox-popular-%1").arg(QLatin1String(language))).isNull());
        // Mirrored in Hebrew: the first cell stands to the right of the second.
        if (QByteArray(language) == "hebrew")
            EXPECT_GT(cells[0].x(), cells[1].x());
        else
            EXPECT_LT(cells[0].x(), cells[1].x());

        // The user picks the plain colours from the combo box.
        const QPoint combo = Reported(app, QStringLiteral("combo"));
        // The click opens the combo, Down moves to the next category and Return confirms it; the
        // demo then announces a new "shown" line.
        ASSERT_TRUE(vtest::Click(w, combo.x(), combo.y()));
        ASSERT_TRUE(vtest::Key(w, QStringLiteral("Down")));
        ASSERT_TRUE(vtest::Key(w, QStringLiteral("Return")));
        const QStringList picked = app.WaitLine(QStringLiteral("shown"));
        ASSERT_FALSE(picked.isEmpty()) << app.Transcript().toStdString();
        EXPECT_EQ(picked.value(1), QString::fromUtf8(QByteArray(language) == "hebrew" ? "צבעים" : "Plain colours"));
        EXPECT_EQ(picked.value(2), QStringLiteral("2"));
        cells = Cells(app);
        ASSERT_GE(cells.size(), 2);

        // A plain click leaves cell 0 as the only selection. The Ctrl-click below then adds cell
        // 1, which the demo reports as "0,1".
        ASSERT_TRUE(vtest::Click(w, cells[0].x(), cells[0].y()));
        EXPECT_EQ(app.WaitLine(QStringLiteral("select")).value(1), QStringLiteral("0"));
        // Ctrl is held through raw xdotool key events around the click, because Click takes no
        // modifier. The result of that click is left unchecked; the "select" line verifies it.
        vtest::XDoTool({QStringLiteral("keydown"), QStringLiteral("ctrl")});
        vtest::Click(w, cells[1].x(), cells[1].y());
        vtest::XDoTool({QStringLiteral("keyup"), QStringLiteral("ctrl")});
        EXPECT_EQ(app.WaitLine(QStringLiteral("select")).value(1), QStringLiteral("0,1"));
        // Home goes back to a single selection of the first cell. End selects the last one, whose
        // index is the count minus one: two templates give "1".
        ASSERT_TRUE(vtest::Key(w, QStringLiteral("Home")));
        EXPECT_EQ(app.WaitLine(QStringLiteral("select")).value(1), QStringLiteral("0"));
        ASSERT_TRUE(vtest::Key(w, QStringLiteral("End")));
        const QString last = app.WaitLine(QStringLiteral("select")).value(1);
        EXPECT_EQ(last.toInt(), picked.value(2).toInt() - 1);
        EXPECT_FALSE(vtest::Screenshot(w, QStringLiteral("templatebox-selected-%1").arg(QLatin1String(language))).isNull());

        // The menu, with the box as its component.
        ASSERT_TRUE(vtest::Click(w, cells[0].x(), cells[0].y(), 3));
        // The menu reply names the component it was opened for.
        EXPECT_EQ(app.WaitLine(QStringLiteral("menu")).value(1), QStringLiteral("templatebox"));
        const QString menu = app.WaitWindow(QStringLiteral("menu"));
        if (!menu.isEmpty())
            vtest::Screenshot(QStringLiteral("root"), QStringLiteral("templatebox-menu-%1").arg(QLatin1String(language)));
        // Escape closes the menu. SyncDisplay waits for the display to finish handling it before
        // the drag begins.
        vtest::XDoTool({QStringLiteral("key"), QStringLiteral("Escape")});
        vtest::SyncDisplay();

        // A drag: 3 pixels start nothing, then onto the drop target.
        ASSERT_TRUE(vtest::MouseMove(w, cells[0].x(), cells[0].y()));
        // The button is held down on cell 0. A 3-pixel move must stay below the drag threshold, so
        // no "startdrag" may arrive within 500 ms.
        ASSERT_TRUE(vtest::MouseDown(1));
        ASSERT_TRUE(vtest::MouseMove(w, cells[0].x() + 3, cells[0].y()));
        EXPECT_TRUE(app.WaitLine(QStringLiteral("startdrag"), 500).isEmpty());
        const QPoint target = Reported(app, QStringLiteral("target"));
        // Eight intermediate steps with integer division. With the cell at (40, 30) and the target
        // at (200, 110), step 4 lands at (120, 70) and step 8 exactly on the target.
        for (int step = 1; step <= 8; ++step)
            vtest::MouseMove(w, cells[0].x() + (target.x() - cells[0].x()) * step / 8,
                             cells[0].y() + (target.y() - cells[0].y()) * step / 8);
        vtest::MouseMove(w, target.x() + 2, target.y() + 2);
        ASSERT_TRUE(vtest::MouseUp(1));
        const QStringList drop = app.WaitLine(QStringLiteral("drop"));
        ASSERT_FALSE(drop.isEmpty()) << app.Transcript().toStdString();
        // Field 0 plus one entry: exactly one template travelled.
        EXPECT_EQ(drop.size(), 2) << "the one selected template";
        EXPECT_EQ(app.WaitLine(QStringLiteral("enddrag")).value(1), QStringLiteral("droptarget"));
        // Counting within the whole transcript proves that the small move and the long drag
        // together produced only one drag start and one drag end.
        const QString transcript = app.Transcript();
        EXPECT_EQ(transcript.count(QStringLiteral("startdrag")), 1);
        EXPECT_EQ(transcript.count(QStringLiteral("enddrag")), 1);

        // A double click.
        ASSERT_TRUE(vtest::MouseMove(w, cells[0].x(), cells[0].y()));
        // Two clicks of button 1, 50 ms apart, count as a double click on the cell under the
        // pointer.
        vtest::XDoTool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                        QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("1")});
        EXPECT_FALSE(app.WaitLine(QStringLiteral("dblclick")).isEmpty());

        // Every category at once, scrolled with the wheel.
        app.Send({QStringLiteral("all")});
        const QStringList all = app.WaitLine(QStringLiteral("shown"));
        // Field 2 again counts the templates, here across every category.
        EXPECT_GE(all.value(2).toInt(), 10);
        cells = Cells(app);
        EXPECT_FALSE(vtest::Screenshot(w, QStringLiteral("templatebox-all-%1").arg(QLatin1String(language))).isNull());
        ASSERT_TRUE(vtest::MouseMove(w, cells[0].x(), cells[0].y()));
        // The x of the "scroll" reply is the scroll position, 0 at the top. Button 5 is the wheel
        // turned down; three notches must move it past 0.
        EXPECT_EQ(Reported(app, QStringLiteral("scroll")).x(), 0);
        vtest::XDoTool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"), QStringLiteral("5")});
        vtest::SyncDisplay();
        EXPECT_GT(Reported(app, QStringLiteral("scroll")).x(), 0);
        EXPECT_FALSE(vtest::Screenshot(w, QStringLiteral("templatebox-scrolled-%1").arg(QLatin1String(language))).isNull());
        // Finish ends the demo and returns its exit code, which must be 0.
        EXPECT_EQ(app.Finish(), 0) << app.Transcript().toStdString();
    }
}

} // namespace
