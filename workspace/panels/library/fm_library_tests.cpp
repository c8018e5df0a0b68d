// The library panel in the main window on the demo photo book: tabs by
// spread and settings, button states, insert through the template insert
// request and the auto-fill, delete, the effect kind and content saving.

#include "workspace/panels/library/fm_library.h"

#include "controls/menus/zu_menu.h"
#include "controls/menus/zu_popup_helpers.h"
#include "controls/templatebox/template_box.h"
#include "controls/views/img_view32.h"
#include "core/environment/settings.h"
#include "core/util/file_utils.h"
#include "document/editor/auto_fill.h"
#include "document/editor/fb_edit.h"
#include "document/elements/image_object.h"
#include "document/files/tests/demo_requests.h"
#include "document/elements/object_kinds.h"
#include "document/model/double_page.h"
#include "document/model/single_page.h"
#include "document/model/object_ini.h"
#include "workspace/browser/browser_frames.h"
#include "workspace/browser/fm_image_view.h"
#include "workspace/forms/frm_content_save.h"
#include "tests/support/gui_session.h"
#include "workspace/main/page_drops.h"
#include "workspace/tests/main_window_fixture.h"

#include <QComboBox>
#include <QDateTime>
#include <QListView>
#include <QToolBar>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

TEST(LibraryRules, TabsBySpreadAndSettings) {
    const auto tabs = [](std::initializer_list<int> list) {
        int m = 0;
        for (int t : list)
            m |= 1 << t;
        return m;
    };
    struct Case {
        const char *name;
        TLibraryTabState s;
        int shown;
        bool none;
    };
    TLibraryTabState closed;
    TLibraryTabState cover;
    cover.ProjectOpen = cover.CoverSpread = true;
    TLibraryTabState inner;
    inner.ProjectOpen = true;
    TLibraryTabState coverHidden = cover;
    coverHidden.HideCover = true;
    coverHidden.EffectEnabled = false;
    TLibraryTabState innerHidden = inner;
    innerHidden.HideBackground = innerHidden.HideLayout = true;
    TLibraryTabState simple = inner;
    simple.EffectEnabled = simple.ContentEnabled = false;
    // Tabs whose boxes have nothing to show.
    TLibraryTabState emptyInner = inner;
    emptyInner.EmptyTabs = tabs({ltLayout, ltContent});
    TLibraryTabState emptyCover = cover;
    emptyCover.EmptyTabs = tabs({ltCover, ltEffect});
    const Case cases[] = {
        {"no project", closed, tabs({ltContent}), true},
        {"cover spread", cover, tabs({ltCover, ltEffect, ltContent}), false},
        {"inner spread", inner, tabs({ltBackground, ltLayout, ltEffect, ltContent}), false},
        {"cover hidden, no effects", coverHidden, tabs({ltContent}), true},
        {"backgrounds and layouts hidden", innerHidden, tabs({ltEffect, ltContent}), false},
        {"simple effects, no content", simple, tabs({ltBackground, ltLayout}), false},
        {"no layouts, no contents", emptyInner, tabs({ltBackground, ltEffect}), false},
        {"no covers, no effects", emptyCover, tabs({ltContent}), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LibraryVisibleTabs(c.s), c.shown);
        EXPECT_EQ(LibraryShowsNoLibraryPanel(c.shown), c.none);
    }
}

TEST(LibraryRules, Buttons) {
    struct Case {
        int tab;
        bool ready, selected, builtIn, noSaving;
        bool insert, save, del, manage, download, group;
    };
    const Case cases[] = {
        {ltBackground, true, true, true, false, true, true, false, true, true, true},
        {ltBackground, true, true, false, false, true, true, true, true, true, true},
        {ltLayout, true, false, false, true, false, false, false, true, true, true},
        {ltEffect, true, true, false, false, true, true, true, false, true, false},
        {ltCover, false, true, false, false, false, false, false, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.tab << c.ready << c.selected << c.builtIn << c.noSaving);
        TLibraryButtonState s;
        s.Tab = c.tab;
        s.Ready = c.ready;
        s.Selected = c.selected;
        s.SelectedBuiltIn = c.builtIn;
        s.NoTemplateSaving = c.noSaving;
        const TLibraryButtons b = LibraryButtons(s);
        EXPECT_EQ(b.Insert, c.insert);
        EXPECT_EQ(b.Save, c.save);
        EXPECT_EQ(b.Delete, c.del);
        EXPECT_EQ(b.Manage, c.manage);
        EXPECT_EQ(b.Download, c.download);
        EXPECT_EQ(b.GroupButtonsVisible, c.group);
    }
}

TEST(ContentSaveRules, SidesAndFreeNames) {
    EXPECT_EQ(ContentSourceSide(0), 2);
    EXPECT_EQ(ContentSourceSide(1), 3);
    EXPECT_EQ(ContentSourceSide(2), 0);
    EXPECT_EQ(ContentSourceSide(3), 1);
    EXPECT_EQ(ContentSourceSide(4), 4);
    EXPECT_EQ(ContentSourceSide(5), -1);
    QTemporaryDir dir;
    const qint64 now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)).toMSecsSinceEpoch();
    const QString first = ContentFileName(dir.path(), now);
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("cnt_260304050607089.cnt"));
    // Never over a file of the same millisecond, nor over its description.
    vtest::WriteFileBytes(first, "x");
    const QString second = ContentFileName(dir.path(), now);
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("cnt_260304050607089_1.cnt"));
    vtest::WriteFileBytes(ChangeFileExt(second, QStringLiteral(".data")), "x");
    EXPECT_EQ(QFileInfo(ContentFileName(dir.path(), now)).fileName(), QStringLiteral("cnt_260304050607089_2.cnt"));
    EXPECT_NE(ContentFileName(dir.path(), now + 3), first);
}

class LibraryPanelTest : public wtest::MainWindowTest {
protected:
    // The panel's own effect tab: the demo edition's simple effects off.
    void PrepareSettings(TZuMemIniFile &) override {
        ProductConfig()->WriteString(QStringLiteral("engine"), QStringLiteral("simpleeffects"), QStringLiteral("0"));
    }
    TfmLibrary &L() { return *M().Library(); }
    QMap<int, QString> Backgrounds() {
        QMap<int, QString> out;
        for (const auto &spread : E().Spreads)
            if (auto *s = dynamic_cast<TFBDoublePage *>(spread.get()))
                for (const TFBSinglePage *page : {s->Left.get(), s->Right.get()}) {
                    const TFBObjectIni *b = page->RecordList().value(0);
                    out[page->GetPageNumber()] =
                        b && b->ObjectType == otBackground ? b->ReadString(QStringLiteral("data")) : QString();
                }
        return out;
    }
    // Selects the first cell of Tab's box whose file name contains Name.
    TTemplateThumb *Pick(int Tab, const QString &Name) {
        TTemplateBox *box = L().Box(Tab);
        for (const auto &[caption, item] : box->CategoryList()) {
            box->ShowCategoryByKey(item->Key, false, QString());
            for (int i = 0; i < box->CellCount(); ++i)
                if (box->Cells(i)->Template() && box->Cells(i)->Template()->FileName.contains(Name)) {
                    box->Cells(i)->Select(Qt::NoModifier);
                    return box->Cells(i);
                }
        }
        return nullptr;
    }
};

TEST_F(LibraryPanelTest, TabsFollowTheSpread) {
    ASSERT_NE(M().Library(), nullptr);
    EXPECT_FALSE(L().NoLibraryPanel()->isHidden());
    ASSERT_TRUE(NewBook());
    E().Navigate(0, false);
    EXPECT_TRUE(L().NoLibraryPanel()->isHidden());
    EXPECT_TRUE(L().TabShown(ltCover));
    EXPECT_FALSE(L().TabShown(ltBackground));
    EXPECT_FALSE(L().TabShown(ltLayout));
    EXPECT_GT(L().Box(ltCover)->CellCount(), 0);
    E().Navigate(1, false);
    EXPECT_FALSE(L().TabShown(ltCover));
    EXPECT_TRUE(L().TabShown(ltBackground));
    EXPECT_TRUE(L().TabShown(ltLayout));
    EXPECT_TRUE(L().TabShown(ltContent));
    // The contents of the installation's library fill their tab.
    EXPECT_GT(L().Combo(ltContent)->count(), 0);
    EXPECT_FALSE(L().ToolBar()->isHidden());
}

// A book that closes takes its tabs and templates out of the panel: here a
// new book that fails after the open one went.
TEST_F(LibraryPanelTest, AClosedBookLeavesNoTabsNorTemplates) {
    ASSERT_TRUE(NewBook());
    E().Navigate(1, false);
    ASSERT_TRUE(L().TabShown(ltBackground));
    ASSERT_GT(L().Box(ltBackground)->CellCount(), 0);
    TZuNewData failing = DemoBook();
    failing.Pages = kMaxProjectPages + 1;
    dialogs_.answers = {mrNo}; // the book is not saved first
    EXPECT_FALSE(M().NewProject(failing));
    ASSERT_TRUE(E().NoProject);
    EXPECT_FALSE(L().NoLibraryPanel()->isHidden());
    for (int tab = 0; tab < ltCount; ++tab) {
        SCOPED_TRACE(tab);
        if (tab != ltContent) {
            EXPECT_FALSE(L().TabShown(tab));
        }
        EXPECT_EQ(L().Box(tab)->CellCount(), 0);
        EXPECT_EQ(L().Combo(tab)->count(), 0);
    }
    EXPECT_FALSE(L().Button("tbInsert")->isEnabled());
    // The next book brings its own back.
    ASSERT_TRUE(NewBook());
    E().Navigate(1, false);
    EXPECT_TRUE(L().TabShown(ltBackground));
    EXPECT_GT(L().Box(ltBackground)->CellCount(), 0);
}

// Each button of the tool bar shows a picture of its own.
TEST_F(LibraryPanelTest, ToolBarButtonsShowTheirPictures) {
    const auto drawn = [](const QAction *a) {
        const QImage image = a->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    return true;
        return false;
    };
    for (const char *name : {"tbInsert", "tbSave", "tbDelete", "tbManage", "tbDownload"}) {
        ASSERT_NE(L().Button(name), nullptr) << name;
        EXPECT_TRUE(drawn(L().Button(name))) << name;
    }
}

class HebrewLibraryPanel : public LibraryPanelTest {
protected:
    void PrepareSettings(TZuMemIniFile &Ini) override {
        LibraryPanelTest::PrepareSettings(Ini);
        Ini.WriteString(QStringLiteral("common"), QStringLiteral("language"), QStringLiteral("hebrew"));
    }
};

// Every product of the demo edition, on its cover and its first inner
// spread, in English and Hebrew: a tab shows only with templates in its
// list, and the tabs the library fills do show. The calendar has no
// contents: no contents tab.
struct TLibraryProduct {
    const char *name;
    TZuNewData request;
    std::vector<int> cover, inner;
};

class LibraryProducts : public LibraryPanelTest, public testing::WithParamInterface<std::tuple<int, bool>> {
protected:
    void PrepareSettings(TZuMemIniFile &Ini) override {
        LibraryPanelTest::PrepareSettings(Ini);
        if (std::get<1>(GetParam()))
            Ini.WriteString(QStringLiteral("common"), QStringLiteral("language"), QStringLiteral("hebrew"));
    }
    static TLibraryProduct Product(int Index) {
        if (Index == 0)
            return {"book", wtest::DemoBookData(6), {ltCover, ltEffect, ltContent},
                    {ltBackground, ltLayout, ltEffect, ltContent}};
        return {"calendar", etest::DemoCalendarRequest(0), {ltCover, ltEffect}, {ltBackground, ltLayout, ltEffect}};
    }
};

TEST_P(LibraryProducts, NoTabShowsEmpty) {
    TLibraryProduct p = Product(std::get<0>(GetParam()));
    ASSERT_TRUE(M().NewProject(p.request)) << E().LastError.toStdString();
    for (const int spread : {0, 1}) {
        SCOPED_TRACE(spread);
        E().Navigate(spread, false);
        const std::vector<int> &expected = spread == 0 ? p.cover : p.inner;
        for (int tab = 0; tab < ltCount; ++tab) {
            SCOPED_TRACE(tab);
            const bool shown = L().TabShown(tab);
            EXPECT_EQ(shown, std::find(expected.begin(), expected.end(), tab) != expected.end());
            if (shown) {
                EXPECT_TRUE(LibraryBoxHasTemplates(*L().Box(tab)));
                EXPECT_GT(L().Combo(tab)->count(), 0);
            }
        }
    }
    // The inner spread's panel, for a person to look at.
    L().resize(260, 500);
    EXPECT_TRUE(L().grab().save(vtest::ScreenshotFile(QStringLiteral("library-%1-%2").arg(
        QLatin1String(p.name), std::get<1>(GetParam()) ? QStringLiteral("he") : QStringLiteral("en")))));
}

INSTANTIATE_TEST_SUITE_P(BookAndCalendar, LibraryProducts,
                         testing::Combine(testing::Values(0, 1), testing::Values(false, true)));

// Right to left the panel's tool bar starts at the right, as the panel does.
TEST_F(HebrewLibraryPanel, ToolBarRunsRightToLeft) {
    ASSERT_TRUE(NewBook());
    E().Navigate(1, false);
    EXPECT_EQ(L().layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(L().ToolBar()->layoutDirection(), Qt::RightToLeft);
}

TEST_F(LibraryPanelTest, UnregisteredFoldersAreSkipped) {
    ASSERT_TRUE(NewBook());
    EXPECT_TRUE(TemplateFolderRegistered(QStringLiteral("{_content}")));
    EXPECT_TRUE(TemplateFolderRegistered(QStringLiteral("{_tcover}")));
    EXPECT_FALSE(TemplateFolderRegistered(QStringLiteral("{_tcontent}")));
    EXPECT_FALSE(TemplateFolderRegistered(QStringLiteral("{_teffect}")));
    // Nothing was read relative to the working folder.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("{_tcontent}")));
}

TEST_F(LibraryPanelTest, EffectProbeLeavesNothingBehind) {
    const QString lib = ExpandPath(QStringLiteral("{libroot}/common/effects/effects.lib"));
    ASSERT_TRUE(QFileInfo(lib).isFile());
    const QString before = QDir::temp().entryList(QDir::Dirs | QDir::NoDotAndDotDot).join(u'|');
    EXPECT_EQ(ProbeEffectKind(lib, QStringLiteral("no such entry")), QString());
    const QString damaged = Path(QStringLiteral("damaged.lib"));
    QByteArray bytes = vtest::ReadFileBytes(lib);
    vtest::WriteFileBytes(damaged, bytes.left(bytes.size() / 3));
    EXPECT_EQ(ProbeEffectKind(damaged, QStringLiteral("softshadow")), QString());
    // Every probe removes its folder again.
    EXPECT_EQ(QDir::temp().entryList(QDir::Dirs | QDir::NoDotAndDotDot).join(u'|'), before);
}

// Selecting an effect of the installation's library gives its record the
// kind of its descriptor: the slot it fills first.
TEST_F(LibraryPanelTest, SelectedEffectsGetTheirKind) {
    ASSERT_TRUE(NewBook());
    E().Navigate(1, false);
    ASSERT_TRUE(L().TabShown(ltEffect));
    TTemplateBox *box = L().Box(ltEffect);
    QMap<QString, TTemplateThumb *> cells;
    for (const auto &[caption, item] : box->CategoryList()) {
        box->ShowCategoryByKey(item->Key, false, QString());
        for (int i = 0; i < box->CellCount(); ++i)
            if (box->Cells(i)->Template() && box->Cells(i)->Template()->SourceKind == 1)
                cells[box->Cells(i)->Template()->BaseName] = box->Cells(i);
        if (cells.contains(QStringLiteral("softshadow")))
            break; // the demo's own library; its cells stay while it is shown
        cells.clear();
    }
    const struct {
        const char *entry;
        const char *kind;
    } cases[] = {{"softshadow", "0"}, {"paper", "1"}, {"stamp", "2"}, {"ovalframe", "3"}, {"framedshadow", "3"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        TTemplateThumb *cell = cells.value(QLatin1String(c.entry));
        ASSERT_NE(cell, nullptr) << QStringList(cells.keys()).join(u',').toStdString();
        cell->Template()->TemplateType.clear();
        cell->Select(Qt::NoModifier);
        EXPECT_EQ(cell->Template()->TemplateType, QLatin1String(c.kind));
    }
}

TEST_F(LibraryPanelTest, SimpleEffectsHideTheEffectTab) {
    ProductConfig()->WriteString(QStringLiteral("engine"), QStringLiteral("simpleeffects"), QStringLiteral("1"));
    TfmLibrary library;
    ProductConfig()->WriteString(QStringLiteral("engine"), QStringLiteral("simpleeffects"), QString());
    ASSERT_TRUE(NewBook());
    library.SetEditor(&E());
    library.ProjectChanged();
    E().Navigate(1, false);
    library.UpdateTabs();
    EXPECT_TRUE(library.TabShown(ltBackground));
    EXPECT_FALSE(library.TabShown(ltEffect));
    EXPECT_TRUE(L().TabShown(ltEffect));
}

TEST_F(LibraryPanelTest, InsertRunsTheRequestThroughTheAutoFill) {
    ASSERT_TRUE(NewBook(12));
    E().Navigate(2, false);
    L().SelectTab(ltBackground);
    EXPECT_FALSE(L().Button("tbInsert")->isEnabled());
    TTemplateThumb *meadow = Pick(ltBackground, QStringLiteral("meadow"));
    ASSERT_NE(meadow, nullptr);
    EXPECT_TRUE(L().Button("tbInsert")->isEnabled());
    // Built in: never deleted.
    EXPECT_FALSE(L().Button("tbDelete")->isEnabled());
    QString caption;
    MainEntries().AskTemplateInsert = [&caption](const QString &Caption, const TZuTemplate &T, TZuAutoFillData &D) {
        caption = Caption;
        D.Backgrounds << T.FileName;
        D.FirstPage = 3;
        D.LastPage = 6;
        D.PageCount = 4;
        D.RecordUndo = true;
        return true;
    };
    const QMap<int, QString> before = Backgrounds();
    L().Button("tbInsert")->trigger();
    const QMap<int, QString> after = Backgrounds();
    EXPECT_FALSE(caption.isEmpty());
    EXPECT_TRUE(dialogs_.shown.isEmpty()) << dialogs_.shown.join(u'|').toStdString();
    for (int page : {3, 4, 5, 6})
        EXPECT_NE(after.value(page), before.value(page)) << page;
    EXPECT_EQ(after.value(7), before.value(7));
    EXPECT_EQ(after.value(2), before.value(2));
    EXPECT_FALSE(E().OnProgress);
}

// The pop-up menu's items run the tool bar's commands: the manager opens
// for the shown tab.
TEST_F(LibraryPanelTest, PopupMenuManagesTheShownTab) {
    ASSERT_TRUE(NewBook(12));
    E().Navigate(2, false);
    L().SelectTab(ltLayout);
    QList<int> opened;
    MainEntries().ShowTemplateManager = [&opened](int GroupIndex) {
        opened << GroupIndex;
        return true;
    };
    QStringList captions;
    for (QAction *a : L().Menu()->actions()) {
        if (a->isSeparator())
            continue;
        captions << a->text();
        if (MenuTag(a) == 258)
            a->trigger();
    }
    EXPECT_EQ(opened, QList<int>{ltLayout}) << captions.join(u'|').toStdString();
}

TEST_F(LibraryPanelTest, TheWindowsListsPlaceWhatTheyShowOnThePage) {
    ASSERT_TRUE(NewBook(12));
    E().Navigate(2, false);
    E().SetCreativeMode(true);
    L().SelectTab(ltBackground);
    TTemplateThumb *meadow = Pick(ltBackground, QStringLiteral("meadow"));
    ASSERT_NE(meadow, nullptr);
    TTemplateBox *box = L().Box(ltBackground);
    ASSERT_TRUE(box->OnDblClick);
    // A page's background template goes to the selected background's page.
    auto *spread = dynamic_cast<TFBDoublePage *>(E().GetCurrentDoublePage());
    ASSERT_NE(spread, nullptr);
    E().SetSelectedObject(spread->Left->GetBackground());
    const QMap<int, QString> before = Backgrounds();
    box->OnDblClick(box);
    const QMap<int, QString> after = Backgrounds();
    const int left = spread->Left->GetPageNumber();
    EXPECT_NE(after.value(left), before.value(left));
    EXPECT_TRUE(after.value(left).contains(QStringLiteral("meadow")));
    EXPECT_EQ(after.value(left + 1), before.value(left + 1));
    EXPECT_TRUE(dialogs_.shown.isEmpty()) << dialogs_.shown.join(u'|').toStdString();

    // A drag that reaches the page is known by its source, inner widgets included.
    TPageDrops &drops = *M().Drops();
    TfmImageView *images = ImageViewFrame(M());
    ASSERT_NE(images, nullptr);
    const struct {
        const QObject *source;
        TDragSource expected;
    } sources[] = {
        {L().Box(ltCover), TDragSource::CoverBox},
        {L().Box(ltBackground)->viewport(), TDragSource::BackgroundBox},
        {L().Box(ltLayout), TDragSource::LayoutBox},
        {L().Box(ltEffect), TDragSource::EffectBox},
        {L().Box(ltContent), TDragSource::ContentBox},
        {images->ClipartBox(), TDragSource::ClipartBox},
        {M().PageView(), TDragSource::None},
        // The picture list announces its own drags.
        {images->List(), TDragSource::None},
    };
    for (const auto &c : sources)
        EXPECT_EQ(drops.OwnDragItem(c.source).Source, c.expected) << c.source->objectName().toStdString();

    // A double click on a listed picture places it.
    const QString photo = vtest::DataPath(QStringLiteral("photos/sample01.jpg"));
    const QString other = vtest::DataPath(QStringLiteral("photos/sample02.jpg"));

    E().ClearSelection();
    ASSERT_TRUE(images->OnItemDblClick);
    images->OnItemDblClick(photo);
    auto *placed = dynamic_cast<TFBImageObject *>(E().Selected);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(PictureFileOf(*placed->Ini), photo);
    // With that picture selected, the next one replaces its picture.
    images->OnItemDblClick(other);
    EXPECT_EQ(E().Selected, placed);
    EXPECT_EQ(PictureFileOf(*placed->Ini), other);
    EXPECT_TRUE(dialogs_.shown.isEmpty()) << dialogs_.shown.join(u'|').toStdString();
}

TEST_F(LibraryPanelTest, ContentSavedWhereItCanBeWrittenShowsInItsTab) {
    ASSERT_TRUE(NewBook());
    E().Navigate(2, false);
    // An installation folder that cannot be written sends it to the user's.
    RegisterVirtualPath(QStringLiteral("content"), QStringLiteral("/dev/null/content"), 0);
    EXPECT_EQ(ContentSaveFolder(), ExpandPath(QStringLiteral("{_content}")));
    WhenModal([](QWidget *w) {
        auto *source = w->findChild<QComboBox *>(QStringLiteral("cbSource"));
        auto *category = w->findChild<QComboBox *>(QStringLiteral("cbCategory"));
        auto *ok = w->findChild<QPushButton *>(QStringLiteral("btOK"));
        if (source && category && ok) {
            EXPECT_EQ(source->count(), 5);
            EXPECT_GT(category->count(), 0);
            source->setCurrentIndex(2);
            EXPECT_FALSE(ok->isEnabled());
            category->setCurrentIndex(0);
            EXPECT_TRUE(ok->isEnabled());
            if (ok->isEnabled())
                ok->click();
        }
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
            d->reject();
    });
    M().UpdateCommands(63);
    ASSERT_TRUE(A("mnuExtrasSaveAsContent")->isEnabled());
    A("mnuExtrasSaveAsContent")->trigger();
    const QStringList saved =
        QDir(ExpandPath(QStringLiteral("{_content}"))).entryList({QStringLiteral("cnt_*.cnt")}, QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    bool listed = false;
    TTemplateBox &box = *L().Box(ltContent);
    for (const auto &[caption, item] : box.CategoryList())
        if (item)
            for (int i = 0; i < item->Count(); ++i)
                listed = listed || item->Items(i)->FileName.contains(QFileInfo(saved[0]).completeBaseName());
    EXPECT_TRUE(listed);
}

} // namespace
