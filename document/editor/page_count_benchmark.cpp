// The page count raised from the smallest demo photo book by 40 pages (20
// new spreads), then undone and redone, with a strip that renders its cells
// as the program's strip does: refreshed cells when idle, after the command.
// "ms_per_spread" is what one new spread costs in the commands, "redo_ms"
// the redo alone, "idle_ms_per_spread" the renders left for idle time;
// "renders_per_spread" how often each was rendered on the way.

#include "core/environment/placeholders.h"
#include "document/editor/fb_edit.h"
#include "document/editor/spread_navigator.h"
#include "document/elements/fb_objects.h"
#include "document/files/project_lifecycle.h"
#include "document/files/tests/large_book.h"
#include "document/model/double_page.h"
#include "platform/graphics32/image32.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Forty pages are added per iteration; the final check expects half as many new spreads, 20 per
// iteration, so each new spread carries two pages.
constexpr int kAddedPages = 40;

// Renders a cell's thumbnail where the program's strip does.
class RenderingStrip : public IFBSpreadNavigator {
public:
    // The strip keeps the editor so that RefreshCell can map a cell index onto the editor's spread
    // list.
    explicit RenderingStrip(TFBEdit &Edit) : edit_(Edit) {}
    void BeginUpdate() override {}
    void EndUpdate(bool, bool) override {}
    void AddSpread(TFBDoublePage *Spread) override { InsertCell(-1, Spread, false); }
    // InsertCell counts the cell and renders its thumbnail at once, passing Refresh through to
    // GetThumbnail; AddSpread is InsertCell at -1 without a refresh.
    void InsertCell(int, TFBDoublePage *Spread, bool Refresh) override {
        ++cells_;
        Spread->GetThumbnail(Refresh);
    }
    void DeleteCell(int) override { --cells_; }
    void Clear() override { cells_ = 0; }
    void MoveThumb(int, int, bool) override {}
    void SelectIndex(int, bool) override {}
    void Select(int) override {}
    void SelectIndexIfChanged(int) override {}
    // RefreshCell renders nothing: it only marks the spread's thumbnail pending, and Drain renders
    // it later. Indices outside the editor's spread list are ignored.
    void RefreshCell(int Index) override {
        if (Index >= 0 && Index < static_cast<int>(edit_.Spreads.size()))
            static_cast<TFBDoublePage &>(*edit_.Spreads[static_cast<size_t>(Index)]).ThumbnailPending = true;
    }
    // The idle turns: every pending thumbnail rendered.
    void Drain() {
        for (const auto &spread : edit_.Spreads)
            static_cast<TFBDoublePage &>(*spread).GetThumbnail(false);
    }
    void RepaintCell(int) override {}
    void RefreshChanged() override {}
    void UpdateHints() override {}
    int SelectedIndex() const override { return -1; }
    int CellCount() const override { return cells_; }

private:
    TFBEdit &edit_;
    // The cell count that CellCount reports: Clear sets it to zero, InsertCell raises it and
    // DeleteCell lowers it.
    int cells_ = 0;
};

struct SmallBook {
    btest::Workspace ws;
    // ws is declared first, so it is built before edit reads its editor; the strip is made only
    // when the workspace has one.
    TFBEdit *edit = ws.edit.get();
    std::unique_ptr<RenderingStrip> strip;
    // The workspace's error text; the benchmark skips when it is not empty.
    QString &error = ws.error;

    SmallBook() {
        if (edit)
            strip = std::make_unique<RenderingStrip>(*edit);
    }

    // Navigator is null while NewProject runs, so the project is built without the strip. The
    // strip is then cleared and given one cell per spread, rendering each thumbnail, and only
    // afterwards attached, so the timed commands go through it.
    bool NewBook() {
        edit->Navigator = nullptr;
        TZuNewData d;
        d.ProductCode = QStringLiteral("00");
        d.Format = 210;
        d.Style = QStringLiteral("default");
        // The smallest book: product "00", format 210, default style, six pages.
        d.Pages = 6;
        if (!edit->NewProject(d))
            return false;
        strip->Clear();
        for (const auto &spread : edit->Spreads)
            strip->AddSpread(static_cast<TFBDoublePage *>(spread.get()));
        edit->Navigator = strip.get();
        return true;
    }
};

SmallBook &TheBook() {
    // One book serves every iteration; each iteration makes a new project on it with NewBook.
    static SmallBook book;
    return book;
}

void BM_PageCountAddUndoRedo(benchmark::State &state) {
    SmallBook &b = TheBook();
    if (!b.error.isEmpty()) {
        state.SkipWithError(b.error.toStdString().c_str());
        return;
    }
    // Totals over all iterations: ns for all three commands, redoNs for redo alone, idleNs for the
    // Drain calls.
    qint64 ns = 0, redoNs = 0, idleNs = 0;
    int added = 0, renders = 0;
    for (auto _ : state) {
        // Making the book and its first thumbnails is not timed, and rendersBefore is read while
        // paused, so renders counts only the three commands and their drains.
        state.PauseTiming();
        if (!b.NewBook()) {
            state.SkipWithError("the book could not be made");
            return;
        }
        const size_t before = b.edit->Spreads.size();
        const int rendersBefore = SpreadRenderCount();
        state.ResumeTiming();
        QElapsedTimer timer, idle;
        // command times run into ns, then times Drain into idleNs, and returns the command's own
        // time so the redo can be singled out.
        const auto command = [&](const auto &run) {
            timer.start();
            run();
            const qint64 spent = timer.nsecsElapsed();
            ns += spent;
            idle.start();
            b.strip->Drain();
            idleNs += idle.nsecsElapsed();
            return spent;
        };
        command([&] { b.edit->SetPageCount(b.edit->GetPageCount() + kAddedPages); });
        command([&] { b.edit->Undo(); });
        redoNs += command([&] { b.edit->Redo(); });
        renders += SpreadRenderCount() - rendersBefore;
        // Read after the redo: with 20 new spreads per iteration, added reaches 60 after three
        // iterations.
        added += static_cast<int>(b.edit->Spreads.size() - before);
    }
    // The counters below are still set when the check fails; the run is only marked as an error.
    if (added != kAddedPages / 2 * static_cast<int>(state.iterations()))
        state.SkipWithError("the pages were not added");
    // The time of add, undo and redo together divided by the spreads added, e.g. 600 ms over 60
    // spreads gives 10; max(1, …) keeps a zero count from dividing by zero.
    state.counters["ms_per_spread"] = double(ns) / 1e6 / double(std::max(1, added));
    state.counters["redo_ms"] = double(redoNs) / 1e6 / double(std::max<qint64>(1, state.iterations()));
    state.counters["idle_ms_per_spread"] = double(idleNs) / 1e6 / double(std::max(1, added));
    state.counters["renders_per_spread"] = double(renders) / double(std::max(1, added));
}
// Exactly three iterations, measured in wall-clock time.
BENCHMARK(BM_PageCountAddUndoRedo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
