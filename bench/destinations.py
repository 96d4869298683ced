#!/usr/bin/env python3
"""velgor-report against `head -c` of the same number of bytes from
/dev/zero, against `head -c` of a file that holds the report (the same
bytes, read from the page cache) and against a plain writer of 256 KB
pieces of zeros (`dd bs=256K`),
side by side and in turn, into each destination: /dev/null, a pipe
(`| cat >/dev/null`), a file on the disk and a file in /dev/shm. Each range
is run as it is and pinned to two processors (`taskset -c 0,1`; the pin
covers the whole shell line, `cat` included).

    bench/destinations.py [--quick] [--runs N] [--disk-dir DIR] [--into NAME]...
                          [--range START LAST]... [--pinned both|no|only]
                          [--base REPORT] [--busy N] [BUILD_DIR]

BUILD_DIR defaults to build. The file on the disk is written in a temporary
directory under DIR (by default BUILD_DIR), which must not be a tmpfs or a
ramfs; the largest report takes 6.3 GB there and in /dev/shm for the length
of one run. --quick takes 1..10000 and 999999999 with one run each;
--range, --into (null, pipe, file, shm) and --pinned pick the rows and
columns to run.

Each cell is the median of N runs (default 5) of the wall time, the
fastest and the slowest run in brackets, the slowest over the fastest,
the processor time of the whole shell line as a share of one processor
(the process's and its children's, from wait4), and the one-minute load
average before and after the cell's runs. The commands run in turn, one of
each a round, so that a change in the machine's load falls on all of them.
The last rows of each range are the command's time over that of `head -c`
(of zeros, and of the same bytes) and over that of the 256 KB writer, run by run within a round, as the
median (lowest–highest). --base adds another build's velgor-report (main's,
say) to each round, and the command's time over its time. --busy N runs N
busy loops all the while, so that the load is known to be at least N.

A file in /dev/shm is all fresh memory, for `head` as for the command, and
on a virtual machine fresh memory can cost several times more on one day
than on another; the first and last lines give its rate at the time.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing left beside the scripts
from window_xvfb import touch_seconds  # noqa: E402  (beside this script)

FRESH_BYTES = 1 << 30

RANGES = [("1", "10000"), ("1", "30000"), ("999999999", "999999999"),
          ("2147483647", "2147483647")]
QUICK_RANGES = [("1", "10000"), ("999999999", "999999999")]
PINS = [None, "0,1"]
MEMORY_FILE_SYSTEMS = {"tmpfs", "ramfs"}


def file_system(path):
    return subprocess.run(["stat", "-f", "-c", "%T", path], capture_output=True, text=True,
                          check=True).stdout.strip()


def timed(line, pin):
    """Wall seconds and processor seconds of one shell line."""
    argv = ["bash", "-c", line]
    if pin:
        argv = ["taskset", "-c", pin] + argv
    started = time.perf_counter()
    child = subprocess.Popen(argv)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - started
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"failed ({child.returncode}): {line}")
    return wall, usage.ru_utime + usage.ru_stime


def destinations(disk_dir, shm_dir):
    """Key, name, the shell redirection that sends a line's output there, and
    the file to remove after each run (outside the timing)."""
    disk_file = os.path.join(disk_dir, "out")
    shm_file = os.path.join(shm_dir, "out")
    return [("null", "/dev/null", ">/dev/null", None),
            ("pipe", "a pipe", "| cat >/dev/null", None),
            ("file", "a file on disk", f">{disk_file}", disk_file),
            ("shm", "/dev/shm", f">{shm_file}", shm_file)]


def measure(lines, into, leftover, pin, runs):
    """Each of the shell lines in turn, `runs` rounds."""
    results = {name: [] for name in lines}
    for _ in range(runs):
        for name, line in lines.items():
            if leftover:
                # Made again each time, should a cleaner of /dev/shm have taken it.
                os.makedirs(os.path.dirname(leftover), exist_ok=True)
            results[name].append(timed(f"{line} {into}", pin))
            if leftover and os.path.exists(leftover):
                os.remove(leftover)
    return results


def median(pairs):
    wall = statistics.median(p[0] for p in pairs)
    cpu = statistics.median(p[1] for p in pairs)
    return wall, cpu


def cell(pairs, loads):
    wall, cpu = median(pairs)
    if wall <= 0:
        return "0 s"
    walls = [p[0] for p in pairs]
    return (f"{wall:.3f} s ({min(walls):.3f}–{max(walls):.3f}, ×{max(walls) / min(walls):.2f}), "
            f"{100 * cpu / wall:.0f}% CPU, load {loads[0]:.1f}–{loads[1]:.1f}")


def ratio_cell(numerators, denominators):
    """Run by run within a round, then the median: a round's load falls on both."""
    each = [c[0] / max(r[0], 1e-6) for c, r in zip(numerators, denominators)]
    return f"{statistics.median(each):.2f}× ({min(each):.2f}–{max(each):.2f})"


def fresh_memory_line():
    seconds = touch_seconds(FRESH_BYTES)
    return (f"fresh memory: {FRESH_BYTES >> 20} MB touched, a page at a time, in "
            f"{seconds:.3f} s ({FRESH_BYTES / seconds / 1e9:.2f} GB/s)")


def print_range(report, base, start, last, places, pin, runs, same_dir):
    """The range's rows: the commands and the ratios."""
    same = os.path.join(same_dir, "report")
    # The report itself, for `head -c` of the same bytes: on this machine
    # bytes read from the page cache pass through a pipe at about a third
    # of the rate of zeros, so both yardsticks are given.
    subprocess.run(f"{report} {start} {last} >{same}", shell=True, check=True)
    size = str(os.path.getsize(same))
    lines = {"command": f"exec {report} {start} {last}",
             "head": f"exec head -c {size} /dev/zero",
             "same": f"exec head -c {size} {same}",
             "writer": f"exec dd if=/dev/zero bs=256K count={size} iflag=count_bytes "
                       "status=none"}
    if base:
        lines["base"] = f"exec {base} {start} {last}"
    rows = {name: [] for name in lines}
    ratios = {name: [] for name in lines if name != "command"}
    for _, _, into, leftover in places:
        before = os.getloadavg()[0]
        results = measure(lines, into, leftover, pin, runs)
        loads = (before, os.getloadavg()[0])
        for name in lines:
            rows[name].append(cell(results[name], loads))
        for name in ratios:
            ratios[name].append(ratio_cell(results["command"], results[name]))
    label = f"{start}..{last}" if start != last else start
    print(f"| `velgor-report {start} {last}` ({int(size) / 1e6:.1f} MB) | "
          + " | ".join(rows["command"]) + " |")
    if base:
        print(f"| base: `{base}` | " + " | ".join(rows["base"]) + " |")
    print(f"| `head -c {size} /dev/zero` | " + " | ".join(rows["head"]) + " |")
    print(f"| `head -c {size} FILE`, the same bytes | " + " | ".join(rows["same"]) + " |")
    print(f"| `dd bs=256K` of as many bytes | " + " | ".join(rows["writer"]) + " |")
    print(f"| {label}: command / head | " + " | ".join(ratios["head"]) + " |")
    print(f"| {label}: command / head of the same bytes | " + " | ".join(ratios["same"]) + " |")
    print(f"| {label}: command / 256 KB writer | " + " | ".join(ratios["writer"]) + " |")
    if base:
        print(f"| {label}: command / base | " + " | ".join(ratios["base"]) + " |")
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--runs", type=int)
    parser.add_argument("--disk-dir")
    parser.add_argument("--range", nargs=2, action="append", metavar=("START", "LAST"),
                        help="only this range (may be given more than once)")
    parser.add_argument("--pinned", choices=["both", "no", "only"], default="both")
    parser.add_argument("--into", action="append", choices=["null", "pipe", "file", "shm"],
                        help="only this destination (may be given more than once)")
    parser.add_argument("--report", help="the command to run (default BUILD_DIR/tools/velgor-report)")
    parser.add_argument("--base", help="another velgor-report to run in turn with it")
    parser.add_argument("--busy", type=int, default=0,
                        help="this many busy loops (`while :; do :; done`) beside the runs, "
                             "for a known load; ended afterwards")
    parser.add_argument("build", nargs="?", default="build")
    args = parser.parse_args()
    loops = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(args.busy)]
    try:
        run(args)
    finally:
        for loop in loops:
            loop.kill()
            loop.wait()


def run(args):
    report = args.report or os.path.join(args.build, "tools", "velgor-report")
    for command in (report, args.base):
        if command and not os.access(command, os.X_OK):
            sys.exit(f"missing {command}: build first")
    runs = args.runs or (1 if args.quick else 5)
    ranges = [tuple(r) for r in args.range] if args.range else (
        QUICK_RANGES if args.quick else RANGES)
    pins = {"both": PINS, "no": PINS[:1], "only": PINS[1:]}[args.pinned]

    disk_dir = tempfile.mkdtemp(prefix="destinations-bench.", dir=args.disk_dir or args.build)
    shm_dir = tempfile.mkdtemp(prefix="destinations-bench.", dir="/dev/shm")
    # The report of the range, read again from the page cache by `head -c`.
    same_dir = tempfile.mkdtemp(prefix="destinations-bench.", dir=args.disk_dir or args.build)
    try:
        kind = file_system(disk_dir)
        if kind in MEMORY_FILE_SYSTEMS:
            sys.exit(f"{disk_dir} is on {kind}, not on a disk: give --disk-dir")
        print(f"file on disk: {kind}; /dev/shm: {file_system(shm_dir)}; {runs} run(s) each, "
              f"medians (fastest–slowest); {os.cpu_count()} processors, "
              f"load {os.getloadavg()[0]:.1f}, {args.busy} busy loop(s) beside")
        print(fresh_memory_line())
        places = [p for p in destinations(disk_dir, shm_dir) if not args.into or p[0] in args.into]
        for pin in pins:
            print()
            print(f"### {'pinned: taskset -c ' + pin if pin else 'all processors'}")
            print()
            print("| run | " + " | ".join(f"into {name}" for _, name, _, _ in places) + " |")
            print("|---" * (len(places) + 1) + "|")
            for start, last in ranges:
                print_range(report, args.base, start, last, places, pin, runs, same_dir)
        print()
        print(fresh_memory_line())
    finally:
        shutil.rmtree(disk_dir, ignore_errors=True)
        shutil.rmtree(shm_dir, ignore_errors=True)
        shutil.rmtree(same_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
