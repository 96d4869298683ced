#!/usr/bin/env bash
# Peak resident memory of the report command and of the window, measured
# with /usr/bin/time, and where the window's memory goes: the same report
# put into a bare QString, a bare QTextDocument and a bare QPlainTextEdit,
# and the window once the whole report has been shown page by page.
#
# A block (a line) of a QTextDocument gets a QTextLayout, which it keeps,
# when it is first painted, and every block gets one at once when the view
# relays out the document, as it does when the viewport's width changes
# (the vertical scroll bar appearing is enough): hence the rows with the
# scroll bars as needed and with the report paged through.
#
#   bash bench/memory.sh [BUILD_DIR] [--page-through-all]
#
# BUILD_DIR defaults to build (a release build with the benchmarks). Paging
# through the whole 1..5000 report paints some 13,000 pages and takes about
# two minutes, so by default it is done for 1..1000 only; --page-through-all
# adds 1..5000.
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
text_5000=$("$report" 1 5000 | wc -c)
text_1000=$("$report" 1 1000 | wc -c)
lines_5000=$("$report" 1 5000 | wc -l)
lines_1000=$("$report" 1 1000 | wc -l)

command_peak=$(peak "$report" 1 10000)
bare_app=$(peak "$driver" --into=string 1 0)
idle_window=$(peak "$driver" 100 99)
window=$(peak "$driver" 1 5000)
string=$(peak "$driver" --into=string 1 5000)
document=$(peak "$driver" --into=document 1 5000)
plain_layout=$(peak "$driver" --into=plain-layout 1 5000)
edit=$(peak "$driver" --into=edit 1 5000)
edit_bars=$(peak "$driver" --into=edit-bars-as-needed 1 5000)
window_1000=$(peak "$driver" 1 1000)
paged_1000=$(peak "$driver" --page-through 1 1000)

echo "report command, 1..10000 to /dev/null ($(mb "$text_10000") MB of text)"
echo "  peak $(mb "$command_peak") MB (target: under 30 MB)"
echo
echo "window, 1..5000: $(mb "$text_5000") MB of text in $lines_5000 lines"
printf '  %-44s %9s %9s\n' "" "peak MB" "x text"
row() { printf '  %-44s %9s %9s\n' "$1" "$(mb "$2")" "$(ratio "$2" "$text_5000")"; }
row "Qt application, no window" "$bare_app"
row "window after start-up (100..105)" "$idle_window"
row "window after the run" "$window"
row "  the run's part (above the window's start)" $((window - idle_window))
row "bare QString of the report (UTF-16)" "$string"
row "bare QTextDocument, no layout" "$document"
row "bare QTextDocument, plain-text layout" "$plain_layout"
row "bare QPlainTextEdit set up as the report box" "$edit"
row "  the same, scroll bars as needed" "$edit_bars"
echo "  target: a report box takes no more than about 5 times its text"
echo
per_line=$(( (paged_1000 - window_1000) / lines_1000 ))
echo "window, 1..1000 ($(mb "$text_1000") MB, $lines_1000 lines), paged through to the end:"
echo "  after the run $(mb "$window_1000") MB, paged through $(mb "$paged_1000") MB:" \
    "$per_line bytes for every line shown"
if [ "$all" = 1 ]; then
    paged_5000=$(peak "$driver" --page-through 1 5000)
    echo "window, 1..5000, paged through to the end: $(mb "$paged_5000") MB," \
        "$(ratio "$paged_5000" "$text_5000") x text"
fi
