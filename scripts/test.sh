#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer (a compiler warning in our own code fails the
# build), and runs every test.
#   VOLUMBRA_FUZZ_SECONDS=N ./scripts/test.sh   also runs each fuzz target N seconds
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

./scripts/deps.sh build test

jobs=$(nproc 2>/dev/null || echo 2)
build=build/asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOLUMBRA_SANITIZE=ON -DVOLUMBRA_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"

status=0
(cd "$build" && ctest --output-on-failure -j "$jobs") || status=$?

if [ -n "${VOLUMBRA_FUZZ_SECONDS:-}" ]; then
  ./scripts/fuzz.sh "$VOLUMBRA_FUZZ_SECONDS" || status=1
fi
exit $status
