#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for N seconds,
# starting from the seed corpus that make_fuzz_seeds writes (our own writers
# on the demo edition and the test fixtures, plus inputs that once crashed)
# and from the demo edition's generated content.
#
#   ./scripts/fuzz.sh [options] [seconds] [target-name-filter]
#     --check     every target from its seeds only (a fresh corpus each run),
#                 so that a run shows what the seeds reach; any finding fails
#     --jobs N    N targets at a time (default 1)
#     --fork N    libFuzzer's -fork=N inside each target
#     --build-jobs N  compile with N jobs (default: every core)
#
# With a filter only the matching targets are built (with the seed maker
# and the demo edition), not every target.
#
# Without --check the corpus grows in build/fuzz/corpus/<target> from run to
# run. Findings (crash-, leak-, timeout-, oom- files) land in
# build/fuzz/findings/<target>; the run fails when there is any, and ends
# with a table of runs, coverage and findings per target.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

check=0
jobs=1
fork=0
build_jobs=$(nproc)
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check=1 ;;
    --jobs) jobs=$2; shift ;;
    --fork) fork=$2; shift ;;
    --build-jobs) build_jobs=$2; shift ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    *) args+=("$1") ;;
  esac
  shift
done
seconds=${args[0]:-60}
filter=${args[1]:-}

./scripts/deps.sh build fuzz
command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is needed" >&2; exit 1; }
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVOLUMBRA_FUZZ=ON -DVOLUMBRA_TESTS=OFF >/dev/null
build_targets=()
if [ -n "$filter" ]; then
  while read -r src; do
    name=$(basename "$src" .cpp)
    [[ "$name" == *"$filter"* ]] && build_targets+=(--target "$name")
  done < <(git ls-files '*_fuzzer.cpp')
  [ ${#build_targets[@]} -gt 0 ] || { echo "fuzz.sh: no fuzz target matches '$filter'" >&2; exit 2; }
  build_targets+=(--target make_fuzz_seeds --target edition)
fi
cmake --build "$build" -j "$build_jobs" "${build_targets[@]}"

seeds="$build/seeds"
rm -rf "$seeds"
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$build/bin/make_fuzz_seeds" "$seeds" >/dev/null
# The demo edition's generated content (clip art, libraries, frames,
# scripts) seeds every target too: each reads what it can of it. Only its
# small files: a photograph read as every other kind of input only slows
# each target down (the picture target has pictures of its own).
shared=()
if [ -d "$build/bin/lib" ]; then
  shared=("$build/seeds-edition")
  rm -rf "${shared[0]}"
  mkdir -p "${shared[0]}"
  (cd "$build/bin/lib" && find . -type f -size -65k -printf '%P\n') | while read -r f; do
    cp "$build/bin/lib/$f" "${shared[0]}/${f//\//_}"
  done
fi

run_target() {
  local name=$1 f="$build/bin/$1" corpus findings log
  findings="$build/findings/$name"
  log="$build/$name.log"
  rm -rf "$findings"
  mkdir -p "$findings"
  if [ "$check" = 1 ]; then
    corpus=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-$name-XXXXXX")
  else
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
  fi
  local extra=()
  [ "$fork" -gt 0 ] && extra+=(-fork="$fork")
  local status=0
  # The tests' suppressions: caches that system libraries keep for the
  # whole process are not our leaks.
  QT_QPA_PLATFORM=offscreen LSAN_OPTIONS="suppressions=$top/tests/support/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
    "$f" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$findings/" "${extra[@]}" "$corpus" "$seeds/$name" "${shared[@]}" \
    >"$log" 2>&1 || status=$?
  [ "$check" = 1 ] && rm -rf "$corpus"
  echo "$status" >"$build/$name.status"
}

targets=()
for f in "$build"/bin/*_fuzzer; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  [ -n "$filter" ] && [[ "$name" != *"$filter"* ]] && continue
  targets+=("$name")
done

running=0
for name in "${targets[@]}"; do
  echo "== $name ($seconds s)"
  run_target "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

status=0
printf '%-28s %10s %8s %8s %s\n' target runs cov corpus findings
for name in "${targets[@]}"; do
  log="$build/$name.log"
  # A run that ended early lacks some figures: no match is no failure.
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{print $2}' | tail -1 || true)
  [ -z "$runs" ] && runs=$(grep -o '^#[0-9]*' "$log" | tr -d '#' | tail -1 || true)
  cov=$(grep -o 'cov: [0-9]*' "$log" | awk '{print $2}' | tail -1 || true)
  corp=$(grep -o 'corp: [0-9]*' "$log" | awk '{print $2}' | tail -1 || true)
  found=$(find "$build/findings/$name" -type f | wc -l)
  rc=$(cat "$build/$name.status" 2>/dev/null || echo 1)
  printf '%-28s %10s %8s %8s %s\n' "$name" "${runs:-?}" "${cov:-?}" "${corp:-?}" "$found"
  if [ "$found" -gt 0 ] || [ "$rc" != 0 ]; then
    echo "   $name found a problem (exit $rc), see $log and $build/findings/$name" >&2
    status=1
  fi
done
exit $status
