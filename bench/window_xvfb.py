#!/usr/bin/env python3
"""The real window (app/velgor) under a virtual X server, from the press of
"Berechnen" to idle, timed by the process's processor time and by the wall
clock (bench/window/xvfb_run.py does one such run), beside what the same
range costs without a window:

- 1..10000 against velgor-report into /dev/null plus the time to touch as
  many bytes of fresh memory, a page at a time;
- 999999999 against velgor-report into a file on the disk.

    bench/window_xvfb.py [--quick] [--runs N] [BUILD_DIR]

BUILD_DIR defaults to build; the report's file and the command's file are
written under it (it must be on a disk, not a tmpfs). --quick takes
1..10000 alone with one run. Needs xvfb and xdotool. Prints the medians of
N runs (default 3) of each, in turn.
"""
import argparse
import mmap
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing left beside the scripts
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "window"))
import xvfb_run  # noqa: E402  (beside this script)

PAGE = mmap.PAGESIZE


def command_seconds(report, start, last, into):
    started = time.perf_counter()
    with open(into, "wb") as out:
        subprocess.run([report, start, last], stdout=out, check=True)
    return time.perf_counter() - started


def touch_seconds(size):
    """Fresh anonymous memory of `size` bytes, one write per page."""
    started = time.perf_counter()
    memory = mmap.mmap(-1, size)
    for at in range(0, size, PAGE):
        memory[at] = 1
    seconds = time.perf_counter() - started
    memory.close()
    return seconds


def window_run(program, cache_root, start, last):
    with tempfile.TemporaryDirectory(dir=cache_root) as cache:
        return xvfb_run.one_run(program, {"XDG_CACHE_HOME": cache}, start, last)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--runs", type=int)
    parser.add_argument("build", nargs="?", default="build")
    args = parser.parse_args()
    program = os.path.join(args.build, "app", "velgor")
    report = os.path.join(args.build, "tools", "velgor-report")
    for needed in (program, report):
        if not os.access(needed, os.X_OK):
            sys.exit(f"missing {needed}: build first")
    runs = args.runs or (1 if args.quick else 3)
    ranges = [("1", "10000")] if args.quick else [("1", "10000"), ("999999999", "999999999")]
    scratch = tempfile.mkdtemp(prefix="window-xvfb-bench.", dir=args.build)
    disk_file = os.path.join(scratch, "out")
    print(f"{runs} run(s) each, medians; {os.cpu_count()} processors, "
          f"load {os.getloadavg()[0]:.1f}")
    try:
        for start, last in ranges:
            size = int(subprocess.run(f"{report} {start} {last} | wc -c", shell=True,
                                      capture_output=True, text=True, check=True).stdout)
            windows, null, touch, disk = [], [], [], []
            for _ in range(runs):
                windows.append(window_run(program, scratch, start, last))
                null.append(command_seconds(report, start, last, os.devnull))
                touch.append(touch_seconds(size))
                disk.append(command_seconds(report, start, last, disk_file))
                os.remove(disk_file)
            cpu = statistics.median(w["cpu"] for w in windows)
            wall = statistics.median(w["wall"] for w in windows)
            boxes = sum(w["box"] for w in windows)
            print(f"{start}..{last} ({size / 1e6:.1f} MB): window cpu {cpu:.3f} s, "
                  f"wall {wall:.3f} s" + (f" ({boxes} ended with a message box)" if boxes else ""))
            print(f"  command into /dev/null {statistics.median(null):.3f} s, "
                  f"touching {size / 1e6:.1f} MB of fresh memory {statistics.median(touch):.3f} s, "
                  f"command into a file on disk {statistics.median(disk):.3f} s")
            sys.stdout.flush()
    finally:
        if os.path.exists(disk_file):
            os.remove(disk_file)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
