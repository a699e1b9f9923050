#!/usr/bin/env bash
# The window says what it is: on a private Xvfb server, its X11 class is the application id of
# the menu entry, it carries the icon, and a class the user chose stays.
#   window_identity_test.sh KERBWISE WORK_DIR APP_ID
set -uo pipefail

# shellcheck source-path=SCRIPTDIR source=../tests/window/xvfb_session.sh
. "$(dirname "${BASH_SOURCE[0]}")/../tests/window/xvfb_session.sh"

kerbwise=$1
app_id=$3
begin_session "$2"
command -v xprop >/dev/null || { log "missing xprop: scripts/setup.sh test installs it"; exit 1; }
start_xvfb 1024x768x24
export SDL_AUDIODRIVER=dummy

if start_program own; then
  class=$(xprop -id "$window" WM_CLASS 2>&1)
  [ "$class" = "WM_CLASS(STRING) = \"$app_id\", \"$app_id\"" ] || fail "own: $class"
  icon=$(xprop -id "$window" _NET_WM_ICON 2>&1 | head -n 1)
  [[ $icon == *"Icon (64 x 64):"* ]] || fail "own: no 64x64 icon: $icon"
  log "own: $class; _NET_WM_ICON $icon"
  stop_program
fi

if SDL_VIDEO_X11_WMCLASS=chosen.by.user start_program chosen; then
  class=$(xprop -id "$window" WM_CLASS 2>&1)
  [ "$class" = 'WM_CLASS(STRING) = "chosen.by.user", "chosen.by.user"' ] || fail "chosen: $class"
  stop_program
fi

end_session
