#!/bin/sh
# Compares the report bytes of this build with another build's, for the
# ranges where the sieve, the tables and the edges of the methods meet.
# Usage: bench/same_bytes.sh OTHER_VELGOR_REPORT [THIS_VELGOR_REPORT]
set -eu
other=$1
this=${2:-build/tools/velgor-report}
status=0
for range in "1 3000" "999999999 999999999" "2147483640 2147483647" "0 0" \
    "4194300 4194306" "1 30000" "100000001 100000001" "2147483647 2147483647" \
    "--lf 1 3000"; do
    # shellcheck disable=SC2086
    mine=$("$this" $range | md5sum)
    # shellcheck disable=SC2086
    theirs=$("$other" $range | md5sum)
    if [ "$mine" = "$theirs" ]; then
        echo "same      $range"
    else
        echo "DIFFERENT $range"
        status=1
    fi
done
exit $status
