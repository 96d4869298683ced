#!/usr/bin/env bash
# Peak resident memory of the report command and of the window, measured
# with /usr/bin/time: the window at start-up, after a run over 1..10000
# (153 MB of text) and after that report has been shown page by page, each
# held against the size of its text; and, for comparison, a bare
# QPlainTextEdit (what the report box used to be) taking the report of
# 1..5000.
#
#   bash bench/memory.sh [BUILD_DIR] [--page-through-all]
#
# BUILD_DIR defaults to build (a release build with the benchmarks). Paging
# through the whole 1..10000 report paints some 51,000 pages and takes about
# a minute and a half, so by default it is done for 1..1000 only;
# --page-through-all adds 1..10000.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
all=0
for arg in "$@"; do
    case "$arg" in
        --page-through-all) all=1 ;;
        *) build="$arg" ;;
    esac
done
report="$build/tools/velgor-report"
driver="$build/bench/window/window_driver"
for program in "$report" "$driver"; do
    if [ ! -x "$program" ]; then
        echo "missing $program: build with -DVELGOR_BENCH=ON first" >&2
        exit 1
    fi
done
export QT_QPA_PLATFORM=offscreen

# Peak resident size in bytes of the command given.
peak() {
    local out
    out=$(mktemp)
    /usr/bin/time -o "$out" -f '%M' "$@" >/dev/null 2>&1
    echo $(($(tail -n 1 "$out") * 1024))
    rm -f "$out"
}
mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

text_10000=$("$report" 1 10000 | wc -c)
lines_10000=$("$report" 1 10000 | wc -l)
text_5000=$("$report" 1 5000 | wc -c)
text_1000=$("$report" 1 1000 | wc -c)

command_peak=$(peak "$report" 1 10000)
bare_app=$(peak "$driver" --into=string 1 0)
idle_window=$(peak "$driver" 100 99)
window=$(peak "$driver" 1 10000)
window_1000=$(peak "$driver" 1 1000)
paged_1000=$(peak "$driver" --page-through 1 1000)
window_5000=$(peak "$driver" 1 5000)
edit_5000=$(peak "$driver" --into=edit 1 5000)

echo "report command, 1..10000 to /dev/null ($(mb "$text_10000") MB of text)"
echo "  peak $(mb "$command_peak") MB (target: under 30 MB)"
echo
row() { printf '  %-52s %9s\n' "$1" "$(mb "$2")"; }
echo "window, 1..10000: $(mb "$text_10000") MB of text in $lines_10000 lines (peak MB)"
row "Qt application, no window" "$bare_app"
row "window after start-up (100..105)" "$idle_window"
row "window after the run" "$window"
above=$((window - idle_window))
row "  the run's part (above the window's start)" "$above"
row "  of which beyond the text" $((above - text_10000))
if [ "$all" = 1 ]; then
    paged=$(peak "$driver" --page-through 1 10000)
    row "window after paging through all of it" "$paged"
    row "  beyond the text, above the window's start" $((paged - idle_window - text_10000))
fi
echo "  target: the run's part at most the text plus 64 MB, paged through or not"
echo
echo "window, 1..1000 ($(mb "$text_1000") MB): after the run $(mb "$window_1000") MB," \
    "paged through to the end $(mb "$paged_1000") MB"
echo
echo "1..5000 ($(mb "$text_5000") MB of text): the window $(mb "$window_5000") MB" \
    "($(ratio $((window_5000 - idle_window)) "$text_5000") x text above its start)," \
    "a bare QPlainTextEdit $(mb "$edit_5000") MB" \
    "($(ratio $((edit_5000 - bare_app)) "$text_5000") x text above the bare application)"
