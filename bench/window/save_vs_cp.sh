#!/bin/sh
# Saving a report from the window against cp of a file of the same size on
# the same disk, in turn: the window's save to a new name (the report on
# disk, copied file to file), cp alone, and cp followed by sync of the copy,
# which is what a save over an existing file waits for.
#
#   bench/window/save_vs_cp.sh BUILD_DIR DIR [START LAST] [ROUNDS]
#
# DIR is the disk to measure on: the report's block file, the saved file
# and the copies all go there. Defaults: 999999999 999999999 (4.44 GB), 3.
set -eu
build=$1
dir=$2
start=${3:-999999999}
last=${4:-999999999}
rounds=${5:-3}
driver="$build/bench/window/window_driver"
mkdir -p "$dir/cache"
export XDG_CACHE_HOME="$dir/cache"
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
now() { date +%s.%N; }
for round in $(seq "$rounds"); do
    rm -f "$dir/Bericht.txt" "$dir/copy.txt"
    save=$("$driver" --save-to="$dir/Bericht.txt" "$start" "$last")
    sync
    t0=$(now); cp "$dir/Bericht.txt" "$dir/copy.txt"; t1=$(now)
    sync "$dir/copy.txt"; t2=$(now)
    echo "round $round: save $save s, cp $(seconds "$t0" "$t1") s, cp+sync $(seconds "$t0" "$t2") s" \
        "($(stat -c %s "$dir/Bericht.txt") bytes)"
done
rm -f "$dir/Bericht.txt" "$dir/copy.txt"
