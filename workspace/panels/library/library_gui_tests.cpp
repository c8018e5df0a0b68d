// The library panel in the main window of the demo installation, in English
// and Hebrew: on an inner spread it shows backgrounds and layouts, and a
// background applied through the template insert dialog covers a range.

#include "tests/support/gui_session.h"

namespace {

class LibraryOnScreen : public vtest::DemoOnScreenTest {
protected:
    LibraryOnScreen() : DemoOnScreenTest(QStringLiteral("workspace")) {}

    void Run(const QString &Language) {
        SetLanguage(Language);
        const auto app = Start({QStringLiteral("library")});
        const QString window = app->WaitWindow(QStringLiteral("main"));
        ASSERT_FALSE(window.isEmpty()) << app->Transcript().toStdString();
        const auto command = [&](const QStringList &fields, const QString &answer) {
            app->Send(fields);
            return app->WaitLine(answer);
        };
        // Cover, background, layout, effect, content; the no-library panel.
        // The demo edition's effects are simple ones, chosen in the tools
        // panel: no effect tab.
        EXPECT_EQ(command({"tabs"}, "tabs"), QStringList({"tabs", "0", "1", "1", "0", "1", "0"}));
        EXPECT_EQ(command({"pick", "meadow"}, "picked").value(1), QLatin1String("1"));
        const QStringList before = command({"backgrounds"}, "backgrounds").value(1).split(u'|');
        vtest::Screenshot(window, QStringLiteral("library-") + Language);
        app->Send({QStringLiteral("insert")});
        // The template insert dialog, answered with its default range.
        const QString insert = app->WaitWindow(QStringLiteral("insert"));
        ASSERT_FALSE(insert.isEmpty()) << app->Transcript().toStdString();
        vtest::Screenshot(insert, QStringLiteral("library-insert-") + Language);
        ASSERT_TRUE(vtest::Key(insert, QStringLiteral("Return")));
        const QStringList after = app->WaitLine(QStringLiteral("inserted")).value(1).split(u'|');
        ASSERT_EQ(after.size(), before.size()) << app->Transcript().toStdString();
        int changed = 0;
        for (int i = 0; i < after.size(); ++i)
            changed += after[i] != before[i] && after[i].contains(QLatin1String("meadow"));
        EXPECT_GE(changed, 1) << app->Transcript().toStdString();
        vtest::Screenshot(window, QStringLiteral("library-applied-") + Language);
        app->Send({QStringLiteral("close")});
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
    }
};

TEST_F(LibraryOnScreen, BackgroundAppliedInEnglish) { Run(QStringLiteral("english")); }

TEST_F(LibraryOnScreen, BackgroundAppliedInHebrew) { Run(QStringLiteral("hebrew")); }

} // namespace
