// The navigator strip: cell geometry, placement and the drop rules as
// plain functions, then the strip on real spreads (fill, selection after a
// delete, moves and their handler, the warning icon and hints, a drag with
// synthesised mouse events).

#include "controls/tests/widget_events.h"
#include "controls/views/double_page_preview.h"
#include "core/environment/settings.h"
#include "core/i18n/language_source.h"
#include "document/editor/tests/demo_texts.h"
#include "document/elements/fb_objects.h"
#include "document/model/tests/pages_fixture.h"

#include <QApplication>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// --- Plain functions --------------------------------------------------------

TEST(ThumbGeometry, CellsPlacedFromTheLeftOrFromTheRight) {
    struct Case {
        int index, count;
        bool rtl;
        int scroll, left;
    } cases[] = {
        {0, 5, false, 0, 0},   {4, 5, false, 0, 440}, {0, 5, true, 0, 440}, {4, 5, true, 0, 0},
        {2, 5, true, 0, 220},  {3, 10, false, 100, 230}, {0, 10, true, 300, 690}, {0, 1, true, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ThumbCellLeft(c.index, c.count, c.rtl, c.scroll), c.left)
            << c.index << " of " << c.count << (c.rtl ? " rtl" : " ltr") << " scrolled " << c.scroll;
}

TEST(ThumbGeometry, ThumbnailCentredCaptionAndIconInPlace) {
    EXPECT_EQ(ThumbnailOrigin(QSize(100, 71)), QPoint(5, 5));
    EXPECT_EQ(ThumbnailOrigin(QSize(50, 71)), QPoint(30, 5));
    // Odd remainders are halved toward zero.
    EXPECT_EQ(ThumbnailOrigin(QSize(71, 50)), QPoint(19, 15));
    EXPECT_EQ(ThumbCaptionBox(false), QRect(5, 76, 100, 12));
    EXPECT_EQ(ThumbCaptionBox(true), QRect(5, 76, 100, 13));
    EXPECT_EQ(ThumbCaptionOrigin(QSize(41, 11), false), QPoint(34, 76));
    EXPECT_EQ(ThumbCaptionOrigin(QSize(41, 11), true), QPoint(34, 77));
    EXPECT_EQ(kThumbWarningOrigin, QPoint(kThumbCellWidth - 24, kThumbCellHeight - 24));
}

TEST(ThumbHints, DragHintThenWarningsAfterAnEmptyLine) {
    const QString drag = QStringLiteral("drag"), warn = QStringLiteral("warn");
    EXPECT_EQ(ThumbHintText(true, false, drag, warn), drag);
    EXPECT_EQ(ThumbHintText(true, true, drag, warn), QStringLiteral("drag\n\nwarn"));
    EXPECT_EQ(ThumbHintText(false, true, drag, warn), warn);
    EXPECT_EQ(ThumbHintText(false, false, drag, warn), QString());
}

// Cells of 110 px in a row from x 0; the dragged cell is Selected.
TThumbDropPlace DropAt(int target, bool middle, int selected, int cursorX, bool rtl = false, int count = 8) {
    TThumbDropPlace p;
    p.TargetIndex = target;
    p.TargetMiddle = middle;
    p.TargetLeft = ThumbCellLeft(target, count, rtl);
    p.SelectedIndex = selected;
    p.SelectedLeft = ThumbCellLeft(selected, count, rtl);
    p.CursorX = cursorX;
    return p;
}

TEST(ThumbDrop, AcceptedOnlyOnMiddleSpreadsAndFarEnoughFromANeighbour) {
    struct Case {
        int target;
        bool middle;
        int selected, cursorX;
        bool accepted;
    } cases[] = {
        {5, true, 3, 560, true},    // two cells away
        {3, true, 3, 360, false},   // onto itself
        {4, true, 3, 450, false},   // neighbour, 55 px from the dragged cell's centre
        {4, true, 3, 495, false},   // exactly one cell width away
        {4, true, 3, 496, true},    // farther than one cell width
        {2, true, 3, 275, false},   // left neighbour, 111 px is needed
        {2, true, 3, 274, true},
        {0, false, 3, 50, false},   // cover
        {1, false, 3, 160, false},  // first spread
        {7, false, 3, 800, false},  // last spread
        {-1, false, 3, 800, false}, // no cell
    };
    for (const Case &c : cases)
        EXPECT_EQ(ThumbDropAccepted(DropAt(c.target, c.middle, c.selected, c.cursorX)), c.accepted)
            << "target " << c.target << " cursor " << c.cursorX;
}

TEST(ThumbDrop, IndicatorAndTargetIndexInBothDirections) {
    struct Case {
        int target, selected, cursorX;
        bool rtl;
        int indicator, index;
    } cases[] = {
        // Left to right: from 3 onto 5, right half: after 5; left half: before it.
        {5, 3, 620, false, 655, 5},
        {5, 3, 560, false, 545, 4},
        // From 5 back onto 2: right half gives after 2, left half before it.
        {2, 5, 300, false, 325, 3},
        {2, 5, 225, false, 215, 2},
        // Right to left (8 cells, index 0 at x 770): spread 3 at 440, 5 at 220.
        {5, 3, 230, true, 215, 5},  // left half of 5: after it in reading order
        {5, 3, 300, true, 325, 4},  // right half: before it
        {2, 5, 630, true, 655, 2},  // right half of 2 (at 550): before it
        {2, 5, 560, true, 545, 3},  // left half: after it
    };
    for (const Case &c : cases) {
        const TThumbDropPlace p = DropAt(c.target, true, c.selected, c.cursorX, c.rtl);
        EXPECT_EQ(ThumbDropIndicatorLeft(p), c.indicator) << c.target << " " << c.cursorX;
        EXPECT_EQ(ThumbDropIndex(p, c.rtl), c.index) << c.target << " " << c.cursorX;
    }
}

TEST(ThumbDrag, StartGuardAndAutoScroll) {
    EXPECT_FALSE(ThumbDragStarts(QPoint(50, 40), QPoint(60, 30)));
    EXPECT_TRUE(ThumbDragStarts(QPoint(50, 40), QPoint(61, 40)));
    EXPECT_TRUE(ThumbDragStarts(QPoint(50, 40), QPoint(50, 29)));
    EXPECT_FALSE(ThumbDropInTime(1000, 1200));
    EXPECT_TRUE(ThumbDropInTime(1000, 1201));
    struct Case {
        int x;
        bool armed;
        int step;
    } cases[] = {{5, true, -1}, {10, false, 0}, {300, false, 0}, {450, false, 0},
                 {451, true, 0}, {490, true, 0}, {491, true, 1}};
    for (const Case &c : cases) {
        EXPECT_EQ(ThumbAutoScrollArmed(c.x, 0, 500), c.armed) << c.x;
        EXPECT_EQ(ThumbAutoScrollStep(c.x, 0, 500), c.step) << c.x;
    }
}

// --- The strip on real spreads ---------------------------------------------

class StripTest : public ptest::PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        InitFBObjectsUnit();
    }
    // Cover, first, Middles middle spreads and last, each with a thumbnail
    // of its own colour.
    void MakeBook(int middles) {
        AddSpread(spCover);
        AddSpread(spFirst);
        for (int i = 0; i < middles; ++i)
            AddSpread(spMiddle);
        AddSpread(spLast);
        for (size_t i = 0; i < Edit().Spreads.size(); ++i) {
            QImage thumb(100, 71, QImage::Format_RGB32);
            thumb.fill(QColor::fromHsv(static_cast<int>(i) * 40 % 360, 200, 200));
            Spread(static_cast<int>(i)).Thumbnail = thumb;
        }
    }
    TFBDoublePage &Spread(int i) { return static_cast<TFBDoublePage &>(*Edit().Spreads[static_cast<size_t>(i)]); }
    std::unique_ptr<TFBDoublePagePreview> MakeStrip() {
        auto strip = std::make_unique<TFBDoublePagePreview>(nullptr);
        strip->OnSelect = [this](TFBDoublePagePreview &s) { selects_.push_back(s.SelectedIndex()); };
        strip->BeginUpdate();
        for (size_t i = 0; i < Edit().Spreads.size(); ++i)
            strip->AddSpread(&Spread(static_cast<int>(i)));
        strip->EndUpdate(false, true);
        return strip;
    }
    void Warn(TFBSinglePage &page, TFBWarningStates warnings) {
        page.AddRecord(std::make_unique<TFBObjectIni>(&Edit(), QString(), otImage, -1, &page));
        page.Records.back()->Warnings = warnings;
    }
    std::vector<int> selects_;
};

TEST_F(StripTest, CellsStandInSpreadOrderInBothDirections) {
    MakeBook(2);
    for (const bool rtl : {false, true}) {
        ptest::RightToLeft direction(rtl);
        auto strip = MakeStrip();
        ASSERT_EQ(strip->CellCount(), 5);
        EXPECT_EQ(strip->Content()->width(), 550);
        EXPECT_EQ(strip->Cell(0)->x(), rtl ? 440 : 0) << "the cover";
        EXPECT_EQ(strip->Cell(4)->x(), rtl ? 0 : 440) << "the last spread";
        EXPECT_EQ(strip->Cell(2)->geometry(), QRect(220, 0, 110, 93));
        EXPECT_EQ(strip->SelectedIndex(), -1);
        EXPECT_TRUE(selects_.empty());
    }
}

TEST_F(StripTest, DeletingTheSelectedLastCellSelectsTheNewLast) {
    MakeBook(2);
    auto strip = MakeStrip();
    strip->SelectIndex(4, false);
    EXPECT_TRUE(selects_.empty()) << "no notification asked for";
    strip->DeleteCell(4);
    EXPECT_EQ(strip->CellCount(), 4);
    EXPECT_EQ(strip->SelectedIndex(), 3);
    EXPECT_EQ(strip->SelectedCell(), strip->Cell(3));
    EXPECT_EQ(selects_, std::vector<int>({3}));
    strip->DeleteCell(7); // out of range: nothing
    strip->DeleteCell(-1);
    EXPECT_EQ(strip->CellCount(), 4);
    EXPECT_EQ(selects_.size(), 1u);
    // Down to one cell, then none: the selection ends at -1, told once more.
    while (strip->CellCount() > 1)
        strip->DeleteCell(0);
    strip->Select(0);
    selects_.clear();
    strip->DeleteCell(0);
    EXPECT_EQ(strip->CellCount(), 0);
    EXPECT_EQ(strip->SelectedIndex(), -1);
    EXPECT_EQ(strip->SelectedCell(), nullptr);
    EXPECT_EQ(selects_, std::vector<int>({-1}));
}

// Cells deleted inside a larger update (a smaller page count, an undo):
// when the update ends a cell carries the frame again, the one at the
// selected index or the new last, without telling the owner.
TEST_F(StripTest, DeletionsInsideAnUpdateLeaveACellFramed) {
    MakeBook(3);
    const struct {
        const char *name;
        int selected;
        std::vector<int> deleted;
        int framed;
    } cases[] = {
        {"after the framed cell", 2, {5, 4}, 2},
        {"the framed cell", 2, {2}, 2},
        {"the framed last cells", 5, {5, 4}, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto strip = MakeStrip();
        strip->Select(c.selected);
        selects_.clear();
        strip->BeginUpdate();
        for (const int i : c.deleted)
            strip->DeleteCell(i);
        strip->EndUpdate(false, true);
        EXPECT_EQ(strip->SelectedIndex(), c.framed);
        ASSERT_NE(strip->SelectedCell(), nullptr);
        EXPECT_EQ(strip->SelectedCell(), strip->Cell(c.framed));
        const QRgb highlight = QApplication::palette().color(QPalette::Highlight).rgb();
        EXPECT_EQ(strip->Cell(c.framed)->Render().pixel(1, 40), highlight);
        EXPECT_TRUE(selects_.empty());
    }
}

// A cell out of view comes to the middle of the view; one in view stays
// where it is, in both directions.
TEST_F(StripTest, ShowCellCentresOnlyWhatIsOutOfView) {
    MakeBook(8);
    for (const bool rtl : {false, true}) {
        SCOPED_TRACE(rtl);
        ptest::RightToLeft direction(rtl);
        auto strip = MakeStrip();
        strip->resize(300, 140);
        strip->show();
        QScrollBar *bar = strip->horizontalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        const auto shown = [&](int i) {
            return QRect(QPoint(bar->value(), 0), strip->viewport()->size()).contains(strip->Cell(i)->geometry());
        };
        const int far = rtl ? 0 : 10; // at the end away from the scroll bar's start
        ASSERT_FALSE(shown(5));
        strip->ShowCell(5);
        EXPECT_TRUE(shown(5));
        const int middle = strip->Cell(5)->geometry().center().x() - bar->value();
        EXPECT_NEAR(middle, strip->viewport()->width() / 2, 1);
        const int value = bar->value();
        strip->ShowCell(5);
        EXPECT_EQ(bar->value(), value) << "in view: left as it is";
        strip->ShowCell(far);
        EXPECT_TRUE(shown(far));
        strip->ShowCell(99); // no such cell
        EXPECT_TRUE(shown(far));
    }
}

TEST_F(StripTest, InsertMoveAndSelectKeepCellsAndSelectionInStep) {
    MakeBook(3);
    auto strip = MakeStrip();
    strip->Select(3);
    TFBDoublePageThumb *selected = strip->SelectedCell();
    std::vector<std::pair<int, int>> moves;
    strip->OnMoveSpread = [&](int from, int to) { moves.emplace_back(from, to); };

    // Only the cell moves when the editor has moved the spread itself.
    strip->MoveThumb(3, 5, false);
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(strip->SelectedIndex(), 5);
    EXPECT_EQ(strip->Cell(5), selected);
    EXPECT_EQ(selected->x(), 550);
    strip->MoveThumb(5, 3, true);
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{5, 3}}));
    EXPECT_EQ(strip->Cell(3), selected);
    strip->MoveThumb(3, 3, true);
    strip->MoveThumb(3, 9, true); // beyond the end: nothing
    EXPECT_EQ(moves.size(), 1u);

    // A cell inserted in front: the selection keeps its index (the editor's
    // current spread), now another cell, and the owner hears of it.
    selects_.clear();
    strip->InsertCell(1, &Spread(2), false);
    EXPECT_EQ(strip->CellCount(), 7);
    EXPECT_EQ(strip->SelectedIndex(), 3);
    EXPECT_EQ(strip->Cell(4), selected);
    EXPECT_EQ(selects_, std::vector<int>({3}));

    selects_.clear();
    strip->SelectIndexIfChanged(3);
    EXPECT_TRUE(selects_.empty());
    strip->SelectIndexIfChanged(2);
    EXPECT_EQ(selects_, std::vector<int>({2}));

    strip->Clear();
    EXPECT_EQ(strip->CellCount(), 0);
    EXPECT_EQ(strip->SelectedIndex(), -1);
}

TEST_F(StripTest, UpdatesNestAndLayOutOnlyAtTheEnd) {
    MakeBook(1);
    auto strip = MakeStrip();
    strip->Select(0);
    strip->BeginUpdate();
    strip->BeginUpdate();
    strip->AddSpread(&Spread(2));
    EXPECT_EQ(strip->Cell(4)->x(), 0) << "not laid out inside an update";
    strip->EndUpdate(true, true);
    EXPECT_EQ(strip->UpdateLock(), 1);
    strip->EndUpdate(true, true);
    EXPECT_EQ(strip->UpdateLock(), 0);
    EXPECT_EQ(strip->Cell(4)->x(), 440);
    strip->EndUpdate(true, true); // unbalanced: ignored
    EXPECT_EQ(strip->UpdateLock(), 0);
}

TEST_F(StripTest, WarningIconAndHintOnlyForRealWarnings) {
    // The demo edition's element texts in English, as a user reads them.
    const QString language = CurrentLanguage();
    SetCurrentLanguage(QStringLiteral("english"));
    const auto restore = qScopeGuard([&language] { SetCurrentLanguage(language); });
    const etest::DemoTexts texts;
    MakeBook(3);
    Warn(*Spread(2).Left, WarningBit(wlLowRes));
    Warn(*Spread(3).Right, WarningBit(wlEmpty) | WarningBit(wlEmptySpine));
    Warn(*Spread(0).Left, WarningBit(wlTextCut));
    // The middles look alike but for the icon.
    Spread(2).Thumbnail = Spread(3).Thumbnail = Spread(4).Thumbnail;
    auto strip = MakeStrip();
    const auto iconArea = [&](int i) { return strip->Cell(i)->Render().copy(QRect(kThumbWarningOrigin, QSize(14, 13))); };
    // Spreads 2, 3 and 4 are middles with the same kind of thumbnail place.
    const QImage plain = iconArea(4);
    EXPECT_NE(iconArea(2), plain) << "low resolution shows the icon";
    EXPECT_EQ(iconArea(3), plain) << "an empty picture box alone does not";

    const QString drag = QStringLiteral("Drag the pages to another place to move them");
    const QString warn = QStringLiteral("Some elements on these pages need a look");
    EXPECT_EQ(strip->Cell(2)->HintText(), drag + QStringLiteral("\n\n") + warn);
    EXPECT_EQ(strip->Cell(3)->HintText(), drag);
    EXPECT_EQ(strip->Cell(0)->HintText(), warn) << "the cover: no drag hint";
    EXPECT_EQ(strip->Cell(1)->HintText(), QString());
    EXPECT_TRUE(strip->Cell(1)->toolTip().isEmpty());
    strip->AllowDrag = false;
    EXPECT_EQ(strip->Cell(3)->HintText(), QString());
}

TEST_F(StripTest, SelectionFrameAndThumbnailArePainted) {
    MakeBook(1);
    auto strip = MakeStrip();
    strip->Select(2);
    const QImage selected = strip->Cell(2)->Render();
    const QImage plain = strip->Cell(3)->Render();
    const QRgb highlight = QApplication::palette().color(QPalette::Highlight).rgb();
    EXPECT_EQ(selected.pixel(1, 40), highlight);
    EXPECT_EQ(selected.pixel(108, 40), highlight);
    EXPECT_NE(plain.pixel(1, 40), highlight);
    // The 100 x 71 thumbnail fills its box.
    EXPECT_EQ(selected.pixel(50, 40), Spread(2).Thumbnail.pixel(45, 35));
    EXPECT_EQ(plain.pixel(6, 6), Spread(3).Thumbnail.pixel(1, 1));
}

// The strip's idle turns until its queue is empty (a bound, not a clock).
void DrainThumbnails(TFBDoublePagePreview &strip) {
    for (int turn = 0; turn < 1000 && strip.PendingThumbnailCount() > 0; ++turn)
        QCoreApplication::processEvents();
}

TEST_F(StripTest, RefreshRendersChangedSpreadsAgainWhenIdle) {
    MakeBook(1);
    auto strip = MakeStrip();
    const QImage marker = Spread(2).Thumbnail;
    Spread(2).Changed = 1;
    strip->RefreshChanged();
    EXPECT_TRUE(Spread(2).ThumbnailPending);
    EXPECT_EQ(Spread(2).Thumbnail, marker) << "not rendered in the call";
    EXPECT_EQ(Spread(2).Changed, 0);
    DrainThumbnails(*strip);
    EXPECT_NE(Spread(2).Thumbnail, marker) << "rendered from the spread";
    EXPECT_FALSE(Spread(2).ThumbnailPending);
    EXPECT_EQ(Spread(1).Thumbnail.width(), 100) << "unchanged spreads keep theirs";
    strip->RefreshChanged();
    EXPECT_EQ(strip->PendingThumbnailCount(), 0) << "seen changes are not rendered again";
}

// Refreshing every cell renders none in the call: each spread is pending and
// its cell paints the old image (or white when it had none) until the strip
// is idle, the selected cell first; then each is a fresh render, once. A
// busy editor puts the renders off.
TEST_F(StripTest, RefreshedCellsRenderWhenIdleSelectedFirst) {
    MakeBook(6);
    auto strip = MakeStrip();
    strip->resize(300, 120); // only the first cells are shown
    strip->show();
    strip->Select(6);
    Spread(5).Thumbnail = QImage();
    const int count = strip->CellCount();
    const QImage oldCell = strip->Cell(3)->Render();
    const int before = SpreadRenderCount();
    strip->BeginUpdate();
    for (int i = 0; i < count; ++i)
        strip->RefreshCell(i);
    strip->EndUpdate(false, true);
    EXPECT_EQ(SpreadRenderCount(), before);
    EXPECT_EQ(strip->PendingThumbnailCount(), count);
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(Spread(i).ThumbnailPending) << i;
    EXPECT_EQ(strip->Cell(3)->Render(), oldCell) << "the old image until its turn";
    const QSize size = Spread(5).ThumbnailSize();
    EXPECT_EQ(strip->Cell(5)->Render().pixel(ThumbnailOrigin(size) + QPoint(size.width() / 2, size.height() / 2)),
              qRgb(255, 255, 255));
    EXPECT_EQ(SpreadRenderCount(), before) << "painting renders nothing";

    Edit().SetBusyState(bsEditObject);
    strip->RenderPendingThumbnails();
    EXPECT_EQ(SpreadRenderCount(), before) << "not while the editor is busy";
    Edit().SetBusyState(bsIdle);

    strip->RenderPendingThumbnails();
    EXPECT_FALSE(Spread(6).ThumbnailPending) << "the selected cell first";
    DrainThumbnails(*strip);
    EXPECT_EQ(SpreadRenderCount() - before, count) << "each once";
    for (int i = 0; i < count; ++i) {
        EXPECT_FALSE(Spread(i).ThumbnailPending) << i;
        const QImage shown = Spread(i).Thumbnail;
        EXPECT_EQ(shown, Spread(i).GetThumbnail(true)) << i;
        EXPECT_EQ(strip->Cell(i)->Render().pixel(ThumbnailOrigin(shown.size()) + QPoint(20, 20)),
                  shown.pixel(20, 20))
            << i;
    }
}

// Cells whose spread goes while they are queued, and a strip cleared with
// its queue, are skipped (the spreads are freed: the sanitizer would see
// any use).
TEST_F(StripTest, SpreadsDeletedOrClearedWhileQueuedAreSkipped) {
    MakeBook(3);
    auto strip = MakeStrip();
    const auto freeSpread = [&](int i) {
        std::unique_ptr<TFBSpread> gone = std::move(Edit().Spreads[static_cast<size_t>(i)]);
        Edit().Spreads.erase(Edit().Spreads.begin() + i);
    };
    for (int i = 0; i < strip->CellCount(); ++i)
        strip->RefreshCell(i);
    // As the editor does it: the spread goes, then its cell.
    freeSpread(2);
    strip->DeleteCell(2);
    int before = SpreadRenderCount();
    DrainThumbnails(*strip);
    EXPECT_EQ(SpreadRenderCount() - before, 5);
    EXPECT_EQ(strip->PendingThumbnailCount(), 0);

    for (int i = 0; i < strip->CellCount(); ++i)
        strip->RefreshCell(i);
    strip->Clear();
    while (!Edit().Spreads.empty())
        freeSpread(static_cast<int>(Edit().Spreads.size()) - 1);
    before = SpreadRenderCount();
    DrainThumbnails(*strip);
    EXPECT_EQ(SpreadRenderCount(), before);
    EXPECT_EQ(strip->PendingThumbnailCount(), 0);
}

// A drag with mouse events as the window system sends them: the pressed cell
// gets every move and the release.
class StripDragTest : public StripTest {
protected:
    void SetUp() override {
        StripTest::SetUp();
        MakeBook(4); // cover, first, 2..5 middle, last
        strip_ = MakeStrip();
        strip_->resize(900, 120);
        strip_->show();
        strip_->OnMoveSpread = [this](int from, int to) { moves_.emplace_back(from, to); };
    }
    // Presses cell From at its centre and moves to X of the content (plus
    // steps on the way).
    void Drag(int from, int toX, bool backdate, bool release = true) {
        TFBDoublePageThumb *cell = strip_->Cell(from);
        const QPoint down(55, 45);
        ctest::Mouse(cell, QEvent::MouseButtonPress, down);
        const QPoint target = cell->mapFromGlobal(strip_->Content()->mapToGlobal(QPoint(toX, 45)));
        ctest::Mouse(cell, QEvent::MouseMove, (down + target) / 2, Qt::NoButton, Qt::LeftButton);
        ctest::Mouse(cell, QEvent::MouseMove, target, Qt::NoButton, Qt::LeftButton);
        if (backdate)
            cell->DragStartTick -= 1000;
        if (release)
            ctest::Mouse(cell, QEvent::MouseButtonRelease, target);
    }
    std::unique_ptr<TFBDoublePagePreview> strip_;
    std::vector<std::pair<int, int>> moves_;
};

TEST_F(StripDragTest, MiddleSpreadDroppedAfterTheCellUnderTheCursor) {
    TFBDoublePageThumb *dragged = strip_->Cell(2);
    Drag(2, 4 * 110 + 80, true, false);
    EXPECT_TRUE(strip_->Dragging());
    EXPECT_TRUE(strip_->DropIndicator()->isVisible());
    EXPECT_EQ(strip_->DropIndicator()->x(), 5 * 110 - 5);
    ctest::Mouse(dragged, QEvent::MouseButtonRelease,
                 dragged->mapFromGlobal(strip_->Content()->mapToGlobal(QPoint(4 * 110 + 80, 45))));
    EXPECT_FALSE(strip_->Dragging());
    EXPECT_FALSE(strip_->DropIndicator()->isVisible());
    EXPECT_EQ(moves_, (std::vector<std::pair<int, int>>{{2, 4}}));
    EXPECT_EQ(strip_->Cell(4), dragged);
    EXPECT_EQ(strip_->SelectedIndex(), 4);
    EXPECT_EQ(selects_.back(), 4);
}

TEST_F(StripDragTest, RefusedDrops) {
    struct Case {
        const char *what;
        int from, toX;
        bool backdate;
    } cases[] = {
        {"within 200 ms", 2, 4 * 110 + 80, false},
        {"onto the neighbour, less than a cell away", 3, 4 * 110 + 30, true},
        {"onto the last spread", 3, 6 * 110 + 60, true},
        {"onto the first spread", 3, 1 * 110 + 60, true},
        {"the first spread dragged", 1, 4 * 110 + 60, true},
        {"a move of 10 px is no drag", 3, 3 * 110 + 65, true},
    };
    for (const Case &c : cases) {
        Drag(c.from, c.toX, c.backdate);
        EXPECT_FALSE(strip_->Dragging()) << c.what;
        EXPECT_TRUE(moves_.empty()) << c.what;
        moves_.clear();
    }
    // Onto the neighbour once the cursor is past its centre.
    Drag(3, 4 * 110 + 80, true);
    EXPECT_EQ(moves_, (std::vector<std::pair<int, int>>{{3, 4}}));
}

// While its owner says it is read-only the strip neither starts a drag nor
// drops one that began before; clicks still select.
TEST_F(StripDragTest, ReadOnlyStripKeepsItsCells) {
    bool readOnly = true;
    int asked = 0;
    strip_->OnReadOnly = [&] {
        ++asked;
        return readOnly;
    };
    TFBDoublePageThumb *cell = strip_->Cell(3);
    Drag(3, 5 * 110 + 80, true);
    EXPECT_GT(asked, 0);
    EXPECT_FALSE(strip_->Dragging());
    EXPECT_TRUE(moves_.empty());
    EXPECT_EQ(strip_->SelectedIndex(), 3);
    EXPECT_EQ(strip_->Cell(3), cell);

    readOnly = false;
    Drag(3, 5 * 110 + 80, true, false);
    ASSERT_TRUE(strip_->Dragging());
    readOnly = true;
    ctest::Mouse(cell, QEvent::MouseButtonRelease,
                 cell->mapFromGlobal(strip_->Content()->mapToGlobal(QPoint(5 * 110 + 80, 45))));
    EXPECT_FALSE(strip_->Dragging());
    EXPECT_TRUE(moves_.empty());
}

// A press on the warning sign reports its cell after selecting it; beside
// the sign, or on a cell that shows none, it only selects.
TEST_F(StripTest, WarningSignClicks) {
    MakeBook(2);
    Warn(*Spread(2).Left, WarningBit(wlLowRes));
    Warn(*Spread(3).Right, WarningBit(wlEmpty));
    auto strip = MakeStrip();
    std::vector<int> reported;
    strip->OnWarningClick = [&](TFBDoublePageThumb &Cell) {
        reported.push_back(Cell.GetIndex());
        EXPECT_EQ(strip->SelectedIndex(), Cell.GetIndex());
    };
    const QPoint sign = kThumbWarningOrigin + QPoint(7, 6);
    const struct {
        const char *what;
        int cell;
        QPoint at;
        bool reports;
    } cases[] = {
        {"on the sign", 2, sign, true},
        {"on its top left pixel", 2, kThumbWarningOrigin, true},
        {"beside it", 2, sign + QPoint(12, 0), false},
        {"above it", 2, sign - QPoint(0, 10), false},
        {"where an empty box shows no sign", 3, sign, false},
        {"a spread without warnings", 1, sign, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        reported.clear();
        strip->Select(0);
        TFBDoublePageThumb *cell = strip->Cell(c.cell);
        ctest::Mouse(cell, QEvent::MouseButtonPress, c.at);
        ctest::Mouse(cell, QEvent::MouseButtonRelease, c.at);
        EXPECT_EQ(strip->SelectedIndex(), c.cell);
        EXPECT_EQ(reported, c.reports ? std::vector<int>{c.cell} : std::vector<int>{});
        EXPECT_EQ(ThumbWarningHit(Spread(c.cell), c.at), c.reports);
    }
    // The window the click opens takes the release: the next press counts.
    ctest::Mouse(strip->Cell(2), QEvent::MouseButtonPress, sign);
    ctest::Mouse(strip->Cell(2), QEvent::MouseButtonPress, sign);
    EXPECT_EQ(reported, (std::vector<int>{2, 2}));
}

TEST_F(StripDragTest, RightToLeftDropTargets) {
    strip_.reset();
    ptest::RightToLeft direction(true);
    strip_ = MakeStrip();
    strip_->resize(900, 120);
    strip_->show();
    strip_->OnMoveSpread = [this](int from, int to) { moves_.emplace_back(from, to); };
    // Seven cells from x 660 (cover) down to 0 (last): spread 2 at 440, 4 at 220.
    Drag(2, 220 + 20, true);
    EXPECT_EQ(moves_, (std::vector<std::pair<int, int>>{{2, 4}})) << "the left half: after spread 4";
    EXPECT_EQ(strip_->Cell(4)->x(), 220);
}

TEST_F(StripDragTest, ClickSelectsAndDoubleClickReportsTheCell) {
    TFBDoublePageThumb *reported = nullptr;
    strip_->OnDblClick = [&](TFBDoublePageThumb &cell) { reported = &cell; };
    TFBDoublePageThumb *cell = strip_->Cell(5);
    ctest::Mouse(cell, QEvent::MouseButtonPress, QPoint(50, 50), Qt::RightButton);
    EXPECT_TRUE(selects_.empty()) << "only the left button selects";
    ctest::Click(cell, QPoint(50, 50));
    EXPECT_EQ(selects_, std::vector<int>({5}));
    ctest::Click(cell, QPoint(50, 50));
    EXPECT_EQ(selects_.size(), 1u) << "the selected cell again: no notification";
    EXPECT_EQ(reported, nullptr);
    ctest::Mouse(cell, QEvent::MouseButtonDblClick, QPoint(50, 50));
    ctest::Mouse(cell, QEvent::MouseButtonRelease, QPoint(50, 50));
    EXPECT_EQ(reported, cell);
    EXPECT_FALSE(cell->Pressed);
}

TEST_F(StripDragTest, DragNearTheRightEdgeScrollsTheStrip) {
    strip_->resize(300, 120);
    QCoreApplication::processEvents();
    TFBDoublePageThumb *cell = strip_->Cell(2);
    ctest::Mouse(cell, QEvent::MouseButtonPress, QPoint(55, 45));
    const QPoint nearRight = strip_->mapToGlobal(QPoint(strip_->width() - 5, 45));
    const QPoint middle = strip_->mapToGlobal(QPoint(150, 45));
    ctest::Mouse(cell, QEvent::MouseMove, cell->mapFromGlobal(middle), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(strip_->Dragging());
    EXPECT_FALSE(strip_->ScrollTimer()->isActive());
    ctest::Mouse(cell, QEvent::MouseMove, cell->mapFromGlobal(strip_->mapToGlobal(QPoint(strip_->width() - 40, 45))),
                 Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(strip_->ScrollTimer()->isActive()) << "armed 50 px from the right";
    QCursor::setPos(strip_->mapToGlobal(QPoint(strip_->width() - 40, 45)));
    if (QCursor::pos() != strip_->mapToGlobal(QPoint(strip_->width() - 40, 45)))
        GTEST_SKIP() << "the platform does not move the cursor";
    const int before = strip_->horizontalScrollBar()->value();
    strip_->AutoScroll();
    EXPECT_EQ(strip_->horizontalScrollBar()->value(), before) << "no scrolling until 10 px from the edge";
    EXPECT_FALSE(strip_->ScrollTimer()->isActive());
    QCursor::setPos(nearRight);
    strip_->ScrollTimer()->start();
    strip_->AutoScroll();
    EXPECT_EQ(strip_->horizontalScrollBar()->value(), before + kThumbScrollStep);
    EXPECT_TRUE(strip_->ScrollTimer()->isActive());
    ctest::Mouse(cell, QEvent::MouseButtonRelease, cell->mapFromGlobal(middle));
    EXPECT_FALSE(strip_->Dragging());
    EXPECT_FALSE(strip_->ScrollTimer()->isActive());
}

} // namespace
