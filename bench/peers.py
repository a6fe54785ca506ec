#!/usr/bin/env python3
"""Times libstbl against what a user would pick instead, at run time.

Generates one multilingual set of entries (bench/peers_generate.py),
compiles it once for each library (stblc, GNU gettext's msgfmt, ICU's
genrb, Qt's lrelease), then runs rounds. In each round every library's
probe (bench/peers_*.cc) runs in a fresh process three times: `open`
(the wall time of the open call alone, and VmRSS right after it), `hit`
(lookups of existing keys picked at random, each text taken as UTF-8) and
`miss` (lookups of keys that no entry has), the lookups timed by the
thread's CPU clock (--wall: the wall clock; on a machine with more work
than cores the wall clock also counts the waits for a core, which come in
slices of milliseconds); the order of the libraries
turns by one place each round. It reports the medians with min-max over
the rounds and each figure's ratio to libstbl's (stbl_table_open(), the
ratio taken round by round), two floors beside the opens (`cat TABLE >
/dev/null`: the table read in 128 KiB blocks, warm; and the table mapped
and its records walked, with no index: what any open that checks a table
whole costs), then the compilers' times
on the same entries. A library whose probe was not built or whose compiler
is missing is skipped, and said so.

Every probe checks what it gets: each hit found and each miss not, and a
sample of the texts equal to the expected ones byte for byte; here, the
checksums of the texts the libraries gave must agree. Any mismatch ends
the run with an error. It never fails on a time.

usage: peers.py --build DIR [--size N] [--rounds R] [--lookups N] [--wall]
                [--compile-rounds R] [--quick] [--work DIR] [--markdown FILE]
"""

import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import peers_generate  # noqa: E402

OURS = "stbl"


class Library:
    def __init__(self, name, title, probe, table, variant=""):
        self.name = name
        self.title = title
        self.probe = probe
        self.table = table
        self.variant = variant
        self.samples = {}  # figure -> one value per round

    def run(self, mode, keys=None, count=None):
        argv = [self.probe, self.table, mode]
        if mode != "open":
            argv += [keys, str(count)]
        if self.variant:
            argv.append(self.variant)
        done = subprocess.run(argv, capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit("%s %s failed:\n%s%s" % (self.title, mode, done.stdout,
                                               done.stderr))
        return dict(field.split("=") for field in done.stdout.split())

    def add(self, figure, value):
        self.samples.setdefault(figure, []).append(value)


def compile_tables(tools, paths, work):
    """The compilers' command lines, each writing into work/out; None for a
    compiler that is not there."""
    out = os.path.join(work, "out")
    locale = os.path.join(out, "locale", "de", "LC_MESSAGES")
    icu = os.path.join(out, "icu")
    os.makedirs(locale, exist_ok=True)
    os.makedirs(icu, exist_ok=True)
    icu_src = paths["icu"]
    commands = {
        "stblc": [tools["stblc"], "--encoding=utf-8", paths["source"], "-o",
                  os.path.join(out, "t.stbl")],
        "msgfmt": ["msgfmt", "-o", os.path.join(locale, "bench.mo"),
                   paths["po"]],
        "genrb": ["genrb", "-q", "-e", "UTF-8", "-s", icu_src, "-d", icu,
                  "de.txt", "root.txt"],
        "lrelease": ["lrelease", "-silent", paths["ts"], "-qm",
                     os.path.join(out, "bench.qm")],
    }
    return {name: argv if shutil.which(argv[0]) else None
            for name, argv in commands.items()}


def measure(launcher, argv):
    """(wall s, CPU s, peak RSS bytes) of argv, run through the launcher."""
    done = subprocess.run([launcher] + argv, capture_output=True, text=True)
    fields = done.stdout.split()
    if done.returncode != 0 or len(fields) != 4 or fields[3] != "0":
        sys.exit("%s failed:\n%s%s" % (" ".join(argv), done.stdout,
                                       done.stderr))
    return float(fields[0]), float(fields[1]), int(fields[2])


def cell(values, ours=None, digits=0):
    """median (min-max), and the median of the ratios to ours round by
    round."""
    text = "%.*f (%.*f-%.*f)" % (digits, statistics.median(values), digits,
                                 min(values), digits, max(values))
    if ours is not None:
        ratios = [v / o for v, o in zip(values, ours) if o > 0]
        if ratios:
            ratio = statistics.median(ratios)
            # Two significant digits at least: an open that defers its
            # work is thousands of times quicker.
            digits = 2 if ratio >= 0.1 or ratio == 0 else \
                1 - math.floor(math.log10(ratio))
            text += " x%.*f" % (digits, ratio)
    return text


def lookup_table(libraries, floors, clock):
    """The rows of the main table: a list of lists, the first the header."""
    ours = libraries[0]
    header = ["per lookup or open"] + [lib.title for lib in libraries]
    header += [floor.title for floor in floors]
    rows = [header]

    def row(title, figure, scale, digits, with_floor=False):
        line = [title]
        for lib in libraries:
            values = [v / scale for v in lib.samples.get(figure, [])]
            base = [v / scale for v in ours.samples.get(figure, [])]
            if not values:
                line.append("-")
            elif lib is ours:
                line.append(cell(values, digits=digits))
            else:
                line.append(cell(values, base, digits))
        for floor in floors:
            values = [v / scale for v in floor.samples.get(figure, [])]
            base = [v / scale for v in ours.samples.get(figure, [])]
            line.append(cell(values, base, digits)
                        if with_floor and values else "")
        rows.append(line)

    line = ["the table's file, MB"]
    for lib in libraries:
        line.append("%.1f" % (lib.file_size / 1e6))
    line += [""] * len(floors)
    rows.append(line)
    row("open the table, ms", "open_ns", 1e6, 2, with_floor=True)
    row("memory right after open (VmRSS), MiB", "rss_kib", 1024, 1)
    row("the process before open (VmRSS), MiB", "rss_before_kib", 1024, 1)
    row("existing key, text as UTF-8, ns (%s)" % clock, "hit_ns", 1, 0)
    row("missing key, ns (%s)" % clock, "miss_ns", 1, 0)
    return rows


def print_rows(rows, title, file, markdown=False):
    if markdown:
        file.write("| " + " | ".join(rows[0]) + " |\n")
        file.write("|---" + "|---:" * (len(rows[0]) - 1) + "|\n")
        for line in rows[1:]:
            file.write("| " + " | ".join(line) + " |\n")
        return
    file.write(title + "\n")
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    for line in rows:
        file.write("  ".join(v.ljust(w) if i == 0 else v.rjust(w)
                             for i, (v, w) in enumerate(zip(line, widths)))
                   + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True,
                        help="the build directory: stblc, bench/stbl_peers_*")
    parser.add_argument("--size", type=int, default=1000000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--lookups", type=int,
                        help="lookups per run (default: --size)")
    parser.add_argument("--compile-rounds", type=int, default=3)
    parser.add_argument("--quick", action="store_true",
                        help="20,000 entries, one round: for CI")
    parser.add_argument("--wall", action="store_true",
                        help="lookups in wall time, not the thread's CPU "
                        "time")
    parser.add_argument("--work", default="/tmp/stblc-peers")
    parser.add_argument("--markdown", help="also write the tables here")
    args = parser.parse_args()
    if args.quick:
        args.size, args.rounds, args.compile_rounds = 20000, 1, 1
    count = args.lookups or args.size
    lookup_figure = "ns_per_lookup" if args.wall else "cpu_ns_per_lookup"

    def tool(name):
        return os.path.join(args.build, name)

    print("load average at the start: %.2f %.2f %.2f" % os.getloadavg())
    print("%d entries, %d rounds, %d lookups per run" %
          (args.size, args.rounds, count))
    paths = peers_generate.write(args.size, args.work)
    commands = compile_tables({"stblc": tool("stblc")}, paths, args.work)
    launcher = tool("bench/stblc_measure")
    # Compile once (which also warms up the compilers and the sources).
    for name, argv in commands.items():
        if argv is None:
            print("%s: not installed, skipped" % name)
        else:
            measure(launcher, argv)

    out = os.path.join(args.work, "out")
    candidates = [
        (Library(OURS, "libstbl `stbl_table_open()`",
                 tool("bench/stbl_peers_stbl"), os.path.join(out, "t.stbl")),
         "stblc"),
        (Library("stbl_mapped", "libstbl `stbl_table_open_mapped()`",
                 tool("bench/stbl_peers_stbl"), os.path.join(out, "t.stbl"),
                 "mapped"), "stblc"),
        (Library("gettext", "GNU libintl (`gettext()`)",
                 tool("bench/stbl_peers_gettext"),
                 os.path.join(out, "locale")), "msgfmt"),
        (Library("qt", "Qt (`QTranslator`)", tool("bench/stbl_peers_qt"),
                 os.path.join(out, "bench.qm")), "lrelease"),
        (Library("icu", "ICU (`ures_getStringByKey`)",
                 tool("bench/stbl_peers_icu"), os.path.join(out, "icu")),
         "genrb"),
    ]
    libraries = []
    for lib, compiler in candidates:
        if not os.path.exists(lib.probe):
            print("%s: probe %s not built, skipped" % (lib.title, lib.probe))
        elif commands[compiler] is None:
            print("%s: %s not installed, skipped" % (lib.title, compiler))
        else:
            libraries.append(lib)
    if not libraries or libraries[0].name != OURS:
        sys.exit("libstbl's probe is missing: build bench/stbl_peers_stbl")
    # What an open cannot beat: reading the file, and for one that checks
    # the table whole, mapping it and walking its records.
    floors = [Library("floor", "floor: `cat TABLE > /dev/null`",
                      tool("bench/stbl_peers_stbl"),
                      os.path.join(out, "t.stbl"), "read"),
              Library("walk", "floor: map TABLE, walk its records",
                      tool("bench/stbl_peers_stbl"),
                      os.path.join(out, "t.stbl"), "walk")]
    sizes = {"stbl": "t.stbl", "stbl_mapped": "t.stbl",
             "gettext": "locale/de/LC_MESSAGES/bench.mo",
             "qt": "bench.qm", "icu": "icu/de.res"}
    for lib in libraries:
        lib.file_size = os.path.getsize(os.path.join(out, sizes[lib.name]))

    # Warm-up: each table read once, so that every round finds it cached.
    for floor in floors:
        floor.run("open")
    for lib in libraries:
        lib.run("open")

    keys = paths["keys"]
    for r in range(args.rounds):
        turn = r % len(libraries)
        order = libraries[turn:] + libraries[:turn]
        for floor in floors:
            floor.add("open_ns", float(floor.run("open")["open_ns"]))
        checksums = {}
        for lib in order:
            opened = lib.run("open")
            for figure in ("open_ns", "rss_kib", "rss_before_kib"):
                lib.add(figure, float(opened[figure]))
            hit = lib.run("hit", keys, count)
            lib.add("hit_ns", float(hit[lookup_figure]))
            checksums[lib.title] = hit["checksum"]
            miss = lib.run("miss", keys, count)
            lib.add("miss_ns", float(miss[lookup_figure]))
        if len(set(checksums.values())) != 1:
            sys.exit("the libraries gave different texts: %s" % checksums)
        print("round %d of %d done (checksums agree)" % (r + 1, args.rounds),
              flush=True)

    rows = lookup_table(libraries, floors, "wall" if args.wall else "CPU")
    title = ("%d entries, medians (min-max) over %d rounds, x: ratio to "
             "libstbl's stbl_table_open() round by round" %
             (args.size, args.rounds))
    print()
    print_rows(rows, title, sys.stdout)

    # The compilers, one fresh process each, in turn.
    compiled = {name: [] for name, argv in commands.items() if argv}
    for _ in range(args.compile_rounds):
        for name in compiled:
            compiled[name].append(measure(launcher, commands[name]))
    crows = [["compiler", "wall s", "CPU s", "peak RSS MiB",
              "wall / stblc"]]
    base = [s[0] for s in compiled["stblc"]]
    for name, samples in compiled.items():
        walls = [s[0] for s in samples]
        crows.append([
            name, cell(walls, digits=2),
            "%.2f" % statistics.median(s[1] for s in samples),
            "%.0f" % statistics.median(s[2] / (1 << 20) for s in samples),
            "%.1f" % statistics.median(w / b for w, b in zip(walls, base))])
    ctitle = ("compiling the same %d entries, medians (min-max) over %d "
              "rounds" % (args.size, args.compile_rounds))
    print()
    print_rows(crows, ctitle, sys.stdout)
    print()
    print("load average at the end: %.2f %.2f %.2f" % os.getloadavg())

    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write(title[0].upper() + title[1:] + ":\n\n")
            print_rows(rows, title, f, markdown=True)
            f.write("\n" + ctitle[0].upper() + ctitle[1:] + ":\n\n")
            print_rows(crows, ctitle, f, markdown=True)


if __name__ == "__main__":
    main()
