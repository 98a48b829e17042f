#!/usr/bin/python3
"""--check beside a colouring run of the same file, side by side.

Makes a file of random-length lines (0 to 79 printable bytes, CR LF) of
--mib MiB (256 by default) in --dir (a tmpfs by default: /dev/shm), then in
interleaved rounds times `huecoat --check FILE` and `huecoat -q COPY 31` on a
fresh copy of it (the copy is made before its timer starts). Gives each
one's median, minimum and maximum wall time and the ratio check/colour,
taken round by round (the two runs of a round are neighbours), as its
median, minimum and maximum. --check must not be slower: the ratio's median
at most 1.

Not part of the tests: nothing here passes or fails a build.

  bench/check_bench.py --program build/huecoat [--mib 256] [--rounds 7] [--dir DIR]
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import tempfile
import time


def make_file(path, mib):
    rng = random.Random(31)
    line_bank = [
        bytes(rng.choice(range(0x20, 0x7F)) for _ in range(rng.randint(0, 79))) + b"\r\n"
        for _ in range(4096)
    ]
    want = mib * 1024 * 1024
    with open(path, "wb") as f:
        written = 0
        while written < want:
            chunk = b"".join(rng.choice(line_bank) for _ in range(4096))
            f.write(chunk)
            written += len(chunk)


def timed(command):
    start = time.perf_counter()
    done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    took = time.perf_counter() - start
    return took, done.returncode


def spread(values):
    return "median %.3f  min %.3f  max %.3f" % (
        statistics.median(values), min(values), max(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--mib", type=int, default=256)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--dir", default="/dev/shm" if os.path.isdir("/dev/shm") else None)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="huecoat-check-bench-", dir=args.dir)
    try:
        source = os.path.join(work, "BIG.TXT")
        copy = os.path.join(work, "COPY.TXT")
        make_file(source, args.mib)
        checks, colours, ratios = [], [], []
        for _ in range(args.rounds):
            shutil.copyfile(source, copy)
            check, status = timed([args.program, "--check", source])
            if status not in (0, 1):
                raise SystemExit("--check ended with status %d" % status)
            colour, status = timed([args.program, "-q", copy, "31"])
            if status != 0:
                raise SystemExit("the colouring run ended with status %d" % status)
            checks.append(check)
            colours.append(colour)
            ratios.append(check / colour)
        print("%d MiB in %s, %d rounds" % (args.mib, work, args.rounds))
        print("--check          " + spread(checks) + " s")
        print("colouring run    " + spread(colours) + " s")
        print("check / colour   " + spread(ratios))
        print("goal (median ratio at most 1): " +
              ("met" if statistics.median(ratios) <= 1 else "not met"))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
