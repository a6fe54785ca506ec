#!/usr/bin/env python3
"""The benchmark against peers checks what the libraries give: a test of
those checks, and of the benchmark at a small size (no time is judged).

For each probe built (BUILD/bench/stbl_peers_*), on tables compiled by
bench/peers.py at 2,000 entries:
  - the benchmark itself runs through, every probe's texts agreeing;
  - a text that differs from the expected one by one byte fails the
    probe, and so does an existing key looked up as missing;
  - gettext's probe fails at open where its catalog is not.

usage: peers_test.py BUILD WORK
"""

import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 2000


def probe(build, name, table, *args):
    return subprocess.run([os.path.join(build, "bench", "stbl_peers_" + name),
                           table] + list(args), capture_output=True,
                          text=True)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    build, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    run = subprocess.run([sys.executable, os.path.join(HERE, "peers.py"),
                          "--build", build, "--size", str(SIZE), "--rounds",
                          "2", "--compile-rounds", "1", "--work", work],
                         capture_output=True, text=True)
    print(run.stdout)
    if run.returncode != 0:
        sys.exit("peers.py failed:\n" + run.stderr)

    out = os.path.join(work, "out")
    tables = {"stbl": os.path.join(out, "t.stbl"),
              "gettext": os.path.join(out, "locale"),
              "icu": os.path.join(out, "icu"),
              "qt": os.path.join(out, "bench.qm")}
    with open(os.path.join(work, "peers-%d.keys" % SIZE),
              encoding="utf-8") as f:
        lines = f.read().splitlines()
    key, text = lines[SIZE // 2].split("\t")
    missing = lines[-1]
    slips = {
        # One entry, its expected text one byte off at the end.
        "wrong": ("hit", "%s\t%s!\n%s\n" % (key, text[:-1], missing)),
        # The same text, right: the control that the file itself is sound.
        "right": ("hit", "%s\t%s\n%s\n" % (key, text, missing)),
        # An existing key given as a missing one.
        "found": ("miss", "%s\t%s\n%s\n" % (key, text, key)),
    }
    failures = []
    tried = 0
    for name, table in tables.items():
        variants = ["", "mapped"] if name == "stbl" else [""]
        if not os.path.exists(os.path.join(build, "bench",
                                           "stbl_peers_" + name)):
            print("%s: probe not built, not tested" % name)
            continue
        if not os.path.exists(table):
            print("%s: no table compiled, not tested" % name)
            continue
        for variant in variants:
            for slip, (mode, content) in slips.items():
                path = os.path.join(work, "slip-%s.keys" % slip)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(content)
                done = probe(build, name, table, mode, path, "10",
                             *([variant] if variant else []))
                failed = done.returncode == 1 and "probe failed" in done.stderr
                tried += 1
                if failed != (slip != "right"):
                    failures.append("%s %s %s: exit %d, %s" % (
                        name, variant, slip, done.returncode,
                        done.stderr.strip()))
    if os.path.exists(os.path.join(build, "bench", "stbl_peers_gettext")):
        empty = os.path.join(work, "empty-locale")
        os.makedirs(empty, exist_ok=True)
        done = probe(build, "gettext", empty, "open")
        tried += 1
        if done.returncode != 1 or "is not used" not in done.stderr:
            failures.append("gettext without its catalog: exit %d" %
                            done.returncode)
    for failure in failures:
        print("FAILED:", failure)
    print("%d passed, %d failed" % (tried - len(failures), len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
