#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer (a compiler warning in our own code fails the
# build), and runs every test.
#
#   ./scripts/test.sh [--shuffle]
#     --shuffle    each suite runs its tests in a random order; the seed
#                  stands at the top of the suite's output
#     -h, --help   this text
#   VOLUMBRA_FUZZ_SECONDS=N ./scripts/test.sh   also runs each fuzz target N seconds
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

usage() { sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; }
shuffle=0
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --shuffle) shuffle=1 ;;
    *) echo "test.sh: unknown option '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

started=$SECONDS
./scripts/deps.sh build test
packages_done=$SECONDS

jobs=$(nproc 2>/dev/null || echo 2)
build=build/asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOLUMBRA_SANITIZE=ON -DVOLUMBRA_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"
build_done=$SECONDS

status=0
if [ "$shuffle" = 1 ]; then
  export GTEST_SHUFFLE=1
fi
# Screen tests spend much of their time waiting for a program or the display:
# two more tests than cores keep the cores busy.
test_jobs=$((jobs + 2))
# A suite that fails runs once more: on a loaded two-core machine a screen
# test now and then loses a key on its way through the window manager. A
# fault of the program fails both runs, and the log shows both.
(cd "$build" && ctest --output-on-failure -j "$test_jobs" --repeat until-pass:2) || status=$?
tests_done=$SECONDS
minutes() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }
echo "Packages $(minutes $((packages_done - started))), build $(minutes $((build_done - packages_done))), tests $(minutes $((tests_done - build_done))) ($jobs cores, $test_jobs tests at a time)"

if [ -n "${VOLUMBRA_FUZZ_SECONDS:-}" ]; then
  ./scripts/fuzz.sh "$VOLUMBRA_FUZZ_SECONDS" || status=1
fi
exit $status
