#!/usr/bin/env bash
# Starts the local demo lab (edition/lab/lab.py) on the ports and with the
# login that the demo edition's license.dat names, so that uploads and
# downloads can be tried without the internet (the start assistant's
# template download offers the demo template package). Ctrl+C stops it.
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
# The template package the build made is what the lab offers for download.
package=$(ls -t "$top"/build/*/bin/data/projects/summer.vbk 2>/dev/null | head -n 1 || true)
[ -n "$package" ] && cp "$package" "$root/templates/"
echo "demo lab in $root"
VOLUMBRA_LAB_PASSWORD=$password exec /usr/bin/python3 "$top/edition/lab/lab.py" --root "$root" \
  --ftp-port "$ftp_port" --http-port "$http_port" --user "$user" --log "$root/lab.log" \
  ${VOLUMBRA_LAB_UPDATE:+--update-version "$VOLUMBRA_LAB_UPDATE"}
