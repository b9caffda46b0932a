#!/usr/bin/env bash
# Writes the starting corpus of fuzz_png_decode: one small picture per colour type and bit depth
# the decoder reads (ImageMagick).
set -euo pipefail
out=$(dirname "$0")/seeds/fuzz_png_decode
mkdir -p "$out"
eight="-depth 8 -define png:bit-depth=8"
convert -size 9x5 gradient:white-black $eight -define png:color-type=0 "$out/grey.png"
convert -seed 7 -size 9x5 plasma: $eight -define png:color-type=2 "$out/rgb.png"
convert -size 9x5 xc:none -fill red -draw 'rectangle 0,0 3,4' $eight "PNG8:$out/palette_trns.png"
convert -size 9x5 gradient:'#ffffffff-#00000040' -colorspace gray $eight -define png:color-type=4 "$out/grey_alpha.png"
convert -size 9x5 gradient:'rgba(255,0,0,1)-rgba(0,0,255,0.2)' $eight -define png:color-type=6 "$out/rgba.png"
convert -size 9x5 pattern:checkerboard -define png:bit-depth=1 -define png:color-type=0 "$out/grey1.png"
convert -seed 7 -size 9x5 plasma: -colors 12 -define png:bit-depth=4 -define png:color-type=3 "$out/palette4.png"
