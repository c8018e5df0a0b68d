#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for N seconds.
#   ./scripts/fuzz.sh [seconds] [target-name-filter]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
seconds=${1:-60}
filter=${2:-}

./scripts/deps.sh build fuzz
command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is needed" >&2; exit 1; }
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVOLUMBRA_FUZZ=ON -DVOLUMBRA_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

# The demo edition's generated content (clip art, libraries, frames,
# scripts) seeds every target: each reads what it can of it.
seeds=()
[ -d "$build/bin/lib" ] && seeds=("$build/bin/lib")

status=0
for f in "$build"/bin/*_fuzzer; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  [ -n "$filter" ] && [[ "$name" != *"$filter"* ]] && continue
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  echo "== $name ($seconds s)"
  QT_QPA_PLATFORM=offscreen "$f" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 "$corpus" "${seeds[@]}" \
    >"$build/$name.log" 2>&1 || { echo "$name found a problem, see $build/$name.log"; status=1; }
done
exit $status
