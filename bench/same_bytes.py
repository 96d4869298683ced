#!/usr/bin/env python3
"""The report's bytes of a build against another's, into a pipe, and into a
file for the reports small enough to write out: the eight numbers
2147483640..2147483647 come to 65 GB, so those are compared through the
pipe alone.

    python3 bench/same_bytes.py NEW_REPORT BASE_REPORT [DIR_FOR_THE_FILE]

Exits with 1 when any range differs.
"""
import hashlib
import os
import subprocess
import sys
import tempfile

RANGES = [["1", "3000"], ["999999999", "999999999"], ["2147483640", "2147483647"],
          ["0", "0"], ["4194300", "4194306"], ["1", "30000"], ["100000001", "100000001"],
          ["2147483647", "2147483647"], ["--lf", "1", "3000"]]
LARGEST_FILE = 8_000_000_000
CHUNK = 1 << 20


def digest(stream):
    """md5 and length of everything a stream gives."""
    md5 = hashlib.md5()
    size = 0
    while chunk := stream.read(CHUNK):
        md5.update(chunk)
        size += len(chunk)
    return md5.hexdigest(), size


def through_pipe(report, args):
    child = subprocess.Popen([report] + args, stdout=subprocess.PIPE)
    found = digest(child.stdout)
    if child.wait() != 0:
        sys.exit(f"{report} {' '.join(args)} failed ({child.returncode})")
    return found


def through_file(report, args, directory):
    with tempfile.TemporaryFile(dir=directory) as out:
        subprocess.run([report] + args, stdout=out, check=True)
        out.seek(0)
        return digest(out)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    new, base = sys.argv[1], sys.argv[2]
    directory = sys.argv[3] if len(sys.argv) == 4 else os.getcwd()
    different = False
    for args in RANGES:
        want, size = through_pipe(base, args)
        found = [through_pipe(new, args)[0]]
        if size <= LARGEST_FILE:
            found.append(through_file(new, args, directory)[0])
        same = all(f == want for f in found)
        different = different or not same
        ways = "pipe and file" if len(found) == 2 else "pipe"
        print(f"{'same' if same else 'DIFFERENT'}: {' '.join(args)} ({size} bytes, {ways})",
              flush=True)
    return 1 if different else 0


if __name__ == "__main__":
    sys.exit(main())
