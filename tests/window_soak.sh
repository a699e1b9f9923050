#!/usr/bin/env bash
# 50 restarts of the real kerbwise in a window on a private Xvfb server, with flat memory. Each
# round types "r" and Esc at once: the review shows its first sign, the Esc waits in the
# type-ahead buffer until that slide ends, the program restarts and shows the title after its
# one-second banner. window_probe sees both screens, so every restart is witnessed. VmRSS is
# read from /proc after each round; the last may exceed the one after the warm-up rounds by
# the tolerance at most.
#   window_soak.sh KERBWISE WINDOW_PROBE WORK_DIR [ROUNDS] [TOLERANCE_KIB]
set -uo pipefail

kerbwise=$1
probe=$2
work=$3
rounds=${4:-50}
tolerance_kib=${5:-1024}
warm_up_rounds=5
screen_seconds=30
rm -rf "$work"
mkdir -p "$work"

xvfb_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
log() { printf '%s\n' "$*" >&2; }
die() {
  log "FAIL: $*"
  exit 1
}

# Xvfb picks a free display itself and writes its number to the given descriptor.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 200); do
  grep -qx '[0-9][0-9]*' "$work/display" 2>/dev/null && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
grep -qx '[0-9][0-9]*' "$work/display" 2>/dev/null || die "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(cat "$work/display")

"$kerbwise" --scale 2 >"$work/kerbwise.stdout" 2>"$work/kerbwise.stderr" &
program_pid=$!
window=
for _ in $(seq 1 $((screen_seconds * 10))); do
  window=$(xdotool search --onlyvisible --pid "$program_pid" --name '^KERBWISE$' 2>/dev/null |
    head -n 1)
  [ -n "$window" ] && break
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || die "no window appeared: $(cat "$work/kerbwise.stderr")"
timeout 10 xdotool windowfocus --sync "$window" || die "could not focus the window"

# expect SCREEN [ACTION...]: the probe computes the expected pages and starts polling before
# ACTION sends the keys, so a screen shown for a moment is not missed.
expect() {
  local screen=$1
  shift
  local ready=$work/$screen.ready
  rm -f "$ready"
  timeout $((screen_seconds + 60)) "$probe" wait "$window" "$screen" "$screen_seconds" \
    --save "$work/failed-$screen" --ready "$ready" >/dev/null &
  local probe_pid=$!
  for _ in $(seq 1 600); do
    [ -e "$ready" ] && break
    kill -0 "$probe_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ $# -gt 0 ] && { "$@" || die "sending keys failed"; }
  wait "$probe_pid" || die "round $round: the window did not show the $screen screen"
}

resident_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$program_pid/status"; }

round=0
expect title
log "round 0: VmRSS $(resident_kib) KiB"
warm_kib=
for round in $(seq 1 "$rounds"); do
  expect sign timeout 10 xdotool key --delay 50 r Escape
  expect title
  rss=$(resident_kib)
  printf '%s %s\n' "$round" "$rss" >>"$work/rss.txt"
  [ "$round" -eq "$warm_up_rounds" ] && warm_kib=$rss
  [ $((round % 10)) -eq 0 ] && log "round $round: VmRSS $rss KiB"
done
peak_kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$program_pid/status")

timeout 10 xdotool key q
for _ in $(seq 1 200); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$program_pid" 2>/dev/null && die "the program did not quit on q"
wait "$program_pid"
status=$?
program_pid=
[ "$status" -eq 0 ] || die "exit status $status"

growth_kib=$((rss - warm_kib))
log "$rounds restarts: VmRSS $warm_kib KiB after $warm_up_rounds, $rss KiB after $rounds" \
  "(growth $growth_kib KiB), peak $peak_kib KiB"
[ "$growth_kib" -le "$tolerance_kib" ] || die "memory grew by more than $tolerance_kib KiB"
