#!/usr/bin/env bash
# A name with an accented letter, typed into the real window as a desktop delivers it (UTF-8
# text), shows at the verdict as typed: "GOT IT RIGHT Zoë".
#   names_test.sh KERBWISE WINDOW_PROBE WORK_DIR
set -uo pipefail

# shellcheck source-path=SCRIPTDIR source=xvfb_session.sh
. "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

kerbwise=$1
probe=$2
begin_session "$3"

start_xvfb 1280x1024x24

name='Zoë'
if start_program names --scale 2; then
  if expect_screen names title; then
    expect_screen names instructions -- keys t &&
      type_text "$name" &&
      expect_screen names sign -- keys Return &&
      sign=$(cat "$work/names-sign.out") &&
      letters=abcdefghijklmnopqrstuv &&
      letter=${letters:sign-1:1} &&
      expect_screen names answers --sign "$sign" --name "$name" &&
      expect_screen names verdict --sign "$sign" --name "$name" --answer "$letter" -- keys "$letter" &&
      "$probe" screenshot "$window" "$work/verdict.png" &&
      log "names: GOT IT RIGHT $name at sign $sign; screenshot $work/verdict.png"
  fi
fi
stop_program

end_session
