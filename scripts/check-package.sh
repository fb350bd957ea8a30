#!/usr/bin/env bash
# Checks the Debian package built in BUILD_DIR (cpack -G DEB): its name, its dependencies, its
# files, Debian's own checks (lintian), the validity of its desktop entry, AppStream metainfo and
# manual page, that it names no placeholder address, and that the program unpacked into a private
# root starts and tells its version.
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
[ "$(dpkg-deb -f "$deb" Recommends)" = qt6-wayland ] || fail "Recommends is not qt6-wayland"
[ "$(dpkg-deb -f "$deb" Suggests)" = syncthing ] || fail "Suggests is not syncthing"

# Every file the desktop needs, where it looks for it.
files=$(dpkg-deb -c "$deb" | awk '{print $NF}')
expected=(
    ./usr/bin/snipcase
    ./usr/share/applications/snipcase.desktop
    ./usr/share/metainfo/org.example.snipcase.metainfo.xml
    ./usr/share/icons/hicolor/scalable/apps/snipcase.svg
    ./usr/share/man/man1/snipcase.1.gz
    ./usr/share/snipcase/manual.html
    ./usr/share/doc/snipcase/copyright
    ./usr/share/doc/snipcase/changelog.gz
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
metainfo="$root/usr/share/metainfo/org.example.snipcase.metainfo.xml"
# Pedantic issues count as failures too: the software centres show what they complain about.
issues=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) ||
    fail "appstreamcli validate: $issues"
if grep -E '^[EWIP]: ' <<<"$issues"; then fail "appstreamcli validate --pedantic: issues above"; fi
appstream-util validate-relax --nonet "$metainfo" >/dev/null ||
    fail "appstream-util validate-relax: $(appstream-util validate-relax --nonet "$metainfo")"
# The newest release the software centres show, the changelog and the package tell one version.
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
zcat "$root/usr/share/doc/snipcase/changelog.gz" | head -n 1 | grep -qF "snipcase ($version)" ||
    fail "the changelog does not begin with version $version"
issues=$(mandoc -Tlint -Wwarning "$root/usr/share/man/man1/snipcase.1.gz" 2>&1) ||
    fail "mandoc -Tlint: $issues"
# Every error, warning and hardening note of Debian's own package check.
issues=$(lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" 2>&1) ||
    fail "lintian: $issues"
if grep -E '^[EW]: |hardening-' <<<"$issues"; then fail "lintian: issues above"; fi

# No placeholder address anywhere the user meets one: the program, the documents, the metainfo,
# the entries and the package's home page. The maintainer's address is the builder's to give
# (SNIPCASE_MAINTAINER), so a placeholder there is only reported. The component id
# org.example.snipcase names the desktop entry and the metainfo; it is a name, not an address.
placeholder='([a-z0-9-]+\.)*example\.(org|com|net)\b|\.example\b|://localhost\b'
found=$({ strings -n 6 "$root/usr/bin/snipcase"; dpkg-deb -f "$deb" Homepage
          find "$root/usr/share" -type f \( -name '*.html' -o -name '*.xml' -o -name '*.desktop' \
              -o -name copyright \) -exec cat {} +; zcat "$root"/usr/share/man/man1/*.gz; } |
        sed 's/org\.example\.snipcase//g' | grep -oiE "$placeholder" | sort -u || true)
[ -z "$found" ] || fail "placeholder addresses in the package: $found"
if dpkg-deb -f "$deb" Maintainer | grep -qiE "$placeholder"; then
    echo "check-package: note: the maintainer's address is a placeholder;" \
        "set SNIPCASE_MAINTAINER when you configure the build" >&2
fi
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
