// Spread and page operations and undo and redo on the demo photo book:
// anchors and answers of adding pages, the page-number table, the parts
// after removing pages, the snapshot files as Python's configparser reads
// them, and random sequences of page and element operations whose undo and
// redo must give back the spreads and element files exactly.

#include "document/editor/tests/book_state.h"
#include "document/editor/tests/demo_book.h"

#include "core/environment/placeholders.h"
#include "core/i18n/message_dlg.h"
#include "core/util/ini_engine.h"
#include "core/i18n/language_source.h"
#include "document/editor/spread_navigator.h"
#include "document/elements/fb_objects.h"
#include "document/elements/image_object.h"
#include "document/elements/layout_effect_manager.h"
#include "document/model/double_page.h"
#include "document/model/element_files.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

using etest::AnsweringHost;
using etest::BookState;
using etest::Diff;

class SpreadUndo : public etest::DemoBookTest {
protected:
    QString Parts() {
        QString out;
        for (size_t i = 0; i < E().Spreads.size(); ++i)
            out += QString::number(S(static_cast<int>(i)).Part);
        return out;
    }
    BookState State() { return etest::CaptureBookState(E()); }
    // A drawn element with two files of its own on the page.
    TFBObjectIni &AddClipart(TFBObjectPage &page, std::mt19937 &rng) {
        auto r = std::make_unique<TFBObjectIni>(&E(), QString(), otClipart, -1, &page);
        TFBObjectIni &ref = *r;
        ref.WriteValue(QStringLiteral("index"), static_cast<int>(rng() % 20 + 3));
        ref.WriteValue(QStringLiteral("position"), QStringLiteral("%1;80;40;30;0").arg(rng() % 150 + 20));
        ref.WriteValue(QStringLiteral("data"), QStringLiteral("{home}\\") + ref.Id);
        const QString home = ElementHomeFolder();
        vtest::WriteFileBytes(home + u'/' + ref.Id + QStringLiteral(".clp"), QByteArray::number(rng()));
        vtest::WriteFileBytes(home + u'/' + ref.Id + QStringLiteral(".e1.clp"), QByteArray(100, char(rng())));
        page.AddRecord(std::move(r));
        return ref;
    }

    // No spread shown: the element layers go with the view's.
    void HideSpread() {
        for (size_t i = 0; i < E().Spreads.size(); ++i)
            for (TFBObjectIni *r : S(static_cast<int>(i)).Left->RecordList() + S(static_cast<int>(i)).Right->RecordList())
                r->FreeLayer();
        E().LayerImage.Clear();
        E().CurrentSpread = -1;
    }
    // The picture element of a record, made when the record has none.
    TFBImageObject *Picture(TFBObjectIni &r) {
        if (!r.Layer)
            r.CreateLayer(&E().LayerImage, 0);
        return dynamic_cast<TFBImageObject *>(r.Layer.get());
    }
    // A picture element with its photo on the page.
    TFBImageObject &AddPicture(TFBObjectPage &page, std::mt19937 &rng) {
        RegisterImageObjectClass();
        auto r = std::make_unique<TFBObjectIni>(&E(), QString(), otImage, -1, &page);
        TFBObjectIni &ref = *r;
        ref.WriteValue(QStringLiteral("index"), static_cast<int>(rng() % 20 + 3));
        ref.WriteValue(QStringLiteral("position"), QStringLiteral("%1;90;50;40;0").arg(rng() % 150 + 20));
        page.AddRecord(std::move(r));
        TFBImageObject *p = Picture(ref);
        EXPECT_TRUE(p && p->AssignSource(PictureFile(rng)));
        return *p;
    }
    // An edit of the image editor: a new picture and brighter.
    void EditPicture(TFBImageObject &p, std::mt19937 &rng, bool RecordUndo) {
        TFBImageProperties props = p.Properties;
        props.EditedFlag = true;
        props.Brightness = static_cast<qint32>(rng() % 60) - 30;
        QImage img(QImage(PictureFile(rng)).convertToFormat(QImage::Format_ARGB32));
        p.ApplyImageEdit(Bitmap32(img), props, RecordUndo);
    }

};


// The editor tells its strip itself of every new spread and, at the end of
// the outermost update, of a refresh of all cells.
TEST_F(SpreadUndo, NavigatorHearsFromTheEditorItself) {
    int pages = 0;
    etest::OpenFormat(E(), 0, 210, pages);
    E().Navigator = &nav_;
    for (const int part : {spCover, spFirst, spMiddle, spLast})
        E().AddSpread(static_cast<int>(E().Spreads.size()), part);
    EXPECT_EQ(nav_.cells, 4);

    E().BeginUpdate();
    E().BeginUpdate();
    E().EndUpdateAndRefresh(2);
    EXPECT_TRUE(nav_.refreshed.isEmpty()) << "not inside an outer update";
    E().EndUpdateAndRefresh(2);
    EXPECT_EQ(nav_.refreshed, QList<int>({0, 1, 2, 3}));
    EXPECT_EQ(nav_.depth, 0);
    E().BeginUpdate();
    E().EndUpdateAndRefresh(0);
    EXPECT_EQ(nav_.refreshed.size(), 4) << "only bit 2 refreshes the strip";
}

TEST_F(SpreadUndo, AddPagesAnchorsAnswersAndFlyerRule) {
    Build(10);
    etest::DemoTexts texts;
    AnsweringHost host;
    const QString before = Parts();
    E().CurrentSpread = 0; // the cover: the anchor is the spread before the first middle one
    E().AddPages();
    EXPECT_EQ(host.shown, 1);
    EXPECT_EQ(host.last.ItemCaptions, QLatin1String("After page 1;Before the last page"));
    // Four spreads of two pages each.
    EXPECT_EQ(host.last.Msg, QLatin1String("Add 8 pages to your book?"));
    EXPECT_EQ(E().Spreads.size(), 17u);
    EXPECT_EQ(nav_.calls.mid(0, 4), QStringList({"insert 2", "insert 2", "insert 2", "insert 2"}));
    EXPECT_EQ(E().CurrentSpread, 0);
    EXPECT_EQ(nav_.depth, 0);
    EXPECT_EQ(E().ActionLevel(), 0);
    EXPECT_EQ(E().UndoState, 1);

    // The second answer: before the last spread.
    nav_.calls.clear();
    host.radio = 1;
    E().CurrentSpread = 5;
    E().AddPages();
    EXPECT_EQ(nav_.calls.first(), QLatin1String("insert 16"));
    EXPECT_EQ(E().Spreads.size(), 21u);
    EXPECT_EQ(Parts(), QLatin1String("01") + QString(18, u'2') + u'3');

    // Cancel changes nothing; adddelconfirm 0 adds without asking.
    host.answer = mrCancel;
    E().AddPages();
    EXPECT_EQ(E().Spreads.size(), 21u);
    E().StyleIni->WriteString(QStringLiteral("options"), QStringLiteral("adddelconfirm"), QStringLiteral("0"));
    const int shown = host.shown;
    E().AddPages();
    EXPECT_EQ(host.shown, shown);
    EXPECT_EQ(E().Spreads.size(), 25u);
    (void)before;
}

TEST_F(SpreadUndo, FlyerStepsAndAnchorWithoutMiddleSpreads) {
    Build(0);
    etest::DemoTexts texts;
    AnsweringHost host;
    E().StyleIni->WriteString(QStringLiteral("pages"), QStringLiteral("flyersupport"), QStringLiteral("1"));
    ASSERT_EQ(E().GetPageCount(), 2);
    E().CurrentSpread = 0; // the cover, and no middle spread: after the first spread
    E().AddPages();
    EXPECT_EQ(host.shown, 0) << "no question at 2 pages";
    EXPECT_EQ(Parts(), QLatin1String("01223")) << "half the step at 2 pages";

    // A single-page flyer of 4 pages loses 2 and keeps a last spread.
    v_ = std::make_unique<etest::EditorView>();
    Build(2, 2);
    E().StyleIni->WriteString(QStringLiteral("pages"), QStringLiteral("flyersupport"), QStringLiteral("1"));
    ASSERT_EQ(E().GetPageCount(), 4);
    E().CurrentSpread = 2;
    E().DeletePages(true);
    EXPECT_EQ(host.shown, 1);
    EXPECT_EQ(host.last.Msg, QLatin1String("Delete 2 pages from the current page on? Their contents are removed."));
    EXPECT_EQ(Parts(), QLatin1String("013"));
    E().Undo();
    EXPECT_EQ(Parts(), QLatin1String("01223"));
}

TEST_F(SpreadUndo, SpreadIndexOfPageByLayout) {
    Build(10);
    const int last = static_cast<int>(E().Spreads.size()) - 1;
    const struct {
        int layout, page, index;
    } cases[] = {{0, 0, 0}, {0, 1, 1}, {0, 5, 3}, {0, 22, last}, {0, 6, 4},
                 {1, 5, 2}, {2, 5, 5},  {3, 5, 4}, {3, 1, 0}};
    for (const auto &c : cases) {
        E().BookFormat.ProjectLayout = static_cast<quint8>(c.layout);
        EXPECT_EQ(E().SpreadIndexOfPage(c.page), c.index) << c.layout << " " << c.page;
    }
    E().BookFormat.ProjectLayout = 0;
    EXPECT_EQ(E().IndexOfPageCount(40), 2);
    EXPECT_EQ(E().IndexOfPageCount(30), -1);
    EXPECT_FALSE(E().GoToNextImageUse(QStringLiteral("/nowhere/none.jpg")));
}

// Adding and removing pages in every layout, undone and redone: the parts
// are renumbered so the book always ends with its last spread.
TEST_F(SpreadUndo, PagesAddedAndRemovedInEveryLayout) {
    for (int layout = 0; layout < 4; ++layout) {
        SCOPED_TRACE(layout);
        v_ = std::make_unique<etest::EditorView>();
        Build(6, layout);
        AnsweringHost host;
        const bool cover = layout == 0 || layout == 2;
        const QString start = Parts();
        const BookState s0 = State();
        // Remove through the page count (from the end), then undo and redo.
        const int pages = E().GetPageCount();
        E().SetPageCount(pages - (layout <= 1 ? 4 : 2));
        const QString shorter = Parts();
        EXPECT_EQ(shorter.back(), u'3');
        EXPECT_EQ(shorter.size(), start.size() - 2);
        EXPECT_EQ(shorter.front(), cover ? u'0' : u'1');
        const BookState s1 = State();
        E().Undo();
        EXPECT_EQ(Parts(), start);
        EXPECT_TRUE(State() == s0) << Diff(State(), s0);
        E().Redo();
        EXPECT_TRUE(State() == s1) << Diff(State(), s1);
        E().Undo();
        EXPECT_TRUE(State() == s0) << Diff(State(), s0);
        // Add at the current spread and delete from it.
        E().CurrentSpread = cover ? 2 : 1;
        E().AddPages();
        EXPECT_EQ(Parts().back(), u'3');
        EXPECT_EQ(Parts().size(), start.size() + 4);
        E().Undo();
        EXPECT_TRUE(State() == s0) << Diff(State(), s0);
        E().CurrentSpread = cover ? 2 : 1;
        E().DeletePages(false);
        EXPECT_EQ(Parts().size(), start.size() - 4);
        EXPECT_EQ(Parts().back(), u'3');
        E().Undo();
        EXPECT_TRUE(State() == s0) << Diff(State(), s0);
        EXPECT_EQ(Parts(), start);
        EXPECT_EQ(nav_.depth, 0);
    }
}

// The page count adds before the last spread and shows the spine tip; the
// same count does nothing, not even the tip.
TEST_F(SpreadUndo, PageCountAddsBeforeTheLastSpreadWithTheSpineTip) {
    Build(2);
    QStringList tips;
    SetTipBarHost([&](const QString &name, int image) { tips << QStringLiteral("%1 %2").arg(name).arg(image); });
    const BookState s0 = State();
    E().SetPageCount(E().GetPageCount());
    EXPECT_TRUE(tips.isEmpty());
    E().SetPageCount(E().GetPageCount() + 8);
    EXPECT_EQ(tips, QStringList{QStringLiteral("spine 22")});
    EXPECT_EQ(Parts(), QLatin1String("01222222") + u'3');
    EXPECT_EQ(nav_.calls.first(), QLatin1String("insert 4"));
    EXPECT_EQ(TZuMemIniFile(TFBEdit::SnapshotFile(1)).ReadString(QStringLiteral("common"), QStringLiteral("data")),
              QLatin1String("4;7"));
    E().Undo();
    EXPECT_TRUE(State() == s0) << Diff(State(), s0);
    SetTipBarHost(nullptr);
}

// The strip's renders: an inserted cell takes its spread's thumbnail (a
// render with Refresh or without one); a refreshed cell's spread is marked
// pending and rendered later, when the program's strip is idle (Drain).
class RenderingStrip : public etest::RecordingNavigator {
public:
    void InsertCell(int Index, TFBDoublePage *Spread, bool Refresh) override {
        RecordingNavigator::InsertCell(Index, Spread, Refresh);
        Spread->GetThumbnail(Refresh);
    }
    void RefreshCell(int Index) override {
        RecordingNavigator::RefreshCell(Index);
        if (Index >= 0 && Index < static_cast<int>(edit->Spreads.size()))
            static_cast<TFBDoublePage &>(*edit->Spreads[static_cast<size_t>(Index)]).ThumbnailPending = true;
    }
    void Drain() {
        for (const auto &s : edit->Spreads)
            static_cast<TFBDoublePage &>(*s).GetThumbnail(false);
    }
    TFBEdit *edit = nullptr;
};

// Pages added render each new spread once; undone and redone, each comes
// back with one render of what it holds: with the strip after the command
// (the redo itself renders none), without one inside it.
TEST_F(SpreadUndo, AddedPagesRenderEachNewSpreadOnce) {
    for (const bool withStrip : {true, false}) {
        SCOPED_TRACE(withStrip ? "strip" : "no strip");
        Build(2);
        RenderingStrip strip;
        strip.edit = &E();
        strip.cells = nav_.cells;
        E().Navigator = withStrip ? &strip : nullptr;
        int before = SpreadRenderCount();
        E().SetPageCount(E().GetPageCount() + 8);
        strip.Drain();
        EXPECT_EQ(SpreadRenderCount() - before, 4);
        E().Undo();
        strip.Drain();
        ASSERT_EQ(E().Spreads.size(), 5u);
        before = SpreadRenderCount();
        E().Redo();
        ASSERT_EQ(E().Spreads.size(), 9u);
        EXPECT_EQ(SpreadRenderCount() - before, withStrip ? 0 : 4) << "in the command";
        for (int i = 4; i < 8; ++i)
            EXPECT_EQ(S(i).ThumbnailPending, withStrip) << "spread " << i;
        strip.Drain();
        EXPECT_EQ(SpreadRenderCount() - before, 4);
        for (int i = 4; i < 8; ++i) {
            const QImage shown = S(i).Thumbnail;
            EXPECT_TRUE(shown == S(i).GetThumbnail(true)) << "spread " << i;
        }
        E().Navigator = &nav_;
        E().Clear();
    }
}

TEST_F(SpreadUndo, MoveFromThreeToFiveUndoRedoUndo) {
    Build(6);
    std::mt19937 rng(7);
    TFBObjectIni &r = AddClipart(*S(3).Left, rng);
    const QString id = r.Id;
    TFBDoublePage *moved = &S(3);
    const BookState s0 = State();
    E().MoveSpread(3, 5);
    EXPECT_EQ(&S(5), moved);
    EXPECT_EQ(E().CurrentSpread, 5);
    E().Undo();
    EXPECT_EQ(&S(3), moved);
    EXPECT_EQ(E().CurrentSpread, 3);
    EXPECT_EQ(nav_.calls.back(), QLatin1String("move 5 3 0"));
    EXPECT_EQ(Parts(), QLatin1String("012222223"));
    EXPECT_TRUE(State() == s0) << Diff(State(), s0);
    E().Redo();
    EXPECT_EQ(&S(5), moved);
    E().Undo();
    EXPECT_EQ(&S(3), moved);
    TFBObjectIni *found = nullptr;
    EXPECT_TRUE(E().FindObjectIni(id, found));
}

// The snapshot files as configparser reads them, and the files of a
// deleted element brought back byte for byte.
TEST_F(SpreadUndo, SnapshotFilesReadByConfigparserAndFilesComeBack) {
    VTEST_REQUIRE_TOOL("python3");
    Build(4);
    std::mt19937 rng(3);
    TFBObjectIni &a = AddClipart(*S(2).Left, rng);
    TFBObjectIni &b = AddClipart(*S(3).Right, rng);
    const QString ids = a.Id + u';' + b.Id;
    const QString home = ElementHomeFolder();
    const QString keep = Path(QStringLiteral("keep"));
    QDir().mkpath(keep);
    for (const QString &f : ElementFiles(home, a.Id) + ElementFiles(home, b.Id))
        QFile::copy(f, keep + u'/' + QFileInfo(f).fileName());
    {
        TFBAction action(E(), 5);
        ASSERT_TRUE(action.Opened());
        E().RecordUndo(1, 9, ids);
        a.Page->RemoveRecord(&a);
        b.Page->RemoveRecord(&b);
    }
    EXPECT_TRUE(ElementFiles(home, ids.section(u';', 0, 0)).isEmpty()) << "deleting deletes the files";
    const QString script = QStringLiteral(
        "import configparser,sys\n"
        "c=configparser.ConfigParser(interpolation=None,strict=True)\n"
        "c.optionxform=str\n"
        "c.read(sys.argv[1],encoding='utf-8')\n"
        "s=c.sections()\n"
        "print(s[0],s[1],c['common']['template'],c['common']['type'],c['common']['data'],c['common']['version'])\n"
        "print(len([x for x in s if x.count(';')==2]))\n"
        "print(c[s[2]]['offset'] if len(s)>2 else '')\n");
    vtest::ToolResult r =
        vtest::RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, TFBEdit::SnapshotFile(1)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList lines = QString::fromUtf8(r.out).split(u'\n');
    EXPECT_EQ(lines.value(0), QStringLiteral("common options undoredo 9 %1 3").arg(ids));
    EXPECT_EQ(lines.value(1), QLatin1String("2"));
    EXPECT_FALSE(lines.value(2).isEmpty()) << "element sections carry their page's offset";

    E().Undo();
    for (const QString &f : QDir(keep).entryList(QDir::Files)) {
        const vtest::ToolResult cmp = vtest::RunTool(QStringLiteral("cmp"), {keep + u'/' + f, home + u'/' + f});
        EXPECT_EQ(cmp.exitCode, 0) << f.toStdString() << cmp.out.toStdString();
    }
    // The redo file names the same elements, now as added ones.
    r = vtest::RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, TFBEdit::SnapshotFile(2)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out).split(u'\n').value(0), QStringLiteral("common options undoredo 8 %1 3").arg(ids));
    E().Redo();
    EXPECT_TRUE(ElementFiles(home, ids.section(u';', 0, 0)).isEmpty());
}

// An exception inside an action closes it; a nested action keeps the outer
// snapshot; a second action replaces the first and empties the redo folder.
TEST_F(SpreadUndo, ActionsPairAndNest) {
    Build(4);
    try {
        TFBAction action(E(), 10);
        throw std::runtime_error("inside");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(E().ActionLevel(), 0);
    {
        TFBAction outer(E(), 43);
        EXPECT_TRUE(outer.Opened());
        E().RecordUndo(1, 0, QStringLiteral("2"));
        TFBAction inner(E(), 0);
        EXPECT_FALSE(inner.Opened());
        EXPECT_EQ(E().ActionLevel(), 2);
    }
    EXPECT_EQ(E().ActionLevel(), 0);
    EXPECT_EQ(TZuMemIniFile(TFBEdit::SnapshotFile(1)).ReadString(QStringLiteral("common"), QStringLiteral("data")), QLatin1String("2"));
    // Clearing keeps the kinds that stay on pages (here the backgrounds).
    const auto kinds = [&](const TFBSinglePage &p) {
        QStringList out;
        for (const TFBObjectIni *r : p.RecordList())
            out << r->Prefix();
        return out.join(u',');
    };
    E().CurrentSpread = 2;
    const QString full = kinds(*S(2).Left) + u'|' + kinds(*S(2).Right);
    E().ClearPages(0);
    EXPECT_EQ(kinds(*S(2).Left) + u'|' + kinds(*S(2).Right), QLatin1String("bgd|bgd"));
    E().CurrentSpread = -1;
    E().Undo();
    EXPECT_EQ(kinds(*S(2).Left) + u'|' + kinds(*S(2).Right), full);
    ASSERT_TRUE(QFileInfo::exists(TFBEdit::SnapshotFile(2)));
    E().CurrentSpread = 3;
    E().MoveSpread(3, 4);
    EXPECT_FALSE(QFileInfo::exists(TFBEdit::SnapshotFile(2))) << "a new step discards the redo step";
    EXPECT_EQ(TZuMemIniFile(TFBEdit::SnapshotFile(1)).ReadString(QStringLiteral("common"), QStringLiteral("type")), QLatin1String("6"));
    EXPECT_EQ(E().UndoState, 1);
    E().Redo(); // nothing to redo
    EXPECT_EQ(E().UndoState, 1);
}

// Random sequences of page and element operations on the demo book: each
// undo gives back the state before, each redo the state after, and a
// second undo works again from the same undo file.
TEST_F(SpreadUndo, RandomSequencesUndoAndRedoExactly) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        v_ = std::make_unique<etest::EditorView>();
        Build(8);
        AnsweringHost host;
        std::mt19937 rng(seed);
        QStringList ids;
        const auto middle = [&] {
            const int n = static_cast<int>(E().Spreads.size());
            return 2 + static_cast<int>(rng() % static_cast<unsigned>(std::max(1, n - 3)));
        };
        QStringList pictures;
        // A random record of the list that is still in the book.
        const auto pick = [&](const QStringList &list) -> TFBObjectIni * {
            QList<TFBObjectIni *> found;
            for (const QString &id : list) {
                TFBObjectIni *r = nullptr;
                if (E().FindObjectIni(id, r))
                    found << r;
            }
            return found.isEmpty() ? nullptr : found[static_cast<qsizetype>(rng() % found.size())];
        };
        for (int step = 0; step < 18; ++step) {
            HideSpread();
            // Picture steps run on the current spread, whose records have
            // their elements, and are undone there.
            int current = -1;
            const BookState before = State();
            const int op = static_cast<int>(rng() % 10);
            SCOPED_TRACE(op);
            switch (op) {
            case 0:
                E().CurrentSpread = middle();
                host.radio = static_cast<int>(rng() % 2);
                E().AddPages();
                break;
            case 1:
                if (E().Spreads.size() < 9)
                    continue;
                E().CurrentSpread = 2;
                E().DeletePages(false);
                break;
            case 2: {
                const int a = middle(), b = middle();
                if (a == b)
                    continue;
                E().MoveSpread(a, b);
                break;
            }
            case 3:
                E().CurrentSpread = middle();
                E().ClearPages(static_cast<int>(rng() % 3));
                break;
            case 4: {
                TFBAction action(E(), 4);
                TFBDoublePage &s = S(middle());
                TFBObjectIni &r = AddClipart(rng() % 2 ? *s.Left : *s.Right, rng);
                ids << r.Id;
                E().RecordUndo(1, 8, r.Id);
                break;
            }
            case 5:
            case 6: {
                TFBObjectIni *r = pick(ids);
                if (!r)
                    continue;
                const QString id = r->Id;
                TFBAction action(E(), op == 5 ? 5 : 10);
                E().RecordUndo(1, op == 5 ? 9 : 2, id);
                if (op == 5) {
                    r->Page->RemoveRecord(r);
                } else {
                    TFBPosition p = r->GetPosition();
                    p.X += 7;
                    p.Angle = 30;
                    r->SetPosition(p);
                }
                break;
            }
            case 7: {
                // A new picture records the spread it lands on.
                current = middle();
                E().Navigate(current, false);
                TFBAction action(E(), 18);
                E().RecordUndo(1, 0, QString::number(current));
                TFBDoublePage &s = S(current);
                TFBImageObject &p = AddPicture(rng() % 2 ? *s.Left : *s.Right, rng);
                ids << p.Ini->Id;
                pictures << p.Ini->Id;
                break;
            }
            case 8:
            case 9: {
                TFBObjectIni *r = pick(pictures);
                if (!r)
                    continue;
                for (int i = 0; i < static_cast<int>(E().Spreads.size()); ++i)
                    if (r->Page == S(i).Left.get() || r->Page == S(i).Right.get())
                        current = i;
                E().Navigate(current, false);
                TFBImageObject *p = Picture(*r);
                ASSERT_NE(p, nullptr);
                if (op == 8) {
                    EditPicture(*p, rng, true);
                    break;
                }
                const int turn = static_cast<int>(rng() % 5);
                TFBAction action(E(), turn < 2 ? 21 : 20);
                E().RecordUndo(1, 2, r->Id);
                if (turn < 2)
                    p->MirrorImage(turn + 1);
                else
                    p->RotateImage(turn - 1);
                break;
            }
            }
            E().CurrentSpread = current;
            const BookState after = State();
            E().Undo();
            ASSERT_TRUE(State() == before) << Diff(State(), before) << "undo, step " << step;
            E().Redo();
            ASSERT_TRUE(State() == after) << Diff(State(), after) << "redo, step " << step;
            E().Undo();
            ASSERT_TRUE(State() == before) << Diff(State(), before) << "second undo, step " << step;
            E().Redo();
            ASSERT_TRUE(State() == after) << Diff(State(), after) << "second redo, step " << step;
            EXPECT_EQ(Parts().back(), u'3');
            EXPECT_EQ(nav_.depth, 0);
            EXPECT_EQ(E().ActionLevel(), 0);
        }
    }
}

// A picture with an edited copy, a turned crop, its cache and a decoration
// slot: deleting it and undoing brings every file back byte for byte; an
// edit of the image editor is one step of its own, except inside another
// action; swapping two pictures comes back with the spread.
TEST_F(SpreadUndo, PicturesComeBackWithTheirFiles) {
    VTEST_REQUIRE_TOOL("cmp");
    Build(4);
    std::mt19937 rng(7);
    E().Navigate(2, false);
    TFBImageObject &p = AddPicture(*S(2).Left, rng);
    const QString id = p.Ini->Id;
    EditPicture(p, rng, false);
    p.MirrorImage(1);
    const QString lib = QDir::cleanPath(vtest::DataPath(QStringLiteral("../lib/common/effects/effects.lib")));
    const bool effect = QFileInfo(lib).isFile();
    if (effect) {
        ASSERT_TRUE(p.EffectManager);
        EXPECT_TRUE(p.EffectManager->LoadEffect(lib + QStringLiteral("|ovalframe"), QString()));
    }
    const QString home = ElementHomeFolder();
    const auto keep = [&](const QString &folder) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QStringList names;
        for (const QString &f : ElementFiles(home, id)) {
            names << QFileInfo(f).fileName();
            QFile::copy(f, folder + u'/' + QFileInfo(f).fileName());
        }
        names.sort();
        return names;
    };
    const auto same = [&](const QString &folder) {
        QStringList now;
        for (const QString &f : ElementFiles(home, id))
            now << QFileInfo(f).fileName();
        now.sort();
        EXPECT_EQ(now, QDir(folder).entryList(QDir::Files, QDir::Name));
        for (const QString &f : QDir(folder).entryList(QDir::Files)) {
            const vtest::ToolResult cmp = vtest::RunTool(QStringLiteral("cmp"), {folder + u'/' + f, home + u'/' + f});
            EXPECT_EQ(cmp.exitCode, 0) << f.toStdString() << cmp.out.toStdString();
        }
    };
    const QString kept = Path(QStringLiteral("kept"));
    const QStringList files = keep(kept);
    for (const char *ext : {".image", ".imagex", ".flt", ".cac"})
        EXPECT_TRUE(files.contains(id + QLatin1String(ext))) << ext << files.join(u' ').toStdString();
    if (effect) {
        EXPECT_TRUE(files.filter(id + QStringLiteral(".e3")).size() > 0) << files.join(u' ').toStdString();
    }

    // Deleted and back, twice.
    {
        TFBAction action(E(), 5);
        E().RecordUndo(1, 9, id);
        p.Ini->Page->RemoveRecord(p.Ini);
    }
    EXPECT_TRUE(ElementFiles(home, id).isEmpty());
    E().Undo();
    same(kept);
    E().Redo();
    EXPECT_TRUE(ElementFiles(home, id).isEmpty());
    E().Undo();
    same(kept);
    TFBObjectIni *r = nullptr;
    ASSERT_TRUE(E().FindObjectIni(id, r));
    TFBImageObject *back = Picture(*r);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->IsEmpty());

    // The image editor's result: action 17 holds the picture and drops its
    // cached rendering when it comes back.
    const BookState before = State();
    EditPicture(*back, rng, true);
    TZuMemIniFile undo(TFBEdit::SnapshotFile(1));
    EXPECT_EQ(undo.ReadString(QStringLiteral("common"), QStringLiteral("type")), QLatin1String("2"));
    EXPECT_EQ(undo.ReadString(QStringLiteral("common"), QStringLiteral("data")), id);
    EXPECT_EQ(undo.ReadString(QStringLiteral("common"), QStringLiteral("data2")), QLatin1String("initobject=clearcache"));
    EXPECT_EQ(E().ActionLevel(), 0);
    const QString edited = Path(QStringLiteral("edited"));
    keep(edited);
    const BookState after = State();
    ASSERT_FALSE(before == after);
    E().Undo();
    same(kept);
    EXPECT_TRUE(State() == before) << Diff(State(), before);
    E().Redo();
    same(edited);
    EXPECT_TRUE(State() == after) << Diff(State(), after);

    // Inside another action the outer snapshot stays.
    {
        TFBAction outer(E(), 43);
        E().RecordUndo(1, 0, QStringLiteral("2"));
        EditPicture(*Picture(*r), rng, true);
        EXPECT_EQ(E().ActionLevel(), 1);
    }
    EXPECT_EQ(TZuMemIniFile(TFBEdit::SnapshotFile(1)).ReadString(QStringLiteral("common"), QStringLiteral("type")),
              QLatin1String("0"));
    E().Undo();
    EXPECT_TRUE(State() == after) << Diff(State(), after);

    // Swapping takes the ids across; the spread snapshot gives them back.
    TFBImageObject *added = nullptr;
    {
        TFBAction action(E(), 18);
        E().RecordUndo(1, 0, QStringLiteral("2"));
        added = &AddPicture(*S(2).Right, rng);
    }
    TFBImageObject &other = *added;
    ASSERT_TRUE(E().FindObjectIni(id, r));
    const QString otherId = other.Ini->Id;
    const BookState unswapped = State();
    {
        TFBAction action(E(), 23);
        E().RecordUndo(1, 0, QStringLiteral("2"));
        Picture(*r)->SwapWith(other);
    }
    const BookState swapped = State();
    // The frame stays with its box, which now has the other id.
    if (effect) {
        EXPECT_TRUE(ElementFiles(home, id + QStringLiteral(".e3")).isEmpty());
        EXPECT_FALSE(ElementFiles(home, otherId + QStringLiteral(".e3")).isEmpty());
    }
    ASSERT_FALSE(swapped == unswapped);
    E().Undo();
    EXPECT_TRUE(State() == unswapped) << Diff(State(), unswapped);
    ASSERT_TRUE(E().FindObjectIni(otherId, r));
    EXPECT_EQ(r->Page, S(2).Right.get());
    E().Redo();
    EXPECT_TRUE(State() == swapped) << Diff(State(), swapped);
}

} // namespace
