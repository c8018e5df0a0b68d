#!/usr/bin/env bash
# Renders the program icon (desktop/icons/volumbra.svg) into the PNG sizes of
# the hicolor icon theme, which the installation and the window icon use.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
icons=$(cd "$here/../desktop/icons" && pwd)
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "$icons/hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$icons/volumbra.svg" -o "$icons/hicolor/${size}x${size}/apps/volumbra.png"
done
