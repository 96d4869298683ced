#!/usr/bin/env bash
# Installs what is missing, then checks the formatting, builds and runs
# every test: the release build, the address and undefined-behaviour
# sanitizer build, and the fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
echo "all sources formatted"

echo "== release build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELGOR_BENCH=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== sanitizer build (address, undefined behaviour)"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELGOR_SANITIZE=ON -DVELGOR_BENCH=OFF
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

if [ -f tests/fuzz/run.sh ]; then
    echo "== fuzz targets"
    bash tests/fuzz/run.sh "${VELGOR_FUZZ_SECONDS:-60}"
fi
