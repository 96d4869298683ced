#!/usr/bin/env python3
"""Where a run of velgor-report waits: per thread, its time on a processor,
its time runnable but waiting for one, and the rest, asleep (on the ring, on
the pipe, on the disk).

    python3 bench/thread_waits.py [--pin CPUS] [--to null|pipe|file] BUILD N [LAST]

BUILD is the build folder, or the command itself.

The command runs as the shell line of bench/destinations.py would run it;
every thread of it and of the pipe's reader (cat) is sampled from
/proc/PID/task/TID/schedstat (run ns, wait ns, slices) every 20 ms, and the
last sample of each thread is what it reached before it ended. The joining
thread is the process's first; the workers are the others (their average
is printed), but for the short-lived one that starts them; in a run listed
on one thread (1..30000, say) the one "worker" is the writing thread.

Each sample also notes what every thread is doing at that moment: running or
runnable (R), or the kernel function it sleeps in (/proc/PID/task/TID/wchan:
pipe_write or pipe_read on the pipe, futex_wait_queue on the ring's lock or
a condition variable); the shares of those per role are printed last, so
that "asleep" reads as waiting for the pipe or waiting for units. --runs
repeats the whole run, each printed in turn.
"""
import argparse
import os
import subprocess
import sys
import time


def read_threads(pid):
    """{tid: ((run_ns, wait_ns, slices), doing)} of a live process, empty once
    gone; `doing` is "R" or the kernel function the thread sleeps in."""
    found = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return found
    for tid in tids:
        task = f"/proc/{pid}/task/{tid}"
        try:
            with open(f"{task}/schedstat") as f:
                run, wait, slices = (int(x) for x in f.read().split())
            found[int(tid)] = ((run, wait, slices), doing(task))
        except (OSError, ValueError):
            pass
    return found


def doing(task):
    """R for a thread running or runnable, else where it sleeps."""
    with open(f"{task}/stat") as f:
        state = f.read().rsplit(")", 1)[1].split()[0]
    if state == "R":
        return "R"
    with open(f"{task}/wchan") as f:
        return f.read().strip() or "woke"


def children_named(shell_pid, name):
    """The pids of the shell's children whose command is `name`."""
    pids = []
    try:
        with open(f"/proc/{shell_pid}/task/{shell_pid}/children") as f:
            kids = [int(k) for k in f.read().split()]
    except OSError:
        return pids
    for kid in kids:
        try:
            with open(f"/proc/{kid}/comm") as f:
                if f.read().strip() == name:
                    pids.append(kid)
        except OSError:
            pass
    return pids


def shell_line(args, command):
    if args.to == "null":
        return f"{command} >/dev/null"
    if args.to == "pipe":
        return f"{command} | cat >/dev/null"
    return f"{command} >{args.file}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("first")
    parser.add_argument("last", nargs="?")
    parser.add_argument("--pin", help="taskset -c CPUS over the whole shell line")
    parser.add_argument("--to", choices=["null", "pipe", "file"], default="pipe")
    parser.add_argument("--file", default="thread_waits.out", help="for --to file")
    parser.add_argument("--runs", type=int, default=1)
    args = parser.parse_args()
    status = 0
    for _ in range(args.runs):
        status = status or run_once(args)
    return status


def role_of(name, pid, tid, report):
    if name == "cat" and not report.endswith("cat"):
        return "cat"
    return "join" if tid == pid else "worker"


def print_doing(doings):
    """Per role, the share of samples in each state, largest first."""
    for role in ("join", "cat", "worker"):
        counts = doings.get(role)
        if not counts:
            continue
        total = sum(counts.values())
        shares = sorted(counts.items(), key=lambda item: -item[1])[:5]
        print(f"  {role:<7} " + ", ".join(f"{what} {100 * n / total:.0f}%" for what, n in shares))


def run_once(args):
    report = args.build
    if not os.path.isfile(report):
        report = os.path.join(args.build, "tools", "velgor-report")
    command = f"{report} {args.first} {args.last or args.first}"
    line = shell_line(args, command)
    if args.pin:
        line = f"taskset -c {args.pin} sh -c '{line}'"
        argv = ["sh", "-c", line]
    else:
        argv = ["sh", "-c", line]
    before = os.getloadavg()[0]
    start = time.monotonic()
    shell = subprocess.Popen(argv)
    samples = {}  # (name, pid, tid) -> last reading
    doings = {}  # role -> {what: samples}
    while shell.poll() is None:
        roots = [shell.pid] + children_named(shell.pid, "sh")
        for root in roots:
            for name in (os.path.basename(report)[:15], "cat"):
                for pid in children_named(root, name):
                    for tid, (reading, what) in read_threads(pid).items():
                        samples[(name, pid, tid)] = reading
                        counts = doings.setdefault(role_of(name, pid, tid, report), {})
                        counts[what] = counts.get(what, 0) + 1
        time.sleep(0.02)
    wall = time.monotonic() - start
    if args.to == "file":
        try:
            os.remove(args.file)
        except OSError:
            pass
    print(f"{line}: {wall:.3f} s wall, load {before:.1f}–{os.getloadavg()[0]:.1f}")
    print(f"{'thread':<24} {'on cpu s':>9} {'runnable s':>11} {'asleep s':>9} {'slices':>8}")
    totals = {}
    for (name, pid, tid), (run, wait, slices) in sorted(samples.items()):
        role = role_of(name, pid, tid, report)
        asleep = max(wall - (run + wait) / 1e9, 0.0)
        if role == "worker" and run < 5e6:
            continue  # the thread that starts the workers and ends
        if role == "worker":
            total = totals.setdefault("workers", [0.0, 0.0, 0.0, 0, 0])
            for k, value in enumerate((run / 1e9, wait / 1e9, asleep, slices, 1)):
                total[k] += value
            continue
        print(f"{role:<24} {run / 1e9:>9.3f} {wait / 1e9:>11.3f} {asleep:>9.3f} {slices:>8}")
    if "workers" in totals:
        run, wait, asleep, slices, count = totals["workers"]
        label = f"{count} workers, each"
        print(f"{label:<24} {run / count:>9.3f} {wait / count:>11.3f} {asleep / count:>9.3f} "
              f"{slices // count:>8}")
    print("what the threads were doing, share of samples:")
    print_doing(doings)
    return shell.returncode


if __name__ == "__main__":
    sys.exit(main())
