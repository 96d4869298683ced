#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and the address and
# undefined-behaviour sanitizers, then runs each for SECONDS (default 60) on
# a working copy of its seed corpus. Any finding fails the script; the input
# that caused it is kept under build-fuzz/findings/.
#
# Usage: bash tests/fuzz/run.sh [SECONDS]
#   SECONDS = 0 runs every seed once and stops: a quick regression check.
# The compiler is clang++ unless FUZZ_CXX names another clang.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-60}
if ! [[ $seconds =~ ^[0-9]+$ ]]; then
    echo "usage: bash tests/fuzz/run.sh [SECONDS]" >&2
    exit 2
fi

cxx=${FUZZ_CXX:-clang++}
if ! command -v "$cxx" >/dev/null; then
    echo "fuzz: $cxx not found; tools/setup.sh installs clang and libclang-rt-dev" >&2
    exit 1
fi

# Each target and the longest input it is given: field texts with long digit
# rows, and a range plus a short script.
targets=(field_value range_run)
declare -A max_len=([field_value]=4096 [range_run]=256)

out=build-fuzz
mkdir -p "$out/obj" "$out/logs"
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fno-sanitize-recover=all
    -Wall -Wextra -Werror -Iengine -Itests/reference -Itests/engine -Itests/fuzz)

# The engine and the reference code get coverage instrumentation but not
# libFuzzer's main, which only the linked targets take.
echo "fuzz: building with $("$cxx" --version | head -n 1)"
pids=()
objects=()
for source in engine/*/*.cpp tests/reference/*.cpp; do
    object="$out/obj/$(basename "$(dirname "$source")")_$(basename "$source" .cpp).o"
    objects+=("$object")
    "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link,address,undefined -c "$source" -o "$object" &
    pids+=($!)
done
for pid in "${pids[@]}"; do
    wait "$pid"
done
for name in "${targets[@]}"; do
    "$cxx" "${flags[@]}" -fsanitize=fuzzer,address,undefined "tests/fuzz/${name}_fuzzer.cpp" \
        "${objects[@]}" -o "$out/${name}_fuzzer"
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

final_stat() {  # the value of one of libFuzzer's final statistics in a log
    sed -n "s/^stat::$1: *//p" "$2" | tail -n 1
}

failed=()
for name in "${targets[@]}"; do
    work="$out/corpus/$name"
    findings="$out/findings/$name"
    log="$out/logs/$name.log"
    mkdir -p "$work" "$findings"
    cp tests/fuzz/corpus/"$name"/* "$work"/
    before=$(find "$work" -type f | wc -l)
    # The per-input timeout only catches hangs: a slow or loaded machine
    # must not turn a slow input into a finding.
    args=(-max_len="${max_len[$name]}" -timeout=300 -rss_limit_mb=2048
        -artifact_prefix="$findings/" -print_final_stats=1)
    if [ -f "tests/fuzz/$name.dict" ]; then
        args+=(-dict="tests/fuzz/$name.dict")
    fi
    if [ "$seconds" -eq 0 ]; then
        args+=(-runs=0)
        what="seeds only"
    else
        args+=(-max_total_time="$seconds")
        what="$seconds s"
    fi
    if "$out/${name}_fuzzer" "${args[@]}" "$work" >"$log" 2>&1; then
        after=$(find "$work" -type f | wc -l)
        echo "fuzz: $name: $what, $(final_stat number_of_executed_units "$log") inputs run," \
            "corpus $before -> $after inputs, peak $(final_stat peak_rss_mb "$log") MB: no findings"
    else
        echo "fuzz: $name: FINDING ($what); log $log, input kept in $findings/:"
        grep -E -A 3 "CHECK FAILED|ERROR: |runtime error" "$log" | head -n 30 || true
        failed+=("$name")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: findings in: ${failed[*]}" >&2
    exit 1
fi
