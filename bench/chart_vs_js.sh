#!/usr/bin/env bash
# Data in to the first painted frame, 100k bars with MA 5/10/20, BOLL 20 and a MACD pane:
# bench_chart_firstdata's BM_DataInMaBollMacd/100000 beside the JavaScript k-line chart
# library in headless Chromium (software rendering, like our offscreen image), the same size,
# indicators and pane share over a seeded walk of the same shape. The partner is timed warm:
# after a first data-in and a few more, each symbol switch to a new data set until its draws
# are on the canvases. Alternating, three rounds; prints the medians and partner / ours.
#
# Reading it: "ours" is the median of our bench's median real time over the rounds (CPU time
# beside it); "partner" the median of the page's medians to the drawn canvases (the time to
# the next frame after them is printed too, vsync wait included). Ratio = partner / ours.
# On a 2-core share of a busy machine one run read ours ~N ms, the partner ~M ms (see the
# report that landed this); the figures move with the load, the ratio much less.
#
# Needs node and npm (the library and playwright-core go into the build folder, never into the
# tree) and Debian's chromium: installed with apt-get when missing and run as root, else named.
# CHROMIUM=/path/to/chromium picks another browser.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
bench="$build/bench/bench_chart_firstdata"
[[ -x $bench ]] || { echo "build $bench first (cmake --build $build --target bench_chart_firstdata)" >&2; exit 1; }

if [[ -z ${CHROMIUM:-} ]] && ! command -v chromium >/dev/null; then
    if [[ $(id -u) == 0 ]]; then
        echo "installing Debian's chromium"
        DEBIAN_FRONTEND=noninteractive apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq chromium >/dev/null
    else
        echo "needs Debian's chromium: sudo apt-get install chromium (or set CHROMIUM=/path/to/it)" >&2
        exit 1
    fi
fi

js="$build/bench-js-chart"
mkdir -p "$js"
cp bench/js-chart/package.json bench/js-chart/package-lock.json bench/js-chart/chart.html \
    bench/js-chart/chart.js bench/js-chart/frames.js bench/js-chart/run.js "$js/"
(cd "$js" && npm ci --silent --no-audit --no-fund)

ours_real=() ours_cpu=() partner=()
for round in 1 2 3; do
    echo "round $round"
    line=$("$bench" --benchmark_filter='BM_DataInMaBollMacd/100000$' --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true 2>/dev/null | grep '_median')
    echo "$line"
    ours_real+=("$(awk '{print $2}' <<<"$line")")
    ours_cpu+=("$(awk '{print $4}' <<<"$line")")
    line=$(node "$js/run.js" 100000)
    echo "$line"
    partner+=("$(sed -E 's/.* median ([0-9.]+) ms drawn.*/\1/' <<<"$line")")
done

median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
real=$(median "${ours_real[@]}")
cpu=$(median "${ours_cpu[@]}")
part=$(median "${partner[@]}")
echo "ours: BM_DataInMaBollMacd/100000 median ${real} ms real, ${cpu} ms CPU"
echo "partner: KLineChart warm data-in to drawn, median ${part} ms"
awk -v p="$part" -v r="$real" -v c="$cpu" \
    'BEGIN { printf "ratio partner / ours: %.1fx (real), %.1fx (against our CPU time)\n", p / r, p / c }'
