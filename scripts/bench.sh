#!/usr/bin/env bash
# Builds an optimised tree with the benchmarks and runs them; then times
# vipsthumbnail on the image browser benchmark's folder of camera photos,
# the figure that benchmark is judged against.
#   ./scripts/bench.sh [benchmark-filter]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
./scripts/deps.sh build test bench
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOLUMBRA_TESTS=OFF -DVOLUMBRA_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
for b in "$build"/bin/*_benchmarks; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" ${1:+--benchmark_filter="$1"}
done

# The folder the image browser benchmark made (and keeps between runs).
photos="${TMPDIR:-/tmp}/volumbra-bench-camera300"
count=$(find "$photos" -maxdepth 1 -name '*.jpg' 2>/dev/null | wc -l)
if [ "$count" -ne 300 ]; then
  echo "== vipsthumbnail: skipped, $photos does not hold the 300 photos (run the image browser benchmark first)"
  exit 0
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
seconds() { local s=$EPOCHREALTIME; "$@" >/dev/null; awk -v a="$s" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }'; }
echo "== vipsthumbnail -s 120 over $count photos on $(nproc) processors (load: $(cut -d' ' -f1-3 /proc/loadavg))"
echo "one process for all:    $(seconds vipsthumbnail -s 120 -o "$out/%s.jpg" "$photos"/*.jpg) s"
echo "one process a photo:    $(seconds bash -c 'for f in "$1"/*.jpg; do vipsthumbnail -s 120 -o "$2/%s.jpg" "$f"; done' _ "$photos" "$out") s"
echo "parallel -j$(nproc):          $(seconds parallel --will-cite -j"$(nproc)" vipsthumbnail -s 120 -o "$out/%s.jpg" ::: "$photos"/*.jpg) s"
echo "floor, djpeg -scale 1/8: $(seconds bash -c 'for f in "$1"/*.jpg; do djpeg -scale 1/8 "$f" >/dev/null; done' _ "$photos") s"
