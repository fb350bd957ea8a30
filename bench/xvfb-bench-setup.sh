# Shared by the whole-program benchmark scripts; sourced, not run. After
#
#   source "$root/bench/xvfb-bench-setup.sh" TARGET...
#
# the Release build in $SNIPCASE_BUILD_DIR (default build/rel) has TARGET... built, a private Xvfb
# display runs until the script exits ($DISPLAY names it), $SNIPCASE_PROGRAM names the program,
# $work is a scratch folder removed at exit, and "${run[@]}" starts a command on a private session
# bus, as a desktop has. Needs $root (the source tree).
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
cmake --build "$build" --target snipcase "$@"

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# A private display on a free number; Xvfb tells which through the pipe. No reset when the last
# client leaves: the benchmarks connect and disconnect between runs of the program.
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
