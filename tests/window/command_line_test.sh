#!/usr/bin/env bash
# kerbwise's command line: the options that end at once, usage errors, and a missing display.
# None of these opens a window; each run is bounded.
#   command_line_test.sh KERBWISE WORK_DIR
set -uo pipefail

# shellcheck source-path=SCRIPTDIR source=xvfb_session.sh
. "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

kerbwise=$1
begin_session "$2"

# run NAME WANTED_STATUS ARGS...: runs kerbwise without any display; output in $work/NAME.*
run() {
  local name=$1 wanted=$2
  shift 2
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 30 "$kerbwise" "$@" \
    >"$work/$name.out" 2>"$work/$name.err" </dev/null
  local status=$?
  [ "$status" -eq "$wanted" ] || fail "$name: exit status $status, wanted $wanted"
}

lines() { wc -l <"$1" | tr -d ' '; }

run help 0 --help
grep -q -- '--export-signs DIR' "$work/help.out" || fail "help: no --export-signs in the help"
grep -q -- '--gpu' "$work/help.out" || fail "help: no --gpu in the help"
[ -s "$work/help.err" ] && fail "help: wrote to stderr"

run version 0 --version
grep -qx 'kerbwise [0-9][0-9.]*' "$work/version.out" || fail "version: $(cat "$work/version.out")"

# Every usage error names the problem, shows the usage on stderr and exits with status 2.
for bad in "--bogus" "-x" "extra" "--scale" "--scale 0" "--scale 9" "--scale two" "--scale 2x" \
  "--scale=" "--fullscreen=yes" "--gpu=yes" "--export-signs"; do
  name=usage-$(printf '%s' "$bad" | tr -c 'a-z0-9' '_')
  # shellcheck disable=SC2086  # the cases are split into their words on purpose
  run "$name" 2 $bad
  grep -q '^Usage: kerbwise' "$work/$name.err" || fail "$name: no usage message on stderr"
  [ -s "$work/$name.out" ] && fail "$name: wrote to stdout"
done

# Without a display the program says so in one line and exits with status 1.
run no-display 1
[ "$(lines "$work/no-display.err")" -eq 1 ] || fail "no-display: not one line: $(cat "$work/no-display.err")"
grep -q 'DISPLAY' "$work/no-display.err" || fail "no-display: does not mention DISPLAY"
run no-display-scaled 1 --scale 3 --fullscreen

DISPLAY=:59999 SDL_VIDEODRIVER=x11 timeout 30 "$kerbwise" >"$work/bad-display.out" \
  2>"$work/bad-display.err" </dev/null
status=$?
[ "$status" -eq 1 ] || fail "bad-display: exit status $status, wanted 1"
[ "$(lines "$work/bad-display.err")" -eq 1 ] || fail "bad-display: not one line: $(cat "$work/bad-display.err")"

# The export needs no display either.
run export 0 --export-signs "$work/signs"
[ -f "$work/signs/sign22.png" ] || fail "export: no sign22.png"

end_session
