#!/usr/bin/env bash
# Builds the Debian package as the README does (a Release build installed
# to /usr, which puts the libraries and the CMake package in the
# architecture's library folder), checks it with lintian (no error), unpacks
# it into a scratch root (dpkg -x: no root needed) and builds against it:
# the CMake consumer with find_package(stblc), a project with no language
# enabled that only compiles tables, and the C consumer with a plain
# Makefile and pkg-config; both consumers look texts up with fallback.
# usage: deb.sh BUILD_DIR SOURCE_DIR (the package is built with BUILD_DIR's
# C++ compiler)
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d /tmp/stblc-deb-XXXXXX)
trap 'rm -rf "$work"' EXIT

# BUILD_DIR's compiler, but not the environment's CXXFLAGS: CI's -Werror is
# for its own builds, and what this test checks is the package.
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
env -u CXXFLAGS cmake -S "$source" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
cmake --build "$work/build" -j2 >/dev/null
cpack -G DEB -B "$work/deb" --config "$work/build/CPackConfig.cmake" >/dev/null
deb=$(ls "$work"/deb/*.deb)
if command -v lintian >/dev/null; then
  # Root runs draw a note from lintian, not a finding.
  if lintian --tag-display-limit 0 "$deb" 2>/dev/null | grep '^E:'; then
    echo "FAIL: lintian reports errors"; exit 1
  fi
else
  echo "SKIP lintian: not installed"
fi
dpkg -x "$deb" "$work/root"
usr=$work/root/usr
for f in bin/stblc bin/stbldump bin/stblcheck include/stbl.h \
         include/stblc/stbl_catalog.h share/doc/stblc/copyright; do
  [ -e "$usr/$f" ] || { echo "FAIL: $f not in the package"; exit 1; }
done
libdir=$(dirname "$(find "$usr" -name libstbl.so.1 | head -1)")
export LD_LIBRARY_PATH=$libdir
# The layout the language-free project is there for: the package in the
# architecture's folder, which CMake searches only with a language enabled.
arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
[ "$libdir" = "$usr/lib/$arch" ] && [ -e "$libdir/cmake/stblc/stblcConfig.cmake" ] ||
  { echo "FAIL: the package is not in $usr/lib/$arch"; exit 1; }

cp -r "$source/examples" "$work/examples"
cmake -S "$work/examples/consumer" -B "$work/consumer" \
  -DCMAKE_PREFIX_PATH="$usr" >/dev/null
cmake --build "$work/consumer" >/dev/null
lang=$work/consumer/lang
expect() {  # expect WANT COMMAND...
  local want=$1 got
  shift
  got=$("$@" 2>/dev/null)
  if [ "$got" != "$want" ]; then
    echo "FAIL: $* gave '$got', expected '$want'"; exit 1
  fi
}
expect "Spiel beenden" "$work/consumer/show_text" "$lang/de.stbl" "$lang/strings.stbl" menu.quit
expect "Options" "$work/consumer/show_text" "$lang/de.stbl" "$lang/strings.stbl" menu.options
"$source/tests/package/tables_only.sh" "$usr" "$work/examples" \
  "$lang/strings.stbl" "$work/tables_only"

# The messages example: C and C++ against the packaged headers and
# libraries, its output checked by its own tests.
cmake -S "$work/examples/messages" -B "$work/messages" \
  -DCMAKE_PREFIX_PATH="$usr" >/dev/null
cmake --build "$work/messages" >/dev/null
(cd "$work/messages" && ctest --output-on-failure) >"$work/messages.log" 2>&1 ||
  { echo "FAIL: the messages example"; cat "$work/messages.log"; exit 1; }

PKG_CONFIG_PATH=$libdir/pkgconfig make -s -C "$work/examples/c_consumer" >/dev/null
expect "Spiel beenden" "$work/examples/c_consumer/fallback" "$lang/de.stbl" "$lang/strings.stbl" menu.quit
expect "Options" "$work/examples/c_consumer/fallback" "$lang/de.stbl" "$lang/strings.stbl" menu.options
fell=$("$work/examples/c_consumer/fallback" "$lang/de.stbl" "$lang/strings.stbl" menu.options 2>&1 >/dev/null)
[ "$fell" = "'menu.options' fell back to $lang/strings.stbl" ] ||
  { echo "FAIL: the fallback was not told: '$fell'"; exit 1; }
echo "deb: $(basename "$deb") built, lintian clean, unpacked, and built against with CMake (a C++ project, the messages example and one with no language) and pkg-config"
