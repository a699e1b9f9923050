#!/usr/bin/env bash
# Builds the key-script fuzzer with clang++ and libFuzzer, then runs it from the committed seeds
# for SECONDS (default 60). Inputs it finds go to the build's corpus/, anything that breaks a
# rule to its artifacts/ (replay one with: kerbwise_key_script_fuzzer FILE).
#   fuzz/run.sh [SECONDS] [more libFuzzer options, e.g. -jobs=8 -workers=8]
# KERBWISE_FUZZ_BUILD picks the build directory (default build/fuzz), KERBWISE_FUZZ_CXX the
# compiler (default clang++).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
build=${KERBWISE_FUZZ_BUILD:-$root/build/fuzz}

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER="${KERBWISE_FUZZ_CXX:-clang++}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target kerbwise_key_script_fuzzer
mkdir -p "$build/corpus" "$build/artifacts"

# A run takes milliseconds, so a long one means a screen that never gives up the processor.
"$build/kerbwise_key_script_fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=20 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/" "$@" \
  "$build/corpus" "$root/fuzz/corpus"
