#!/usr/bin/env bash
# A long random session: the sanitizer build of the program on an X server of
# its own, driven by random user actions with saves, restarts and kills (see
# scripts/soak_driver.py). Outside CI; a failing seed is printed.
#   ./scripts/soak.sh [--actions N] [--seed S] [--keep] [--trace] [--no-build]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
usage() { sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'; }
args=() build=1
while [ $# -gt 0 ]; do
  case $1 in
    -h|--help) usage; exit 0 ;;
    --actions|--seed) [ $# -ge 2 ] || { usage >&2; exit 2; }; args+=("$1" "$2"); shift 2 ;;
    --keep|--trace) args+=("$1"); shift ;;
    --no-build) build=0; shift ;;
    *) usage >&2; exit 2 ;;
  esac
done
for tool in Xvfb openbox xdotool xprop crudini python3; do
  command -v "$tool" >/dev/null || { echo "soak.sh: $tool is missing (./scripts/deps.sh test)" >&2; exit 1; }
done
# The session's web pages come from the demo lab, an FTP server as well.
/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null ||
  { echo "soak.sh: python3's pyftpdlib is missing (./scripts/deps.sh test)" >&2; exit 1; }
tree=build/asan
if [ "$build" = 1 ]; then
  cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOLUMBRA_SANITIZE=ON >/dev/null
  cmake --build "$tree" -j3 --target volumbra_startup_driver edition demo_projects Kalvend keep_loaded
fi
# Libraries unloaded before the exit's leak check would leave its report
# without their names, out of reach of the suppressions.
keep="$top/$tree/keep_loaded.so"
[ -f "$keep" ] || { echo "soak.sh: $keep is missing (run without --no-build)" >&2; exit 1; }
exec /usr/bin/python3 scripts/soak_driver.py --build "$tree" --source "$top" --keep-loaded "$keep" "${args[@]}"
