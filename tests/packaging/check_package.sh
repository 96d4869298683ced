#!/usr/bin/env bash
# Builds the Debian package of a build folder and checks what it holds:
# every installed file, the dependencies, and that the programs run from an
# unpacked copy. Usage: check_package.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1
source=$2
version=$3

desktop-file-validate "$source/packaging/velgor.desktop"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/velgor_"$version"_*.deb)

contents=$(dpkg-deb --contents "$deb")
expected=(
    ./usr/bin/velgor
    ./usr/bin/velgor-report
    ./usr/share/applications/velgor.desktop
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
for dependency in libqt6widgets6 libqt6gui6 libqt6core6 fonts-liberation; do
    if ! grep -q "Depends:.*$dependency" <<<"$info"; then
        echo "the package does not depend on $dependency"
        exit 1
    fi
done
grep -q "Version: $version" <<<"$info"

root="$out/root"
dpkg-deb -x "$deb" "$root"
"$root/usr/bin/velgor-report" --version | grep -qx "velgor-report $version"
"$root/usr/bin/velgor-report" 5 5 | grep -q "2 Quadratzahlen:  1 +  4"
for size in 16 32 48 256; do
    file "$root/usr/share/icons/hicolor/${size}x${size}/apps/velgor.png" |
        grep -q "PNG image data, $size x $size"
done
desktop-file-validate "$root/usr/share/applications/velgor.desktop"
echo "package $(basename "$deb") holds ${#expected[@]} expected files"
