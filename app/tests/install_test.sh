#!/usr/bin/env bash
# The installation as a user gets it: scripts/install.sh into a temporary
# prefix (on a tree of its own beside BUILD_DIR, built with the same options
# so that the compiler cache serves it), the desktop entry, icons and project MIME type as the desktop tools
# see them, then the installed command started on its own X server (Xvfb with
# openbox), in English and in Hebrew: it finds its data (no integrity error,
# the translated captions), shows exactly the titles it gives its windows,
# carries its icon, has Kalvend beside its data, and ends cleanly on SIGTERM.
#
# Usage: install_test.sh BUILD_DIR KALVEND_HOST [KEEP_LOADED]
#   KALVEND_HOST: the exit-test host built like the program (loads a library,
#   calls its exports and prints "1 1 42 0").
#   KEEP_LOADED: in sanitizer builds, the library preloaded into the program
#   so that libraries stay loaded at dlclose (see tests/support/gui_session.h).
#   VOLUMBRA_INSTALL_CONFIG: BUILD_DIR's build options, for the install's tree.
# Exit 77 (skipped) when an outside tool is missing. VOLUMBRA_SCREENSHOT_DIR,
# when set, receives the screenshots.
set -euo pipefail

build=$1
host=$2
keep_loaded=${3:-}
src=$(cd "$(dirname "$0")/../.." && pwd)

skip() { echo "SKIPPED: $*"; exit 77; }
for tool in Xvfb openbox xdotool xprop import identify desktop-file-validate update-mime-database xdg-mime gio python3; do
  command -v "$tool" >/dev/null 2>&1 || skip "outside tool not installed: $tool"
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/volumbra-install.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
shots=${VOLUMBRA_SCREENSHOT_DIR:-$tmp}

# --- the installation --------------------------------------------------------
prefix=$tmp/prefix
VOLUMBRA_INSTALL_BUILD="$build-install" "$src/scripts/install.sh" "$prefix" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log"; fail "scripts/install.sh"; }
program_dir=$(dirname "$(readlink -f "$prefix/bin/volumbra")")
[ -L "$prefix/bin/volumbra" ] || fail "bin/volumbra is not a link into the program's folder"
case $program_dir in "$(readlink -f "$prefix")"/*) ;; *) fail "the link leaves the prefix: $program_dir" ;; esac
# The program, its texts and data, the formats the start assistant offers
# (the first book format is a link to the demo book's folder) and the demo
# projects that the README's steps open.
for f in volumbra volumbra.lng volumbra.VLB-DEMO.lng volumbra.ini data/license.dat data/libKalvend.so help/index.html \
  lib/common/cliparts/cliparts.lib lib/00/6/format.data lib/00/6/style/default.data lib/03/240/format.data \
  lib/03/240/style/default.data "data/projects/Demo book.vbk" "data/projects/Demo book (split).vbk" \
  "data/projects/Demo book (split) Files" data/projects/summer.vbk; do
  [ -e "$program_dir/$f" ] || fail "not installed: $f"
done

desktop-file-validate "$prefix/share/applications/volumbra.desktop" || fail "desktop-file-validate"
[ -f "$prefix/share/icons/hicolor/scalable/apps/volumbra.svg" ] || fail "no scalable icon"
for size in 16 22 24 32 48 64 128 256 512; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/volumbra.png
  [ -f "$png" ] || fail "no ${size}px icon"
  [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || fail "${size}px icon has another size"
done

update-mime-database "$prefix/share/mime"
printf 'PK\003\004' >"$tmp/Trip 2024.vbk"
printf 'PK\003\004' >"$tmp/other.zip"
mime() {
  XDG_CURRENT_DESKTOP=GNOME XDG_DATA_HOME="$tmp/no-data-home" XDG_DATA_DIRS="$prefix/share:/usr/share" \
    xdg-mime query filetype "$1"
}
[ "$(mime "$tmp/Trip 2024.vbk")" = application/x-volumbra-project ] || fail "xdg-mime: $(mime "$tmp/Trip 2024.vbk")"
[ "$(mime "$tmp/other.zip")" = application/zip ] || fail "a plain ZIP became ours: $(mime "$tmp/other.zip")"

# --- the installed program on its own display -----------------------------------
mkdir -p "$tmp/home/Documents" "$tmp/tmp" "$tmp/run"
chmod 700 "$tmp/run"
export HOME=$tmp/home XDG_DOCUMENTS_DIR=$tmp/home/Documents XDG_DATA_HOME=$tmp/home/.local/share
export XDG_CONFIG_HOME=$tmp/home/.config XDG_CACHE_HOME=$tmp/home/.cache XDG_RUNTIME_DIR=$tmp/run
export TMPDIR=$tmp/tmp QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

# A screen 800 pixels wide: the system check asks its question, so that a
# dialog's title is seen too.
# The server picks a free display number and tells it through descriptor 3.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 300); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"
export DISPLAY=:$(head -n 1 "$tmp/display")
# The window manager is ready once it lists what it supports on the root
# window; it announces itself a moment before that, so wait for the list. On a
# loaded machine it may give up on a display still starting: start it again.
wm_ready=
wm_pid=
for _ in $(seq 600); do
  if [ -z "$wm_pid" ] || ! kill -0 "$wm_pid" 2>/dev/null; then
    openbox >"$tmp/openbox.log" 2>&1 &
    wm_pid=$!
    pids+=($wm_pid)
  fi
  if xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW; then wm_ready=1; break; fi
  sleep 0.1
done
[ -n "$wm_ready" ] || fail "openbox did not start: $(cat "$tmp/openbox.log")"

# Gives Window the keyboard: through the window manager, else directly.
activate() {
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
}

# The visible window of Pid whose title is exactly Title; its id.
wait_window() { # pid title
  local id name
  for _ in $(seq 480); do
    kill -0 "$1" 2>/dev/null || fail "the program ended before showing \"$2\""
    for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
      name=$(xdotool getwindowname "$id" 2>/dev/null || true)
      [ "$name" = "$2" ] && { echo "$id"; return 0; }
    done
    sleep 0.25
  done
  echo "windows of the program:" >&2
  for id in $(xdotool search --pid "$1" 2>/dev/null); do xdotool getwindowname "$id" >&2 || true; done
  fail "no window titled exactly \"$2\""
}

run_once() { # language warning-title main-title [project]
  if [ -n "$keep_loaded" ]; then
    LD_PRELOAD=$keep_loaded ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 \
      "$prefix/bin/volumbra" ${4:+"$4"} >"$tmp/run-$1.log" 2>&1 &
  else
    "$prefix/bin/volumbra" ${4:+"$4"} >"$tmp/run-$1.log" 2>&1 &
  fi
  local pid=$!
  pids+=("$pid")
  local dialog main exe code=0
  dialog=$(wait_window "$pid" "$2")
  import -window root "$shots/install-$1-warning.png"
  activate "$dialog"
  xdotool key --clearmodifiers Return
  main=$(wait_window "$pid" "$3")
  sleep 1
  import -window root "$shots/install-$1-main.png"
  # xprop draws each size of the icon it finds ("Icon (16 x 16):").
  xprop -id "$main" _NET_WM_ICON >"$tmp/icon.txt" 2>&1 || true
  grep -q "Icon (16 x 16)" "$tmp/icon.txt" && grep -q "Icon (128 x 128)" "$tmp/icon.txt" ||
    fail "the main window lacks its icon: $(head -c 300 "$tmp/icon.txt")"
  # The running program is the installed one, and Kalvend lies in its data folder.
  exe=$(readlink -f "/proc/$pid/exe")
  [ "$exe" = "$program_dir/volumbra" ] || fail "running $exe instead of the installed program"
  [ "$("$host" "$(dirname "$exe")/data/libKalvend.so")" = "1 1 42 0" ] || fail "Kalvend beside the data"
  [ -d "$tmp/tmp/volumbra" ] || fail "no working folder"
  kill -TERM "$pid"
  wait "$pid" || code=$?
  [ "$code" = 0 ] || { cat "$tmp/run-$1.log" >&2; fail "exit code $code after SIGTERM"; }
  [ ! -e "$tmp/tmp/volumbra" ] || fail "the working folder stayed"
}

run_once english "Warning" "Volumbra - photo books of the Lumen demo lab"

# The next start in Hebrew, as the settings dialog would ask for it.
python3 - "$tmp/home/Documents/Volumbra/Program Data/volumbra.ini" <<'EOF'
import re, sys
path = sys.argv[1]
text = open(path, 'rb').read()
text, n = re.subn(rb'\[common\](\r?\n)', rb'[common]\1languageswap=hebrew\1', text, count=1)
assert n == 1, 'no [common] section'
open(path, 'wb').write(text)
EOF
run_once hebrew "אזהרה" "וולומברה - ספרי צילום של מעבדת לומן"
# The demo book the installation carries opens in the installed program.
run_once hebrew-book "אזהרה" "Volumbra - Demo book.vbk" "$program_dir/data/projects/Demo book.vbk"
echo "installed program checked in $prefix"
