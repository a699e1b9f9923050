#!/usr/bin/env bash
# Builds the key-script fuzzer with clang++ and libFuzzer, then runs it from the committed seeds
# for SECONDS (default 60). Inputs it finds go to the build's corpus/, anything that breaks a
# rule to its artifacts/ (replay one with: kerbwise_key_script_fuzzer FILE).
#   fuzz/run.sh [SECONDS] [more libFuzzer options, e.g. -jobs=8 -workers=8]
# KERBWISE_FUZZ_BUILD picks the build directory (default build/fuzz), KERBWISE_FUZZ_CXX the
# compiler (default clang++), KERBWISE_FUZZ_WERROR=ON makes its warnings errors, KERBWISE_FUZZ_JOBS
# the build's jobs (default all cores).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
build=${KERBWISE_FUZZ_BUILD:-$root/build/fuzz}

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER="${KERBWISE_FUZZ_CXX:-clang++}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKERBWISE_WERROR="${KERBWISE_FUZZ_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j "${KERBWISE_FUZZ_JOBS:-$(nproc)}" --target kerbwise_key_script_fuzzer
mkdir -p "$build/corpus" "$build/artifacts"

# An input replays in well under a second, and the target itself stops one that runs 100,000
# host calls without a key or the clock moving on. The timeout is the last resort for a screen
# that never calls the host at all: far past any stall of a loaded machine (one once held an
# input 20 s), yet short of the test's own limit, so that a real hang fails with its input saved.
# -len_control=0: inputs may grow to -max_len at once; by default libFuzzer lengthens them so
# slowly that a minute's run never passed the longest seed.
"$build/kerbwise_key_script_fuzzer" -max_total_time="$seconds" -max_len=4096 -len_control=0 -timeout=300 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/" "$@" \
  "$build/corpus" "$root/fuzz/corpus"
