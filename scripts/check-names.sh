#!/usr/bin/env bash
# Checks the names of the program's own code (app/, core/, FrameVCL/, platform/) with clang-tidy
# and the rules of .clang-tidy. A finding that scripts/check-names.baseline lists is known and
# kept for the reason given there; any other finding fails the check.
#
# Usage: scripts/check-names.sh BUILD_DIR [--list]
#   BUILD_DIR  a configured build tree (its compile_commands.json says how each file compiles)
#   --list     prints every finding in the baseline's form instead of checking
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build=${1:?usage: check-names.sh BUILD_DIR [--list]}
mode=${2:-check}
baseline="$root/scripts/check-names.baseline"

# The version decides what is found, as clang-format's decides the format.
clang-tidy --version | grep -q 'version 14\.' || { echo "clang-tidy 14 is needed" >&2; exit 1; }
[ -f "$build/compile_commands.json" ] || { echo "no compile_commands.json in $build" >&2; exit 1; }

# clang-tidy's own output, file by file; a file it cannot parse is an error of the check, not a
# file without findings.
output=$(mktemp)
trap 'rm -f "$output"' EXIT
run-clang-tidy -clang-tidy-binary "$(command -v clang-tidy)" -p "$build" -quiet -j "$(nproc)" \
    "^$root/(app|core|FrameVCL|platform)/" >"$output" 2>&1 || true
if grep -E '^[^ ]+:[0-9]+:[0-9]+: error: ' "$output" >&2; then
    echo "clang-tidy could not read the files above" >&2
    exit 1
fi
# One line per finding: the file (relative to the checkout), then the message without its line,
# so that a finding stays the same finding when lines move. run-clang-tidy always asks for colour.
sed -i 's/\x1b\[[0-9;]*m//g' "$output"
findings=$(sed -nE "s|^$root/([^:]+):[0-9]+:[0-9]+: warning: (.*) \[readability-identifier-naming\]$|\1: \2|p" \
    "$output" | sort -u)

if [ "$mode" = --list ]; then
    printf '%s\n' "$findings"
    exit 0
fi

known=$(grep -vE '^(#|$)' "$baseline" | sed -E 's/[[:space:]]+#.*$//' | sort -u)
new=$(comm -23 <(printf '%s\n' "$findings" | sed '/^$/d') <(printf '%s\n' "$known"))
if [ -n "$new" ]; then
    echo "Names that break the rules of .clang-tidy (see CONTRIBUTING.md, \"Names\"):" >&2
    printf '%s\n' "$new" >&2
    exit 1
fi
