#!/usr/bin/env bash
# Checks the Debian package built in BUILD_DIR (cpack -G DEB): its name, its dependencies, its
# files, the validity of its desktop entry and AppStream metainfo, and that the program unpacked
# into a private root starts and tells its version.
set -euo pipefail
build=${1:?usage: check-package.sh BUILD_DIR}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/snipcase_${version}_amd64.deb"
fail() { echo "check-package: $*" >&2; exit 1; }
[ -f "$deb" ] || fail "no package $deb"

# Dependencies come from dpkg-shlibdeps: without them the package would install and not run.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libqt6widgets6 libqt6gui6 libqt6core6; do
    grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

# Every file the desktop needs, where it looks for it.
files=$(dpkg-deb -c "$deb" | awk '{print $NF}')
expected=(
    ./usr/bin/snipcase
    ./usr/share/applications/snipcase.desktop
    ./usr/share/metainfo/org.example.snipcase.metainfo.xml
    ./usr/share/icons/hicolor/scalable/apps/snipcase.svg
    ./usr/share/man/man1/snipcase.1.gz
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/snipcase.png")
done
for file in "${expected[@]}"; do
    grep -qxF "$file" <<<"$files" || fail "the package lacks $file"
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/snipcase.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.snipcase.metainfo.xml"
[ "$(head -c 4 "$root/usr/share/icons/hicolor/48x48/apps/snipcase.png" | tail -c 3)" = PNG ] ||
    fail "the 48x48 icon is not a PNG"
gzip -t "$root/usr/share/man/man1/snipcase.1.gz" || fail "the manual page is not gzip"

# The unpacked program, without a display and with a home of its own.
program="$root/usr/bin/snipcase"
[ -x "$program" ] || fail "$program is not executable"
if ldd "$program" | grep -q 'not found'; then
    fail "libraries missing: $(ldd "$program" | grep 'not found')"
fi
home="$root/home"
mkdir -p "$home"
set +e
output=$(env -i PATH=/usr/bin:/bin HOME="$home" timeout 20 "$program" --version 2>&1)
status=$?
set -e
[ "$status" = 0 ] || fail "snipcase --version failed ($status): $output"
grep -qF "$version" <<<"$output" || fail "snipcase --version printed: $output"
echo "check-package: $deb is complete"
