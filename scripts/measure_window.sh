#!/usr/bin/env bash
# Measures the window host on a private Xvfb server:
#   - the CPU time kerbwise uses while it waits 10 s at the menu, and how often it wakes up;
#   - the error of the 1- and 2-second pauses, timed around the pause service itself.
#   scripts/measure_window.sh [BUILD_DIR]      (default build/measure, a Release build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source-path=SCRIPTDIR source=../tests/window/xvfb_session.sh
. "$root/tests/window/xvfb_session.sh"
build=${1:-$root/build/measure}
idle_seconds=10

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target kerbwise kerbwise_measure_pauses window_probe \
  >"$build/measure-build.log" 2>&1 || { cat "$build/measure-build.log" >&2; exit 1; }
kerbwise=$build/kerbwise
probe=$build/tests/window_probe
pauses=$build/tools/kerbwise_measure_pauses

work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb 1280x1024x24

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
wakeups() { awk '/^(non)?voluntary_ctxt_switches/ {n += $2} END {print n}' "/proc/$1/status"; }

"$kerbwise" --scale 2 >/dev/null 2>&1 &
program_pid=$!
window=
for _ in $(seq 1 100); do
  window=$(xdotool search --onlyvisible --pid "$program_pid" --name '^KERBWISE$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window appeared" >&2; exit 1; }
"$probe" wait "$window" title 30 --save "$work" >/dev/null

ticks_per_second=$(getconf CLK_TCK)
ticks_before=$(cpu_ticks "$program_pid")
wakeups_before=$(wakeups "$program_pid")
sleep "$idle_seconds"
ticks=$(($(cpu_ticks "$program_pid") - ticks_before))
wakeup_count=$(($(wakeups "$program_pid") - wakeups_before))
kill -TERM "$program_pid"
wait "$program_pid" || true
program_pid=

echo "Idle at the menu for $idle_seconds s: $ticks CPU ticks of 1/$ticks_per_second s" \
  "($(awk -v t="$ticks" -v hz="$ticks_per_second" -v s="$idle_seconds" \
    'BEGIN {printf "%.2f", 100 * t / hz / s}')% of one core)," \
  "$wakeup_count context switches over all threads"
echo
"$pauses" 5
