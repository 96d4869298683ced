#!/usr/bin/env python3
"""Find in the real window under a virtual X server: after a run, the time
from F3 to the message for a text that is not in the report, beside
`grep -F -c` of the same text in the saved report, in turn (page cache
warm); and the time from F3 to the selection of a first match near the
start and near the end of the report (a whole line 100 KB after the start
and before the end) (the selection is seen as the X
primary selection that the box offers when it selects). With each miss,
the most resident memory (anonymous and shared) that the search added.

    bench/window/xvfb_find.py [--memory] [--repeat N] BUILD_DIR START LAST

--memory keeps the report in memory, as when no disk place can be had (the
cache directories point where none can be made).

Needs xvfb, xdotool and xclip. Prints one line per measurement and the
medians.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xvfb_run  # noqa: E402

# The report box, a client point inside it (window/form1_layout.cpp).
REPORT_BOX = (xvfb_run.twips(2160) + 200, xvfb_run.twips(360) + 200)
# No number of the range has ten digits, and none of their squares' roots.
MISSING = "1234567890"


def wait_for(probe, timeout=600.0, step=0.002):
    """The wall time when `probe` first answers true."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if probe():
            return time.monotonic()
        time.sleep(step)
    raise RuntimeError("timed out")


class PeakResident:
    """The most resident memory of `pid` above what it had at the start,
    sampled every millisecond while it lives in a `with`."""

    def __init__(self, pid):
        self.pid = pid
        self.start = xvfb_run.resident_bytes(pid)
        self.peak = self.start
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.sample)

    def sample(self):
        while not self.done.is_set():
            self.peak = max(self.peak, xvfb_run.resident_bytes(self.pid))
            time.sleep(0.001)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *_):
        self.done.set()
        self.thread.join()

    def added_mb(self):
        return (self.peak - self.start) / 2**20


class FindSession(xvfb_run.Session):
    def windows(self, title):
        found = self.xdotool("search", "--onlyvisible", "--name", title, check=False)
        return found.stdout.split()

    def set_find_text(self, text):
        """Ctrl+F, the text, Escape: the dialog closes, its field keeps the text."""
        self.click(REPORT_BOX)
        self.xdotool("key", "ctrl+f")
        wait_for(lambda: self.windows("^Suchen$"), timeout=10)
        self.xdotool("key", "ctrl+a")
        self.xdotool("type", text)
        self.xdotool("key", "Escape")
        wait_for(lambda: not self.windows("^Suchen$"), timeout=10)

    def caret_to_start(self):
        self.click(REPORT_BOX)
        self.xdotool("key", "ctrl+Home")

    def primary(self):
        return subprocess.run(["xclip", "-o", "-selection", "primary"], env=self.env,
                              capture_output=True, text=True, timeout=5).stdout

    def time_miss(self):
        self.caret_to_start()
        xvfb_run.wait_idle(self.app.pid, quiet=0.3)
        with PeakResident(self.app.pid) as resident:
            pressed = time.monotonic()
            self.xdotool("key", "F3")
            shown = wait_for(lambda: self.windows("^Suchen$"))
        self.xdotool("key", "Return")  # the message's OK
        wait_for(lambda: not self.windows("^Suchen$"), timeout=10)
        return shown - pressed, resident.added_mb()

    def time_match(self, text):
        self.set_find_text(text)
        self.caret_to_start()
        subprocess.run(["xclip", "-i", "-selection", "primary"], input="", env=self.env,
                       text=True, check=True)
        xvfb_run.wait_idle(self.app.pid, quiet=0.3)
        pressed = time.monotonic()
        self.xdotool("key", "F3")
        selected = wait_for(lambda: self.primary() == text, timeout=60)
        return selected - pressed


def line_at(path, offset):
    """The whole line after `offset` of the saved report: every line of it
    is one of a kind, so its first match is there."""
    with open(path, "rb") as report:
        report.seek(offset)
        report.readline()
        return report.readline().decode().strip()


def grep_seconds(path, text):
    started = time.monotonic()
    subprocess.run(["grep", "-F", "-c", text, path], stdout=subprocess.DEVNULL)
    return time.monotonic() - started


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--memory", action="store_true")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("build")
    parser.add_argument("start")
    parser.add_argument("last")
    args = parser.parse_args()
    program = os.path.join(args.build, "app", "velgor")
    with tempfile.TemporaryDirectory() as cache:
        saved = os.path.join(cache, "report.txt")
        with open(saved, "wb") as out:
            subprocess.run([os.path.join(args.build, "tools", "velgor-report"), args.start,
                            args.last], stdout=out, check=True)
        env = {"XDG_CACHE_HOME": cache}
        if args.memory:
            env = {"XDG_CACHE_HOME": "/proc/none", "TMPDIR": "/proc/none"}
        session = FindSession(program, env)
        try:
            session.fill(xvfb_run.START_FIELD, args.start)
            session.fill(xvfb_run.END_FIELD, args.last)
            session.click(xvfb_run.RUN_BUTTON)
            xvfb_run.wait_idle(session.app.pid, quiet=1.0)
            session.set_find_text(MISSING)
            misses, greps, added = [], [], []
            for _ in range(args.repeat):
                miss, resident = session.time_miss()
                misses.append(miss)
                added.append(resident)
                greps.append(grep_seconds(saved, MISSING))
                print(f"miss {MISSING!r}: F3 to the message {misses[-1]:.3f} s, "
                      f"resident +{resident:.1f} MB at most, "
                      f"grep -F -c {greps[-1]:.3f} s", flush=True)
            # Another line each time: the box offers a selection as the
            # primary one only when it differs from the last it offered.
            size = os.path.getsize(saved)
            near = {"start": lambda i: line_at(saved, min(size // 2, 100_000 + 1000 * i)),
                    "end": lambda i: line_at(saved, max(size - 100_000 - 1000 * i, size // 2))}
            matches = {}
            for where, text in near.items():
                matches[where] = [session.time_match(text(i)) for i in range(args.repeat)]
                print(f"first match near the {where} ({text(0)!r} ...): "
                      + ", ".join(f"{t * 1000:.0f} ms" for t in matches[where]), flush=True)
        finally:
            session.close()
    place = "memory" if args.memory else "disk"
    print(f"median {args.start}..{args.last} {place}: miss {statistics.median(misses):.3f} s "
          f"(resident +{statistics.median(added):.1f} MB), "
          f"grep -F -c {statistics.median(greps):.3f} s, "
          f"match near the start {statistics.median(matches['start']) * 1000:.0f} ms, "
          f"near the end {statistics.median(matches['end']) * 1000:.0f} ms")


if __name__ == "__main__":
    sys.exit(main())
