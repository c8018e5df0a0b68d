// The strip below the page in the main window at its smallest size, in
// English and in Hebrew, on a book of many spreads: every control of its
// bar shows whole on the bar or is offered by the options menu, and the
// current spread's cell is framed and in the strip's view once the book
// shows, after the window changed size, after the book got fewer pages
// through the options menu's page counts and after the thumbnails were
// hidden and shown again from the options menu.

#include "tests/support/gui_session.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QMap>
#include <QPainter>
#include <QThread>

namespace {

class StripOnScreen : public vtest::DemoOnScreenTest {
protected:
    StripOnScreen() : DemoOnScreenTest(QStringLiteral("workspace")) {}

    QString Transcript() const { return app_ ? app_->Transcript().right(1500) : QString(); }

    // The current spread's cell, once it is framed and in view; the
    // whole-window screenshot under Name shows the frame around it.
    void ExpectCurrentInView(const QString &Name, QSize Window) {
        const QStringList s = app_->AskUntil({QStringLiteral("strip")}, QStringLiteral("strip"), [Window](const QStringList &f) {
            return f.value(3) == u"1" && f.value(4) == u"1" && f.value(10).toInt() == Window.width() &&
                   f.value(11).toInt() == Window.height();
        });
        const QImage shot = vtest::Screenshot(window_, Name);
        ASSERT_EQ(s.size(), 12) << Name.toStdString() << ": not framed in view\n" << Transcript().toStdString();
        EXPECT_EQ(s[1], s[2]) << "the strip selects the editor's spread";
        const QRect cell(s[5].toInt(), s[6].toInt(), s[7].toInt(), s[8].toInt());
        const QColor frame(s[9]);
        ASSERT_FALSE(shot.isNull());
        // The frame, three pixels wide, on all four edges of the cell.
        for (const QPoint at : {QPoint(cell.left() + 1, cell.center().y()), QPoint(cell.right() - 1, cell.center().y()),
                                QPoint(cell.center().x(), cell.top() + 1), QPoint(cell.center().x(), cell.bottom() - 1)})
            EXPECT_EQ(shot.pixelColor(at).name().toStdString(), frame.name().toStdString())
                << Name.toStdString() << " at " << at.x() << ',' << at.y();
    }

    // Each control of the bar shows whole on it or waits in the options menu.
    void ExpectBarReachable(const QString &Where) {
        SCOPED_TRACE(Where.toStdString());
        app_->Send({QStringLiteral("bar")});
        const int count = app_->WaitLine(QStringLiteral("bar")).value(1).toInt();
        // The buttons, the caption, the page count's label and box, the options.
        ASSERT_EQ(count, 12) << Transcript().toStdString();
        for (int i = 0; i < count; ++i) {
            const QStringList line = app_->WaitLine(QStringLiteral("control"));
            ASSERT_EQ(line.size(), 8) << Transcript().toStdString();
            EXPECT_TRUE(line[2] == u"1" || line[3] == u"1") << line.join(u' ').toStdString();
            if (line[1] == u"tbOptions") {
                EXPECT_EQ(line[2], QLatin1String("1")) << "the options button stays on the bar";
            }
        }
    }

    // Clicks the item of Menu that the driver names for Fields.
    void ClickItem(const QString &Menu, const QStringList &Fields) {
        app_->Send(QStringList{QStringLiteral("item")} + Fields);
        const QStringList item = app_->WaitLine(QStringLiteral("item"));
        ASSERT_EQ(item.size(), 4) << Fields.join(u' ').toStdString() << " not shown\n" << Transcript().toStdString();
        ASSERT_TRUE(vtest::Click(Menu, item[2].toInt(), item[3].toInt()));
    }

    // Waits (a bounded while) until the menu's window shows more than the
    // black of a window not yet painted (a menu may roll open first).
    static void WaitPainted(const QString &Menu) {
        QDeadlineTimer deadline(vtest::ScaledWaitMs(5000));
        for (;;) {
            const QImage shot = vtest::Screenshot(Menu, QStringLiteral("strip-menu"));
            if (!shot.isNull() && shot.pixelColor(shot.width() / 2, 2) != QColor(Qt::black))
                return;
            if (deadline.hasExpired())
                return;
            QThread::msleep(100);
        }
    }

    // The screen with the open menus on it, kept under Name. A copy of the
    // whole screen leaves an open menu's window black on the test display,
    // and so does a copy of a menu whose submenu is open: each menu is copied
    // on its own once painted, before its submenu opens, and kept.
    void ScreenWithMenus(const QStringList &Menus, const QString &Name) {
        for (const QString &menu : Menus)
            if (!painted_.contains(menu)) {
                WaitPainted(menu);
                painted_.insert(menu, vtest::Screenshot(menu, QStringLiteral("strip-menu")));
            }
        QImage screen = vtest::Screenshot(QStringLiteral("root"), Name);
        QPainter p(&screen);
        for (const QString &menu : Menus)
            p.drawImage(vtest::WindowGeometry(menu).topLeft(), painted_.value(menu));
        p.end();
        screen.save(vtest::ScreenshotFile(Name));
    }

    // Drops the options menu; its window.
    QString DropOptions() {
        app_->Send({QStringLiteral("options")});
        const QString menu = app_->WaitWindow(QStringLiteral("options"));
        EXPECT_FALSE(menu.isEmpty()) << Transcript().toStdString();
        return menu;
    }

    void Run(const QString &Language, const QString &Spread) {
        const QString tag = Language.left(2);
        SetLanguage(Language);
        app_ = Start({QStringLiteral("strip"), Spread});
        window_ = app_->WaitWindow(QStringLiteral("main"));
        ASSERT_FALSE(window_.isEmpty()) << Transcript().toStdString();
        EXPECT_EQ(vtest::WindowGeometry(window_).size(), QSize(800, 560));
        ExpectBarReachable(QStringLiteral("800 x 560"));
        const QSize smallest(800, 560), wide(1150, 720);
        ExpectCurrentInView(QStringLiteral("strip-open-") + tag, smallest);

        // Wider, then back to the smallest size.
        vtest::XDoTool({QStringLiteral("windowsize"), window_, QStringLiteral("1150"), QStringLiteral("720")});
        ExpectCurrentInView(QStringLiteral("strip-wide-") + tag, wide);
        ExpectBarReachable(QStringLiteral("1150 x 720"));
        vtest::XDoTool({QStringLiteral("windowsize"), window_, QStringLiteral("800"), QStringLiteral("560")});
        ExpectCurrentInView(QStringLiteral("strip-small-") + tag, smallest);
        ExpectBarReachable(QStringLiteral("800 x 560 again"));

        // Fewer pages from the page counts that the options menu offers
        // when the bar has no room for its box: the cells at the book's end
        // go, the current one keeps its frame.
        const QString options = DropOptions();
        ScreenWithMenus({options}, QStringLiteral("strip-options-") + tag);
        ClickItem(options, {QStringLiteral("pages")});
        const QString pages = app_->WaitWindow(QStringLiteral("pages"));
        ASSERT_FALSE(pages.isEmpty()) << Transcript().toStdString();
        ScreenWithMenus({options, pages}, QStringLiteral("strip-pages-") + tag);
        ClickItem(pages, {QStringLiteral("32"), QStringLiteral("count")});
        const QString confirm = app_->WaitWindow(QStringLiteral("confirm"));
        ASSERT_FALSE(confirm.isEmpty()) << Transcript().toStdString();
        vtest::Screenshot(confirm, QStringLiteral("strip-fewer-pages-") + tag);
        ASSERT_TRUE(vtest::Key(confirm, QStringLiteral("Return")));
        EXPECT_FALSE(app_->AskUntil({QStringLiteral("pagecount")}, QStringLiteral("pagecount"),
                                    [](const QStringList &f) { return f.value(1) == u"32"; })
                         .isEmpty())
            << Transcript().toStdString();
        ExpectCurrentInView(QStringLiteral("strip-fewer-") + tag, smallest);

        // The thumbnails hidden and shown again from the options menu.
        ClickItem(DropOptions(), {QStringLiteral("512")});
        EXPECT_FALSE(app_->AskUntil({QStringLiteral("strip")}, QStringLiteral("strip"),
                                    [](const QStringList &f) { return f.value(4) == u"0"; })
                         .isEmpty());
        vtest::Screenshot(window_, QStringLiteral("strip-hidden-") + tag);
        ClickItem(DropOptions(), {QStringLiteral("512")});
        ExpectCurrentInView(QStringLiteral("strip-again-") + tag, smallest);

        app_->Send({QStringLiteral("close")});
        EXPECT_EQ(app_->Finish(), 0) << Transcript().toStdString();
    }

    std::unique_ptr<vtest::TGuiDriver> app_;
    QString window_;
    QMap<QString, QImage> painted_;
};

TEST_F(StripOnScreen, EnglishMiddleSpread) { Run(QStringLiteral("english"), QStringLiteral("middle")); }

TEST_F(StripOnScreen, HebrewCover) { Run(QStringLiteral("hebrew"), QStringLiteral("0")); }

} // namespace
