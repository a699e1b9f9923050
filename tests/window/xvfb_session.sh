# Sourced by the scripts that run the real kerbwise: a fresh work directory, counted failures,
# and for the window scripts a private Xvfb server, the program in its window and waits for
# what that window shows. No window manager runs, so the window is focused explicitly. Every
# wait is bounded: a missing screen or a hung program fails the run instead of hanging it.
# After sourcing, the caller sets `kerbwise`, and `probe` (window_probe) for expect_screen.
# shellcheck shell=bash

# In a sanitizer build, LeakSanitizer would report what Mesa's GL driver and libdbus keep at
# exit; the driver is unloaded by then, so those reports cannot even be told apart from ours.
# Memory errors are still caught; leaks are checked by the tests on the headless host.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Generous on a busy two-core machine; every wait polls and ends as soon as it can. A script
# may change them after sourcing this file.
screen_seconds=30
exit_seconds=20
probe_setup_seconds=120

kerbwise=
probe=
failures=0
first_failure_ends=
work=
xvfb_pid=
program_pid=
program_watcher=
program_status=
window=
helper_pids=()
watched_pid=
watcher_pid=

log() { printf '%s\n' "$*" >&2; }

# Counts a failed check, so that one run reports every fault it can see; a run begun with
# `stop` ends at the first, with status 1, where later checks would only repeat it.
fail() {
  log "FAIL: $*"
  failures=$((failures + 1))
  [ -z "$first_failure_ends" ] || exit 1
}

# run_watched PREFIX COMMAND...: starts COMMAND in the background, in a shell of its own that
# writes the command's process id to PREFIX.pid and, once it has ended, its exit status to
# PREFIX.status; sets `watched_pid` (the command's) and `watcher_pid` (that shell's). Only that
# shell, which starts nothing else, ever waits for the command. On a busy machine process ids
# come round again within a minute, and bash's own `wait ID`, in a script that has started
# thousands of processes since, can answer with the exit status of a later one that was given
# the same id.
run_watched() {
  local prefix=$1
  shift
  rm -f "$prefix.pid" "$prefix.status"
  (
    "$@" &
    echo $! >"$prefix.pid.new" && mv "$prefix.pid.new" "$prefix.pid"
    wait $!
    echo $? >"$prefix.status.new" && mv "$prefix.status.new" "$prefix.status"
  ) &
  watcher_pid=$!
  wait_until 60 test -s "$prefix.pid" || { log "$*: did not start"; exit 1; }
  watched_pid=$(cat "$prefix.pid")
}

# Whether the program has ended; its status is then in $program_status.
program_ended() { [ -z "$program_pid" ] || [ -s "$program_status" ]; }

stop_program() {
  if [ -n "$program_pid" ]; then
    # Until its watcher has written the status, the program is not yet reaped, so its id is
    # still its own.
    program_ended || kill -KILL "$program_pid" 2>/dev/null
    wait "$program_watcher" 2>/dev/null
  fi
  program_pid=
}
cleanup() {
  stop_program
  for pid in "${helper_pids[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
}

# begin_session WORK_DIR [stop]: empties WORK_DIR, where every file of the run is left, and
# makes sure that no program or server outlives the script.
begin_session() {
  work=$1
  first_failure_ends=${2:-}
  rm -rf "$work"
  mkdir -p "$work"
  trap cleanup EXIT
}

# Ends the script with status 1 if any check failed.
end_session() {
  if [ "$failures" -ne 0 ]; then
    log "$failures check(s) failed; files in $work"
    exit 1
  fi
}

# wait_until SECONDS COMMAND...: runs COMMAND every tenth of a second until it succeeds, for
# SECONDS at most; status 1 if it never did.
wait_until() {
  local seconds=$1
  shift
  for _ in $(seq 1 $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# Keys and text typed into the focused window at a user's pace; a hung X server ends the wait.
keys() { timeout 20 xdotool key --delay 120 "$@"; }
type_text() { timeout 20 xdotool type --delay 120 "$@"; }

# start_xvfb WIDTHxHEIGHTxDEPTH [XVFB OPTION...]: Xvfb picks a free display itself and writes
# its number to the given descriptor, so parallel runs never race for one. Without -noreset the
# server starts afresh whenever its last client goes, and refuses a program that connects in
# that moment. Needs `work`; the measuring scripts use it too.
start_xvfb() {
  local number_file=$work/display
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset "${@:2}" 3>"$number_file" \
    >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 200); do
    if grep -qx '[0-9][0-9]*' "$number_file" 2>/dev/null; then
      DISPLAY=:$(cat "$number_file")
      export DISPLAY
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

# start_program NAME ARGS...: starts kerbwise with ARGS, its output in $work/NAME.stdout and
# .stderr, and sets `window` to its window once that is shown.
start_program() {
  local name=$1
  shift
  run_watched "$work/$name" "$kerbwise" "$@" >"$work/$name.stdout" 2>"$work/$name.stderr"
  program_pid=$watched_pid
  program_watcher=$watcher_pid
  program_status=$work/$name.status
  window=
  for _ in $(seq 1 $((screen_seconds * 10))); do
    window=$(xdotool search --onlyvisible --pid "$program_pid" --name '^KERBWISE$' 2>/dev/null |
      head -n 1)
    [ -n "$window" ] && break
    program_ended && break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    fail "$name: no window appeared: $(cat "$work/$name.stderr")"
    return 1
  fi
  timeout 10 xdotool windowfocus --sync "$window" || fail "$name: could not focus the window"
}

# expect_screen NAME SCREEN [PROBE OPTIONS] [-- ACTION...]: waits until the window shows
# SCREEN. The probe first computes what it expects; only then does ACTION run (the keys that
# bring the screen up), so a screen shown for two seconds is not missed on a slow machine.
# What the probe prints (the sign it matched) is left in $work/NAME-SCREEN.out, and on a
# failure its pictures in $work/NAME.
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
  local probe_run=$work/$name-$screen.probe
  run_watched "$probe_run" timeout $((screen_seconds + probe_setup_seconds)) "$probe" wait \
    "$window" "$screen" "$screen_seconds" --save "$work/$name" --ready "$ready" \
    "${options[@]}" >"$work/$name-$screen.out"
  local probe_watcher=$watcher_pid
  for _ in $(seq 1 $((probe_setup_seconds * 10))); do
    [ -e "$ready" ] && break
    [ -s "$probe_run.status" ] && break
    sleep 0.1
  done
  local action_status=0
  if [ $# -gt 0 ]; then
    "$@" || action_status=$?
  fi
  # Bounded: the probe gives up after screen_seconds, and `timeout` stops it in any case.
  wait "$probe_watcher"
  if [ "$(cat "$probe_run.status" 2>/dev/null)" != 0 ]; then
    fail "$name: the window did not show the $screen screen (pictures in $work/$name)"
    return 1
  fi
  if [ "$action_status" -ne 0 ]; then
    fail "$name: sending keys failed"
    return 1
  fi
}

# expect_exit NAME STATUS: waits for the program to end and checks its exit status.
expect_exit() {
  local name=$1 wanted=$2
  if ! wait_until "$exit_seconds" program_ended; then
    fail "$name: the program did not end within $exit_seconds s"
    stop_program
    return 1
  fi
  local status
  status=$(cat "$program_status")
  wait "$program_watcher"
  program_pid=
  [ "$status" -eq "$wanted" ] || fail "$name: exit status $status, wanted $wanted"
  log "$name: ended with status $status"
}
