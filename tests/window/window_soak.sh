#!/usr/bin/env bash
# 50 restarts of the real kerbwise in a window on a private Xvfb server, with flat memory. Each
# round types "r", and once window_probe sees a slide of the review, Esc: the program restarts
# at the end of that slide and shows the title after its one-second banner. The probe sees
# both, so every restart is witnessed; it never has to catch a screen shown for a second only,
# as the review goes on showing slides until the Esc is taken. VmRSS is
# read from /proc after each round; the last may exceed the one after the warm-up rounds by
# the tolerance at most. The first failure ends the run: once a restart is missed, the later
# rounds and the memory figures say nothing more.
#   window_soak.sh KERBWISE WINDOW_PROBE WORK_DIR [ROUNDS] [TOLERANCE_KIB]
set -uo pipefail

# shellcheck source-path=SCRIPTDIR source=xvfb_session.sh
. "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

kerbwise=$1
probe=$2
begin_session "$3" stop
rounds=${4:-50}
tolerance_kib=${5:-1024}
warm_up_rounds=5
# A probe computes its one or two pages in a moment; a minute to get ready is ample.
probe_setup_seconds=60

resident_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$program_pid/status"; }

start_xvfb 1024x768x24
start_program kerbwise --scale 2

expect_screen round-0 title
log "round 0: VmRSS $(resident_kib) KiB"
warm_kib=
for round in $(seq 1 "$rounds"); do
  expect_screen "round-$round" review -- timeout 10 xdotool key r
  expect_screen "round-$round" title -- timeout 10 xdotool key Escape
  rss=$(resident_kib)
  printf '%s %s\n' "$round" "$rss" >>"$work/rss.txt"
  [ "$round" -eq "$warm_up_rounds" ] && warm_kib=$rss
  [ $((round % 10)) -eq 0 ] && log "round $round: VmRSS $rss KiB"
done
peak_kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$program_pid/status")

timeout 10 xdotool key q
expect_exit quit 0

growth_kib=$((rss - warm_kib))
log "$rounds restarts: VmRSS $warm_kib KiB after $warm_up_rounds, $rss KiB after $rounds" \
  "(growth $growth_kib KiB), peak $peak_kib KiB"
[ "$growth_kib" -le "$tolerance_kib" ] || fail "memory grew by more than $tolerance_kib KiB"
