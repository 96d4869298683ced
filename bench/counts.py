#!/usr/bin/env python3
"""velgor-report --counts at the sizes it is meant for, each as a whole
command into /dev/null, with the listing's own line count beside it where
the report is small enough to list:

    bench/counts.py [--runs N] [--no-listing] [BUILD_DIR]

BUILD_DIR defaults to build. Each figure is the median of N runs (default
5, after one run not counted) of the wall time and of the peak resident
memory (from /usr/bin/time, whose own small image is the floor: a forked
Python would count its own megabytes). "listing" is `velgor-report --lf START LAST` piped
into bench/count_report_lines, which counts the report's lines by group:
the same table found by listing every way, run once.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

TARGETS = [  # range, the target for the whole command
    (("2147483647", "2147483647"), "10 ms"),
    (("1000000000001", "1000000000001"), "1 s"),
    (("1000000000000001", "1000000000000001"), "30 s"),
    (("1", "1000000"), "5 s"),
    (("999999999", "999999999"), None),
    (("9007199254740992", "9007199254740992"), None),
]
LISTABLE = {("2147483647", "2147483647"), ("999999999", "999999999")}


def timed(argv, shell=False):
    """Wall seconds and peak memory in MB of one run, output thrown away."""
    if shell:
        argv = ["bash", "-c", argv]
    with tempfile.NamedTemporaryFile("r") as figures, open(os.devnull, "wb") as null:
        started = time.perf_counter()
        status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", figures.name] + argv,
                                stdout=null).returncode
        wall = time.perf_counter() - started
        if status != 0:
            sys.exit(f"{argv} failed with status {status}")
        peak = int(figures.read().split()[-1])
    return wall, peak / 1024


def seconds(value):
    return f"{value * 1000:.1f} ms" if value < 1 else f"{value:.2f} s"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--no-listing", action="store_true")
    args = parser.parse_args()
    command = os.path.join(args.build, "tools", "velgor-report")
    counter = os.path.join(args.build, "bench", "count_report_lines")
    print("| range | target | --counts wall (median) | peak memory | listing counted |")
    print("|---|---|---|---|---|")
    for (start, last), target in TARGETS:
        argv = [command, "--counts", start, last]
        timed(argv)
        runs = [timed(argv) for _ in range(args.runs)]
        wall = statistics.median(run[0] for run in runs)
        memory = statistics.median(run[1] for run in runs)
        listing = "–"
        if not args.no_listing and (start, last) in LISTABLE:
            line = f"{command} --lf {start} {last} | {counter}"
            listing = seconds(timed(line, shell=True)[0])
        print(f"| {start}..{last} | {target or '–'} | {seconds(wall)} | {memory:.0f} MB "
              f"| {listing} |")


if __name__ == "__main__":
    main()
