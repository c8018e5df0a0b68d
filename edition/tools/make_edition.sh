#!/usr/bin/env bash
# Regenerates the demo edition's generated files: the language files (each
# language block in its own code page), the splash picture, the icon strips,
# the integrity checksum of license.dat and the program icon's PNG sizes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
ed=$(cd "$here/.." && pwd)

lng() { # out, blocks...
  local out=$1; shift
  : >"$out"
  for spec in "$@"; do
    iconv -f UTF-8 -t "${spec#*:}" "$here/${spec%%:*}" | sed 's/$/\r/' >>"$out"
  done
}
lng "$ed/program/volumbra.lng" volumbra.lng.english:CP1252 volumbra.lng.hebrew:CP1255
lng "$ed/program/volumbra.VLB-DEMO.lng" volumbra.custom.lng.english:CP1252 volumbra.custom.lng.hebrew:CP1255

convert -size 500x300 gradient:'#1d3557-#457b9d' \
  -fill '#f1faee' -font DejaVu-Sans-Bold -pointsize 54 -gravity center -annotate +0-30 'Volumbra' \
  -font DejaVu-Sans -pointsize 18 -annotate +0+30 'Lumen demo lab' \
  -quality 90 "$ed/data/splash.jpg"

# The icon strips of the control set (from the Tango icon theme).
python3 "$here/make_icon_strips.py" "$here/icon_strips.manifest" "$ed/../controls/resources/bitmaps"

python3 "$here/integrity.py" "$ed/data"

"$here/make_icons.sh"
