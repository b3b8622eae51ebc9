#!/usr/bin/env bash
# Renders the chart's pictures at three times their drawn size (librsvg2-bin, imagemagick):
# <name>.svg -> images/<name>.png, <name>_night.svg -> images-night/<name>_night.png, and the
# frames <name>.frameN.svg -> one looping GIF of 100 ms frames.
set -euo pipefail
src="$(cd "$(dirname "$0")" && pwd)"
out="$src/../../../assets/packages/candlegraph/assets"
mkdir -p "$out/images" "$out/images-night"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
place() { case "$1" in *_night*) echo "$out/images-night";; *) echo "$out/images";; esac; }
for f in "$src"/*.svg; do
  name="$(basename "$f" .svg)"
  case "$name" in *.frame*) continue;; esac
  w=$(sed -n 's/.*<svg[^>]* width="\([0-9.]*\)".*/\1/p' "$f" | head -1)
  h=$(sed -n 's/.*<svg[^>]* height="\([0-9.]*\)".*/\1/p' "$f" | head -1)
  rsvg-convert -w "$(printf '%.0f' "$(echo "$w*3" | bc)")" -h "$(printf '%.0f' "$(echo "$h*3" | bc)")" \
    "$f" -o "$(place "$name")/$name.png"
done
for base in $(ls "$src"/*.frame0.svg 2>/dev/null | xargs -n1 basename | sed 's/\.frame0\.svg$//'); do
  frames=()
  # In frame order: frame10 comes after frame9, not after frame1.
  for f in $(printf '%s\n' "$src/$base".frame*.svg | sort -V); do
    w=$(sed -n 's/.*<svg[^>]* width="\([0-9.]*\)".*/\1/p' "$f" | head -1)
    h=$(sed -n 's/.*<svg[^>]* height="\([0-9.]*\)".*/\1/p' "$f" | head -1)
    png="$tmp/$(basename "$f" .svg).png"
    rsvg-convert -w "$(printf '%.0f' "$(echo "$w*3" | bc)")" -h "$(printf '%.0f' "$(echo "$h*3" | bc)")" "$f" -o "$png"
    frames+=("$png")
  done
  convert -delay 10 -loop 0 -dispose background "${frames[@]}" "$(place "$base")/$base.gif"
done
# The chart's loading notice uses the app's own loading icon.
rsvg-convert -w 36 -h 36 "$src/../ic_kline_loading.svg" -o "$out/images/ic_kline_loading.png"
