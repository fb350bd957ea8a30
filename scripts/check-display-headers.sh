#!/usr/bin/env bash
# Fails when a source file outside the display systems' own code includes a header of xcb, Xlib
# (X11/...) or Wayland. The program's layers reach a display system only through the interfaces
# of platform/; the build keeps platform/x11/ and platform/wayland/ private to WrenPlatform, and
# this check keeps the system headers in those folders.
#
# Allowed: platform/x11/ and platform/wayland/, and the tests, test helper programs and
# benchmarks that drive a display themselves (they list their display system with
# snipcase_display_backend or link its client library).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

allowed=(
    platform/x11/
    platform/wayland/
    tests/platform/x11/
    tests/platform/wayland/
    tests/e2e/wayland/
    tests/e2e/clipboard_owner.cpp # an X11 client that owns the clipboard in a chosen way
    tests/e2e/iconify_agent.cpp   # the iconify handling of a window manager, which Xvfb lacks
    tests/e2e/support/support_Snipcase.cpp # waits for the X server to see a copy's new owner
    bench/x11/
    # Keysym numbers only (X11/keysymdef.h, X11/XF86keysym.h: constants, no library): the names
    # hot keys are given in on X11 and through the desktop portal alike.
    platform/Platform.VirtualKeys.cpp
)

is_allowed() {
    local file=$1 prefix
    for prefix in "${allowed[@]}"; do
        [[ $file == "$prefix"* ]] && return 0
    done
    return 1
}

status=0
while IFS= read -r -d '' file; do
    file=${file#./}
    is_allowed "$file" && continue
    if hits=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](xcb/|X11/|wayland-)' "$file"); then
        while IFS= read -r hit; do
            echo "$file:$hit: a display system's header outside platform/x11/ and platform/wayland/" >&2
        done <<<"$hits"
        status=1
    fi
done < <(find app bench core FrameVCL fuzz platform tests \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0)
exit $status
