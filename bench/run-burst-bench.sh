#!/usr/bin/env bash
# Copies at machine speed (bench_x11_burst.cpp): 1,000 distinct texts copied back to back with
# xclip into the real program on a private Xvfb display; then the capture latency at human speed
# with a pad of 100 lines (bench_x11_program's BM_CaptureLatency/lines:100), and a summary.
#
#   bench/run-burst-bench.sh
#
# It builds, if needed, the Release program and the benchmarks in $SNIPCASE_BUILD_DIR (default
# build/rel). Needs Xvfb and xclip (scripts/install-deps.sh installs them).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/bench/xvfb-bench-setup.sh" bench_x11_burst bench_x11_program

echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"${run[@]}" "$build/bench/bench_x11_burst" --benchmark_out="$work/burst.json" \
    --benchmark_out_format=json
"${run[@]}" "$build/bench/bench_x11_program" --benchmark_filter='CaptureLatency/lines:100/' \
    --benchmark_out="$work/latency.json" --benchmark_out_format=json
if command -v jq >/dev/null; then
    jq -r '.benchmarks[] | select(.name | test("CopyBurst")) |
        "Burst of 1,000 copies: captured \(.captured) (target >= 990), in order \(.in_order == 1),"
        + " duplicates \(.duplicates), one copy every \(.copy_interval_ms | . * 10 | round / 10) ms,"
        + " last copy on disk after \(.settle_ms | round) ms"' "$work/burst.json"
    jq -r '[.benchmarks[] | select(.name | test("CaptureLatency/lines:100/"))][0] |
        "Capture latency at 100 lines, human speed: median \(.median_ms | . * 10 | round / 10) ms"
        + " (target <= 10)"' "$work/latency.json"
fi
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
