#!/usr/bin/env bash
# The formula benchmark's MA(20) and EMA(12) script cases over 100k bars beside the JavaScript
# indicator library on the same closes, alternating, three rounds. Needs node and npm; the
# library is installed into the build folder, never into the tree.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
bench="$build/bench/bench_formula_ma"
[[ -x $bench ]] || { echo "build $bench first (scripts/build)" >&2; exit 1; }
js="$build/bench-js"
mkdir -p "$js"
cp bench/js/package.json bench/js/package-lock.json bench/js/indicators.js "$js/"
(cd "$js" && npm ci --silent --no-audit --no-fund)
for round in 1 2 3; do
    echo "round $round"
    "$bench" --benchmark_filter='BM_(Ma|Ema)Script/100000$' --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true 2>/dev/null | grep median
    node "$js/indicators.js" 100000
done
