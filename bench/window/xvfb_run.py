#!/usr/bin/env python3
"""The real window under a virtual X server: a run from the press of
"Berechnen" to idle, with its processor time (all its threads', the
workers' included), its wall time and the resident
memory (anonymous and shared memory, without the page cache) above start-up.

    bench/window/xvfb_run.py [--memory] [--repeat N] BUILD_DIR START LAST

--memory keeps the report in memory, as when no disk place can be had (the
cache directories point where none can be made). Needs xvfb and xdotool.
Prints one line per run and the medians.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time



def twips(value):
    return value // 15


# Client points of the controls (their twips in window/form1_layout.cpp).
START_FIELD = (twips(240 + 120) + 20, twips(300 + 600) + 10)
END_FIELD = (twips(240 + 300) + 20, twips(300 + 3180) + 10)
RUN_BUTTON = (twips(240 + 876), twips(4080 + 546))


def cpu_seconds(pid):
    """Processor time of all the process's threads, to the nanosecond."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
                total += int(stat.read().split()[0])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total / 1e9


def process_cpu_seconds(pid):
    """Processor time of the whole process, threads that have ended included
    (in clock ticks, 10 ms)."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def resident_bytes(pid):
    kinds = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            name, _, value = line.partition(":")
            if name in ("RssAnon", "RssShmem"):
                kinds[name] = int(value.split()[0]) * 1024
    return kinds["RssAnon"] + kinds["RssShmem"]


def wait_idle(pid, quiet=0.5, step=0.01):
    """Waits until the process has used no processor time for `quiet`
    seconds; returns the wall time when it last did."""
    last_cpu = cpu_seconds(pid)
    last_change = time.monotonic()
    while time.monotonic() - last_change < quiet:
        time.sleep(step)
        now = cpu_seconds(pid)
        if now - last_cpu > 0.002:  # more than an idle event loop's wake-ups
            last_cpu = now
            last_change = time.monotonic()
    return last_change


class Session:
    def __init__(self, program, env):
        for display in range(70, 99):
            if not os.path.exists(f"/tmp/.X11-unix/X{display}"):
                break
        self.env = dict(os.environ, DISPLAY=f":{display}", **env)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp"], stderr=subprocess.DEVNULL)
        for _ in range(100):
            if self.xdotool("getmouselocation", check=False).returncode == 0:
                break
            time.sleep(0.05)
        self.app = subprocess.Popen([program], env=self.env)
        found = self.xdotool("search", "--sync", "--onlyvisible", "--name", "^Velgor $")
        self.window = found.stdout.split()[0]
        wait_idle(self.app.pid)

    def xdotool(self, *args, check=True):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              check=check)

    def click(self, point):
        self.xdotool("mousemove", "--window", self.window, str(point[0]), str(point[1]), "click", "1")

    def fill(self, point, text):
        self.click(point)
        self.xdotool("key", "ctrl+a")
        self.xdotool("type", text)

    def close(self):
        self.app.kill()
        self.app.wait()
        self.xvfb.terminate()
        self.xvfb.wait()


def one_run(program, env, start, last):
    session = Session(program, env)
    try:
        pid = session.app.pid
        session.fill(START_FIELD, start)
        session.fill(END_FIELD, last)
        wait_idle(pid, quiet=0.3)
        resident_before = resident_bytes(pid)
        cpu_before = process_cpu_seconds(pid)
        pressed = time.monotonic()
        session.click(RUN_BUTTON)
        idle = wait_idle(pid)
        # A message box (the full box, a failed write) is titled "Velgor".
        boxes = session.xdotool("search", "--onlyvisible", "--name", "^Velgor$", check=False)
        return {"cpu": process_cpu_seconds(pid) - cpu_before, "wall": idle - pressed,
                "resident_mb": (resident_bytes(pid) - resident_before) / 2**20,
                "box": bool(boxes.stdout.split())}
    finally:
        session.close()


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
        env = {"XDG_CACHE_HOME": cache}
        if args.memory:
            env = {"XDG_CACHE_HOME": "/proc/none", "TMPDIR": "/proc/none"}
        runs = [one_run(program, env, args.start, args.last) for _ in range(args.repeat)]
        left = os.listdir(os.path.join(cache, "velgor")) if not args.memory else []
    place = "memory" if args.memory else "disk"
    for run in runs:
        print(f"{args.start}..{args.last} {place}: cpu {run['cpu']:.2f} s, wall {run['wall']:.2f} s, "
              f"resident +{run['resident_mb']:.0f} MB" + (", ended with a message box" if run["box"] else ""))
    print(f"median {args.start}..{args.last} {place}: "
          f"cpu {statistics.median(r['cpu'] for r in runs):.2f} s, "
          f"wall {statistics.median(r['wall'] for r in runs):.2f} s, "
          f"resident +{statistics.median(r['resident_mb'] for r in runs):.0f} MB"
          + (f", files left in the cache directory: {len(left)}" if not args.memory else ""))


if __name__ == "__main__":
    sys.exit(main())
