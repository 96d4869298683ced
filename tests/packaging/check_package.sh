#!/usr/bin/env bash
# Builds the Debian package of a build folder and checks what it holds:
# every installed file, the dependencies, that the programs run from an
# unpacked copy, that lintian finds nothing wrong with it, and that the
# AppStream metainfo, the desktop entry and the manual pages are valid.
# Usage: check_package.sh BUILD_DIR SOURCE_DIR VERSION
# Exits 77, which ctest counts as skipped, when a tool it needs is missing.
set -euo pipefail
build=$1
source=$2
version=$3

for tool in cpack dpkg-deb lintian appstreamcli desktop-file-validate file man gzip; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (bash tools/setup.sh installs it)"
        exit 77
    fi
done

desktop-file-validate "$source/packaging/velgor.desktop"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/velgor_"$version"_*.deb)

contents=$(dpkg-deb --contents "$deb")
metainfo=./usr/share/metainfo/io.github.velgor.velgor.metainfo.xml
expected=(
    ./usr/bin/velgor
    ./usr/bin/velgor-report
    ./usr/share/applications/velgor.desktop
    ./usr/share/doc/velgor/copyright
    ./usr/share/doc/velgor/changelog.gz
    ./usr/share/man/man1/velgor.1.gz
    ./usr/share/man/man1/velgor-report.1.gz
    "$metainfo"
)
for size in 16 32 48 256; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/velgor.png")
done
for file in "${expected[@]}"; do
    if ! grep -q " $file\$" <<<"$contents"; then
        echo "missing from the package: $file"
        exit 1
    fi
done

info=$(dpkg-deb --info "$deb")
for dependency in libqt6widgets6 libqt6gui6 libqt6core6 fonts-liberation qt6-translations-l10n; do
    if ! grep -q "Depends:.*$dependency" <<<"$info"; then
        echo "the package does not depend on $dependency"
        exit 1
    fi
done
grep -q "Version: $version" <<<"$info"

# Errors and warnings fail. A maintainer without an address, the default
# when DEBEMAIL was not set at configure time, is the one thing let through:
# lintian calls it malformed, and the changelog's trailer with it.
maintainer=$(dpkg-deb --field "$deb" Maintainer)
suppressed=()
if [[ $maintainer != *"<"*"@"*">"* ]]; then
    suppressed=(--suppress-tags malformed-contact,syntax-error-in-debian-changelog)
    echo "note: the maintainer \"$maintainer\" has no address, which lintian flags;" \
        "configure with -DVELGOR_PACKAGE_MAINTAINER=\"Name <address>\" to give one"
fi
if ! lintian --fail-on error,warning "${suppressed[@]}" "$deb" 2>/dev/null; then
    echo "lintian finds errors or warnings in $(basename "$deb")"
    exit 1
fi

root="$out/root"
dpkg-deb -x "$deb" "$root"
"$root/usr/bin/velgor-report" --version | grep -qx "velgor-report $version"
"$root/usr/bin/velgor-report" 5 5 | grep -q "2 Quadratzahlen:  1 +  4"
for size in 16 32 48 256; do
    file "$root/usr/share/icons/hicolor/${size}x${size}/apps/velgor.png" |
        grep -q "PNG image data, $size x $size"
done
desktop-file-validate "$root/usr/share/applications/velgor.desktop"
appstreamcli validate --no-net --pedantic "$root/$metainfo"
grep -q "<release version=\"$version\"" "$root/$metainfo"
zcat "$root/usr/share/doc/velgor/changelog.gz" | head -n 1 | grep -q "^velgor ($version) "

# The manual pages render without a complaint, and velgor-report's gives
# an entry to every option and exit status that its --help lists.
for page in "$root"/usr/share/man/man1/*.1.gz; do
    complaints=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    if [ -n "$complaints" ]; then
        echo "$(basename "$page"): $complaints"
        exit 1
    fi
done
manual=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$root/usr/share/man/man1/velgor-report.1.gz" 2>/dev/null)
help=$("$root/usr/bin/velgor-report" --help)
options=$(grep -oE '^  (-[a-z-]*(, )?)+' <<<"$help" | tr ',' '\n' | tr -d ' ')
statuses=$(sed -n '/^Exit-Status:/,$p' <<<"$help" | grep -oE '^  [0-9]+' | tr -d ' ')
[ -n "$options" ] && [ -n "$statuses" ]
options_section=$(sed -n '/^OPTIONS/,/^[A-Z]/p' <<<"$manual")
for option in $options; do
    if ! grep -qE -- "^ +(-[a-z-]+, )*$option(,| |$)" <<<"$options_section"; then
        echo "the manual page of velgor-report does not name $option"
        exit 1
    fi
done
exit_section=$(sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<<"$manual")
for status in $statuses; do
    if ! grep -qE "^ +$status +" <<<"$exit_section"; then
        echo "the manual page of velgor-report does not give exit status $status"
        exit 1
    fi
done
echo "package $(basename "$deb") holds ${#expected[@]} expected files; lintian, appstreamcli and man are content"
