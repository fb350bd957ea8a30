#!/usr/bin/env bash
# The capture latency of the program on Wayland (bench_wayland_program.cpp): the release program
# on a private headless sway, monitoring natively through data-control, copies made with wl-copy.
#
#   bench/run-wayland-bench.sh
#
# sway refuses to run as root: as root the script runs it as nobody, in a runtime folder of
# nobody's, and reaches its socket by its absolute path. Arguments go to bench_wayland_program. It
# builds, if needed, the Release program and the benchmark in $SNIPCASE_BUILD_DIR (default
# build/rel). Needs sway and wl-clipboard (scripts/install-deps.sh installs them).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${SNIPCASE_BUILD_DIR:-$root/build/rel}

for tool in sway wl-copy; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done

if [ ! -f "$build/build.ninja" ]; then
    cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DSNIPCASE_BENCH=ON >/dev/null
fi
cmake --build "$build" --target snipcase bench_wayland_program

work=$(mktemp -d)
chmod 711 "$work"
sway_pid=""
cleanup() {
    if [ -n "$sway_pid" ]; then kill "$sway_pid" 2>/dev/null || true; wait "$sway_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

runtime="$work/sway-runtime"
mkdir -m 700 "$runtime"
printf 'xwayland disable\noutput HEADLESS-1 resolution 1280x1024\n' >"$work/sway.config"
chmod 644 "$work/sway.config"
as_user=()
if [ "$(id -u)" = 0 ]; then
    chown nobody:nogroup "$runtime"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
    WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 "${as_user[@]}" sway -c "$work/sway.config" \
    >"$work/sway.log" 2>&1 &
sway_pid=$!
for _ in $(seq 100); do
    socket=$(find "$runtime" -maxdepth 1 -type s -name 'wayland-*' | head -n1)
    [ -n "$socket" ] && break
    sleep 0.1
done
if [ -z "${socket:-}" ]; then
    echo "sway did not start:" >&2; cat "$work/sway.log" >&2; exit 1
fi
export WAYLAND_DISPLAY="$socket"
unset DISPLAY
export SNIPCASE_PROGRAM="${SNIPCASE_PROGRAM:-$build/app/snipcase}"

echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/bench_wayland_program" "$@"
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
