#!/usr/bin/env bash
# Regenerates the demo edition's generated files: the language files (each
# language block in its own code page), the splash picture, the icon strips,
# the integrity checksum of license.dat, the program icon's PNG sizes and a
# demo photograph with EXIF values.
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
# The checkout program's own texts, beside it in the data folder.
lng "$ed/data/checkout.lng" checkout.lng.english:CP1252 checkout.lng.hebrew:CP1255

# The splash with the two click areas drawn where license.dat places them:
# the language page (splashlink2 16;240;120;28) and the home page (splashlink1
# 360,16,484,52); the version and copyright texts are drawn by the program.
convert -size 500x300 gradient:'#1d3557-#457b9d' \
  -fill '#f1faee' -font DejaVu-Sans-Bold -pointsize 54 -gravity center -annotate +0-30 'Volumbra' \
  -font DejaVu-Sans -pointsize 18 -annotate +0+30 'Lumen demo lab' \
  -gravity northwest -fill none -stroke '#a8dadc' -strokewidth 1.5 \
  -draw 'roundrectangle 17,241 135,267 6,6' -draw 'ellipse 422,34 61,17 0,360' \
  -stroke none -fill '#f1faee' -font DejaVu-Sans -pointsize 13 \
  -annotate +41+245 'Languages' -annotate +389+25 'Lumen lab' \
  -quality 90 "$ed/data/splash.jpg"

# The picture of the tip window, drawn blended on the form.
convert -size 32x32 xc:none -fill '#f4d35e' -stroke '#b08900' -strokewidth 1.5 \
  -draw 'circle 16,16 16,2' -stroke none -fill '#1d3557' -font DejaVu-Sans-Bold \
  -pointsize 20 -gravity center -annotate +0+1 'i' \
  -depth 8 -define png:exclude-chunks=date,time "$ed/data/tip.png"

# The lab's logo at the right of the main window's tool bar, and the picture
# behind the headers of the main window's side panels.
convert -size 150x32 xc:none -fill '#1d3557' -draw 'roundrectangle 0,2 149,29 8,8' \
  -fill '#f1faee' -font DejaVu-Sans-Bold -pointsize 16 -gravity center -annotate +0+0 'Lumen lab' \
  -depth 8 -define png:exclude-chunks=date,time "$ed/data/logo.png"
convert -size 400x22 gradient:'#457b9d-#1d3557' -rotate 90 -resize '400x22!' \
  -depth 8 -define png:exclude-chunks=date,time "$ed/data/caption.png"

# The side pictures of the disc-writing dialog, the share assistant and the
# order upload dialog carry no words: the dialogs name what they do in the
# user's language beside them.
# A disc.
convert -size 160x300 gradient:'#457b9d-#1d3557' \
  -fill none -stroke '#f1faee' -strokewidth 5 -draw 'circle 80,170 80,120' \
  -stroke '#a8dadc' -strokewidth 3 -draw 'circle 80,170 80,158' \
  -quality 90 "$ed/data/cdburn.jpg"

# Three linked points.
convert -size 160x380 gradient:'#457b9d-#1d3557' \
  -fill none -stroke '#f1faee' -strokewidth 5 \
  -draw 'circle 56,200 56,186' -draw 'circle 108,170 108,156' -draw 'circle 108,232 108,218' \
  -draw 'line 68,194 96,176' -draw 'line 68,206 96,226' \
  -quality 90 "$ed/data/share.jpg"

# An arrow up out of a tray.
convert -size 160x300 gradient:'#457b9d-#1d3557' \
  -fill none -stroke '#f1faee' -strokewidth 6 -draw 'line 80,190 80,110' \
  -draw 'polyline 50,140 80,110 110,140' -stroke '#a8dadc' -strokewidth 3 \
  -draw 'roundrectangle 40,200 120,230 6,6' \
  -quality 90 "$ed/data/upload.jpg"

# The start assistant's side picture and its product and format pictures
# ({libroot}/format.png before a choice, then per product and per format).
convert -size 160x400 gradient:'#a8dadc-#1d3557' \
  -fill '#f1faee' -font DejaVu-Sans-Bold -pointsize 22 -gravity north -annotate +0+24 'Volumbra' \
  -stroke '#f1faee' -strokewidth 3 -fill none -draw 'roundrectangle 40,150 120,230 6,6' \
  -draw 'line 80,150 80,230' -quality 90 "$ed/data/assistant.jpg"

# The pictures carry no words, so that they read the same in every language
# (the assistant names products and formats beside them): a book, a wall
# calendar, both before a choice, and each format drawn in its proportions
# with its size in figures.
book() { # x, y, width, height, colour: a closed book, its spine on the left
  local x=$1 y=$2 w=$3 h=$4
  printf '%s\n' -stroke '#1d3557' -strokewidth 2 -fill '#f1faee' \
    -draw "roundrectangle $((x + 5)),$((y + 4)) $((x + w + 5)),$((y + h + 4)) 4,4" \
    -fill "$5" -draw "roundrectangle $x,$y $((x + w)),$((y + h)) 5,5" \
    -stroke none -fill '#1d3557' -draw "rectangle $((x + 1)),$((y + 1)) $((x + 8)),$((y + h - 1))"
}
calendar() { # x, y, width, height, colour: a wall calendar with its rings and a month grid
  local x=$1 y=$2 w=$3 h=$4 r c
  printf '%s\n' -stroke '#1d3557' -strokewidth 2 -fill "$5" \
    -draw "roundrectangle $x,$y $((x + w)),$((y + h)) 5,5" \
    -stroke none -fill '#1d3557' -draw "rectangle $((x + 1)),$((y + 1)) $((x + w - 1)),$((y + h / 5))" \
    -fill none -stroke '#1d3557' -strokewidth 3 \
    -draw "line $((x + w / 4)),$((y - 7)) $((x + w / 4)),$((y + 6))" \
    -draw "line $((x + 3 * w / 4)),$((y - 7)) $((x + 3 * w / 4)),$((y + 6))" -stroke none -fill '#f1faee'
  local cw=$(((w - 16) / 7)) ch=$(((h - h / 5 - 12) / 4))
  for r in 0 1 2 3; do
    for c in 0 1 2 3 4 5 6; do
      printf '%s\n' -draw "rectangle $((x + 8 + c * cw + 1)),$((y + h / 5 + 6 + r * ch + 1)) $((x + 8 + (c + 1) * cw - 2)),$((y + h / 5 + 6 + (r + 1) * ch - 2))"
    done
  done
}
picture() { # out, label (figures only), drawing...
  local out=$1 label=$2; shift 2
  local draw=()
  mapfile -t draw < <("$@")
  convert -size 240x120 xc:white "${draw[@]}" -stroke none -fill '#1d3557' \
    -font DejaVu-Sans-Bold -pointsize 16 -gravity south -annotate +0+2 "$label" \
    -depth 8 -define png:exclude-chunks=date,time "$out"
}
both() { book 52 22 56 70 '#e9c46a'; calendar 128 26 64 64 '#a8dadc'; }
picture "$ed/lib/format.png" '' both
picture "$ed/lib/00/format.png" '' book 84 14 64 84 '#e9c46a'
picture "$ed/lib/03/format.png" '' calendar 76 16 88 80 '#a8dadc'
picture "$ed/lib/00/210/format.png" '30 × 30' book 84 8 72 72 '#f4a261'
picture "$ed/lib/03/240/format.png" 'A4' calendar 72 12 96 68 '#8ecae6'

# A demo photograph with the EXIF values a camera writes, for the image
# information window (rationals as cameras store them).
mkdir -p "$ed/data/photos"
photo="$ed/data/photos/harbour.jpg"
convert -size 640x427 gradient:'#8ecae6-#f1faee' \
  -fill '#ffb703' -draw 'circle 470,120 470,80' \
  -fill '#219ebc' -draw 'rectangle 0,280 640,427' \
  -fill '#023047' -draw 'polygon 90,300 130,180 170,300' -draw 'rectangle 60,300 200,320' \
  -fill '#fb8500' -draw 'polygon 300,330 420,330 400,360 320,360' \
  -strip -quality 88 "$photo"
exiv2 -q \
  -M'set Exif.Image.Make Lumen' -M'set Exif.Image.Model Demo Camera 2' \
  -M'set Exif.Image.XResolution 720000/10000' -M'set Exif.Image.YResolution 720000/10000' \
  -M'set Exif.Image.ResolutionUnit 2' -M'set Exif.Image.Copyright Lumen demo lab' \
  -M'set Exif.Photo.ExposureTime 1/250' -M'set Exif.Photo.FNumber 28/10' \
  -M'set Exif.Photo.ExposureProgram 3' -M'set Exif.Photo.ISOSpeedRatings 200' \
  -M'set Exif.Photo.DateTimeDigitized 2024:06:21 18:45:10' \
  -M'set Exif.Photo.ShutterSpeedValue 8/1' -M'set Exif.Photo.ApertureValue 3/1' \
  -M'set Exif.Photo.ExposureBiasValue -2/3' -M'set Exif.Photo.MeteringMode 5' \
  -M'set Exif.Photo.FocalLength 35/1' -M'set Exif.Photo.UserComment charset=Ascii Evening at the harbour' \
  -M'set Exif.Photo.ColorSpace 1' -M'set Exif.Photo.PixelXDimension 640' -M'set Exif.Photo.PixelYDimension 427' \
  "$photo"

# The image editor's assistant buttons (60 x 60): scanning and pasting, in
# colour when they can be used and grey when not.
mkdir -p "$ed/data/lang/pixi"
button() { # name, colour, drawing...
  local name=$1 colour=$2; shift 2
  convert -size 60x60 xc:none -fill "$colour" -stroke '#1d3557' -strokewidth 2 \
    -draw 'roundrectangle 2,2 57,57 10,10' -stroke '#f1faee' -strokewidth 3 -fill none "$@" \
    -define gif:optimize=false +repage "$ed/data/lang/pixi/$name.gif"
}
scanner=(-draw 'rectangle 12,24 48,40' -draw 'line 12,30 48,30' -draw 'line 18,18 42,18')
clipboard=(-draw 'roundrectangle 17,12 43,48 3,3' -draw 'line 24,12 36,12' -draw 'line 22,24 38,24' -draw 'line 22,32 38,32')
button ie_btn_scan1 '#457b9d' "${scanner[@]}"
button ie_btn_scan0 '#a0a0a0' "${scanner[@]}"
button ie_btn_clipboard1 '#2a9d8f' "${clipboard[@]}"
button ie_btn_clipboard0 '#a0a0a0' "${clipboard[@]}"

# The icon strips of the control set (from the Tango icon theme).
python3 "$here/make_icon_strips.py" "$here/icon_strips.manifest" "$ed/../controls/resources/bitmaps"

python3 "$here/integrity.py" "$ed/data"

"$here/make_icons.sh"
