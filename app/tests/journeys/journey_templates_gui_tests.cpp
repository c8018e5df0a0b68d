// A layout of the user's own: the elements of a spread of a copy of the
// demo book saved as a template from the library panel's tool bar, found in
// the panel, moved to a new category in the template manager (opened from
// the panel's pop-up menu) by dragging it onto the category, and dragged
// from the panel onto another spread, which then shows it (ImageMagick's
// compare) with as many elements as the layout holds. The saved
// project.dat (Python's zipfile and configparser) holds the same boxes on
// both spreads. In English and in Hebrew, whose window is mirrored.

#include "app/tests/journeys/journey_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QThread>

namespace vjourney {
namespace {

constexpr int kLayoutTab = 2;

class TemplatesJourney : public JourneyOnScreen {
protected:
    static QPoint Centre(const QStringList &r, int at = 1) {
        return {r.value(at).toInt() + r.value(at + 2).toInt() / 2,
                r.value(at + 1).toInt() + r.value(at + 3).toInt() / 2};
    }
    // The cells of the named template box shown in the modal window (else
    // the main window): "<category key>:<name>".
    QStringList Thumbs(const QString &box) {
        return Ask({QStringLiteral("thumbs"), box}, QStringLiteral("thumbs")).mid(1);
    }
    // The pictures and texts of the shown spread.
    int SpreadElements() {
        int n = 0;
        while (Ask({QStringLiteral("element"), QString::number(n)}, QStringLiteral("element")).value(1) != u"-1")
            ++n;
        return n;
    }
    // Asks Command until its answer is not "none" (a pop-up on its way).
    QStringList Shown(const QStringList &command) {
        QStringList r;
        for (int i = 0; i < 100; ++i) {
            if (i > 0)
                QThread::msleep(100);
            r = Ask(command, command.value(0));
            if (r.value(2) != u"none" && r.size() > 3)
                break;
        }
        return r;
    }
    // Asks for the cells of Box until Done holds (clicks and keys reach the
    // program through the X server, questions through its input); the last
    // answer.
    template <typename F> QStringList WaitThumbs(const QString &box, F done) {
        const QDeadlineTimer deadline(vtest::ScaledWaitMs(10000));
        QStringList t = Thumbs(box);
        while (!done(t) && !deadline.hasExpired()) {
            QThread::msleep(100);
            t = Thumbs(box);
        }
        return t;
    }
    // Picks the Index-th entry (from the end when negative) of the main
    // window's combo box Name with the mouse.
    void PickFromCombo(const QString &name, int index) {
        Press(main_, name);
        QStringList first = Shown({QStringLiteral("popupitem"), QStringLiteral("0")});
        ASSERT_EQ(first.size(), 7) << app_->Transcript().toStdString();
        int count = 1;
        while (Ask({QStringLiteral("popupitem"), QString::number(count)}, QStringLiteral("popupitem")).size() == 7)
            ++count;
        const int pick = index < 0 ? count + index : index;
        const QStringList at = Ask({QStringLiteral("popupitem"), QString::number(pick)}, QStringLiteral("popupitem"));
        ASSERT_EQ(at.size(), 7) << app_->Transcript().toStdString();
        vtest::Click(at[6], Centre(at, 2).x(), Centre(at, 2).y());
        Ready();
    }
    // The picture and text records of the spread (pages 2n and 2n+1) in the
    // saved book: "<page of the spread> <kind> <position>", sorted.
    QStringList SavedBoxes(const QString &book, int spread) {
        QStringList lines = ProjectIni(book, QStringLiteral(
            "for s in ini.sections():\n"
            "    page, _, rest = s.partition(';')\n"
            "    kind = rest.split(';')[0]\n"
            "    if page.isdigit() and int(page) // 2 == %1 and kind in ('img', 'txt'):\n"
            "        print(int(page) % 2, kind, ini[s].get('position'))\n")
                                            .arg(spread));
        lines.sort();
        return lines;
    }
};

TEST_P(TemplatesJourney, SavedLayoutMovesToANewCategoryAndTakesAnotherPage) {
    const QString demo = vtest::DataPath(QStringLiteral("projects/Demo book.vbk"));
    ASSERT_TRUE(QFileInfo(demo).isFile()) << "the demo projects are not built";
    const QString book = inst_.Folder() + QStringLiteral("/home/Layouts %1.vbk").arg(Lang());
    ASSERT_TRUE(QFile::copy(demo, book));
    Start({book});
    WaitPageView();
    Ready();
    // Without the extras the page shows only what is on it.
    vtest::Key(main_, QStringLiteral("ctrl+h"));
    // The first middle spread: a picture and two texts.
    const int source = 2, target = 3;
    for (int i = 0; i < source; ++i)
        Ask({QStringLiteral("next")}, QStringLiteral("spread"));
    Ready();
    ASSERT_EQ(State().value(4).toInt(), source) << app_->Transcript().toStdString();
    const int elements = SpreadElements();
    ASSERT_GT(elements, 0);

    // The layouts tab, its first category; the spread's elements saved into it.
    const QStringList tab =
        Ask({QStringLiteral("tab"), QStringLiteral("fmLibrary/PageControl"), QString::number(kLayoutTab)},
            QStringLiteral("tab"));
    ASSERT_EQ(tab.size(), 7) << app_->Transcript().toStdString();
    vtest::Click(main_, Centre(tab, 2).x(), Centre(tab, 2).y());
    Ready();
    PickFromCombo(QStringLiteral("cbLayout"), 0);
    const QStringList before = Thumbs(QStringLiteral("LVL"));
    Press(main_, QStringLiteral("fmLibrary/tbSave"));
    const QString save = app_->WaitWindow(QStringLiteral("frmTemplateSave"), 60000);
    ASSERT_FALSE(save.isEmpty()) << app_->Transcript().toStdString();
    Shot(QStringLiteral("templates-1-save"));
    Press(save, QStringLiteral("btOK"));
    const QStringList saved =
        WaitThumbs(QStringLiteral("LVL"), [&](const QStringList &t) { return t.size() > before.size(); });
    QStringList added = saved;
    for (const QString &cell : before)
        added.removeOne(cell);
    ASSERT_EQ(added.size(), 1) << "before: " << before.join(u' ').toStdString()
                               << "\nafter: " << saved.join(u' ').toStdString();
    const QString key = added[0].section(u':', 0, 0), name = added[0].section(u':', 1);
    Shot(QStringLiteral("templates-2-in-library"));

    // The template manager from the panel's pop-up menu.
    const QStringList cell = Ask({QStringLiteral("libraryitem"), QString::number(kLayoutTab),
                                  QString::number(saved.indexOf(added[0]))},
                                 QStringLiteral("libraryitem"));
    ASSERT_GT(cell.value(3).toInt(), 0) << app_->Transcript().toStdString();
    vtest::Click(main_, Centre(cell).x(), Centre(cell).y(), 3);
    ASSERT_FALSE(app_->WaitWindow(QStringLiteral("Menu"), 20000).isEmpty()) << app_->Transcript().toStdString();
    const QStringList manage = Ask({QStringLiteral("menuitem"), QStringLiteral("Tag:258")}, QStringLiteral("menuitem"));
    ASSERT_EQ(manage.size(), 7) << app_->Transcript().toStdString();
    vtest::Click(manage[6], Centre(manage, 2).x(), Centre(manage, 2).y());
    const QString manager = app_->WaitWindow(QStringLiteral("frmTemplateManager"), 60000);
    ASSERT_FALSE(manager.isEmpty()) << app_->Transcript().toStdString();

    // A new category beside the layout's, its name typed into its editor.
    const QStringList own = Ask({QStringLiteral("treeitem"), key}, QStringLiteral("treeitem"));
    ASSERT_EQ(own.size(), 9) << app_->Transcript().toStdString();
    vtest::Click(manager, Centre(own, 2).x(), Centre(own, 2).y());
    Press(manager, QStringLiteral("tbCatNew"));
    const QString caption = Hebrew() ? QStringLiteral("קיץ") : QStringLiteral("Summer");
    QThread::msleep(vtest::ScaledWaitMs(300));
    vtest::Key(manager, QStringLiteral("ctrl+a"));
    vtest::TypeText(manager, caption, 60);
    vtest::Key(manager, QStringLiteral("Return"));
    QStringList fresh;
    for (int i = 0; i < 100 && fresh.size() != 9; ++i) {
        if (i > 0)
            QThread::msleep(100);
        fresh = Ask({QStringLiteral("treeitem"), caption}, QStringLiteral("treeitem"));
    }
    ASSERT_EQ(fresh.size(), 9) << app_->Transcript().toStdString();
    const QString newKey = fresh[7];
    Shot(QStringLiteral("templates-3-new-category"));

    // The layout dragged from its category onto the new one.
    vtest::Click(manager, Centre(own, 2).x(), Centre(own, 2).y());
    const QStringList shown =
        WaitThumbs(QStringLiteral("TemplateBox"), [&](const QStringList &t) { return t.contains(added[0]); });
    ASSERT_TRUE(shown.contains(added[0])) << shown.join(u' ').toStdString();
    const QStringList thumb = Ask({QStringLiteral("thumb"), QStringLiteral("TemplateBox"),
                                   QString::number(shown.indexOf(added[0]))},
                                  QStringLiteral("thumb"));
    ASSERT_EQ(thumb.size(), 7) << app_->Transcript().toStdString();
    vtest::Click(manager, Centre(thumb, 2).x(), Centre(thumb, 2).y());
    vtest::Drag(manager, Centre(thumb, 2), Centre(fresh, 2));
    const QStringList left =
        WaitThumbs(QStringLiteral("TemplateBox"), [&](const QStringList &t) { return !t.contains(added[0]); });
    EXPECT_FALSE(left.contains(added[0])) << "the layout stayed in its category";
    vtest::Click(manager, Centre(fresh, 2).x(), Centre(fresh, 2).y());
    const QString moved = newKey + u':' + name;
    EXPECT_EQ(WaitThumbs(QStringLiteral("TemplateBox"), [&](const QStringList &t) { return t.contains(moved); }),
              QStringList{moved});
    Shot(QStringLiteral("templates-4-moved"));
    Press(manager, QStringLiteral("btClose"));
    Ready();

    // The panel: gone from the category it showed (once it has read the
    // library again), alone in the new one.
    EXPECT_FALSE(WaitThumbs(QStringLiteral("LVL"), [&](const QStringList &t) { return !t.contains(added[0]); })
                     .contains(added[0]));
    PickFromCombo(QStringLiteral("cbLayout"), -1);
    // The panel reads the category it was switched to on its workers.
    ASSERT_EQ(WaitThumbs(QStringLiteral("LVL"), [&](const QStringList &t) { return t == QStringList{moved}; }),
              QStringList{moved})
        << app_->Transcript().toStdString();
    Shot(QStringLiteral("templates-5-new-category-in-library"));

    // Dragged onto the next spread's leading page.
    Ask({QStringLiteral("next")}, QStringLiteral("spread"));
    Ready();
    ASSERT_EQ(State().value(4).toInt(), target);
    ASSERT_NE(SpreadElements(), elements) << "the target spread already has the layout's elements";
    const QString plain = ShootPage(QStringLiteral("templates-6-before"));
    const QStringList layout = Ask({QStringLiteral("libraryitem"), QString::number(kLayoutTab), QStringLiteral("0")},
                                   QStringLiteral("libraryitem"));
    ASSERT_GT(layout.value(3).toInt(), 0) << app_->Transcript().toStdString();
    const QStringList view = Ask({QStringLiteral("geometry"), QStringLiteral("Image")}, QStringLiteral("geometry"));
    ASSERT_EQ(view.size(), 7) << app_->Transcript().toStdString();
    const int quarter = view[4].toInt() / 4;
    const QPoint page(view[2].toInt() + (Hebrew() ? 3 * quarter : quarter), view[3].toInt() + view[5].toInt() / 2);
    vtest::Drag(main_, Centre(layout), page);
    Ready();
    double changed = 0;
    for (int i = 0; i < 20 && changed <= 0.01; ++i)
        changed = vtest::MagickRmse(ShootPage(QStringLiteral("templates-7-after")), plain);
    EXPECT_GT(changed, 0.01) << "the page did not take the layout\n" << app_->Transcript().toStdString();
    EXPECT_EQ(SpreadElements(), elements);
    Shot(QStringLiteral("templates-8-applied"));

    vtest::Key(main_, QStringLiteral("ctrl+s"));
    Ready();
    ASSERT_EQ(State().value(2), QStringLiteral("0")) << "still modified\n" << app_->Transcript().toStdString();
    EXPECT_EQ(Exit(), 0);
    const QStringList from = SavedBoxes(book, source), to = SavedBoxes(book, target);
    EXPECT_EQ(to.size(), elements) << to.join(u'\n').toStdString();
    EXPECT_EQ(to, from) << "the target spread's boxes are not the layout's";
}

INSTANTIATE_TEST_SUITE_P(Languages, TemplatesJourney, ::testing::Values("en", "he"), LanguageName);

} // namespace
} // namespace vjourney
