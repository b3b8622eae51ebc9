#!/usr/bin/env bash
# Data in to the first painted frame, 100k bars with MA 5/10/20, BOLL 20 and a MACD pane:
# bench_chart_firstdata's BM_DataInMaBollMacd/100000 (a first load) and
# BM_SymbolSwitchMaBollMacd/100000 (new bars into a chart showing another symbol) beside two JavaScript chart libraries in
# headless Chromium (software rendering, like our offscreen image; a visible page), at the same
# size, indicators and pane share, over a seeded walk of the same shape: the k-line chart
# library, which computes the indicators itself, and the lighter one, which has none (the page
# computes them in plain loops, inside the timed data-in). The partners are timed warm: after a
# first data-in and three more, each symbol switch to a new data set until the library's draws
# are on its canvases; each run checks the newest bar's MA, BOLL and MACD and that both panes
# are inked. Alternating, three rounds; prints the medians and partner / ours.
#
# Reading it: "ours" is the median over the rounds of our bench's median real time (its CPU
# time beside it, of every thread: a long history's walk is shared with the thread pool); a partner's figure is the median of its page's medians to the drawn
# canvases (the time to the next frame after them is printed as well, vsync wait included).
# Ratio = partner / ours. The figures move with the machine's load, and Chromium's several
# processes suffer more from it than our one thread, so read it on an idle machine. For scale:
# three runs on a shared 8-core machine under load 4 to 17 gave ours 15-53 ms, the k-line
# library 130-510 ms, its ratio 10.1x, 10.5x and 19.1x (single rounds 8.7x to 19x), and the
# lighter library 60-140x. --kline-only leaves it out (it takes a minute or more a round).
#
# Needs node and npm (the libraries and playwright-core go into the build folder, never into the
# tree) and Debian's chromium: installed with apt-get when missing and run as root, else named.
# CHROMIUM=/path/to/chromium picks another browser.
set -euo pipefail
light_too=1
[[ ${1:-} == --kline-only ]] && light_too=0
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
cp bench/js-chart/package.json bench/js-chart/package-lock.json bench/js-chart/*.html bench/js-chart/*.js "$js/"
(cd "$js" && npm ci --silent --no-audit --no-fund)

drawn() { sed -E 's/.* median ([0-9.]+) ms drawn.*/\1/' <<<"$1"; }
ours_real=() ours_cpu=() switch_real=() switch_cpu=() kline=() light=()
for round in 1 2 3; do
    echo "round $round"
    lines=$("$bench" --benchmark_filter='^(BM_DataInMaBollMacd|BM_SymbolSwitchMaBollMacd)/100000(/|$)' \
        --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null | grep '_median')
    echo "$lines"
    line=$(grep '^BM_DataInMaBollMacd/' <<<"$lines")
    ours_real+=("$(awk '{print $2}' <<<"$line")")
    ours_cpu+=("$(awk '{print $4}' <<<"$line")")
    line=$(grep '^BM_SymbolSwitchMaBollMacd/' <<<"$lines")
    switch_real+=("$(awk '{print $2}' <<<"$line")")
    switch_cpu+=("$(awk '{print $4}' <<<"$line")")
    line=$(node "$js/run.js" 100000 11 chart)
    echo "$line"
    kline+=("$(drawn "$line")")
    if [[ $light_too == 1 ]]; then
        line=$(node "$js/run.js" 100000 7 lwc)
        echo "$line"
        light+=("$(drawn "$line")")
    fi
done

median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
real=$(median "${ours_real[@]}")
cpu=$(median "${ours_cpu[@]}")
echo "ours: BM_DataInMaBollMacd/100000 (first load) median ${real} ms real, ${cpu} ms CPU"
echo "ours: BM_SymbolSwitchMaBollMacd/100000 (symbol switch) median $(median "${switch_real[@]}") ms real, $(median "${switch_cpu[@]}") ms CPU"
# Both the ratio of the medians and the median of each round's ratio (the two sides of a
# round ran back to back, so a change in the machine's load between rounds cancels out there).
ratio() {
    local name=$1
    shift
    local each=() i
    for i in 0 1 2; do
        each+=("$(awk -v p="$1" -v r="${ours_real[$i]}" 'BEGIN { printf "%.1f", p / r }')")
        shift
    done
    echo "$name: rounds ${each[*]}x, median of the rounds' ratios $(median "${each[@]}")x"
}
report() {
    local name=$1
    shift
    local p
    p=$(median "$@")
    awk -v name="$name" -v p="$p" -v r="$real" -v c="$cpu" 'BEGIN {
        printf "%s warm data-in to drawn, median %s ms: partner / ours %.1fx (real), %.1fx (against our CPU time)\n",
            name, p, p / r, p / c }'
    ratio "$name" "$@"
}
report KLineChart "${kline[@]}"
[[ $light_too == 1 ]] && report "Lightweight Charts" "${light[@]}"
# The partners' figures are switches: beside our switch as well.
echo "against our symbol switch:"
ours_real=("${switch_real[@]}")
real=$(median "${switch_real[@]}")
cpu=$(median "${switch_cpu[@]}")
report KLineChart "${kline[@]}"
[[ $light_too == 1 ]] && report "Lightweight Charts" "${light[@]}"
exit 0
