#!/bin/sh
# Starts Velgor under a virtual X server and saves a screenshot of the screen,
# which is as large as the window (there is no window manager, so no frame).
# Usage: tools/screenshot.sh [output.png]   (default docs/screenshot.png)
# Needs xvfb and imagemagick; builds nothing: set VELGOR_BIN to the program,
# else build/app/velgor is used.
set -eu

out=${1:-docs/screenshot.png}
bin=${VELGOR_BIN:-build/app/velgor}
[ -x "$bin" ] || { echo "no program at $bin (set VELGOR_BIN)" >&2; exit 1; }
mkdir -p "$(dirname "$out")"

# One shell under the virtual server: start the program, wait until its
# window is up, take the picture, end the program.
xvfb-run --auto-servernum --server-args="-screen 0 792x576x24" sh -c '
    "$0" & pid=$!
    sleep "${VELGOR_SHOT_DELAY:-3}"
    import -window root "$1"
    kill "$pid"
' "$bin" "$out"
echo "saved $out"
