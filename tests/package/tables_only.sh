#!/usr/bin/env bash
# Builds tests/package/tables_only, a project with no language enabled,
# against an installed stblc and checks it: its table must be the one a C++
# consumer built (REFERENCE), and stblc_add_check() must pass the severity
# levels to stblcheck in the order of the call, and a BASELINE that makes a
# failing check pass.
# usage: tables_only.sh PREFIX EXAMPLES REFERENCE WORK
set -euo pipefail
prefix=$1
examples=$2
reference=$3
work=$4
here=$(cd "$(dirname "$0")" && pwd)

version=$("$prefix/bin/stblc" --version | cut -d' ' -f2)
cmake -S "$here/tables_only" -B "$work" -DCMAKE_PREFIX_PATH="$prefix" \
  -DEXAMPLES="$examples" -DVERSION="$version" >/dev/null
cmake --build "$work" >/dev/null
cmp "$work/lang/strings.stbl" "$reference" ||
  { echo "FAIL: the language-free project compiled another table"; exit 1; }
# Translators' files in SOURCES: the table stblc itself makes of them.
"$prefix/bin/stblc" "$examples/translators/fr.po" \
  "$examples/translators/de.xlf" -o "$work/fr-direct.stbl" >/dev/null 2>&1
cmp "$work/lang/fr.stbl" "$work/fr-direct.stbl" ||
  { echo "FAIL: stblc_add_table() compiled PO and XLIFF otherwise"; exit 1; }

# Each test's stblcheck options, the paths cut to their file names.
got=$(cd "$work" && ctest -N -V | sed -n 's/^[0-9]*: Test command: //p' |
      sed -E "s|^$prefix/bin/||; "'s|"(--[a-z-]+=)?[^" ]*/([^/" ]*)"|\1\2|g; s|"||g')
want="stblcheck --ignore=all --error=placeholders strings.stbl de.stbl
stblcheck --error=placeholders,markup --warning=all --ignore=unchanged strings.stbl de.stbl --keys de.txt
stblcheck strings.stbl de.stbl
stblcheck --warning=all --error=missing strings.stbl de.stbl
stblcheck --warning=all --error=missing --baseline=de.baseline strings.stbl de.stbl"
if [ "$got" != "$want" ]; then
  printf 'FAIL: stblc_add_check() ran\n%s\nexpected\n%s\n' "$got" "$want"
  exit 1
fi
if ! (cd "$work" && ctest --output-on-failure >"$work/ctest.log" 2>&1); then
  echo "FAIL: the language-free project's checks"; cat "$work/ctest.log"
  exit 1
fi
