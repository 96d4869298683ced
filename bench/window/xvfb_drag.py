#!/usr/bin/env python3
"""The real window under a virtual X server: a run, select all in the report
box, and a drag of the selection 50 px within the box, as a user makes it.
Prints whether the window lived through the drag, the wall time from the
press of the button to idle, and the window's peak resident memory before
and after the drag.

    bench/window/xvfb_drag.py BUILD_DIR START LAST

Needs xvfb and xdotool.
"""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xvfb_run  # noqa: E402

# A point inside the report box (its twips in window/form1_layout.cpp).
IN_REPORT = (xvfb_run.twips(2160) + 100, xvfb_run.twips(360) + 100)


def peak_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM"):
                return int(line.split()[1]) // 1024
    return 0


def main():
    build, start, last = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as cache:
        session = xvfb_run.Session(os.path.join(build, "app", "velgor"),
                                   {"XDG_CACHE_HOME": cache})
        try:
            pid = session.app.pid
            session.fill(xvfb_run.START_FIELD, start)
            session.fill(xvfb_run.END_FIELD, last)
            xvfb_run.wait_idle(pid, quiet=0.3)
            session.click(xvfb_run.RUN_BUTTON)
            xvfb_run.wait_idle(pid)
            session.click(IN_REPORT)
            session.xdotool("key", "ctrl+a")
            xvfb_run.wait_idle(pid, quiet=0.3)
            before = peak_mb(pid)
            x, y = (str(v) for v in IN_REPORT)
            pressed = time.monotonic()
            session.xdotool("mousemove", "--window", session.window, x, y, "mousedown", "1")
            session.xdotool("mousemove", "--window", session.window, x, str(IN_REPORT[1] + 25))
            session.xdotool("mousemove", "--window", session.window, x, str(IN_REPORT[1] + 50))
            session.xdotool("mouseup", "1")
            alive = session.app.poll() is None
            idle = xvfb_run.wait_idle(pid) if alive else time.monotonic()
            print(f"{start}..{last}: {'lived' if alive else 'ended'}, drag {idle - pressed:.2f} s, "
                  f"peak resident {before} MB before, {peak_mb(pid) if alive else '-'} MB after")
        finally:
            session.close()


if __name__ == "__main__":
    sys.exit(main())
