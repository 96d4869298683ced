#!/usr/bin/env bash
# Installs what is missing, builds Velgor and opens its window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELGOR_BENCH=OFF
cmake --build build --target velgor velgor-report
exec ./build/app/velgor
