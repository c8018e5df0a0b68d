// The template manager on the demo photo book's layouts: category keys,
// the category list and its refusals, moving, hiding and deleting
// templates, the descriptor it writes as Python's configparser reads it,
// the state it finds again, and the reset that stays in its folder.

#include "workspace/templates/frm_template_manager.h"

#include "controls/menus/zu_popup_helpers.h"
#include "controls/templatebox/template_box.h"
#include "core/environment/placeholders.h"
#include "workspace/templates/task_band.h"
#include "workspace/tests/main_window_fixture.h"

#include <QMimeData>
#include <QTreeWidget>

namespace {

// Each case lists the keys already in use and the letter expected back; for example {"A", "C"}
// gives "B", since letters are tried upward from "A" and a key counts only when it is the whole
// letter, so "01one" and "Apple" take nothing.
TEST(TemplateManagerKeys, FirstFreeLetter) {
    const struct {
        QStringList keys;
        const char *free;
    } cases[] = {
        {{"A", "B"}, "C"},
        {{"A", "C"}, "B"},
        {{"01one", "02two", "A"}, "B"},
        // A whole key only: "Apple" does not take "A".
        {{"Apple"}, "A"},
        {{}, "A"},
    };
    // The keys are joined with commas into the failure message, so a failing case names its input.
    for (const auto &c : cases)
        EXPECT_EQ(FreeCategoryKey(c.keys), QLatin1String(c.free)) << c.keys.join(u',').toStdString();
    // With all 26 letters from "A" to "Z" taken there is no free key, and the result must be
    // empty.
    QStringList all;
    for (char l = 'A'; l <= 'Z'; ++l)
        all << QString(QLatin1Char(l));
    EXPECT_TRUE(FreeCategoryKey(all).isEmpty());
}

// Each test gets a main window with a new book made by NewBook(12), whose layout group is the one
// the manager opens by default.
class TemplateManager : public wtest::MainWindowTest {
protected:
    void SetUp() override {
        wtest::MainWindowTest::SetUp();
        // An assertion that fails inside the base SetUp only returns from that SetUp, so this
        // check keeps the book from being made on a fixture that failed.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(NewBook(12));
    }
    // The layout group's descriptor, which these tests write beforehand and read back after the
    // manager has written it.
    QString Descriptor() { return ExpandPath(QStringLiteral("{_layout}/default.data")); }
    // The user's categories "A" and "B" and a line of a template this run does not know.
    void WriteUserCategories() {
        // The layout folder may not exist yet in a fresh environment, so it is made before the
        // descriptor is opened.
        QDir().mkpath(QFileInfo(Descriptor()).absolutePath());
        QFile f(Descriptor());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Both categories are written as "key;1;0;caption". The "ghost" entry names a template
        // that no run loads, and the descriptor test expects it to survive the manager's rewrite.
        f.write("[common]\nversion=1\ntype=customtemplates\n[categories]\ncount=2\n"
                "0=A;1;0;Holidays\n1=B;1;0;Family\n[templates]\nghost=B;0\n");
    }
    // Group 2 is the layouts. LoadGroups is called straight after construction because the
    // constructor itself opens no group.
    std::unique_ptr<TfrmTemplateManager> Open(int group = 2) {
        auto m = std::make_unique<TfrmTemplateManager>(E());
        m->LoadGroups(group);
        return m;
    }
    // Searches the children of every top-level group for an item whose Qt::UserRole data is the
    // key and returns the first match. Group items themselves are never matched, and null comes
    // back when no child has the key.
    static QTreeWidgetItem *Item(TfrmTemplateManager &m, const QString &key) {
        QTreeWidget *band = m.TaskBand();
        for (int g = 0; g < band->topLevelItemCount(); ++g)
            for (int i = 0; i < band->topLevelItem(g)->childCount(); ++i)
                if (band->topLevelItem(g)->child(i)->data(0, Qt::UserRole).toString() == key)
                    return band->topLevelItem(g)->child(i);
        return nullptr;
    }
    // Looks only in the categories that the template box holds at the moment, so it sees just the
    // group that is open.
    static TTemplateCategoryItem *Category(TfrmTemplateManager &m, const QString &key) {
        TTemplateCategories &c = m.TemplateBox()->Categories();
        for (int i = 0; i < c.Count(); ++i)
            if (c.Items(i)->Key == key)
                return c.Items(i);
        return nullptr;
    }
    static void Focus(TfrmTemplateManager &m, const QString &key) { m.TaskBand()->setCurrentItem(Item(m, key)); }
    // The names are sorted so that comparisons ignore their order, and a null category gives an
    // empty list.
    static QStringList Names(TTemplateCategoryItem *c) {
        QStringList out;
        for (int i = 0; c && i < c->Count(); ++i)
            out << c->Items(i)->Name;
        out.sort();
        return out;
    }
};

TEST_F(TemplateManager, GroupsOpenOneAtATime) {
    auto m = Open(2);
    QTreeWidget *band = m->TaskBand();
    ASSERT_EQ(band->topLevelItemCount(), 3);
    QTreeWidgetItem *layouts = band->topLevelItem(2);
    EXPECT_EQ(layouts->text(0), QLatin1String("Layouts"));
    EXPECT_TRUE(layouts->isExpanded());
    EXPECT_TRUE(layouts->font(0).bold());
    ASSERT_GT(layouts->childCount(), 0);
    EXPECT_EQ(band->currentItem(), layouts->child(0));
    EXPECT_TRUE(layouts->child(0)->font(0).bold());
    EXPECT_NE(Item(*m, QStringLiteral("01one")), nullptr);
    EXPECT_GT(m->TemplateBox()->CellCount(), 0);
    // Collapsing is refused; opening another closes this one.
    layouts->setExpanded(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(layouts->isExpanded());
    QTreeWidgetItem *backgrounds = band->topLevelItem(1);
    // Opening backgrounds closes layouts at once, without the event loop, and moves focus to one
    // of the backgrounds' children.
    backgrounds->setExpanded(true);
    EXPECT_FALSE(layouts->isExpanded());
    EXPECT_TRUE(backgrounds->font(0).bold());
    EXPECT_EQ(band->currentItem()->parent(), backgrounds);
}

TEST_F(TemplateManager, CategoriesAreMadeRenamedAndRefused) {
    WriteUserCategories();
    auto m = Open(2);
    ASSERT_NE(Item(*m, QStringLiteral("A")), nullptr);
    Focus(*m, QStringLiteral("A"));
    // The user's file has already taken "A" and "B", so the new category gets "C", the first free
    // letter, with a default caption and not marked fixed.
    m->NewCategory();
    QTreeWidgetItem *c = Item(*m, QStringLiteral("C"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->text(0), QLatin1String("New category"));
    ASSERT_NE(Category(*m, QStringLiteral("C")), nullptr);
    EXPECT_FALSE(Category(*m, QStringLiteral("C"))->Fixed);
    c->setText(0, QStringLiteral("Summer"));
    EXPECT_EQ(Category(*m, QStringLiteral("C"))->Caption, QLatin1String("Summer"));
    // Empty, blank and semicolon captions are each refused, and the item's text goes back to
    // "Summer". A category line keeps its caption as its last ";" field.
    for (const char *bad : {"", "  ", "a;b"}) {
        c->setText(0, QLatin1String(bad));
        EXPECT_EQ(c->text(0), QLatin1String("Summer")) << bad;
    }
    // A fixed category stays.
    Focus(*m, QStringLiteral("01one"));
    // "01one" comes with the installation, so deleting it only shows the message recorded in
    // dialogs_.shown and the item stays.
    m->DeleteCategory();
    EXPECT_EQ(dialogs_.shown.value(0), QLatin1String("This category belongs to the installation and cannot be deleted."));
    EXPECT_NE(Item(*m, QStringLiteral("01one")), nullptr);
}

TEST_F(TemplateManager, DropsMovesHidingAndDeleting) {
    auto m = Open(2);
    Focus(*m, QStringLiteral("01one"));
    // Without a user file, "A" is free, so the new category takes "A" and, as the next lines
    // expect, is the one shown in bold.
    m->NewCategory();
    TTemplateBox *box = m->TemplateBox();
    QMimeData mime;
    mime.setData(QLatin1String(kTemplateMimeType), QByteArray("x"));
    // Not onto the category shown, not from elsewhere.
    QTreeWidgetItem *shown = Item(*m, QStringLiteral("A"));
    QTreeWidgetItem *other = Item(*m, QStringLiteral("02two"));
    EXPECT_TRUE(shown->font(0).bold());
    // A drag is refused onto the category already shown. It is accepted onto another category when
    // it comes from the template box, and refused when its source is the task band.
    EXPECT_FALSE(m->TaskBand()->OnDragOver(shown, &mime, box));
    EXPECT_TRUE(m->TaskBand()->OnDragOver(other, &mime, box));
    EXPECT_FALSE(m->TaskBand()->OnDragOver(other, &mime, m->TaskBand()));

    // Two templates of "02two" into the new category.
    Focus(*m, QStringLiteral("02two"));
    const QStringList two = Names(Category(*m, QStringLiteral("02two")));
    ASSERT_GE(box->CellCount(), 2);
    box->Selection().SelectAll();
    const int moved = box->Selection().Count();
    const int cells = box->CellCount();
    // The drop only schedules the move, so the box still holds every cell until events are
    // processed.
    m->TaskBand()->OnDragDrop(Item(*m, QStringLiteral("A")));
    EXPECT_EQ(box->CellCount(), cells) << "the move waits for the drag's end";
    QCoreApplication::processEvents();
    EXPECT_EQ(box->CellCount(), 0);
    EXPECT_EQ(Names(Category(*m, QStringLiteral("A"))).size(), moved);
    for (int i = 0; i < Category(*m, QStringLiteral("A"))->Count(); ++i)
        EXPECT_TRUE(Category(*m, QStringLiteral("A"))->Items(i)->Modified);

    // Hiding: the majority decides, ties hide.
    Focus(*m, QStringLiteral("A"));
    ASSERT_EQ(box->CellCount(), moved);
    ASSERT_GE(moved, 2);
    const struct {
        bool first, second, shown;
    } cases[] = {{true, true, false}, {false, false, true}, {true, false, false}};
    for (const auto &c : cases) {
        box->Cells(0)->SetEnabled(c.first);
        box->Cells(1)->SetEnabled(c.second);
        box->Selection().SelectAll();
        m->ToggleHidden();
        EXPECT_EQ(box->Cells(0)->IsEnabled(), c.shown);
        EXPECT_EQ(box->Cells(1)->IsEnabled(), c.shown);
    }

    // Deleting the user's category gives its built-in templates back.
    dialogs_.answers = {mrOk};
    m->DeleteCategory();
    EXPECT_EQ(Item(*m, QStringLiteral("A")), nullptr);
    EXPECT_EQ(Names(Category(*m, QStringLiteral("02two"))), two);
}

// Closing writes the descriptor: the new category "C" with its caption in
// UTF-8, the installation category's whole key hidden, the moved and the
// hidden templates, the line of a template this run did not load; opened
// again, the manager shows the same.
TEST_F(TemplateManager, DescriptorAsConfigparserReadsItAndAgain) {
    VTEST_REQUIRE_TOOL("python3");
    WriteUserCategories();
    {
        auto m = Open(2);
        Focus(*m, QStringLiteral("A"));
        m->NewCategory();
        // A non-Latin caption checks that the descriptor is written and read back as UTF-8.
        Item(*m, QStringLiteral("C"))->setText(0, QStringLiteral("קיץ"));
        // Unchecking hides the installation category, and it is then written as "02two;0;1;…"
        // rather than with the "1;0" of the shown user categories.
        Item(*m, QStringLiteral("02two"))->setCheckState(0, Qt::Unchecked);
        Focus(*m, QStringLiteral("02two"));
        TTemplateBox *box = m->TemplateBox();
        box->Selection().SelectAll();
        // Moving through the method rather than by a drop needs no event loop.
        m->MoveSelectedTemplates(QStringLiteral("C"));
        Focus(*m, QStringLiteral("C"));
        ASSERT_EQ(box->CellCount(), 2);
        // With one shown template selected, most of the selection is shown, so ToggleHidden hides
        // only that one. That leaves C with one "=C;0" line and one "=C;1" line.
        box->Cells(0)->Select(Qt::NoModifier);
        m->ToggleHidden();
        // The descriptor is written explicitly before the block ends and the manager is destroyed.
        m->WriteCustomTemplatesFile();
    }
    // The parser runs with interpolation off and strict, so duplicate sections or keys fail.
    // optionxform=str keeps the case of template keys. The script prints the header, the category
    // lines joined by "|", and the sorted template lines.
    const QString script = QStringLiteral(
        "import configparser,sys\n"
        "c=configparser.ConfigParser(interpolation=None,strict=True)\n"
        "c.optionxform=str\n"
        "c.read(sys.argv[1],encoding='utf-8')\n"
        "print(c['common']['version'],c['common']['type'])\n"
        "n=int(c['categories']['count'])\n"
        "print('|'.join(c['categories'][str(i)] for i in range(n)))\n"
        "print('|'.join(sorted(k+'='+v for k,v in c['templates'].items())))\n");
    const vtest::ToolResult r =
        vtest::RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, Descriptor()});
    // A duplicate key or a parse error makes Python exit non-zero, and its stderr goes into the
    // failure message.
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n');
    EXPECT_EQ(lines.value(0), QLatin1String("1 customtemplates"));
    const QStringList categories = lines.value(1).split(u'|');
    EXPECT_TRUE(categories.contains(QStringLiteral("C;1;0;קיץ"))) << lines.value(1).toStdString();
    EXPECT_TRUE(categories.contains(QStringLiteral("A;1;0;Holidays")));
    EXPECT_TRUE(categories.contains(QStringLiteral("02two;0;1;Two pictures"))) << lines.value(1).toStdString();
    const QString templates = lines.value(2);
    EXPECT_TRUE(templates.contains(QLatin1String("ghost=B;0"))) << templates.toStdString();
    EXPECT_EQ(templates.count(QLatin1String("=C;0")), 1) << templates.toStdString();
    EXPECT_EQ(templates.count(QLatin1String("=C;1")), 1) << templates.toStdString();

    // A new manager reads the written descriptor, and must show the caption, the hidden category
    // and the moved and hidden templates again.
    auto again = Open(2);
    QTreeWidgetItem *c = Item(*again, QStringLiteral("C"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->text(0), QStringLiteral("קיץ"));
    EXPECT_EQ(Item(*again, QStringLiteral("02two"))->checkState(0), Qt::Unchecked);
    EXPECT_EQ(Names(Category(*again, QStringLiteral("C"))).size(), 2);
    Focus(*again, QStringLiteral("C"));
    int hidden = 0;
    for (int i = 0; i < again->TemplateBox()->CellCount(); ++i)
        hidden += !again->TemplateBox()->Cells(i)->IsEnabled();
    EXPECT_EQ(hidden, 1);
}

TEST_F(TemplateManager, ResetDeletesOnlyTheGroupsOwnFiles) {
    const QString folder = ExpandPath(QStringLiteral("{_lib}/layout"));
    QDir().mkpath(folder);
    const QString outside = Path(QStringLiteral("outside.data"));
    for (const QString &f : {folder + QStringLiteral("/lt_1.data"), outside}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[common]\n");
    }
    // The link inside the folder points at a file outside it. Reset must delete the link without
    // reaching through it to the outside file.
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/link.data")));
    auto m = Open(2);
    // mrCancel declines the reset, so lt_1.data must still exist afterwards.
    dialogs_.answers = {mrCancel};
    m->ResetOwnTemplates();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/lt_1.data")));
    dialogs_.answers = {mrOk};
    m->ResetOwnTemplates();
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/lt_1.data")));
    EXPECT_TRUE(QFileInfo::exists(outside));
    // After the reset the layout group is open again.
    EXPECT_TRUE(m->TaskBand()->topLevelItem(2)->isExpanded());
}

TEST_F(TemplateManager, OnlyOwnTemplatesAreDeletedWithTheirFiles) {
    const QString folder = ExpandPath(QStringLiteral("{_layout}"));
    QDir().mkpath(folder);
    const QString base = folder + QStringLiteral("/lt_own");
    {
        QFile data(base + QStringLiteral(".data"));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        // A user template in category "one", written next to the descriptor with its thumbnail and
        // image files.
        data.write("[common]\ntemplate=layout\ncategory=one\nsingle=1\n");
    }
    QImage thumb(45, 64, QImage::Format_RGB32);
    thumb.fill(Qt::darkCyan);
    ASSERT_TRUE(thumb.save(base + QStringLiteral(".thumb"), "JPEG"));
    // The image is a copy of the thumbnail, because the test checks only whether the file exists.
    ASSERT_TRUE(QFile::copy(base + QStringLiteral(".thumb"), base + QStringLiteral(".image")));
    auto m = Open(2);
    Focus(*m, QStringLiteral("01one"));
    TTemplateBox *box = m->TemplateBox();
    TTemplateThumb *own = nullptr, *builtIn = nullptr;
    for (int i = 0; i < box->CellCount(); ++i)
        (box->Cells(i)->IsBuiltIn() ? builtIn : own) = box->Cells(i);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(builtIn, nullptr);
    builtIn->Select(Qt::NoModifier);
    m->UpdateButtons();
    // Item 515 is "Delete template". With a built-in template selected it is disabled, and
    // DeleteOwnTemplate asks nothing and shows nothing.
    EXPECT_FALSE(FindPopupItemByTag(m->PopupMenu(), 515)->isEnabled());
    m->DeleteOwnTemplate();
    EXPECT_TRUE(dialogs_.shown.isEmpty());
    own->Select(Qt::NoModifier);
    m->UpdateButtons();
    EXPECT_TRUE(FindPopupItemByTag(m->PopupMenu(), 515)->isEnabled());
    // mrNo declines, so the data file stays. After mrYes the data, thumbnail and image files are
    // all gone, and the box has one cell fewer.
    dialogs_.answers = {mrNo};
    m->DeleteOwnTemplate();
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral(".data")));
    const int cells = box->CellCount();
    dialogs_.answers = {mrYes};
    m->DeleteOwnTemplate();
    for (const char *ext : {".data", ".thumb", ".image"})
        EXPECT_FALSE(QFileInfo::exists(base + QLatin1String(ext))) << ext;
    EXPECT_EQ(box->CellCount(), cells - 1);
}

TEST_F(TemplateManager, PopupShowsTheGroupOfItsControl) {
    auto m = Open(2);
    TZuPopupMenu *menu = m->PopupMenu();
    ASSERT_NE(FindPopupItemByTag(menu, 256), nullptr);
    EXPECT_EQ(FindPopupItemByTag(menu, 256)->text(), QLatin1String("New category"));
    EXPECT_EQ(FindPopupItemByTag(menu, 515)->text(), QLatin1String("Delete template"));
    // Showing group 256 makes item 260 visible and hides item 512.
    ShowPopupGroup(menu, 256);
    EXPECT_TRUE(FindPopupItemByTag(menu, 260)->isVisible());
    EXPECT_FALSE(FindPopupItemByTag(menu, 512)->isVisible());
    // The first category cannot move up; nothing is selected to hide.
    m->UpdateButtons();
    EXPECT_FALSE(FindPopupItemByTag(menu, 259)->isEnabled());
    EXPECT_TRUE(FindPopupItemByTag(menu, 260)->isEnabled());
    EXPECT_FALSE(FindPopupItemByTag(menu, 514)->isEnabled());
}

} // namespace
