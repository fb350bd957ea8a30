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
build=${SNIPCASE_BUILD_DIR:-$root/build/rel}

for tool in Xvfb xclip; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done
if [ ! -f "$build/build.ninja" ]; then
    cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DSNIPCASE_BENCH=ON >/dev/null
fi
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
[ "$build_type" = Release ] || echo "warning: $build is a '$build_type' build, not Release" >&2
cmake --build "$build" --target snipcase bench_x11_burst bench_x11_program

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r display_number <"$work/display" || true
if [ -z "${display_number:-}" ]; then
    echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1
fi
export DISPLAY=":$display_number"
export SNIPCASE_PROGRAM="${SNIPCASE_PROGRAM:-$build/app/snipcase}"
run=()
command -v dbus-run-session >/dev/null && run=(dbus-run-session --)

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
