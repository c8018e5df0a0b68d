// The format templates dialog, the template box and the spelling dialog as
// real windows on the demo installation, driven with xdotool in English and
// Hebrew (mirrored), with screenshots.

#include "tests/support/gui_session.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A reply reads "kind name x y width height", so fields 2 to 5 form the rectangle. A reply
// carrying only the name gives zeros, which is an empty rectangle.
QRect Rect(const QStringList &f) {
    return QRect(f.value(2).toInt(), f.value(3).toInt(), f.value(4).toInt(), f.value(5).toInt());
}

// Each test launches a scene process on the demo installation and talks to it by command lines,
// waiting for the reply line of the matching kind.
class TextServicesOnScreen : public vtest::DemoOnScreenTest {
protected:
    TextServicesOnScreen() : DemoOnScreenTest(QStringLiteral("editors")) {}

    // "cell" and "child" replies are relative to the dialog window, and "row" replies are in
    // screen coordinates, as the driver maps them.
    static QRect Ask(vtest::TGuiDriver &app, const QStringList &command, const QString &reply) {
        app.Send(command);
        return Rect(app.WaitLine(reply));
    }
    // The whole reply comes back, so field 0 is "state" and the data starts at field 1.
    static QStringList State(vtest::TGuiDriver &app) {
        app.Send({QStringLiteral("state")});
        return app.WaitLine(QStringLiteral("state"));
    }
    // Several clicks go out as one command, 80 ms apart, so clicks = 2 is a double click.
    static void ClickCentre(const QString &window, const QRect &r, int clicks = 1) {
        vtest::MouseMove(window, r.center().x(), r.center().y());
        vtest::XDoTool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks),
                        QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
        vtest::SyncDisplay();
    }
    static void Keys(const QString &window, const QString &keys) {
        vtest::Key(window, keys);
        vtest::SyncDisplay();
    }
};

// Double click on the bold column, Escape inside a cell edit and out of the
// dialog, OK writing the rows back; the columns run from the right in
// Hebrew.
TEST_F(TextServicesOnScreen, FormatTemplatesDialogInEnglishAndHebrew) {
    // Each language runs in a fresh scene process.
    for (const char *language : {"english", "hebrew"}) {
        SCOPED_TRACE(language);
        const bool hebrew = QLatin1String(language) == QLatin1String("hebrew");
        // Without this, the OK at the end of the English pass would store its style changes, and
        // the Hebrew pass would start from "0,2,1" instead of "1,0,1".
        QFile::remove(inst_.UserIni()); // the edition's templates again
        SetLanguage(QLatin1String(language));
        auto app = Start({QStringLiteral("templates")});
        const QString w = app->WaitWindow(QStringLiteral("templates"));
        ASSERT_FALSE(w.isEmpty()) << app->Transcript().toStdString();
        ASSERT_FALSE(vtest::Screenshot(w, QStringLiteral("format-templates-%1").arg(QLatin1String(language))).isNull());
        // This is the start state: row 0 focused, no cell editor, and three templates with style
        // values 1, 0 and 1.
        EXPECT_EQ(State(*app), (QStringList{"state", "0", "0", "1,0,1"}));

        const QRect name = Ask(*app, {"cell", "0", "1"}, QStringLiteral("cell"));
        const QRect alignment = Ask(*app, {"cell", "0", "8"}, QStringLiteral("cell"));
        ASSERT_FALSE(name.isEmpty()) << app->Transcript().toStdString();
        EXPECT_EQ(name.height(), 20); // rows of 20 pixels at 96 dots per inch
        // Columns run left to right in English, so the name cell lies left of the alignment cell.
        // The mirrored Hebrew layout flips them.
        EXPECT_EQ(name.x() > alignment.x(), hebrew);

        // Bold off on the first row, italic on for the second.
        ClickCentre(w, Ask(*app, {"cell", "0", "4"}, QStringLiteral("cell")), 2);
        // Column 4 clears bit 1 on row 0 (1 to 0), and column 5 sets bit 2 on row 1 (0 to 2). Row
        // 2 keeps its 1.
        ClickCentre(w, Ask(*app, {"cell", "1", "5"}, QStringLiteral("cell")), 2);
        EXPECT_EQ(State(*app).value(3), QStringLiteral("0,2,1")) << app->Transcript().toStdString();

        // F2 edits the name; Escape ends only the edit, the dialog stays.
        ClickCentre(w, Ask(*app, {"cell", "1", "1"}, QStringLiteral("cell")));
        Keys(w, QStringLiteral("F2"));
        // Field 2 is 1 while the current cell has an editor widget.
        EXPECT_EQ(State(*app).value(2), QStringLiteral("1")) << app->Transcript().toStdString();
        // The typed text goes into the open editor only, and the Escape below drops it.
        vtest::XDoTool({QStringLiteral("type"), QStringLiteral("xyz")});
        vtest::Screenshot(w, QStringLiteral("format-templates-edit-%1").arg(QLatin1String(language)));
        Keys(w, QStringLiteral("Escape"));
        // Field 1 is the row focused by the click (1). No result line has come, so the dialog is
        // still open.
        const QStringList after = State(*app);
        EXPECT_EQ(after.value(1), QStringLiteral("1"));
        EXPECT_EQ(after.value(2), QStringLiteral("0"));

        // The click is placed relative to the window, as the child reply is.
        ClickCentre(w, Ask(*app, {"child", "btOK"}, QStringLiteral("child")));
        const QStringList result = app->WaitLine(QStringLiteral("result"));
        EXPECT_EQ(result.value(1), QStringLiteral("1")) << app->Transcript().toStdString();
        // The driver joins the stored entries with '|'. Their fourth field is the style value, so
        // Heading shows the cleared bold as 0.
        const QStringList entries = result.value(2).split(QLatin1Char('|'));
        ASSERT_EQ(entries.size(), 3) << result.value(2).toStdString();
        EXPECT_EQ(entries[0], QStringLiteral("Heading;DejaVu Serif;20;0;#1D3557;1"));
        EXPECT_EQ(entries[1], QStringLiteral("Body;DejaVu Sans;12;2;#000000;3")); // the edit was taken back
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
    }

    // Escape outside an edit cancels: nothing written.
    QFile::remove(inst_.UserIni());
    SetLanguage(QStringLiteral("english"));
    auto app = Start({QStringLiteral("templates")});
    const QString w = app->WaitWindow(QStringLiteral("templates"));
    ASSERT_FALSE(w.isEmpty()) << app->Transcript().toStdString();
    // The double click changes row 0, but the Escape with no cell editor then closes the dialog
    // without storing anything.
    ClickCentre(w, Ask(*app, {"cell", "0", "4"}, QStringLiteral("cell")), 2);
    Keys(w, QStringLiteral("Escape"));
    const QStringList result = app->WaitLine(QStringLiteral("result"));
    EXPECT_EQ(result.value(1), QStringLiteral("0")) << app->Transcript().toStdString();
    // The stored entries are still the edition's, with Heading at style 1.
    EXPECT_TRUE(result.value(2).startsWith(QStringLiteral("Heading;DejaVu Serif;20;1;"))) << result.value(2).toStdString();
    EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
}

// The template box's list dropped down; a row chosen with the mouse
// formats the editor.
TEST_F(TextServicesOnScreen, TemplateBoxListInEnglishAndHebrew) {
    for (const char *language : {"english", "hebrew"}) {
        SCOPED_TRACE(language);
        SetLanguage(QLatin1String(language));
        auto app = Start({QStringLiteral("box")});
        const QString form = app->WaitWindow(QStringLiteral("form"));
        ASSERT_FALSE(form.isEmpty()) << app->Transcript().toStdString();
        app->Send({QStringLiteral("open")});
        const QString list = app->WaitWindow(QStringLiteral("list"));
        ASSERT_FALSE(list.isEmpty()) << app->Transcript().toStdString();
        // The dropped list is a window of its own, so the whole screen is captured.
        ASSERT_FALSE(vtest::Screenshot(QStringLiteral("root"), QStringLiteral("template-box-%1").arg(QLatin1String(language)))
                         .isNull());
        const QRect row = Ask(*app, {"row", "2"}, QStringLiteral("row"));
        EXPECT_EQ(row.height(), 36);
        // Row replies are in screen coordinates, so the pointer is moved on the screen rather than
        // inside a window.
        vtest::MouseMoveOnScreen(row.center().x(), row.center().y());
        vtest::XDoTool({QStringLiteral("click"), QStringLiteral("1")});
        // No SyncDisplay is called here, because waiting for the chosen line is what orders the
        // steps.
        const QStringList chosen = app->WaitLine(QStringLiteral("chosen"));
        EXPECT_EQ(chosen.value(1), QStringLiteral("2")) << app->Transcript().toStdString();
        // Only the tail of the format text is compared, so the font name in front of it is not
        // checked.
        EXPECT_TRUE(chosen.value(2).endsWith(QStringLiteral(";20;1;#8B1E3F;2"))) << chosen.value(2).toStdString();
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
    }
}

// Change, ignore all, add, ignore a repeated word, undo it, cancel.
TEST_F(TextServicesOnScreen, SpellingDialogInEnglishAndHebrew) {
    // The scene loads both dictionaries, so both files are needed.
    if (!QFileInfo::exists(QStringLiteral("/usr/share/hunspell/en_US.dic")) ||
        !QFileInfo::exists(QStringLiteral("/usr/share/hunspell/he_IL.dic")))
        GTEST_SKIP() << "Debian's hunspell dictionaries are not installed";
    // The array is indexed by the hebrew flag: element 0 is English and element 1 is Hebrew. An
    // element is 1 when the Change button sits left of the edit field.
    int buttonsLeft[2] = {0, 0};
    for (const char *language : {"english", "hebrew"}) {
        SCOPED_TRACE(language);
        const bool hebrew = QLatin1String(language) == QLatin1String("hebrew");
        SetLanguage(QLatin1String(language));
        auto app = Start({QStringLiteral("spelling")});
        const QString w = app->WaitWindow(QStringLiteral("spelling"));
        ASSERT_FALSE(w.isEmpty()) << app->Transcript().toStdString();
        ASSERT_FALSE(vtest::Screenshot(w, QStringLiteral("spelling-%1").arg(QLatin1String(language))).isNull());
        // Each call asks again for a named control's rectangle in the dialog.
        auto button = [&](const char *name) { return Ask(*app, {"child", QLatin1String(name)}, QStringLiteral("child")); };
        const QRect edit = button("editNotFound");
        buttonsLeft[hebrew] = button("btChange").center().x() < edit.center().x();
        // At the start neither Undo nor Options is enabled.
        EXPECT_EQ(State(*app), (QStringList{"state", "hosue", "0", "0",
                                            "btIgnore,btIgnoreAll,btChange,btChangeAll,btAdd,btAutoCorrect"}));

        // Change replaces the misspelling with the dialog's word, which is why the result text
        // reads "house".
        ClickCentre(w, button("btChange"));
        EXPECT_EQ(State(*app).value(1), QStringLiteral("qwxzv")) << app->Transcript().toStdString();
        ClickCentre(w, button("btIgnoreAll"));
        EXPECT_EQ(State(*app).value(1), QStringLiteral("zzyzx"));
        // Add stores zzyzx in the user's words, so it appears in the words file even though the
        // run is cancelled.
        ClickCentre(w, button("btAdd"));
        QStringList s = State(*app);
        EXPECT_EQ(s.value(1), QStringLiteral("the"));
        // The second "the" in "The the" is reported as repeated.
        EXPECT_EQ(s.value(2), QStringLiteral("1"));
        vtest::Screenshot(w, QStringLiteral("spelling-repeated-%1").arg(QLatin1String(language)));
        ClickCentre(w, button("btIgnore"));
        EXPECT_EQ(State(*app).value(1), QStringLiteral("\u05E9\u05DC\u05D5\u05DE\u05D5\u05DEx"));
        ClickCentre(w, button("btUndo"));
        s = State(*app);
        // Undo brings back the ignored repeat, and Undo stays enabled.
        EXPECT_EQ(s.value(1), QStringLiteral("the"));
        EXPECT_TRUE(s.value(4).contains(QStringLiteral("btUndo")));
        ClickCentre(w, button("btCancel"));
        const QStringList result = app->WaitLine(QStringLiteral("result"));
        // Cancel keeps the earlier Change: the result line still shows "house" and reports that an
        // error was met.
        EXPECT_EQ(result.value(1), QStringLiteral("1")) << app->Transcript().toStdString();
        EXPECT_EQ(result.value(2), QStringLiteral("A house is qwxzv and zzyzx.\\nThe the end of "
                                                  "\u05E9\u05DC\u05D5\u05DE\u05D5\u05DEx."));
        // The words file content is escaped by the driver, so its trailing newline appears as \n.
        EXPECT_EQ(result.value(3), QStringLiteral("zzyzx\\n"));
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
    }
    // Hebrew mirrors the dialog: the buttons change sides.
    EXPECT_NE(buttonsLeft[0], buttonsLeft[1]);
}

} // namespace
