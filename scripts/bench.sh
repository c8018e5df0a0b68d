#!/usr/bin/env bash
# Builds an optimised tree with the benchmarks and runs them.
#   ./scripts/bench.sh [benchmark-filter]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
./scripts/deps.sh build test
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOLUMBRA_TESTS=OFF -DVOLUMBRA_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
for b in "$build"/bin/*_benchmarks; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" ${1:+--benchmark_filter="$1"}
done
