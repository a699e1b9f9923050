#!/usr/bin/env bash
# Measures the window host on a private Xvfb server:
#   - the CPU time kerbwise uses while it waits 10 s at the menu, and how often it wakes up;
#   - the error of the 1- and 2-second pauses, timed around the pause service itself;
#   - with valgrind installed, the instructions kerbwise and its floor (tools/floor_window.cpp)
#     run from exec until they wait at the menu, counted by callgrind: the same on every run,
#     however loaded the machine.
#   scripts/measure_window.sh [BUILD_DIR]      (default build/measure, a Release build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source-path=SCRIPTDIR source=../tests/window/xvfb_session.sh
. "$root/tests/window/xvfb_session.sh"
build=${1:-$root/build/measure}
idle_seconds=10

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target kerbwise kerbwise_measure_pauses window_probe floor_window \
  >"$build/measure-build.log" 2>&1 || { cat "$build/measure-build.log" >&2; exit 1; }
kerbwise=$build/kerbwise
probe=$build/tests/window_probe
pauses=$build/tools/kerbwise_measure_pauses
floor=$build/tools/floor_window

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
# Over all the program's threads: /proc/PID/status counts the main thread's alone.
wakeups() { cat "/proc/$1"/task/*/status | awk '/^(non)?voluntary_ctxt_switches/ {n += $2} END {print n}'; }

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

# instructions PROGRAM...: what PROGRAM runs under callgrind in its first 15 s (the banner's second
# is 10 s or so under valgrind; then it waits at the menu and runs nothing).
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" >/dev/null 2>&1 &
  program_pid=$!
  sleep 15
  kill -TERM "$program_pid"
  wait "$program_pid" || true
  program_pid=
  awk '$1 == "summary:" {print $2}' "$work/callgrind.out"
}
if command -v valgrind >/dev/null; then
  echo
  echo "Instructions from exec to waiting at the menu (callgrind):" \
    "kerbwise $(instructions "$kerbwise" --scale 2)," \
    "its floor $(instructions "$floor" rtabcde)"
fi
