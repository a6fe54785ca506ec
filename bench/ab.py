#!/usr/bin/env python3
"""Two builds of a program, run alternately on the same arguments.

For a speed measure that a build switch turns off: each round runs A then
B (or B then A, alternating, so neither always runs second), and reports
the paired ratios B / A of wall time, CPU time and peak resident memory
(ru_maxrss) as their range and median. The machine may be busy: paired
rounds and ratios, not absolute times, are the figure. Standard output and
standard error go to files, as in a build, or standard error to a pipe
that this script reads to its end (--pipe), as a terminal or a build
tool's log reads it. Peak RSS counts this script's own (about 15 MiB),
which Linux passes on to a process started from it: only figures well
above that mean anything.

  bench/ab.py --rounds 15 build/stblc build-off/stblc -- ARGS...
  bench/ab.py --pipe build/stblc build-off/stblc -- ARGS...
  bench/ab.py --flood N DIR   writes DIR/flood-*.txt: N sources, each with
                              100 keys given again (100 warnings each)

Prints figures only: it never fails on a time.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def write_flood(count, directory):
    """Sources of 101 pairs, the same key each time: 100 warnings each."""
    os.makedirs(directory, exist_ok=True)
    paths = []
    for n in range(count):
        path = os.path.join(directory, "flood-%04d.txt" % n)
        with open(path, "w") as out:
            for i in range(101):
                out.write("<KEY>Menu.Key%d</KEY><STR>text %d</STR>\n" % (n, i))
        paths.append(path)
    return paths


def run_once(program, args, work, pipe=False):
    """Wall and CPU (user + system) seconds and peak RSS (MiB) of one run."""
    with open(os.path.join(work, "out"), "wb") as out, \
            open(os.path.join(work, "err"), "wb") as err:
        start = time.perf_counter()
        child = subprocess.Popen([program] + args, stdout=out,
                                 stderr=subprocess.PIPE if pipe else err)
        if pipe:
            while os.read(child.stderr.fileno(), 65536):
                pass
            child.stderr.close()
        _, _, usage = os.wait4(child.pid, 0)
        child.returncode = 0  # reaped above
        return (time.perf_counter() - start, usage.ru_utime + usage.ru_stime,
                usage.ru_maxrss / 1024)


def report(name, a, b):
    ratios = sorted(y / x for x, y in zip(a, b))
    print("%s B / A: median %.3f, middle half %.3f to %.3f, all %.3f to %.3f"
          % (name, statistics.median(ratios), ratios[len(ratios) // 4],
             ratios[(3 * len(ratios)) // 4], ratios[0], ratios[-1]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--flood", nargs=2, metavar=("N", "DIR"))
    parser.add_argument("--pipe", action="store_true")
    parser.add_argument("a", nargs="?")
    parser.add_argument("b", nargs="?")
    parser.add_argument("args", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    if options.flood:
        for path in write_flood(int(options.flood[0]), options.flood[1]):
            print(path)
        return 0
    args = options.args[1:] if options.args[:1] == ["--"] else options.args
    times = {options.a: [], options.b: []}
    with tempfile.TemporaryDirectory() as work:
        run_once(options.a, args, work, options.pipe)  # caches warm
        for i in range(options.rounds):
            order = (options.a, options.b) if i % 2 == 0 else \
                (options.b, options.a)
            for program in order:
                times[program].append(
                    run_once(program, args, work, options.pipe))
    for program in (options.a, options.b):
        walls = [t[0] for t in times[program]]
        cpus = [t[1] for t in times[program]]
        rss = [t[2] for t in times[program]]
        print("%-40s wall median %.3f s (%.3f to %.3f), CPU median %.3f s, "
              "peak RSS median %.1f MiB" % (
                  program, statistics.median(walls), min(walls), max(walls),
                  statistics.median(cpus), statistics.median(rss)))
    for i, name in ((0, "wall"), (1, "CPU "), (2, "RSS ")):
        report(name, [t[i] for t in times[options.a]],
               [t[i] for t in times[options.b]])
    return 0


if __name__ == "__main__":
    sys.exit(main())
