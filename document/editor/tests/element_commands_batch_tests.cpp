// The page-number, calendar and effect commands on the demo photo book: one
// page number alone or all of them as one batch and one undo step (the
// snapshot read back by Python's configparser), the progress window the
// batch drives, a batch whose callback deletes every element it is given, a
// callback that raises, and the removal of every layout effect.

#include "document/editor/tests/demo_book.h"
#include "document/editor/tests/recording_progress.h"

#include "core/environment/placeholders.h"
#include "core/formats/tests/format_fixtures.h"
#include "core/util/progress_window.h"
#include "document/elements/clipart_object.h"
#include "document/elements/element_commands.h"
#include "document/elements/layout_effect_manager.h"
#include "document/elements/tests/drawn_fixture.h"
#include "document/model/double_page.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

using etest::RecordingProgress;

// A 60 by 40 drawing with one text node, id pno, showing 1; only the fill colour differs between
// the two library entries.
QByteArray NumberDrawing(const char *Fill) {
    return QByteArray("<?xml version=\"1.0\"?><svg width=\"60\" height=\"40\"><style>.n{font-family:'DejaVu Sans';"
                      "font-size:12;fill:") +
           Fill + ";}</style><text id=\"pno\" class=\"n\" x=\"0\" y=\"0\">1</text></svg>";
}

QByteArray FrameDrawing() {
    // A 90 by 90 drawing with a green band across the top and a hidden square with id mask.
    return "<?xml version=\"1.0\"?><svg width=\"90\" height=\"90\"><style>.f{fill:#00ff00;}</style>"
           "<rect class=\"f\" x=\"0\" y=\"0\" width=\"90\" height=\"10\"/>"
           "<rect id=\"mask\" style=\"display:none;\" x=\"30\" y=\"30\" width=\"30\" height=\"30\"/></svg>";
}

// One "EFF " library entry with a single slot.
QByteArray EffectEntry(const QByteArray &Name, int Slot, int Kind, const QByteArray &File, const QByteArray &Params) {
    // The descriptor uses CRLF line ends and names its single section after the slot, as effect0
    // to effect3.
    const QByteArray descriptor = "[common]\r\ntemplate=effect\r\n[effect" + QByteArray::number(Slot) +
                                  "]\r\ndata=" + File + "\r\ndatatype=" + QByteArray::number(Kind) +
                                  "\r\nparams=" + Params + "\r\n";
    // Holds a 2 by 2 thumbnail and the descriptor; the drawing file is added only when File is not
    // empty, so the shadow entry has none.
    QByteArray chunks = fixture::Chunk("THUM", fixture::RawImage(2, 2, 0xFF336699)) +
                        fixture::FileChunk(Name + ".data", descriptor);
    if (!File.isEmpty())
        chunks += fixture::FileChunk(File, FrameDrawing());
    return fixture::Entry("EFF ", Name, chunks);
}

// Sets up a demo edition with virtual paths, the page-number library and the English language, and
// checks the progress window, navigator strip and undo state around a batch.
class BatchCommands : public vtest::TempDirTest {
protected:
    void SetUp() override {
        RegisterVirtualPath(QStringLiteral("libroot"), vtest::SourcePath(QStringLiteral("edition/lib")), 0);
        RegisterVirtualPath(QStringLiteral("_libroot"), Path(QStringLiteral("user/lib")), vpCreate);
        // The user paths are made in the test's temporary folder; libroot and customlng point at
        // the edition's sources and are not created.
        RegisterVirtualPath(QStringLiteral("_tmp"), Path(QStringLiteral("user/tmp")), vpCreate);
        RegisterVirtualPath(QStringLiteral("wtmp"), Path(QStringLiteral("wtmp")), vpCreate);
        RegisterVirtualPath(QStringLiteral("common"), Path(QStringLiteral("common")), vpCreate);
        RegisterVirtualPath(QStringLiteral("clipart"), Path(QStringLiteral("art")), vpCreate);
        RegisterVirtualPath(QStringLiteral("customlng"),
                            vtest::SourcePath(QStringLiteral("edition/program/volumbra.VLB-DEMO.lng")), 0);
        // A page-number library with the entries default and circle, which the style command picks
        // by name.
        drawntest::WriteClipLibrary(Path(QStringLiteral("common/pagenumber.lib")),
                                    {{"default", NumberDrawing("#000000")}, {"circle", NumberDrawing("#c00000")}});
        language_ = CurrentLanguage();
        // English is set so that captions and status texts compare against English strings; the
        // old language is restored in TearDown.
        SetCurrentLanguage(QStringLiteral("english"));
        v_ = std::make_unique<etest::EditorView>();
    }
    void TearDown() override {
        // The editor is destroyed before the language is restored and the paths are unregistered.
        v_.reset();
        SetCurrentLanguage(language_);
        for (const char *name : {"common", "clipart"})
            RegisterVirtualPath(QLatin1String(name), QString(), 0);
        RegisterVirtualPath(QStringLiteral("home"), QStringLiteral("{home}"), 0);
    }
    TFBEdit &E() { return *v_->edit; }
    // Every spread in these tests is a double page, which the static cast relies on.
    TFBDoublePage &S(int i) { return static_cast<TFBDoublePage &>(*E().Spreads[static_cast<size_t>(i)]); }

    // The demo photo book with two middle spreads and a page number on
    // every page but the cover's; the first spread shown.
    void Build() {
        // Fresh texts for each build, held in the optional until the fixture ends.
        texts_.emplace();
        int pages = 0;
        etest::OpenFormat(E(), 0, 210, pages);
        E().Navigator = &strip_;
        E().SetProjectDefaults();
        E().AddSpread(0, spCover);
        E().AddSpread(1, spFirst);
        E().AddSpread(2, spMiddle);
        E().AddSpread(3, spMiddle);
        E().AddSpread(4, spLast);
        // Starts at index 1, so the cover has no page number; a page that is null is skipped.
        for (int i = 1; i < static_cast<int>(E().Spreads.size()); ++i)
            for (TFBSinglePage *page : {S(i).Left.get(), S(i).Right.get()})
                if (page)
                    page->AddRecord(std::make_unique<TFBObjectIni>(&E(), QString(), otPageNumber, -1, page));
        E().Navigate(1);
    }
    // Collects the page-number records of the whole book, not just the shown spread.
    QList<TFBObjectIni *> Numbers() {
        QList<TFBObjectIni *> out;
        E().CollectObjectInis(out, {otPageNumber});
        return out;
    }
    // Values come in the order of Numbers, so whole lists can be compared.
    QStringList NumberValues(const char *Key) {
        QStringList out;
        for (TFBObjectIni *r : Numbers())
            out << r->ReadString(QLatin1String(Key));
        return out;
    }
    // [common] type and data of the undo file as configparser reads them.
    QStringList UndoTypeAndData() {
        // strict=False lets configparser accept duplicate sections and keys, and latin-1 reads any
        // byte; the script prints the type and then the data of [common].
        const vtest::ToolResult r = vtest::RunTool(
            QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import configparser,sys\n"
                            "c=configparser.ConfigParser(interpolation=None,strict=False)\n"
                            "c.read(sys.argv[1],encoding='latin-1')\n"
                            "print(c['common']['type']);print(c['common']['data'])"),
             TFBEdit::SnapshotFile(1)});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The two printed lines, as [type, data].
        return QString::fromUtf8(r.out).trimmed().split(u'\n');
    }
    // One shown and one freed progress window, the strip's nesting back to 0, the editor idle and
    // unlocked with paint mode 1, and no action left open.
    void ExpectBatchEndedCleanly(const RecordingProgress &p) {
        EXPECT_EQ(p.shown, 1);
        EXPECT_EQ(p.freed, 1);
        EXPECT_EQ(strip_.depth, 0);
        EXPECT_EQ(E().BusyState(), bsIdle);
        EXPECT_EQ(E().UpdateLock, 0);
        EXPECT_EQ(E().PaintMode, 1);
        EXPECT_EQ(E().ActionLevel(), 0);
    }

    std::unique_ptr<etest::EditorView> v_;
    // Records the navigator calls the batch makes: nesting depth and repainted cells.
    etest::RecordingNavigator strip_;
    std::optional<etest::DemoTexts> texts_;
    QString language_;
};

TEST_F(BatchCommands, PageNumberAloneWithoutUndoOrAllAsOneBatchAndOneUndoStep) {
    VTEST_REQUIRE_TOOL("python3");
    Build();
    const QList<TFBObjectIni *> numbers = Numbers();
    ASSERT_GE(numbers.size(), 4);
    ASSERT_TRUE(numbers.first()->Layer);
    const int n = static_cast<int>(numbers.size());
    RecordingProgress progress;

    // With an element: only that one, no batch, no undo step.
    E().PageNumberCommand(1, QStringLiteral("2"), numbers.first()->Layer.get());
    QStringList formats = NumberValues("format");
    EXPECT_EQ(formats.count(QStringLiteral("2")), 1);
    EXPECT_EQ(formats.first(), QStringLiteral("2"));
    EXPECT_FALSE(QFileInfo::exists(TFBEdit::SnapshotFile(1)));
    EXPECT_EQ(progress.shown, 0);

    // Without one: every page number, under the progress window.
    E().Navigate(2);
    const QStringList before = NumberValues("style");
    E().PageNumberCommand(2, QStringLiteral("circle"), nullptr);
    EXPECT_EQ(NumberValues("style"), QStringList(numbers.size(), QStringLiteral("circle")));
    ExpectBatchEndedCleanly(progress);
    EXPECT_EQ(E().CurrentSpread, 2) << "the batch shows the spread it started on again";
    EXPECT_EQ(progress.caption, QStringLiteral("Page numbers"));
    EXPECT_EQ(progress.status, QStringLiteral("The page numbers are restyled..."));
    EXPECT_FALSE(progress.animation);
    EXPECT_FALSE(progress.cancel);
    // One progress position per page number: with n = 6 the first is qRound(16.67) = 17 and the
    // last is 100, never falling.
    ASSERT_EQ(progress.positions.size(), numbers.size());
    EXPECT_EQ(progress.positions.first(), qRound(100.0 / n));
    EXPECT_EQ(progress.positions.last(), 100);
    EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end()));
    // A wait of -1 for each step means the bar moves on without waiting.
    EXPECT_EQ(progress.waits, QList<int>(numbers.size(), -1)) << "the bar moves without waiting";

    QString names;
    E().CollectObjectNames(otPageNumber, names);
    const QStringList snapshot = UndoTypeAndData();
    // The undo snapshot is of type 7, with the names list that CollectObjectNames builds as its
    // data.
    EXPECT_EQ(snapshot, QStringList({QStringLiteral("7"), names}));

    // One step brings every style back, the single change of before stays.
    E().Undo();
    EXPECT_EQ(NumberValues("style"), before);
    formats = NumberValues("format");
    EXPECT_EQ(formats.count(QStringLiteral("2")), 1);
    E().Redo();
    EXPECT_EQ(NumberValues("style"), QStringList(numbers.size(), QStringLiteral("circle")));
}

TEST_F(BatchCommands, AChangedSpreadRepaintsItsCellInTheStrip) {
    Build();
    E().Navigate(2);
    // Cleared so that only the command's repaints are seen; the last one is of spread 2, the
    // spread shown.
    strip_.repainted.clear();
    const QList<TFBObjectIni *> numbers = Numbers();
    ASSERT_FALSE(numbers.isEmpty());
    E().PageNumberCommand(1, QStringLiteral("2"), numbers.first()->Layer.get());
    ASSERT_FALSE(strip_.repainted.isEmpty());
    EXPECT_EQ(strip_.repainted.last(), 2) << "the spread shown at the end";
}

TEST_F(BatchCommands, BatchWithoutProgressHostStillRuns) {
    Build();
    // No progress host is set, and the batch must still set every alignment to 7 and unwind the
    // strip and the action.
    ASSERT_EQ(ProgressWindowHost(), nullptr);
    E().PageNumberCommand(0, QStringLiteral("7;2;3"), nullptr);
    EXPECT_EQ(NumberValues("alignment"), QStringList(Numbers().size(), QStringLiteral("7")));
    EXPECT_EQ(strip_.depth, 0);
    EXPECT_EQ(E().ActionLevel(), 0);
}

TEST_F(BatchCommands, BatchThatDeletesEveryPageNumber) {
    Build();
    // Selected and hovered page numbers of the shown spread go too.
    const QList<TFBObjectIni *> shown = Numbers();
    ASSERT_GE(shown.size(), 2);
    // The selected and the hovered element are both page numbers, so the deleting batch must clear
    // both references.
    E().SetSelectedObject(shown[0]->Layer.get());
    E().SetHoverObject(TFBHover{shown[1]->Layer.get(), TFBHover::None});
    QString names;
    ASSERT_TRUE(E().CollectObjectNames(otPageNumber, names));
    RecordingProgress progress;
    E().RunBatch(names, DeleteObjectProc, QStringLiteral("status"), QStringLiteral("caption"), {}, 0);
    EXPECT_TRUE(Numbers().isEmpty());
    EXPECT_EQ(E().Selected, nullptr);
    EXPECT_TRUE(E().Hover.IsEmpty());
    ExpectBatchEndedCleanly(progress);
    EXPECT_EQ(progress.positions.last(), 100);
    // Deleted ids are passed over when a list names them again.
    E().RunBatch(names, DeleteObjectProc, QStringLiteral("status"), QStringLiteral("caption"), {}, 0);
    EXPECT_EQ(progress.freed, 2);
}

TEST_F(BatchCommands, CallbackThatRaisesEndsTheBatchAndTheAction) {
    Build();
    RecordingProgress progress;
    // A lambda without captures can reach only static state, so the counter is static and reset
    // here.
    static int calls;
    calls = 0;
    const auto failing = [](TFBLayoutObject *, quint8, const QByteArray &) -> bool {
        // Raises on the second element, after the first call has counted.
        if (++calls == 2)
            throw std::runtime_error("broken element");
        return true;
    };
    QString names;
    E().CollectObjectNames(otPageNumber, names);
    EXPECT_THROW(E().RunBatch(names, failing, QString(), QString(), {}, 0), std::runtime_error);
    EXPECT_EQ(calls, 2);
    // Only the first step's position was reported, and the cleanup still ran: window freed, action
    // closed and spread 1 shown again.
    EXPECT_EQ(progress.positions, QList<int>({qRound(100.0 / Numbers().size())})) << "no step after the failing one";
    ExpectBatchEndedCleanly(progress);
    EXPECT_EQ(E().CurrentSpread, 1);
}

TEST_F(BatchCommands, ObjectCommandFiveRemovesOneOrAllEffectsAsOneUndoStep) {
    VTEST_REQUIRE_TOOL("python3");
    Build();
    QDir().mkpath(Path(QStringLiteral("art")));
    // A two-entry-count library holding three effects for slots 0, 1 and 3; the shadow has no
    // drawing file.
    vtest::WriteFileBytes(
        Path(QStringLiteral("art/effects.lib")),
        fixture::Library(2, EffectEntry("shadow", 0, 4, "", "0123;128;#FF000000;2;2;5") +
                                EffectEntry("paper", 1, 0, "paper.clp", "0123;255;#FF0000FF") +
                                EffectEntry("frame", 3, 0, "frame.clp", "0123;255;#FF000000")));
    vtest::WriteFileBytes(Path(QStringLiteral("art/c.svg")), FrameDrawing());
    TFBSinglePage &page = *S(1).Right;
    // A clipart record is made by hand on the right page of spread 1, and showing that spread
    // makes its layer.
    auto made = std::make_unique<TFBObjectIni>(&E(), QString(), otClipart, -1, &page);
    TFBObjectIni &r = *made;
    r.WriteValue(QStringLiteral("position"), QStringLiteral("100;150;80;40;0"));
    page.AddRecord(std::move(made));
    E().Navigate(1);
    ASSERT_TRUE(r.Layer);
    ASSERT_TRUE(r.Layer->AssignSource(QStringLiteral("{clipart}\\c.svg")));
    for (const char *entry : {"shadow", "paper", "frame"})
        E().ApplyEffect(QStringLiteral("file|{clipart}\\effects.lib|") + QLatin1String(entry), r.Layer.get());
    const QString id = r.Id;
    // Undo may make the record anew: it is looked up by id every time.
    const auto filled = [&] {
        TFBObjectIni *now = nullptr;
        QString out;
        for (int i = 0; i < 4; ++i)
            out += !E().FindObjectIni(id, now) || now->ReadString(QStringLiteral("effect%1").arg(i)).isEmpty()
                       ? u'-'
                       : QChar(u'0' + i);
        return out;
    };
    ASSERT_EQ(filled(), QStringLiteral("01-3"));

    // Argument 1 removes only the effect of slot 1.
    E().ObjectCommand(5, QStringLiteral("1"), r.Layer.get());
    EXPECT_EQ(filled(), QStringLiteral("0--3"));
    // Empty: all four, the element found as the hovered one.
    E().SetHoverObject(TFBHover{r.Layer.get(), TFBHover::None});
    // With no argument and no element the hovered clipart is used, and all its effects are removed
    // as one type 2 step on its id.
    E().ObjectCommand(5, QString(), nullptr);
    EXPECT_EQ(filled(), QStringLiteral("----"));
    EXPECT_FALSE(r.Layer->EffectManager->HasEffects());
    EXPECT_EQ(E().ActionLevel(), 0);
    EXPECT_EQ(UndoTypeAndData(), QStringList({QStringLiteral("2"), id}));
    // The single undo brings back the two effects that were left before the removal.
    E().Undo();
    EXPECT_EQ(filled(), QStringLiteral("0--3"));

    // The effect list of the auto-fill, handed over as a list.
    TFBObjectIni *again = nullptr;
    ASSERT_TRUE(E().FindObjectIni(id, again));
    ASSERT_TRUE(again->Layer);
    QStringList list;
    // Lists the effects of all four slots (mask 15) before they are removed.
    again->Layer->EffectManager->ListEffects(list, 15, false);
    E().ObjectCommand(5, QString(), again->Layer.get());
    // Handing the list back restores slots 0 and 3.
    E().ObjectCommand(list, again->Layer.get());
    EXPECT_EQ(filled(), QStringLiteral("0--3"));
    // No command above 8, and none takes an address from text.
    E().ObjectCommand(9, QStringLiteral("1"), again->Layer.get());
    E().ObjectCommand(4, QString::number(reinterpret_cast<quintptr>(&list)), again->Layer.get());
    EXPECT_EQ(filled(), QStringLiteral("0--3"));
}

TEST_F(BatchCommands, CalendarOptionsReplacedAsOneUndoStep) {
    Build();
    // The old options stand for the earlier state; replacing them is one step, and undo brings
    // back year 2026.
    E().Options.SetText(QStringLiteral("cal_year=2026|cal_month=5"));
    RecordingProgress progress;
    E().CalendarCommand(0, QStringLiteral("cal_year=2027|cal_month=1"), nullptr);
    EXPECT_EQ(E().Options.GetValue(QStringLiteral("cal_year")), QStringLiteral("2027"));
    EXPECT_EQ(E().Options.GetValue(QStringLiteral("cal_month")), QStringLiteral("1"));
    ExpectBatchEndedCleanly(progress);
    // The book has no calendars, so the batch reports no progress position.
    EXPECT_EQ(progress.positions, QList<int>()) << "the book has no calendars";
    E().Undo();
    EXPECT_EQ(E().Options.GetValue(QStringLiteral("cal_year")), QStringLiteral("2026"));
}

} // namespace
