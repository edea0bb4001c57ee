#!/usr/bin/env bash
# Renders ui/xktcut.svg into the PNG icons of ui/icons/, one for each size of the hicolor
# theme that the program installs. The PNGs are kept in git, so that building needs no SVG
# renderer; run this after changing the SVG. Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../ui"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio --format png \
               --output "icons/xktcut-$size.png" xktcut.svg
done
