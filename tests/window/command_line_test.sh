#!/usr/bin/env bash
# kerbwise's command line: the options that end at once, usage errors, the export, and a missing
# display, or in a build without the window what it says instead. None of these opens a window;
# each run is bounded.
#   command_line_test.sh KERBWISE WORK_DIR window|no-window [PART...]
# PART is options (help, version, usage errors), start (without a display, or without the window
# built in) or export; without any, all three. KERBWISE_SIGN_COUNT is the catalogue's count of
# signs, as the build reads it.
set -uo pipefail
last_sign=$(printf 'sign%02d.png' "${KERBWISE_SIGN_COUNT:?the count of signs, from the build}")

# shellcheck source-path=SCRIPTDIR source=xvfb_session.sh
. "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

kerbwise=$(realpath "$1")
built_in=${3:-window}
parts=" ${*:4} "
[ "$parts" = "  " ] && parts=" options start export "
begin_session "$2"

wanted() { [[ $parts == *" $1 "* ]]; }

# run NAME WANTED_STATUS ARGS...: runs kerbwise without any display, in $work; output in
# $work/NAME.*, or where $out says.
run() {
  local name=$1 wanted=$2
  shift 2
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 30 "$kerbwise" \
    "$@" >"${out:-$work/$name.out}" 2>"$work/$name.err" </dev/null)
  local status=$?
  [ "$status" -eq "$wanted" ] || fail "$name: exit status $status, wanted $wanted"
}

lines() { wc -l <"$1" | tr -d ' '; }

if wanted options; then
  run help 0 --help
  grep -q -- '--export-signs DIR' "$work/help.out" || fail "help: no --export-signs in the help"
  grep -q -- '--gpu' "$work/help.out" || fail "help: no --gpu in the help"
  grep -q -- '--raw-pages' "$work/help.out" || fail "help: no --raw-pages in the help"
  [ -s "$work/help.err" ] && fail "help: wrote to stderr"
  if [ "$built_in" = no-window ]; then
    grep -q 'The window is not built into this kerbwise' "$work/help.out" ||
      fail "help: does not say that the window is not built in"
  else
    grep -q 'not built in' "$work/help.out" && fail "help: says the window is not built in"
  fi

  run version 0 --version
  grep -qx 'kerbwise [0-9][0-9.]*' "$work/version.out" || fail "version: $(cat "$work/version.out")"

  # Help or version text that cannot be written is an error, said in one line.
  for option in --help --version; do
    out=/dev/full run "full$option" 1 "$option"
    if [ "$(lines "$work/full$option.err")" -ne 1 ] ||
      ! grep -q 'No space left on device' "$work/full$option.err"; then
      fail "full$option: not one line naming the failure: $(cat "$work/full$option.err")"
    fi
  done

  # Every usage error names the problem, shows the usage on stderr and exits with status 2.
  for bad in "--bogus" "-x" "extra" "--scale" "--scale 0" "--scale 9" "--scale two" "--scale 2x" \
    "--scale=" "--fullscreen=yes" "--gpu=yes" "--export-signs" "--export-signs --help" \
    "--export-signs -" "--scale --fullscreen" "--raw-pages" "--raw-pages=yes"; do
    name=usage-$(printf '%s' "$bad" | tr -c 'a-z0-9' '_')
    # shellcheck disable=SC2086  # the cases are split into their words on purpose
    run "$name" 2 $bad
    grep -q '^Usage: kerbwise' "$work/$name.err" || fail "$name: no usage message on stderr"
    [ -s "$work/$name.out" ] && fail "$name: wrote to stdout"
  done
  # A value that looks like an option is taken as one only when it is attached.
  [ -e "$work/--help" ] && fail "--export-signs --help created a directory"
  run export-dash 0 --raw-pages --export-signs=--dash
  [ -f "$work/--dash/$last_sign" ] || fail "export-dash: no --dash/$last_sign"

  # A control character in what the user typed is shown escaped: the message stays one line.
  newline=$'\n'
  run scale-newline 2 --scale "2${newline}rm -rf"
  [ "$(head -n 1 "$work/scale-newline.err")" = 'kerbwise: --scale needs a whole number from 1 to 8, not "2\nrm -rf"' ] ||
    fail "scale-newline: $(cat "$work/scale-newline.err")"
  run export-newline 1 --export-signs "$work/missing${newline}parent/out"
  [ "$(lines "$work/export-newline.err")" -eq 1 ] || fail "export-newline: $(cat "$work/export-newline.err")"
fi

if wanted start; then
  if [ "$built_in" = no-window ]; then
    # Without the window the program says so in one line, whatever the options ask of it.
    for options in "" "--scale 3 --fullscreen"; do
      name=no-window-$(printf '%s' "$options" | tr -c 'a-z0-9' '_')
      # shellcheck disable=SC2086  # the options are split into their words on purpose
      run "$name" 1 $options
      [ "$(lines "$work/$name.err")" -eq 1 ] && grep -q 'built without the window' "$work/$name.err" ||
        fail "$name: not one line saying the window is not built in: $(cat "$work/$name.err")"
    done
  else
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

    # A driver SDL does not have is named as such, with the ones it has; a Wayland display alone
    # that cannot be reached names each driver tried and why the others were not.
    # no_window NAME ENV...: runs kerbwise with only the given display variables; one line on stderr.
    no_window() {
      local name=$1
      shift
      (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR "$@" \
        timeout 30 "$kerbwise" >"$work/$name.out" 2>"$work/$name.err" </dev/null)
      local status=$?
      [ "$status" -eq 1 ] || fail "$name: exit status $status, wanted 1"
      [ "$(lines "$work/$name.err")" -eq 1 ] || fail "$name: not one line: $(cat "$work/$name.err")"
    }
    no_window unknown-driver SDL_VIDEODRIVER=nonsense
    no_window unknown-driver-with-display SDL_VIDEODRIVER=nonsense DISPLAY=:59999
    for name in unknown-driver unknown-driver-with-display; do
      grep -q 'no video driver "nonsense".*: x11, wayland' "$work/$name.err" ||
        fail "$name: does not say the driver is unknown and list the ones there are: $(cat "$work/$name.err")"
    done
    no_window wayland-only WAYLAND_DISPLAY=bogus
    grep -q 'tried x11 (DISPLAY is not set).*wayland .*XDG_RUNTIME_DIR is not set' "$work/wayland-only.err" ||
      fail "wayland-only: does not name what was tried: $(cat "$work/wayland-only.err")"
    mkdir -p "$work/runtime"
    chmod 700 "$work/runtime"
    no_window wayland-unreachable WAYLAND_DISPLAY=bogus XDG_RUNTIME_DIR="$work/runtime"
    grep -q 'tried .*wayland (WAYLAND_DISPLAY=bogus cannot be reached)' "$work/wayland-unreachable.err" ||
      fail "wayland-unreachable: does not name what was tried: $(cat "$work/wayland-unreachable.err")"
  fi
fi

if wanted export; then
  # The export needs no display either.
  run export 0 --export-signs "$work/signs"
  [ "$(find "$work/signs" -mindepth 1 | wc -l)" -eq $((KERBWISE_SIGN_COUNT + 1)) ] ||
    fail "export: wrote $(ls -A "$work/signs"), not index.html and $KERBWISE_SIGN_COUNT pictures"
  [[ $(file -b "$work/signs/$last_sign") == "PNG image data, 1600 x 1200, "* ]] ||
    fail "export: $last_sign is $(file -b "$work/signs/$last_sign")"
  run export-raw 0 --raw-pages --export-signs "$work/raw"
  [[ $(file -b "$work/raw/$last_sign") == "PNG image data, 320 x 200, "* ]] ||
    fail "export-raw: $last_sign is $(file -b "$work/raw/$last_sign")"

  # An export that cannot be completed leaves the directory as it was, whether it held an old set
  # or nothing, when a write fails part of the way through.
  # full_export NAME REASON LEFT: runs export_failing.sh NAME; LEFT is a pattern for what it must
  # find left in the directory.
  full_export() {
    local name=$1 reason=$2 left=$3
    mkdir -p "$work/$name"
    "$(dirname "${BASH_SOURCE[0]}")/export_failing.sh" "$kerbwise" "$name" "$work/$name" \
      >"$work/$name.log" 2>&1
    local status
    status=$(sed -n 's/^status //p' "$work/$name.log")
    [ "$status" = 1 ] || fail "$name: exit status ${status:-unknown}, wanted 1: $(cat "$work/$name.log")"
    grep -q "^kerbwise: cannot export the signs: cannot write \".*\": $reason\$" "$work/$name.log" ||
      fail "$name: no one-line reason: $(cat "$work/$name.log")"
    grep -qx "left:$left" "$work/$name.log" ||
      fail "$name: the directory did not stay as it was: $(grep '^left:' "$work/$name.log")"
  }
  # The file size limit fails the write of index.html, after every picture was written.
  full_export size-limit 'File too large' " index.html=old sign01.png=old .* $last_sign=old"
  # A look-alike of a staging folder is left where it is, with a message, and nothing of it moves.
  full_export look-alike 'File too large' \
    " index.html=old notes.txt=old sign01.png=old .* $last_sign=old .kerbwise-staging-abcdefghij/new/.htaccess=new .kerbwise-staging-abcdefghij/new/notes.txt=new"
  grep -qx 'kerbwise: left ".*/.kerbwise-staging-abcdefghij" where it is: it does not carry the mark of this program.s staging folders' "$work/look-alike.log" ||
    fail "look-alike: no message that it was left alone: $(cat "$work/look-alike.log")"
  if unshare -rm true 2>/dev/null; then
    full_export full-disk 'No space left on device' ''
  else
    log "no mount namespace here: the full disk is left to the unit tests"
  fi
fi

end_session
