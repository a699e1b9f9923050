#!/usr/bin/env bash
# The real kerbwise in a real window on a private Xvfb server, driven with xdotool the way a
# user types, and checked by window_probe, which compares the window pixel by pixel with what
# the core says must be visible.
#   window_test.sh KERBWISE WINDOW_PROBE WORK_DIR
set -uo pipefail

# shellcheck source-path=SCRIPTDIR source=xvfb_session.sh
. "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

kerbwise=$1
probe=$2
begin_session "$3"

start_xvfb 1280x1024x24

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

# A test: the name, a sign (random: any sign's picture), the answer list for that sign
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

end_session
log "all window checks passed; screenshots in $work"
