#!/usr/bin/env bash
# The real kerbwise in a real window on a private Xvfb server, driven with xdotool the way a
# user types, and checked by window_probe, which compares the window pixel by pixel with what
# the core says must be visible. No window manager runs, so the window is focused explicitly.
# Every wait is bounded: a missing screen or a hung program fails the test instead of hanging.
#   window_test.sh KERBWISE WINDOW_PROBE WORK_DIR
set -uo pipefail

# In a sanitizer build, LeakSanitizer would report what Mesa's GL driver and libdbus keep at
# exit; the driver is unloaded by then, so those reports cannot even be told apart from ours.
# Memory errors are still caught; leaks are checked by the tests on the headless host.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

kerbwise=$1
probe=$2
work=$3
rm -rf "$work"
mkdir -p "$work"

# Generous on a busy two-core machine; every wait polls and ends as soon as it can.
screen_seconds=30
exit_seconds=20
failures=0
xvfb_pid=
program_pid=

log() { printf '%s\n' "$*" >&2; }
fail() {
  log "FAIL: $*"
  failures=$((failures + 1))
}

stop_program() {
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
    kill -KILL "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
  fi
  program_pid=
}
cleanup() {
  stop_program
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to the given descriptor.
start_xvfb() {
  local number_file=$work/display
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" \
    >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 200); do
    if grep -qx '[0-9][0-9]*' "$number_file" 2>/dev/null; then
      export DISPLAY=:$(cat "$number_file")
      log "Xvfb on $DISPLAY"
      return 0
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  log "Xvfb did not start:"
  cat "$work/xvfb.log" >&2
  exit 1
}

# Starts kerbwise and sets `window` to its window once that is shown.
start_program() {
  local name=$1
  shift
  "$kerbwise" "$@" >"$work/$name.stdout" 2>"$work/$name.stderr" &
  program_pid=$!
  window=
  for _ in $(seq 1 $((screen_seconds * 10))); do
    window=$(xdotool search --onlyvisible --pid "$program_pid" --name '^KERBWISE$' 2>/dev/null |
      head -n 1)
    [ -n "$window" ] && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    fail "$name: no window appeared"
    cat "$work/$name.stderr" >&2
    return 1
  fi
  timeout 10 xdotool windowfocus --sync "$window" || fail "$name: could not focus the window"
}

# expect_screen NAME SCREEN [PROBE OPTIONS] [-- ACTION...]: waits until the window shows
# SCREEN. The probe first computes what it expects; only then does ACTION run (the keys that
# bring the screen up), so a screen shown for two seconds is not missed on a slow machine.
# What the probe prints (the sign it matched) is left in $work/NAME-SCREEN.out.
expect_screen() {
  local name=$1 screen=$2
  shift 2
  local options=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    options+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  local ready=$work/$name-$screen.ready
  rm -f "$ready"
  timeout $((screen_seconds + 120)) "$probe" wait "$window" "$screen" "$screen_seconds" \
    --save "$work/$name" --ready "$ready" "${options[@]}" >"$work/$name-$screen.out" &
  local probe_pid=$!
  for _ in $(seq 1 1200); do
    [ -e "$ready" ] && break
    kill -0 "$probe_pid" 2>/dev/null || break
    sleep 0.1
  done
  local action_status=0
  if [ $# -gt 0 ]; then
    "$@" || action_status=$?
  fi
  # Bounded: the probe gives up after screen_seconds, and `timeout` stops it in any case.
  if ! wait "$probe_pid"; then
    fail "$name: the window did not show the $screen screen (pictures in $work/$name)"
    return 1
  fi
  if [ "$action_status" -ne 0 ]; then
    fail "$name: sending keys failed"
    return 1
  fi
}

keys() { timeout 20 xdotool key --delay 120 "$@"; }
type_text() { timeout 20 xdotool type --delay 120 "$@"; }

# Waits for the program to end and checks its exit status.
expect_exit() {
  local name=$1 wanted=$2
  for _ in $(seq 1 $((exit_seconds * 10))); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$program_pid" 2>/dev/null; then
    fail "$name: the program did not end within $exit_seconds s"
    stop_program
    return 1
  fi
  wait "$program_pid"
  local status=$?
  program_pid=
  [ "$status" -eq "$wanted" ] || fail "$name: exit status $status, wanted $wanted"
  log "$name: ended with status $status"
}

start_xvfb

# The title screen, the same after the window changes shape (black bars at the sides), and
# "q" at the menu ends the program with status 0.
if start_program title --scale 2; then
  expect_screen title title
  "$probe" screenshot "$window" "$work/title.png"
  expect_screen title-wide title -- timeout 10 xdotool windowsize --sync "$window" 900 480
  keys q
  expect_exit title 0
fi
stop_program

# A test: the name, a sign (random: any of the 22 pictures), the answer list for that sign
# and the verdict on "a"; SIGTERM in the pause after the verdict ends the program at once.
if start_program test --scale 2; then
  if expect_screen test title; then
    expect_screen test instructions -- keys t &&
      type_text Ann &&
      expect_screen test sign -- keys Return &&
      sign=$(cat "$work/test-sign.out") &&
      log "test: sign $sign is shown" &&
      "$probe" screenshot "$window" "$work/sign.png" &&
      expect_screen test answers --sign "$sign" --name Ann &&
      expect_screen test verdict --sign "$sign" --name Ann --answer a -- keys a &&
      "$probe" screenshot "$window" "$work/verdict.png" &&
      kill -TERM "$program_pid"
    expect_exit test 0
  fi
fi
stop_program

# Closing the window, as a window manager's close button does, ends the program with status 0.
if start_program close --scale 2; then
  expect_screen close title && "$probe" close "$window"
  expect_exit close 0
fi
stop_program

if [ "$failures" -ne 0 ]; then
  log "$failures check(s) failed; files in $work"
  exit 1
fi
log "all window checks passed; screenshots in $work"
