#!/usr/bin/env bash
# Whole-program benchmarks (bench_x11_program.cpp): capture latency (pads of 100 to 1,000,000
# lines), bytes written per capture, start with a big pad until a copy is on disk, a 10 MB copy,
# start-up time and idle memory of the real program on a private Xvfb display; then the save floor
# and the duplicate tests of bench_capture, the pad model's load, duplicate test and typing at
# 1,000,000 lines (bench_padmodel), and a summary of every figure.
#
#   bench/run-program-bench.sh                       # everything
#   bench/run-program-bench.sh --benchmark_filter=StartUp
#
# Arguments go to bench_x11_program. It builds, if needed, the Release program and the benchmarks
# in $SNIPCASE_BUILD_DIR (default build/rel). The program's files go to a fresh folder under
# $TMPDIR (or /tmp), as bench_capture's do: point it at the disk to measure. Needs Xvfb and xclip
# (scripts/install-deps.sh installs them).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/bench/xvfb-bench-setup.sh" bench_x11_program bench_capture bench_padmodel

echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"${run[@]}" "$build/bench/bench_x11_program" --benchmark_out="$work/program.json" \
    --benchmark_out_format=json "$@"
"$build/bench/bench_capture" --benchmark_filter='BM_SaveFloor.*/100000$|NoSave/1000000' \
    --benchmark_out="$work/floor.json" --benchmark_out_format=json
"$build/bench/bench_padmodel" --benchmark_filter='/1000000'

if command -v jq >/dev/null; then
    latency=$(jq -r '[.benchmarks[] | select(.name | test("CaptureLatency/lines:100000"))][0].median_ms // empty' "$work/program.json")
    floor=$(jq -r '[.benchmarks[] | select(.name | test("SaveFloorWithFolderSync/100000"))][0].real_time // empty' "$work/floor.json")
    if [ -n "$latency" ] && [ -n "$floor" ]; then
        echo "Capture at 100,000 lines: median $latency ms; save floor (fsync + folder sync) $floor ms;" \
            "ratio $(echo "$latency $floor" | awk '{printf "%.2f", $1 / $2}') (target < 2)"
    fi
fi
if command -v jq >/dev/null; then
    median() {
        jq -r --arg n "$1" '[.benchmarks[] | select(.name | test($n))][0].median_ms // empty' "$work/program.json"
    }
    at100=$(median 'CaptureLatency/lines:100/')
    at1m=$(median 'CaptureLatency/lines:1000000/')
    if [ -n "$at100" ] && [ -n "$at1m" ]; then
        echo "Capture at 1,000,000 lines: median $at1m ms, $(echo "$at1m $at100" | awk '{printf "%.2f", $1 / $2}')" \
            "times the median at 100 lines ($at100 ms; target <= 2)"
    fi
    jq -r '.benchmarks[] | select(.name | test("CaptureLatency|BigCopy")) |
        "\(.name): " + ([to_entries[] | select(.key | test("_ms$|_B$|_MiB$")) |
        "\(.key)=\(.value | . * 10 | round / 10)"] | join(" "))' "$work/program.json"
    jq -r '.benchmarks[] | select(.name | test("NoSave/1000000")) |
        "\(.name): \(.real_time | . * 100 | round / 100) \(.time_unit) per capture without the save"' \
        "$work/floor.json"
fi
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
