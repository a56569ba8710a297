#!/usr/bin/env bash
# Draws the product's brand images with ImageMagick: the application icon (256 and 64 pixels),
# the wordmark (512 x 152) and the logo with text (441 x 512), all 8-bit RGBA PNG.
# Run from anywhere; writes next to this script. The PNGs are committed, so builds never run it.
set -euo pipefail
cd "$(dirname "$0")"
font_bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
strip=(-strip -define png:color-type=6 -define png:bit-depth=8)

# The mark on a 256 grid: a rounded tile with a blue-to-violet gradient and an isometric cube
# whose three faces are lit from the top left.
mark() {  # $1 output, $2 size
  convert \( -size 256x256 -define gradient:angle=135 gradient:'#4f8ff7-#7c3aed' \
       -fill 'rgba(255,255,255,0.10)' -draw 'polygon 0,0 256,0 0,256' \) \
    \( -size 256x256 xc:black -fill white -draw 'roundrectangle 8,8 247,247 52,52' \) \
    -alpha off -compose CopyOpacity -composite -compose Over \
    -fill '#ffffff' -draw 'polygon 128,50 196,89 128,128 60,89' \
    -fill '#dbe6ff' -draw 'polygon 60,89 128,128 128,206 60,167' \
    -fill '#a9bdf5' -draw 'polygon 196,89 128,128 128,206 196,167' \
    -stroke 'rgba(40,30,110,0.35)' -strokewidth 3 -fill none \
    -draw 'polyline 60,89 128,128 196,89' -draw 'line 128,128 128,206' \
    -resize "$2x$2" "${strip[@]}" "$1"
}

mark icon_256.png 256
mark kivo-icon.png 64

# Wordmark: the mark at the left, "KIVO" in heavy letters and a thin accent line, light on
# transparent so it reads on the page's dark overlay.
convert -size 512x152 xc:none \
  \( icon_256.png -resize 120x120 \) -geometry +8+16 -composite \
  -font "$font_bold" -pointsize 104 -fill '#f2f4fa' -kerning 6 -annotate +146+114 'KIVO' \
  -fill '#6d8ff7' -draw 'roundrectangle 150,128 452,134 3,3' \
  "${strip[@]}" wordmark.png

# Logo with text: the mark large, the name under it and the product line below.
convert -size 441x512 xc:none \
  \( icon_256.png -resize 300x300 \) -geometry +70+16 -composite \
  -font "$font_bold" -pointsize 96 -fill '#f2f4fa' -kerning 8 -gravity north -annotate +0+330 'KIVO' \
  -font "$font" -pointsize 34 -fill '#9fb3f5' -kerning 10 -annotate +0+452 'STUDIO' \
  "${strip[@]}" logo_with_text.png
