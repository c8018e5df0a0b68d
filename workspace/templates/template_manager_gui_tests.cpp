// The template manager as a real window of the demo installation: in
// Hebrew a new category "C" beside the user's "A" and "B" is renamed, the
// two templates of an installation category are dropped onto it, one of
// them is hidden and the installation category is hidden with the space
// key; Escape closes. Python's configparser reads what was written, and in
// English the manager shows the same state again.

#include "tests/support/gui_session.h"

#include <QMap>
#include <QRegularExpression>

namespace {

// The "item" lines of the last "state" answer, by key.
QMap<QString, QStringList> StateItems(vtest::TGuiDriver &app) {
    app.Send({QStringLiteral("state")});
    QMap<QString, QStringList> items;
    if (app.WaitLine(QStringLiteral("end")).isEmpty())
        return items;
    for (const QString &line : app.Transcript().split(u'\n'))
        if (line.startsWith(QLatin1String("item\t"))) {
            const QStringList fields = line.split(u'\t');
            items.insert(fields.value(1), fields);
        }
    return items;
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
        const auto app = Start({QStringLiteral("manager"), QStringLiteral("seed")});
        const QString window = app->WaitWindow(QStringLiteral("manager"));
        ASSERT_FALSE(window.isEmpty()) << app->Transcript().toStdString();
        EXPECT_EQ(vtest::WindowGeometry(window).size(), QSize(702, 466));
        const auto command = [&](const QStringList &fields, const QString &answer) {
            app->Send(fields);
            return app->WaitLine(answer);
        };
        EXPECT_EQ(command({"focus", "A"}, "focused").value(1), QLatin1String("A"));
        EXPECT_EQ(command({"new"}, "new").value(1), QLatin1String("C"));
        EXPECT_EQ(command({"rename", QStringLiteral("קיץ")}, "renamed").value(1), QStringLiteral("קיץ"));
        EXPECT_EQ(command({"focus", "02two"}, "focused").value(2), QLatin1String("2"));
        EXPECT_EQ(command({"drop", "C"}, "dropped").value(1), QLatin1String("0"));
        EXPECT_EQ(command({"focus", "C"}, "focused").value(2), QLatin1String("2"));
        EXPECT_EQ(command({"hidefirst"}, "hidden").value(1), QLatin1String("1"));
        vtest::Screenshot(window, QStringLiteral("template-manager-he"));
        EXPECT_EQ(command({"focus", "02two"}, "focused").value(1), QLatin1String("02two"));
        ASSERT_TRUE(vtest::Key(window, QStringLiteral("space")));
        EXPECT_EQ(StateItems(*app).value(QStringLiteral("02two")).value(2), QLatin1String("0"))
            << app->Transcript().toStdString();
        ASSERT_TRUE(vtest::Key(window, QStringLiteral("Escape")));
        const QStringList closed = app->WaitLine(QStringLiteral("closed"));
        ASSERT_EQ(closed.size(), 2) << app->Transcript().toStdString();
        descriptor = closed.value(1);
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
    }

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
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n');
    const QStringList categories = lines.value(0).split(u'|');
    EXPECT_TRUE(categories.contains(QStringLiteral("C;1;0;קיץ"))) << lines.value(0).toStdString();
    EXPECT_TRUE(categories.contains(QStringLiteral("A;1;0;Holidays")));
    EXPECT_TRUE(categories.contains(QStringLiteral("B;1;0;Family")));
    EXPECT_TRUE(categories.filter(QRegularExpression(QStringLiteral("^02two;0;1;"))).size() == 1)
        << lines.value(0).toStdString();
    EXPECT_EQ(lines.value(1), QLatin1String("C;0|C;1"));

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

} // namespace
