#!/usr/bin/env bash
# Compares velgor-report --counts with the lines of the report itself,
# counted as it streams past, for numbers whose report is gigabytes long:
#   bash bench/counts_against_report.sh BUILD_DIR [N ...]
# Prints one line per number and exits 1 at the first difference.
set -euo pipefail
build=${1:?build directory}
shift
numbers=("$@")
[ ${#numbers[@]} -gt 0 ] || numbers=(1000001 4194304 4194305 99999989 999999999 2147483647)
report=$build/tools/velgor-report
counter=$build/bench/count_report_lines
status=0
for n in "${numbers[@]}"; do
    counted=$("$report" --lf "$n" "$n" | "$counter" | tail -n 1)
    computed=$("$report" --counts "$n" "$n" | tail -n 1)
    if [ "$counted" = "$computed" ]; then
        echo "same   $computed"
    else
        echo "differ listed: $counted  counted: $computed"
        status=1
    fi
done
exit $status
