#!/usr/bin/env bash
# Keeps the machine busy the way a shared CI machine is, so that the tests can be run beside it:
# clean builds of this repository looping at -j$(nproc) in a throwaway clone, and with --test a
# whole `make test` looping in a second clone. Runs until stopped (Ctrl+C, or SIGTERM to its
# process id); every loop it started and both clones are gone afterwards.
#   scripts/load_machine.sh [--test] [BUILD_LOOPS]
# BUILD_LOOPS (default 1) clean-build loops run side by side, each at -j$(nproc).
# Each loop's output is in the clone's load.log (the clones are under ${TMPDIR:-/tmp}).
set -uo pipefail

with_test=
[ "${1:-}" = --test ] && { with_test=1; shift; }
build_loops=${1:-1}
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
base=$(mktemp -d "${TMPDIR:-/tmp}/kerbwise-load.XXXXXX")
jobs=$(nproc)
loops=()

stop() {
  trap - EXIT INT TERM
  # Each loop leads a process group of its own: the compilers it started go with it.
  for pid in "${loops[@]}"; do kill -TERM -- "-$pid" 2>/dev/null; done
  for pid in "${loops[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$base"
  exit 0
}
trap stop EXIT INT TERM

# Clones the committed state of this repository; the loops never touch the working tree.
clone() {
  git clone -q --no-hardlinks "$repo" "$base/$1" || exit 1
}

for n in $(seq 1 "$build_loops"); do
  clone "build-$n"
  setsid bash -c '
    cd "$1" || exit 1
    while :; do
      rm -rf build/load
      cmake -S . -B build/load -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
        cmake --build build/load -j "$2" >/dev/null
    done' load-build "$base/build-$n" "$jobs" >"$base/build-$n/load.log" 2>&1 &
  loops+=($!)
done
if [ -n "$with_test" ]; then
  clone test
  setsid bash -c '
    cd "$1" || exit 1
    while :; do
      rm -rf build
      make test JOBS=6 >/dev/null 2>&1
      echo "make test: status $?"
    done' load-test "$base/test" >"$base/test/load.log" 2>&1 &
  loops+=($!)
fi

echo "loading the machine from $base: $build_loops build loop(s) at -j$jobs${with_test:+ and make test}; stop with Ctrl+C or kill $$"
wait
