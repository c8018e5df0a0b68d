// Speed of the interpreter on loop-heavy scripts, and of compiling.

#include "graphics/script/pascal/pascal_script.h"

#include <benchmark/benchmark.h>

namespace {

// The script exercises several interpreter paths in one run: while loops with calls, indexing a
// dynamic array, growing a string one character at a time, and float arithmetic through a native
// routine.
const char *const kLoops = R"(
var
  i, j, n: Integer;
  a: array of Integer;
  s: string;
  d: Double;

function Collatz(N: Int64): Integer;
begin
  Result := 0;
  while N <> 1 do
  begin
    if N mod 2 = 0 then N := N div 2 else N := 3 * N + 1;
    Inc(Result);
  end;
end;

begin
  n := 0;
  for i := 1 to 2000 do
    n := n + Collatz(i);
  SetLength(a, 1000);
  for j := 1 to 50 do
    for i := 0 to High(a) do
      a[i] := a[i] + i * j;
  s := '';
  for i := 1 to 2000 do
    s := s + Chr(Ord('a') + i mod 26);
  d := 0;
  for i := 1 to 20000 do
    d := d + Sqrt(i) / (i + 1);
end.
)";

// A month grid as calendar scripts build it: text, dates and formatting.
const char *const kCalendar = R"(
var Lines: array of string;
function MonthGrid(Y, M: Integer): Integer;
var d, first, days, col, row: Integer; dt: TDateTime;
begin
  dt := EncodeDate(Y, M, 1);
  first := (DayOfWeek(dt) + 5) mod 7;
  days := DaysInMonth(dt);
  Result := 0;
  for d := 1 to days do
  begin
    col := (first + d - 1) mod 7;
    row := (first + d - 1) div 7;
    SetLength(Lines, Length(Lines) + 1);
    Lines[High(Lines)] := Format('<text x="%d" y="%d" class="%s">%d</text>', [col * 40, row * 30, 'day', d]);
    Result := Result + 1;
  end;
end;
var y, m, total: Integer;
begin
  total := 0;
  for y := 2000 to 2020 do
    for m := 1 to 12 do
      total := total + MonthGrid(y, m);
end.
)";

// Compiling happens once, outside the timed loop, so each iteration measures only Execute, which
// also resets the globals. A compile failure skips the whole benchmark.
void Run(benchmark::State &state, const char *source) {
    pascal::Script s;
    s.SetSource(QString::fromUtf8(source));
    if (!s.Compile()) {
        state.SkipWithError("compile failed");
        return;
    }
    // A failing run marks the benchmark with the script's own error text instead of a generic
    // message.
    for (auto _ : state)
        if (!s.Execute())
            state.SkipWithError(s.LastError().toStdString().c_str());
}

void BM_LoopHeavyScript(benchmark::State &state) {
    Run(state, kLoops);
}
void BM_CalendarGrids(benchmark::State &state) {
    Run(state, kCalendar);
}

// Each iteration times the whole pipeline from preprocessing to the trial global initialisation.
// Every Compile throws away the previous program.
void BM_Compile(benchmark::State &state) {
    pascal::Script s;
    s.SetSource(QString::fromUtf8(kLoops));
    for (auto _ : state)
        benchmark::DoNotOptimize(s.Compile());
}

} // namespace

// Millisecond units suit the run benchmarks, while compiling is fast enough to report in
// microseconds.
BENCHMARK(BM_LoopHeavyScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalendarGrids)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compile)->Unit(benchmark::kMicrosecond);
