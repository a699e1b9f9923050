#!/usr/bin/env bash
# kerbwise configured and built without SDL 2, as on a machine that lacks it: the build works,
# the program links no SDL, its export writes the same files as the window build's kerbwise,
# and the command line checks pass on it, --help saying that the window is not built in.
#   without_window_test.sh SOURCE_DIR KERBWISE WORK_DIR
set -uo pipefail

source_dir=$1
kerbwise=$(realpath "$2")
work=$3
here=$(dirname "${BASH_SOURCE[0]}")
build=$work/build
mkdir -p "$work"
rm -rf "$work/with" "$work/without"

fail() {
  printf 'FAIL: %s\n' "$*" >&2
  exit 1
}

generator=Ninja
command -v ninja >/dev/null || generator="Unix Makefiles"
[ -f "$build/CMakeCache.txt" ] && generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$build/CMakeCache.txt")
cmake -G "$generator" -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKERBWISE_WERROR=ON -DKERBWISE_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "configuring failed"; }
grep -q 'SDL 2 was not found' "$work/configure.log" ||
  fail "configuring did not say that the window is left out: $(cat "$work/configure.log")"
cmake --build "$build" -j 4 --target kerbwise >"$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log" >&2; fail "building failed"; }
without=$build/kerbwise
if ldd "$without" | grep -qi sdl; then fail "the program links SDL: $(ldd "$without")"; fi

"$kerbwise" --export-signs "$work/with" || fail "the window build's export failed"
"$without" --export-signs "$work/without" || fail "the export without the window failed"
[ "$(find "$work/without" -mindepth 1 | wc -l)" -eq $((${KERBWISE_SIGN_COUNT:?the count of signs, from the build} + 1)) ] ||
  fail "the export without the window wrote: $(ls -A "$work/without")"
diff -r "$work/with" "$work/without" >&2 || fail "the two exports differ"

"$here/command_line_test.sh" "$without" "$work/command_line" no-window
