#!/usr/bin/env bash
# Installs what is missing, builds, and starts Volumbra on the demo edition.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

./scripts/deps.sh build run

jobs=$(nproc 2>/dev/null || echo 2)
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOLUMBRA_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target volumbra

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display found (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "Volumbra is a desktop program: start it inside a graphical session, or under Xvfb (xvfb-run ./scripts/run.sh)." >&2
  exit 1
fi
exec "$build/bin/volumbra" "$@"
