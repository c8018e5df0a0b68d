// The template insert dialog on the demo photo book: the kinds it offers,
// the rows it hides, the range it builds, and its request run through the
// editor's auto-fill.

#include "workspace/templates/frm_template_insert.h"

#include "core/formats/archive_inspection.h"
#include "document/editor/book_format.h"
#include "document/model/double_page.h"
#include "document/elements/object_kinds.h"
#include "document/model/object_ini.h"
#include "workspace/tests/main_window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace {

// Each row gives the expected kinds for a single or double-page template, a project layout and a
// spread part. The list is compared in order, so it also fixes the order of the cbType entries.
// For example, a single page on a middle spread of layout 0 gets left page, right page and page
// range, {0, 1, 2}. A double page gets the current spread only on a middle spread, {3, 4}, and the
// spread range alone elsewhere, {4}.
TEST(TemplateInsertKinds, FollowTheLayoutAndThePart) {
    const struct {
        bool single;
        int layout, part;
        QList<int> kinds;
    } cases[] = {
        {true, 0, spCover, {}},
        {true, 0, spFirst, {1, 2}},
        {true, 0, spMiddle, {0, 1, 2}},
        {true, 0, spLast, {0, 2}},
        {true, 1, spCover, {}},
        {true, 1, spFirst, {5, 2}},
        {true, 1, spLast, {5, 2}},
        {true, 1, spMiddle, {0, 1, 2}},
        {true, 2, spCover, {5, 6}},
        {true, 3, spMiddle, {5, 6}},
        {false, 0, spMiddle, {3, 4}},
        {false, 1, spFirst, {4}},
        {false, 0, spCover, {4}},
        {false, 2, spLast, {4}},
    };
    for (const auto &c : cases) {
        // Prints the single flag, layout and part, so a failing row can be told apart from the
        // others in the table.
        SCOPED_TRACE(testing::Message() << c.single << ' ' << c.layout << ' ' << c.part);
        EXPECT_EQ(TemplateInsertKinds(c.single, c.layout, c.part), c.kinds);
    }
}

// Builds template records, opens the dialog on a chosen spread of the demo book and reads its
// widgets by object name.
class TemplateInsert : public wtest::MainWindowTest {
protected:
    static TZuTemplate Template(const char *kind, const char *name, bool single = true) {
        TZuTemplate t;
        t.TemplateKind = QLatin1String(kind);
        t.Single = single;
        // A name such as "sky" with kind "background" gives "{background}\sky.data".
        // RequestsByKind compares the request's Backgrounds with exactly this string.
        t.FileName = QStringLiteral("{%1}\\%2.data").arg(QLatin1String(kind), QLatin1String(name));
        return t;
    }
    // Navigate runs before the form is built and initialised, because InitDialog offers the kinds
    // for the spread that is current at that moment.
    std::unique_ptr<TfrmTemplateInsert> Open(const TZuTemplate &t, int spread) {
        E().Navigate(spread);
        auto f = std::make_unique<TfrmTemplateInsert>(E());
        f->InitDialog(QStringLiteral("Insert"), t);
        return f;
    }
    template <class T>
    static T *C(QWidget *f, const char *name) { return f->findChild<T *>(QLatin1String(name)); }
    // Reads each entry's item data, which holds the place kind, not the shown text, so the result
    // does not depend on the language.
    static QList<int> Kinds(QWidget *f) {
        QList<int> out;
        auto *cb = C<QComboBox>(f, "cbType");
        for (int i = 0; i < cb->count(); ++i)
            out << cb->itemData(i).toInt();
        return out;
    }
    // Selects by data rather than by row, because the rows differ with the kinds offered. findData
    // gives -1 for a kind that is not offered, which leaves no row selected.
    static void ChooseKind(QWidget *f, int kind) {
        auto *cb = C<QComboBox>(f, "cbType");
        cb->setCurrentIndex(cb->findData(kind));
    }
    // The background's "data" of every page, by page number.
    QMap<int, QString> Backgrounds() {
        QMap<int, QString> out;
        for (const auto &spread : E().Spreads)
            if (auto *s = dynamic_cast<TFBDoublePage *>(spread.get()))
                for (const TFBSinglePage *page : {s->Left.get(), s->Right.get()}) {
                    const TFBObjectIni *b = page->RecordList().value(0);
                    out[page->GetPageNumber()] = b && b->ObjectType == otBackground
                                                     ? b->ReadString(QStringLiteral("data")) + u'|' +
                                                           b->ReadString(QStringLiteral("alignment"))
                                                     : QString();
                }
        return out;
    }
};

TEST_F(TemplateInsert, RowsAndKindsFollowTheTemplate) {
    ASSERT_TRUE(NewBook(12));
    auto background = Open(Template("background", "sky"), 2);
    // Spread 2 is expected to offer the middle-spread kinds, and a background shows the mirror
    // row.
    EXPECT_EQ(Kinds(background.get()), (QList<int>{0, 1, 2}));
    EXPECT_FALSE(C<QCheckBox>(background.get(), "chkbMirrorH")->isHidden());
    auto layout = Open(Template("layout", "two_side"), 2);
    EXPECT_TRUE(C<QCheckBox>(layout.get(), "chkbMirrorH")->isHidden());
    EXPECT_FALSE(C<QComboBox>(layout.get(), "cbSkip")->isHidden());
    // A layout hides the mirror row, and the form ends under its last visible row, so it must come
    // out shorter than the background form.
    EXPECT_LT(layout->height(), background->height());
    // Range entries: pages 1 to count - 1, then the last page.
    auto *from = C<QComboBox>(background.get(), "cbLimitFrom");
    // The range combo has one entry per page: numbered entries first, then "Last page" as the
    // final entry.
    EXPECT_EQ(from->count(), E().GetPageCount());
    EXPECT_EQ(from->itemText(0), QLatin1String("Page 1"));
    EXPECT_EQ(from->itemText(from->count() - 1), QLatin1String("Last page"));
    // The "to" combo starts on its last entry, so the default range reaches the last page.
    EXPECT_EQ(C<QComboBox>(background.get(), "cbLimitTo")->currentIndex(), from->count() - 1);

    // Double pages: the current spread only on a middle one; no skip, no mirror.
    auto twoMiddle = Open(Template("layout", "two_page", false), 2);
    EXPECT_EQ(Kinds(twoMiddle.get()), (QList<int>{3, 4}));
    EXPECT_TRUE(C<QComboBox>(twoMiddle.get(), "cbSkip")->isHidden());
    // A two-page template hides the skip row as well, so this form is shorter than the single-page
    // layout form.
    EXPECT_LT(twoMiddle->height(), layout->height());
    auto twoFirst = Open(Template("layout", "two_page", false), 1);
    EXPECT_EQ(Kinds(twoFirst.get()), QList<int>{4});
    // Spread 1 offers only the spread range, and that range kind keeps the range combos enabled.
    EXPECT_TRUE(C<QComboBox>(twoFirst.get(), "cbLimitFrom")->isEnabled());
    // A single page on the cover has no place: OK stays off.
    auto cover = Open(Template("background", "sky"), 0);
    EXPECT_TRUE(Kinds(cover.get()).isEmpty());
    // With no kind on offer, OK stays disabled, so no request can be built for the cover.
    EXPECT_FALSE(C<QPushButton>(cover.get(), "btOK")->isEnabled());
}

// The from and to fields are combo rows; first and last are the page numbers the request must
// carry. For kind 2, rows 3 and 9 give pages 4 to 10. For kind 4, rows 1 and 3 give pages 4 to 8
// by spread. The page kinds 0 and 1 on spread 2 give pages 2 and 3.
TEST_F(TemplateInsert, RequestsByKind) {
    ASSERT_TRUE(NewBook(12));
    const struct {
        int spread;
        bool single;
        int kind, from, to;
        int first, last;
        bool bySpread;
    } cases[] = {
        {2, true, 0, 0, 0, 2, 2, false},
        {2, true, 1, 0, 0, 3, 3, false},
        {3, true, 2, 3, 9, 4, 10, false},
        {3, false, 3, 0, 0, 4, 4, true},
        {3, false, 4, 1, 3, 4, 8, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        auto f = Open(Template("background", "sky", c.single), c.spread);
        ChooseKind(f.get(), c.kind);
        C<QComboBox>(f.get(), "cbLimitFrom")->setCurrentIndex(c.from);
        C<QComboBox>(f.get(), "cbLimitTo")->setCurrentIndex(c.to);
        // btOKClick builds the request and sets the result without running an event loop, so
        // result() and Data() can be read at once.
        f->btOKClick();
        EXPECT_EQ(f->result(), QDialog::Accepted);
        const TZuAutoFillData &d = f->Data();
        EXPECT_EQ(d.FirstPage, c.first);
        EXPECT_EQ(d.LastPage, c.last);
        // PageCount must match the inclusive span, e.g. 10 - 4 + 1 = 7 for the page range.
        EXPECT_EQ(d.PageCount, c.last - c.first + 1);
        EXPECT_EQ(d.BySpread, c.bySpread);
        // A background template fills only Backgrounds, with its FileName, and never Layouts.
        EXPECT_EQ(d.Backgrounds, QStringList{QStringLiteral("{background}\\sky.data")});
        EXPECT_TRUE(d.Layouts.isEmpty());
        EXPECT_EQ(d.ProgressMode, 1);
    }
}

// Picking a "from" after "to" swaps the two rather than clamping. From 7 against to 3 gives 3..7,
// and then to 1 against from 3 gives 1..3.
TEST_F(TemplateInsert, FromAfterToSwaps) {
    ASSERT_TRUE(NewBook(12));
    auto f = Open(Template("layout", "two_side"), 2);
    ChooseKind(f.get(), 2);
    auto *from = C<QComboBox>(f.get(), "cbLimitFrom");
    auto *to = C<QComboBox>(f.get(), "cbLimitTo");
    to->setCurrentIndex(3);
    from->setCurrentIndex(7);
    EXPECT_EQ(from->currentIndex(), 3);
    EXPECT_EQ(to->currentIndex(), 7);
    to->setCurrentIndex(1);
    EXPECT_EQ(from->currentIndex(), 1);
    EXPECT_EQ(to->currentIndex(), 3);
}

TEST_F(TemplateInsert, CancelLeavesTheRecord) {
    ASSERT_TRUE(NewBook(12));
    E().Navigate(2);
    TZuAutoFillData d;
    d.FirstPage = 7;
    d.Layouts << QStringLiteral("keep");
    HandleModals();
    // The form is expected to give no OK answer here. AskTemplateInsert must then return false and
    // leave every field of d as it was, including FirstPage 7 and the "keep" layout.
    EXPECT_FALSE(AskTemplateInsert(E(), QStringLiteral("Insert"), Template("layout", "two_side"), d));
    EXPECT_EQ(d.FirstPage, 7);
    EXPECT_EQ(d.Layouts, QStringList{QStringLiteral("keep")});
}

// Pages 4 to 10 skipping the right pages, mirrored: the auto-fill puts the
// background on the left pages 4, 6, 8 and 10 and nowhere else.
TEST_F(TemplateInsert, RequestRunsThroughTheAutoFill) {
    ASSERT_TRUE(NewBook(12));
    auto f = Open(Template("background", "meadow"), 2);
    ChooseKind(f.get(), 2);
    C<QComboBox>(f.get(), "cbLimitFrom")->setCurrentIndex(3);
    C<QComboBox>(f.get(), "cbLimitTo")->setCurrentIndex(9);
    // Skip row 1 and a checked mirror box become PageFilter 1 and MirrorFlags 1, checked below
    // before the request runs.
    C<QComboBox>(f.get(), "cbSkip")->setCurrentIndex(1);
    C<QCheckBox>(f.get(), "chkbMirrorH")->setChecked(true);
    f->btOKClick();
    TZuAutoFillData d = f->Data();
    EXPECT_EQ(d.PageFilter, 1);
    EXPECT_EQ(d.MirrorFlags, 1);
    // A snapshot of the earlier state, so every page outside 4, 6, 8 and 10 can be checked to be
    // unchanged rather than empty.
    const QMap<int, QString> before = Backgrounds();
    ASSERT_TRUE(E().AutoFill(d));
    const QMap<int, QString> after = Backgrounds();
    const QString meadow = after.value(4);
    // The mirrored background must be stored with alignment 1, and it must differ from page 4's
    // earlier value, which shows that the fill did change the page.
    EXPECT_TRUE(meadow.endsWith(QLatin1String("|1"))) << meadow.toStdString();
    EXPECT_NE(meadow, before.value(4));
    for (auto it = after.begin(); it != after.end(); ++it) {
        SCOPED_TRACE(it.key());
        if (QList<int>{4, 6, 8, 10}.contains(it.key()))
            EXPECT_EQ(it.value(), meadow);
        else
            EXPECT_EQ(it.value(), before.value(it.key()));
    }
}

// The same request saved as a single archive: Python's zipfile (with the
// archive password) and configparser find the mirrored background in the
// sections of exactly the left pages 4, 6, 8 and 10.
TEST_F(TemplateInsert, SavedArchiveHoldsTheBackgroundOnItsPages) {
    // The test needs python3 to read the saved archive independently of the editor's own reader.
    VTEST_REQUIRE_TOOL("python3");
    ASSERT_TRUE(NewBook(12));
    auto f = Open(Template("background", "meadow"), 2);
    ChooseKind(f.get(), 2);
    C<QComboBox>(f.get(), "cbLimitFrom")->setCurrentIndex(3);
    C<QComboBox>(f.get(), "cbLimitTo")->setCurrentIndex(9);
    C<QComboBox>(f.get(), "cbSkip")->setCurrentIndex(1);
    C<QCheckBox>(f.get(), "chkbMirrorH")->setChecked(true);
    f->btOKClick();
    TZuAutoFillData d = f->Data();
    // The book's own pages with this background stay as they were.
    const QString plain = Path(QStringLiteral("plain.vbk"));
    // The book is saved before the fill to learn which sections already carry this background.
    // Those sections are removed from the later result.
    ASSERT_TRUE(E().Save(plain, QStringLiteral("ver2a"), QString())) << E().LastError.toStdString();
    ASSERT_TRUE(E().AutoFill(d));
    const QString archive = Path(QStringLiteral("filled.vbk"));
    ASSERT_TRUE(E().Save(archive, QStringLiteral("ver2a"), QString())) << E().LastError.toStdString();

    // The index numbers the pages of spread n as sections 2n and 2n + 1.
    QStringList expected;
    // Builds "section:1" for each target page in spread order. For example, the left page of
    // spread 3 becomes "6:1" and its right page "7:1".
    for (int i = 0; i < int(E().Spreads.size()); ++i)
        if (auto *s = dynamic_cast<TFBDoublePage *>(E().Spreads[size_t(i)].get()))
            for (const TFBSinglePage *page : {s->Left.get(), s->Right.get()})
                if (QList<int>{4, 6, 8, 10}.contains(page->GetPageNumber()))
                    expected << QString::number(2 * i + (page == s->Right.get() ? 1 : 0)) + QStringLiteral(":1");
    // Exactly four pages must be found; anything else means the page numbers did not map onto the
    // spreads as assumed.
    ASSERT_EQ(expected.size(), 4);
    // The script opens project.dat from the archive with the hex-passed password. It decodes the
    // file as UTF-16 when it starts with a byte-order mark and as UTF-8 otherwise. It then lists
    // "section-prefix:alignment" for each section whose data names the meadow template.
    const auto meadows = [](const QString &archive) {
        const vtest::ToolResult r = vtest::RunTool(
            QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import configparser,sys,zipfile\n"
                            "z=zipfile.ZipFile(sys.argv[1])\n"
                            "raw=z.read('project.dat',pwd=bytes.fromhex(sys.argv[2]))\n"
                            "text=raw.decode('utf-16') if raw[:2] in (b'\\xff\\xfe',b'\\xfe\\xff') else raw.decode('utf-8-sig')\n"
                            "c=configparser.ConfigParser(interpolation=None,strict=True)\n"
                            "c.read_string(text)\n"
                            "print(' '.join(s.split(';')[0]+':'+c[s].get('alignment','') for s in c.sections()\n"
                            "  if 'meadow' in c[s].get('data','').lower()))\n"),
             archive, QString::fromLatin1(ProjectArchivePassword().toHex())});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QString::fromUtf8(r.out).trimmed().split(u' ', Qt::SkipEmptyParts);
    };
    const QStringList before = meadows(plain);
    // The book's own meadow sections must not already carry alignment 1, so any ":1" after the
    // fill comes from the request.
    for (const QString &own : before)
        EXPECT_FALSE(own.endsWith(QLatin1String(":1"))) << own.toStdString();
    QStringList after = meadows(archive);
    for (const QString &own : before)
        EXPECT_EQ(after.removeAll(own), 1) << own.toStdString();
    EXPECT_EQ(after, expected);
}

class HebrewTemplateInsert : public TemplateInsert {
protected:
    // Setting the language to hebrew in the settings is expected to make the dialog run right to
    // left.
    void PrepareSettings(TZuMemIniFile &Ini) override {
        Ini.WriteString(QStringLiteral("common"), QStringLiteral("language"), QStringLiteral("hebrew"));
    }
};

// Right to left, kind 0 must give GetCurrentPageNumber(1) and kind 1 GetCurrentPageNumber(0), the
// reverse of the left-to-right order. Each OK overwrites Data.
TEST_F(HebrewTemplateInsert, KindZeroIsTheRightPage) {
    ASSERT_TRUE(NewBook(12));
    auto f = Open(Template("background", "sky"), 2);
    EXPECT_EQ(f->layoutDirection(), Qt::RightToLeft);
    ChooseKind(f.get(), 0);
    f->btOKClick();
    EXPECT_EQ(f->Data().FirstPage, E().GetCurrentPageNumber(1));
    ChooseKind(f.get(), 1);
    f->btOKClick();
    EXPECT_EQ(f->Data().FirstPage, E().GetCurrentPageNumber(0));
}

} // namespace
