#!/usr/bin/env bash
# Installs the build into a scratch prefix, then configures and builds the
# example consumer against it: the CMake package, stblc_add_table() and the
# reader library must work from an install, stblc_add_check()'s test must
# pass, the table must be compiled again when a source changes, and not
# replaced when it has a warning (FATAL_WARNINGS). Then a
# project with no language enabled, which only compiles tables and checks
# them.
# usage: run.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d /tmp/stblc-package-XXXXXX)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null

# The consumer's table lies in a subdirectory of its build, which only some
# generators make by themselves: built with each.
generators=("Unix Makefiles")
if command -v ninja >/dev/null; then
  generators+=(Ninja)
else
  echo "SKIP the Ninja generator: ninja is not installed"
fi
for generator in "${generators[@]}"; do
  rm -rf "$work/examples" "$work/consumer"
  cp -r "$source/examples" "$work/examples"
  cmake -S "$work/examples/consumer" -B "$work/consumer" -G "$generator" \
    -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
  cmake --build "$work/consumer" >/dev/null

  show() { "$work/consumer/show_text" "$work/consumer/lang/strings.stbl" "$1"; }
  check() {
    local got
    got=$(show "$1")
    if [ "$got" != "$2" ]; then
      echo "FAIL ($generator): $1 gave '$got', expected '$2'"
      exit 1
    fi
  }
  check MENU.QUIT "Leave Game"
  check menu.title "Main Menu"
  # The German table, compiled with ENCODING utf-8.
  got=$("$work/consumer/show_text" "$work/consumer/lang/de.stbl" menu.title)
  if [ "$got" != "Hauptmenü" ]; then
    echo "FAIL ($generator): de.stbl gave '$got', expected 'Hauptmenü'"
    exit 1
  fi

  # stblc_add_check(): the German table checked against the English one.
  if ! (cd "$work/consumer" && ctest --output-on-failure >"$work/ctest.log" 2>&1); then
    echo "FAIL ($generator): the consumer's check failed"; cat "$work/ctest.log"
    exit 1
  fi

  # A changed source makes the next build compile the table again.
  sleep 1  # a newer modification time than the table's
  printf '<KEY>menu.title</KEY><STR>Changed</STR>\n' >> "$work/examples/dialog.txt"
  cmake --build "$work/consumer" >/dev/null
  check menu.title "Changed"

  # FATAL_WARNINGS: a warning (a key given twice in one file) fails the
  # build, and the table stays as it was.
  sleep 1
  cp "$work/examples/dialog.txt" "$work/dialog.txt"
  printf '<KEY>menu.title</KEY><STR>Again</STR>\n' >> "$work/examples/dialog.txt"
  if cmake --build "$work/consumer" >"$work/build.log" 2>&1; then
    echo "FAIL ($generator): a warning passed despite FATAL_WARNINGS"
    exit 1
  fi
  if ! grep -q "warnings are fatal (--fatal-warnings)" "$work/build.log"; then
    echo "FAIL ($generator): the build failed otherwise"; cat "$work/build.log"
    exit 1
  fi
  check menu.title "Changed"
  cp "$work/dialog.txt" "$work/examples/dialog.txt"
done
# The messages example: <stblc/stbl_message.h> and stblc::stbl from the
# install, its C and C++ programs' output checked by its own tests.
cmake -S "$work/examples/messages" -B "$work/messages" \
  -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/messages" >/dev/null
if ! (cd "$work/messages" && ctest --output-on-failure >"$work/ctest.log" 2>&1); then
  echo "FAIL: the messages example"; cat "$work/ctest.log"
  exit 1
fi

"$source/tests/package/tables_only.sh" "$work/prefix" "$work/examples" \
  "$work/consumer/lang/strings.stbl" "$work/tables_only"

for f in bin/stblc bin/stbldump bin/stblcheck bin/stblconv \
         share/man/man1/stblconv.1.gz share/man/man1/stblc.1.gz \
         share/man/man1/stbldump.1.gz share/man/man1/stblcheck.1.gz \
         include/stblc/stbl_reader.h include/stblc/stbl_format.h \
         include/stblc/stbl_message.h include/stblc/message/plural.h; do
  [ -e "$work/prefix/$f" ] || { echo "FAIL: $f not installed"; exit 1; }
done
echo "package: installed, found, built and rebuilt with: ${generators[*]}; the messages example built and checked; found and checked with no language enabled"
