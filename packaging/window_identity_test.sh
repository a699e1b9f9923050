#!/usr/bin/env bash
# The window says what it is: on a private Xvfb server, its X11 class is the application id of
# the menu entry, it carries the icon, and a class the user chose stays. The window it shows is
# the one it keeps, on the GPU path too, where SDL replaces the window it first made.
#   window_identity_test.sh KERBWISE WINDOW_PROBE WORK_DIR APP_ID
set -uo pipefail

# shellcheck source-path=SCRIPTDIR source=../tests/window/xvfb_session.sh
. "$(dirname "${BASH_SOURCE[0]}")/../tests/window/xvfb_session.sh"

kerbwise=$1
probe=$2
app_id=$4
begin_session "$3"
command -v xprop >/dev/null || { log "missing xprop: scripts/setup.sh test installs it"; exit 1; }
start_xvfb 1024x768x24
export SDL_AUDIODRIVER=dummy

# shown NAME ARGS...: starts the program with ARGS as NAME while window_probe notes every window
# the screen shows, until the program's window is among them; fails unless it is the only one.
shown() {
  local name=$1
  shift
  local maps=$work/$name.maps
  run_watched "$work/$name.watch" "$probe" maps 120 --ready "$work/$name.ready" >"$maps"
  local watcher=$watched_pid
  helper_pids+=("$watcher_pid")
  wait_until 60 test -e "$work/$name.ready" || { fail "$name: window_probe did not start"; return 1; }
  start_program "$name" "$@" || return 1
  wait_until 30 grep -qx "mapped $window" "$maps" ||
    { fail "$name: window_probe never saw window $window shown: $(cat "$maps")"; return 1; }
  [ -s "$work/$name.watch.status" ] || kill "$watcher"
  local mapped
  mapped=$(grep -c '^mapped' "$maps")
  [ "$mapped" -eq 1 ] || { fail "$name: $mapped windows were shown, not one: $(cat "$maps")"; return 1; }
}

for presentation in cpu gpu; do
  options=()
  [ "$presentation" = gpu ] && options=(--gpu)
  if shown "own-$presentation" "${options[@]}"; then
    class=$(xprop -id "$window" WM_CLASS 2>&1)
    [ "$class" = "WM_CLASS(STRING) = \"$app_id\", \"$app_id\"" ] || fail "own-$presentation: $class"
    icon=$(xprop -id "$window" _NET_WM_ICON 2>&1 | head -n 1)
    [[ $icon == *"Icon (64 x 64):"* ]] || fail "own-$presentation: no 64x64 icon: $icon"
    log "own-$presentation: $class; _NET_WM_ICON $icon"
  fi
  stop_program
done

if SDL_VIDEO_X11_WMCLASS=chosen.by.user start_program chosen; then
  class=$(xprop -id "$window" WM_CLASS 2>&1)
  [ "$class" = 'WM_CLASS(STRING) = "chosen.by.user", "chosen.by.user"' ] || fail "chosen: $class"
  stop_program
fi

end_session
