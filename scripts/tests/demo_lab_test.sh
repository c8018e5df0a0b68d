#!/usr/bin/env bash
# scripts/demo-lab.sh as a user with an installed program starts it: from a
# checkout without a build, with the program installed in a prefix whose
# bin is on PATH. Its arguments reach the lab (free ports instead of the
# licence's, --throttle taken), and the lab offers the installed program's
# template package on its download page.
#
# Usage: demo_lab_test.sh SOURCE_DIR
# Exit 77 (skipped) when the lab's Python package is missing.
set -euo pipefail

src=$1
/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null || { echo "SKIPPED: python3-pyftpdlib not installed"; exit 77; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/volumbra-demo-lab.XXXXXX")
lab=
cleanup() {
  if [ -n "$lab" ]; then kill "$lab" 2>/dev/null || true; wait "$lab" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; [ -f "$tmp/out" ] && cat "$tmp/out" "$tmp/err" >&2; exit 1; }

# A checkout without build/, and a program installed as scripts/install.sh lays it out.
mkdir -p "$tmp/top/scripts" "$tmp/prefix/bin" "$tmp/prefix/lib/volumbra/data/projects" "$tmp/home"
cp "$src/scripts/demo-lab.sh" "$tmp/top/scripts/"
ln -s "$src/edition" "$tmp/top/edition"
printf '#!/bin/sh\n' >"$tmp/prefix/lib/volumbra/volumbra"
chmod +x "$tmp/prefix/lib/volumbra/volumbra"
ln -s ../lib/volumbra/volumbra "$tmp/prefix/bin/volumbra"
printf 'the installed package' >"$tmp/prefix/lib/volumbra/data/projects/summer.vbk"

HOME=$tmp/home PATH="$tmp/prefix/bin:$PATH" VOLUMBRA_LAB_ROOT=$tmp/root \
  bash "$tmp/top/scripts/demo-lab.sh" --ftp-port 0 --http-port 0 --throttle 100000 >"$tmp/out" 2>"$tmp/err" &
lab=$!
for _ in $(seq 1 300); do
  grep -q '^ftp=' "$tmp/out" 2>/dev/null && break
  kill -0 "$lab" 2>/dev/null || fail "the lab ended before it listened"
  sleep 0.1
done
read -r ftp http < <(sed -n 's/^ftp=\([0-9]*\) http=\([0-9]*\)$/\1 \2/p' "$tmp/out")
[ -n "${http:-}" ] || fail "the lab printed no ports"
read -r licence_ftp licence_http < <(/usr/bin/python3 - "$src/edition/data/license.dat" <<'PY'
import configparser, sys, urllib.parse
ini = configparser.ConfigParser(interpolation=None, strict=False)
ini.read(sys.argv[1], encoding="utf-8")
print(ini["upload"]["server"].rsplit(":", 1)[1], urllib.parse.urlsplit(ini["upload"]["transferlink"]).port)
PY
)
[ "$ftp" != "$licence_ftp" ] && [ "$http" != "$licence_http" ] || fail "the lab kept the licence's ports"
grep -q -- '--throttle 100000' <(tr '\0' ' ' <"/proc/$lab/cmdline") || fail "--throttle did not reach the lab"
[ "$(cat "$tmp/root/templates/summer.vbk")" = "the installed package" ] || fail "the installed package is not offered"
page=$(/usr/bin/python3 -c 'import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1], timeout=30).read().decode())' \
  "http://127.0.0.1:$http/templatedownload")
grep -q 'zuopen:summer.vbk' <<<"$page" || fail "the download page does not offer summer.vbk: $page"
echo "demo lab: all passed"
