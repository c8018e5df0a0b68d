// A saved book opened again from the desktop and changed: xdg-open on the
// file, through the installed MIME type and desktop entry, hands it to the
// program, whose page then looks as it did before the save (ImageMagick's
// compare); a spread dragged to another place in the navigation strip,
// pages added, undone and redone, and the book saved again; the saved
// project.dat (Python's zipfile and configparser) holds the new order and
// the new spreads. In English and in Hebrew, whose strip runs right to left.

#include "app/tests/journeys/journey_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace vjourney {
namespace {

class ReopenJourney : public JourneyOnScreen {
protected:
    // The pages of the saved book and, per spread, the ids of its records
    // ("-" for a spread without any), from the archive.
    struct TSaved {
        int Pages = 0;
        QStringList Spreads;
    };
    TSaved Saved(const QString &book) {
        const QStringList lines = ProjectIni(book, QStringLiteral(
            "pages = ini.getint('common', 'pages')\n"
            "spreads = {}\n"
            "for s in ini.sections():\n"
            "    head, _, rest = s.partition(';')\n"
            "    if head.isdigit() and rest:\n"
            "        spreads.setdefault(int(head) // 2, set()).add(rest)\n"
            "print('pages', pages)\n"
            "for n in range(max(spreads) + 1 if spreads else 0):\n"
            "    print('spread', n, ','.join(sorted(spreads.get(n, ()))) or '-')\n"));
        TSaved saved;
        for (const QString &line : lines) {
            const QStringList f = line.split(u' ');
            if (f.value(0) == u"pages")
                saved.Pages = f.value(1).toInt();
            else if (f.value(0) == u"spread")
                saved.Spreads << f.value(2);
        }
        return saved;
    }
    QStringList Cell(int index) { return Ask({QStringLiteral("cell"), QString::number(index)}, QStringLiteral("cell")); }
    int Spreads() { return State().value(3).toInt(); }
    // Waits for the number of spreads (keys reach the program through the
    // X server, questions through its input, which may overtake them).
    int WaitSpreads(int count) {
        int n = -1;
        for (int i = 0; i < 200 && n != count; ++i) {
            if (i > 0)
                QThread::msleep(100);
            Ready();
            n = Spreads();
        }
        return n;
    }
    // Drags the strip's cell From onto the far half of cell To.
    void DragCell(int from, int to) {
        const QStringList a = Cell(from), b = Cell(to);
        ASSERT_EQ(a.size(), 6) << app_->Transcript().toStdString();
        ASSERT_EQ(b.size(), 6) << app_->Transcript().toStdString();
        const int ax = a[2].toInt() + a[4].toInt() / 2, ay = a[3].toInt() + a[5].toInt() / 2;
        const bool rightwards = b[2].toInt() > a[2].toInt();
        const int bx = b[2].toInt() + (rightwards ? b[4].toInt() * 3 / 4 : b[4].toInt() / 4);
        const int by = b[3].toInt() + b[5].toInt() / 2;
        vtest::MouseMove(main_, ax, ay);
        vtest::MouseDown(1);
        // Past the drag threshold, then in steps to the target, slower than a slipped click.
        for (int step = 1; step <= 6; ++step) {
            QThread::msleep(vtest::ScaledWaitMs(80));
            vtest::MouseMove(main_, ax + (bx - ax) * step / 6, ay + (by - ay) * step / 6);
        }
        QThread::msleep(vtest::ScaledWaitMs(300));
        Shot(QStringLiteral("reopen-4-dragging"));
        vtest::MouseUp(1);
        Ready();
    }
};

TEST_P(ReopenJourney, XdgOpenShowsTheSavedPageAndKeepsTheChanges) {
    const QString demo = vtest::DataPath(QStringLiteral("projects/Demo book.vbk"));
    ASSERT_TRUE(QFileInfo(demo).isFile()) << "the demo projects are not built";
    const QString book = inst_.Folder() + QStringLiteral("/home/Summer trip %1.vbk").arg(Lang());
    ASSERT_TRUE(QFile::copy(demo, book));

    // The warnings tip shows when a book with warnings opens: the reopened
    // book has the pasted picture's, the demo book none. Off, so that the
    // page view is as large in both runs.
    inst_.SetUserSetting(QStringLiteral("messages"), QStringLiteral("warnings"), QStringLiteral("0"));

    // The book changed (a picture pasted on its second spread) and saved.
    Start({book});
    WaitPageView();
    Ready();
    // Without the extras the page shows only what is on it.
    vtest::Key(main_, QStringLiteral("ctrl+h"));
    ASSERT_EQ(Ask({QStringLiteral("next")}, QStringLiteral("spread")).value(1), QStringLiteral("1"));
    Ready();
    AddPicture(QColor(200, 60, 40));
    const QString beforeSave = ShootPage(QStringLiteral("reopen-1-before-save"));
    vtest::Key(main_, QStringLiteral("ctrl+s"));
    Ready();
    ASSERT_EQ(State().value(2), QStringLiteral("0")) << "still modified\n" << app_->Transcript().toStdString();
    const TSaved first = Saved(book);
    const int spreads = Spreads();
    // Cover, first page, two middle spreads, last page: only middle spreads move.
    ASSERT_GE(spreads, 5) << "the demo book needs two middle spreads";
    ASSERT_LE(first.Spreads.size(), spreads);
    EXPECT_EQ(Exit(), 0);

    // Opened from the desktop: the same page once it is shown again.
    Start();
    Ready();
    XdgOpen(book);
    WaitPageView();
    Ready();
    EXPECT_EQ(State().value(7), book);
    Shot(QStringLiteral("reopen-2-opened"));
    ASSERT_EQ(Ask({QStringLiteral("next")}, QStringLiteral("spread")).value(1), QStringLiteral("1"));
    Ready();
    const QString reopened = ShootPage(QStringLiteral("reopen-3-reopened"));
    EXPECT_LT(vtest::MagickRmse(reopened, beforeSave), 0.01) << reopened.toStdString();

    // The strip runs in the reading direction of the language.
    const QStringList cover = Cell(0), second = Cell(1);
    ASSERT_EQ(cover.size(), 6);
    ASSERT_EQ(second.size(), 6);
    EXPECT_EQ(cover[2].toInt() > second[2].toInt(), Hebrew()) << "the first spread's side of the strip";

    // The first middle spread dragged behind the next one (both in the
    // strip's view beside the spread shown).
    const int target = 3;
    DragCell(2, target);
    Shot(QStringLiteral("reopen-5-moved"));
    EXPECT_EQ(State().value(2), QStringLiteral("1")) << "the move made no change";

    // Pages added (a pair of pages per spread, as many spreads as the
    // style's step), undone and redone.
    FromMenu(QStringLiteral("mnuEdit"), QStringLiteral("mnuEditPages"));
    ASSERT_FALSE(app_->WaitWindow(QStringLiteral("mnuEditPages"), 20000).isEmpty()) << app_->Transcript().toStdString();
    const QStringList insert = Ask({QStringLiteral("menuitem"), QStringLiteral("mnuEditPagesInsert")}, QStringLiteral("menuitem"));
    ASSERT_EQ(insert.size(), 7) << app_->Transcript().toStdString();
    vtest::Click(insert[6], insert[2].toInt() + insert[4].toInt() / 2, insert[3].toInt() + insert[5].toInt() / 2);
    // The program asks where they go; its default answer: after the current spread.
    const QString asked = app_->WaitWindow(QStringLiteral("MessageForm"), 30000);
    ASSERT_FALSE(asked.isEmpty()) << app_->Transcript().toStdString();
    Shot(QStringLiteral("reopen-6-pages-question"));
    vtest::Key(asked, QStringLiteral("Return"));
    int added = 0;
    for (int i = 0; i < 200 && added <= 0; ++i) {
        if (i > 0)
            QThread::msleep(100);
        Ready();
        added = Spreads() - spreads;
    }
    ASSERT_GT(added, 0) << app_->Transcript().toStdString();
    Shot(QStringLiteral("reopen-7-pages-added"));
    vtest::Key(main_, QStringLiteral("ctrl+z"));
    EXPECT_EQ(WaitSpreads(spreads), spreads);
    Shot(QStringLiteral("reopen-8-undone"));
    vtest::Key(main_, QStringLiteral("ctrl+y"));
    EXPECT_EQ(WaitSpreads(spreads + added), spreads + added);
    Shot(QStringLiteral("reopen-9-redone"));

    vtest::Key(main_, QStringLiteral("ctrl+s"));
    Ready();
    EXPECT_EQ(State().value(2), QStringLiteral("0")) << "still modified";
    EXPECT_EQ(Exit(), 0);

    // The archive holds the moved spread and the new ones behind it (their
    // records all new), the rest as it was.
    const TSaved again = Saved(book);
    EXPECT_EQ(again.Pages, first.Pages + 2 * added);
    QStringList moved = first.Spreads;
    moved.move(2, target);
    QStringList kept, fresh;
    for (const QString &spread : again.Spreads)
        (first.Spreads.contains(spread) ? kept : fresh) << spread;
    EXPECT_EQ(kept, moved) << "before: " << first.Spreads.join(u' ').toStdString()
                           << "\nafter: " << again.Spreads.join(u' ').toStdString();
    EXPECT_EQ(fresh.size(), added);
    EXPECT_EQ(again.Spreads.mid(target + 1, added), fresh) << "the new spreads follow the moved one";
}

INSTANTIATE_TEST_SUITE_P(Languages, ReopenJourney, ::testing::Values("en", "he"), LanguageName);

} // namespace
} // namespace vjourney
