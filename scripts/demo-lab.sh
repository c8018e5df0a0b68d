#!/usr/bin/env bash
# Starts the local demo lab (edition/lab/lab.py) on the ports and with the
# login that the demo edition's license.dat names, so that uploads and
# downloads can be tried without the internet (the start assistant's
# template download offers the demo template package). Ctrl+C stops it.
#
#   ./scripts/demo-lab.sh [LAB OPTIONS]
#
# Its arguments go on to the lab after the licence's own, so that they can
# shape it (or change its ports):
#   --throttle BYTES        takes and sends every transfer at BYTES a second (a slow lab)
#   --drop-after N          cuts the connection after N bytes of a transfer ...
#   --drops K               ... of the first K transfers (default 1)
#   --stall SECONDS         holds the first transfer that is not cut so long
#   --size-offset N         adds N to every size the lab reports for a file
#   --notify-answer TEXT    answers a good transfer notification with TEXT instead of "ok"
#   --notify-delay SECONDS  holds that answer back so long
#   --update-version V      offers version V as an update
#   --ftp-port N, --http-port N   other ports (0: free ones; the program asks the licence's)
#   --help                  the lab's whole list
# The template package it offers is the newest summer.vbk of a build in this
# checkout (build/*/bin/data/projects) or of a program that scripts/install.sh
# installed (the volumbra command on PATH, or one in ~/.local, /usr/local or
# /opt/volumbra).
#   VOLUMBRA_LAB_ROOT     the lab's folder (default: ~/.local/state/volumbra-demo-lab)
#   VOLUMBRA_LAB_UPDATE   a version the lab offers as an update (default: none)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
read -r ftp_port http_port user password < <(/usr/bin/python3 - "$top/edition/data/license.dat" <<'PY'
import configparser, sys, urllib.parse
ini = configparser.ConfigParser(interpolation=None, strict=False)
ini.read(sys.argv[1], encoding="utf-8")
up = ini["upload"]
ftp = up["server"].rsplit(":", 1)[1]
http = urllib.parse.urlsplit(up["transferlink"]).port
print(ftp, http, up["user"], up["password"])
PY
)
root=${VOLUMBRA_LAB_ROOT:-${XDG_STATE_HOME:-$HOME/.local/state}/volumbra-demo-lab}
mkdir -p "$root/updates" "$root/templates"

# The program folders that hold a template package: the checkout's builds
# and the installed program's folder (bin/volumbra links into it).
folders=("$top"/build/*/bin)
installed=$(command -v volumbra 2>/dev/null || true)
[ -n "$installed" ] && folders+=("$(dirname "$(readlink -f "$installed")")")
for prefix in "$HOME/.local" /usr/local /opt/volumbra; do
  folders+=("$prefix/lib/volumbra")
done
package=
for folder in "${folders[@]}"; do
  candidate=$folder/data/projects/summer.vbk
  [ -f "$candidate" ] || continue
  if [ -z "$package" ] || [ "$candidate" -nt "$package" ]; then package=$candidate; fi
done
if [ -n "$package" ]; then
  cp "$package" "$root/templates/"
  echo "demo lab offers $package"
else
  echo "demo lab: no template package found (build or install the program first)" >&2
fi
echo "demo lab in $root"
VOLUMBRA_LAB_PASSWORD=$password exec /usr/bin/python3 "$top/edition/lab/lab.py" --root "$root" \
  --ftp-port "$ftp_port" --http-port "$http_port" --user "$user" --log "$root/lab.log" \
  ${VOLUMBRA_LAB_UPDATE:+--update-version "$VOLUMBRA_LAB_UPDATE"} "$@"
