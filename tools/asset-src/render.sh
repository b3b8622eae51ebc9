#!/usr/bin/env bash
# Renders the app's PNG pictures drawn from these sources at three times their drawn size (the
# <svg> width and height) into assets/image/ (librsvg2-bin). The older sources here were rendered
# by hand at their own sizes (docs/architecture.md) and are not listed.
set -euo pipefail
src="$(cd "$(dirname "$0")" && pwd)"
out="$src/../../assets/image"
names=(
  ic_arrow_rise ic_arrow_fall ic_arrow_rise01 ic_arrow_fall01
  ic_common_third_line_trend_vip ic_common_third_line_fibonacci_vip ic_common_third_line_vpc_vip
  notesContent notesImage notesLink notesMarket notesVideo
  ic_market_color_red_green ic_market_color_green_red ic_market_color_red_green_bf ic_market_color_green_red_bf
  wall_logo
  loginBg dark_loginBg woman man
  ic_market_chart_color_preview
  update01 dark_update01
  calendar_tipsbg dark_calendar_tipsbg paperTips dark_paperTips
  remLock01
  super_vip_icon black_gold_vip_icon year_vip_icon vip_icon elite_icon
)
for name in "${names[@]}"; do
  f="$src/$name.svg"
  w=$(sed -n 's/.*<svg[^>]* width="\([0-9.]*\)".*/\1/p' "$f" | head -1)
  h=$(sed -n 's/.*<svg[^>]* height="\([0-9.]*\)".*/\1/p' "$f" | head -1)
  rsvg-convert -w "$(printf '%.0f' "$(echo "$w*3" | bc)")" -h "$(printf '%.0f' "$(echo "$h*3" | bc)")" "$f" -o "$out/$name.png"
done
