#!/usr/bin/env bash
# Installs what is missing, checks the format of every source file and where the display
# systems' headers are included, builds everything under AddressSanitizer and
# UndefinedBehaviorSanitizer (benchmarks included, so they keep compiling),
# runs the fuzz targets for a short bounded time, builds and checks the Debian package, and runs
# every test through CTest under a private Xvfb display.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=$(nproc)

"$root/scripts/install-deps.sh"

# A compiler cache, when there is one, makes a second run take minutes instead of half an hour.
# Paths are hashed relative to the checkout, so another clone of the same tree hits the same entries.
if command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"

# 0. Every source file as clang-format formats it; the version decides the result, so it is
# Debian 12's clang-format 14.
clang-format --version | grep -q 'version 14\.' || { echo "clang-format 14 is needed" >&2; exit 1; }
find app bench core FrameVCL fuzz platform tests \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run --Werror
# The display systems' headers stay in their folders of platform/.
"$root/scripts/check-display-headers.sh"

# 1. Fuzz targets (clang, libFuzzer), each run briefly over its committed seed corpus.
if [ "${SNIPCASE_SKIP_FUZZ:-0}" != 1 ]; then
    CC=clang CXX=clang++ cmake -G Ninja -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DSNIPCASE_SANITIZE=ON -DSNIPCASE_FUZZ=ON -DSNIPCASE_GUI=OFF -DBUILD_TESTING=OFF \
        -DSNIPCASE_BENCH=OFF >/dev/null
    cmake --build build/fuzz -j "$jobs"
    "$root/scripts/run-fuzz.sh" build/fuzz "${SNIPCASE_FUZZ_SECONDS:-20}"
fi

# X11 tests need a display: start a private Xvfb on a free display number.
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if command -v Xvfb >/dev/null; then
    fifo=$(mktemp -u); mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    xvfb_pid=$!
    read -r display_number <"$fifo"; rm -f "$fifo"
    export SNIPCASE_TEST_DISPLAY=":$display_number"
    export DISPLAY="$SNIPCASE_TEST_DISPLAY"
fi

# 2. Code that runs on several threads, under ThreadSanitizer: the core's thread tests and the
# clipboard readers of X11 (on the Xvfb above) and Wayland (against the suite's own compositor),
# whose threads meet Qt's. Only these suites and what they link are built. Qt itself is not
# instrumented: tests/tsan.supp holds what is reported inside it, never a frame of ours.
if [ "${SNIPCASE_SKIP_TSAN:-0}" != 1 ]; then
    cmake -G Ninja -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSNIPCASE_TSAN=ON \
        -DSNIPCASE_BENCH=OFF >/dev/null
    cmake --build build/tsan -j "$jobs" --target WrenCoreThreadTests WrenPlatformX11Tests \
        WrenPlatformWaylandTests
    # The suites start their helpers (xclip, the X11 helper) with QProcess from a process that
    # has threads; the child only sets up and runs exec, which the sanitizer would stop at.
    # The log window's test runs no thread of ours, only Qt's D-Bus connection thread.
    (unset WAYLAND_DISPLAY WAYLAND_SOCKET
     export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$root/tests/tsan.supp"
     ctest --test-dir build/tsan -L threads -E X11LogPopUp --output-on-failure -j "$jobs" \
         --no-tests=error)
fi

# 3. The Debian package, from a release build without sanitizers, tests or benchmarks.
if [ "${SNIPCASE_SKIP_PACKAGE:-0}" != 1 ]; then
    # Without dpkg-shlibdeps the package would depend on nothing.
    command -v dpkg-shlibdeps >/dev/null || { echo "dpkg-dev is missing" >&2; exit 1; }
    cmake -G Ninja -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DSNIPCASE_BENCH=OFF >/dev/null
    cmake --build build/package -j "$jobs"
    rm -f build/package/snipcase_*.deb
    (cd build/package && cpack -G DEB >/dev/null)
    "$root/scripts/check-package.sh" build/package
    # The fakes of the platform services are for tests only: the packaged program has none.
    # (The program's own class shows that the symbols are there to be looked at.)
    symbols=$(nm -C build/package/app/snipcase)
    grep -q 'Snipcase::TMainForm::' <<<"$symbols" || { echo "no symbols in the program" >&2; exit 1; }
    if grep -E '(Wren[A-Za-z]*|Snipcase)::[A-Za-z_:]*Fake' <<<"$symbols"; then
        echo "the packaged program contains fakes" >&2; exit 1
    fi
fi

# 4. Everything else, under ASan and UBSan.
cmake -G Ninja -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DSNIPCASE_SANITIZE=ON \
    -DSNIPCASE_BENCH=ON >/dev/null
cmake --build build/asan -j "$jobs"

# The suites choose their display themselves: a Wayland session of the caller's must not reach
# them (the Wayland end-to-end suite starts a headless sway of its own for each test).
unset WAYLAND_DISPLAY WAYLAND_SOCKET
ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 600
