#!/usr/bin/env python3
"""The C interface's test under the allocation-failure shim.

Counts the allocations of a clean run of stbl_c_test, then fails each of
them in turn, once and from then on (from then on only for those made
from main on: failing the C++ runtime's own emergency pool, made before
main, leaves no memory to throw even std::bad_alloc). Every run must pass (status 0) or
report STBL_NO_MEMORY with everything freed (status 3, which the test
gives only after the shim found no block left allocated); never another
status, never death by a signal.

usage: run_capi_alloc.py --shim LIBFAILING_ALLOC STBL_C_TEST [ARGS...]
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

PASSED, OUT_OF_MEMORY = 0, 3
TIMEOUT = 30


def run(test, args, shim, fail_at=None, count_file=None):
    env = dict(os.environ, LD_PRELOAD=shim)
    if fail_at:
        env["STBLC_FAIL_ALLOC"] = fail_at
    if count_file:
        env["STBLC_COUNT_ALLOC"] = count_file
    return subprocess.run([test] + args, env=env, capture_output=True,
                          timeout=TIMEOUT)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--shim", required=True)
    parser.add_argument("test")
    parser.add_argument("args", nargs=argparse.REMAINDER)
    options = parser.parse_args()

    with tempfile.TemporaryDirectory() as d:
        count_file = os.path.join(d, "count")
        clean = run(options.test, options.args, options.shim,
                    count_file=count_file)
        if clean.returncode != PASSED:
            sys.exit("the clean run failed: %r" % clean.stderr)
        with open(count_file) as f:
            count = int(f.read())
        first = int(re.search(rb"allocations from (\d+) on", clean.stderr)[1])

    problems = []
    outcomes = {PASSED: 0, OUT_OF_MEMORY: 0}
    for n in range(1, count + 1):
        for fail_at in ["%d" % n] + (["%d+" % n] if n >= first else []):
            result = run(options.test, options.args, options.shim, fail_at)
            if result.returncode in outcomes:
                outcomes[result.returncode] += 1
            else:
                problems.append("STBLC_FAIL_ALLOC=%s: status %d\n%s" % (
                    fail_at, result.returncode,
                    result.stderr.decode(errors="replace")))
    for problem in problems:
        print(problem)
    print("%d allocations failed in turn, once and from then on: "
          "%d runs passed, %d reported no memory, %d went wrong"
          % (count, outcomes[PASSED], outcomes[OUT_OF_MEMORY], len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
