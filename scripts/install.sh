#!/usr/bin/env bash
# Builds an optimised Volumbra and installs it under PREFIX: the command in
# PREFIX/bin, the program's own folder (with the demo edition and Kalvend)
# in PREFIX/lib/volumbra, the desktop entry, icons and project MIME type in
# PREFIX/share. Then refreshes the desktop's caches when their tools exist.
#   ./scripts/install.sh PREFIX        (for example ~/.local or /usr/local)
# The install test runs this script on a tree built like the tests' own, so
# that the compiler cache serves it:
#   VOLUMBRA_INSTALL_BUILD   the build folder (build/release)
#   VOLUMBRA_INSTALL_CONFIG  its build options instead of the optimised ones
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 PREFIX" >&2; exit 2; }
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
prefix=$1
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)

./scripts/deps.sh build run

jobs=$(nproc 2>/dev/null || echo 2)
build=${VOLUMBRA_INSTALL_BUILD:-build/release}
read -r -a config <<<"${VOLUMBRA_INSTALL_CONFIG:--DCMAKE_BUILD_TYPE=RelWithDebInfo}"
cmake -S . -B "$build" -G Ninja "${config[@]}" -DVOLUMBRA_TESTS=OFF -DVOLUMBRA_BENCHMARKS=OFF >/dev/null
# Everything the installation holds: the program, the checkout program,
# Kalvend and the edition made at build time.
cmake --build "$build" -j "$jobs"
cmake --install "$build" --prefix "$prefix"

share=$prefix/share
if command -v update-mime-database >/dev/null 2>&1; then update-mime-database "$share/mime"; fi
if command -v update-desktop-database >/dev/null 2>&1; then update-desktop-database "$share/applications"; fi
if command -v gtk-update-icon-cache >/dev/null 2>&1; then gtk-update-icon-cache -q -t "$share/icons/hicolor" || true; fi
echo "Volumbra is installed: $prefix/bin/volumbra"
case ":${XDG_DATA_DIRS:-/usr/local/share:/usr/share}:$HOME/.local/share:" in
  *":$share:"*) ;;
  *) echo "Add $share to XDG_DATA_DIRS so that the desktop finds its entry, icon and project type." ;;
esac
