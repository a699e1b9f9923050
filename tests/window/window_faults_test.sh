#!/usr/bin/env bash
# Faults found by using the real kerbwise as a hostile but fair user would, each checked on a
# private Xvfb server without a window manager:
#   signals     two of SIGTERM, SIGINT and SIGHUP a few milliseconds apart, many times: the
#               exit status stays 0
#   driver      an empty SDL_VIDEODRIVER is no driver of its own; offscreen and dummy are refused
#   messages    a dead display and an 8-bit screen are reported as what they are
#   fullscreen  --fullscreen shows the title at 4:3 in the whole screen
#   huge        a window as large as X allows: the program lives, its memory stays bounded and
#               comes back when the window shrinks (with "gpu", on the GPU path)
#   paste       250 pasted characters at the name prompt show at once
#   window_faults_test.sh KERBWISE WINDOW_PROBE WORK_DIR CHECK [gpu]
set -uo pipefail

# shellcheck source-path=SCRIPTDIR source=xvfb_session.sh
. "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

kerbwise=$1
probe=$2
begin_session "$3"
check=$4

lines() { wc -l <"$1" | tr -d ' '; }
resident_mib() { awk '/^VmRSS:/ { print int($2 / 1024) }' "/proc/$program_pid/status"; }

# one_line NAME STATUS FILE: the run ended with status 1 and said why in one line.
one_line() {
  local name=$1 status=$2 file=$3
  [ "$status" -eq 1 ] || fail "$name: exit status $status, wanted 1"
  [ "$(lines "$file")" -eq 1 ] || fail "$name: not one line: $(cat "$file")"
}

case $check in
  signals)
    # The second signal lands while the program is ending after the first.
    start_xvfb 1024x768x24
    rounds=40
    bad=0
    for round in $(seq 1 "$rounds"); do
      start_program "signals-$round" --scale 1 || continue
      # Each of the three that close the window comes first in turn, another after it.
      signals=(TERM INT HUP)
      first=${signals[round % 3]} second=${signals[(round + round / 3) % 3]}
      kill -"$first" "$program_pid"
      sleep "0.0$(((round % 10) + 1))"
      kill -"$second" "$program_pid" 2>/dev/null
      if ! wait_until "$exit_seconds" program_ended; then
        bad=$((bad + 1))
        log "round $round: still running $exit_seconds s after the signals"
        stop_program
        continue
      fi
      status=$(cat "$program_status")
      stop_program
      [ "$status" -eq 0 ] || { bad=$((bad + 1)); log "round $round: status $status"; }
    done
    [ "$bad" -eq 0 ] || fail "signals: $bad of $rounds runs ended with a status other than 0"
    ;;

  driver)
    # Without any display, an empty variable must not lead SDL to its invisible drivers.
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= timeout 10 "$kerbwise" \
      >"$work/empty.out" 2>"$work/empty.err" </dev/null
    one_line empty $? "$work/empty.err"
    grep -q 'DISPLAY' "$work/empty.err" || fail "empty: does not mention DISPLAY: $(cat "$work/empty.err")"
    start_xvfb 1024x768x24
    for driver in offscreen dummy; do
      SDL_VIDEODRIVER=$driver timeout 10 "$kerbwise" >"$work/$driver.out" 2>"$work/$driver.err" \
        </dev/null
      one_line "$driver" $? "$work/$driver.err"
      grep -q "$driver" "$work/$driver.err" || fail "$driver: does not name the driver"
    done
    # With a display, an empty variable is as good as none: the window comes up.
    export SDL_VIDEODRIVER=
    if start_program empty-with-display --scale 2; then
      expect_screen empty-with-display title
      keys q
      expect_exit empty-with-display 0
    fi
    stop_program
    unset SDL_VIDEODRIVER
    ;;

  messages)
    DISPLAY=:59999 SDL_VIDEODRIVER=x11 timeout 30 "$kerbwise" >"$work/dead.out" \
      2>"$work/dead.err" </dev/null
    one_line dead $? "$work/dead.err"
    grep -q 'DISPLAY=:59999' "$work/dead.err" || fail "dead: does not name the display"
    grep -qi 'desktop session' "$work/dead.err" && fail "dead: blames a desktop session: $(cat "$work/dead.err")"
    start_xvfb 1024x768x8
    timeout 30 "$kerbwise" >"$work/8-bit.out" 2>"$work/8-bit.err" </dev/null
    one_line 8-bit $? "$work/8-bit.err"
    grep -qi 'desktop session' "$work/8-bit.err" && fail "8-bit: blames a desktop session: $(cat "$work/8-bit.err")"
    grep -qi 'colour' "$work/8-bit.err" || fail "8-bit: does not say the colours are the problem: $(cat "$work/8-bit.err")"
    ;;

  fullscreen)
    start_xvfb 1024x768x24
    if start_program fullscreen --fullscreen; then
      expect_screen fullscreen title
      "$probe" screenshot "$window" "$work/fullscreen.png"
      keys q
      expect_exit fullscreen 0
    fi
    stop_program
    ;;

  huge)
    # Resident sizes under AddressSanitizer carry its shadow memory.
    slack_mib=0
    # Not `ldd | grep -q`: under pipefail, grep's early exit can end ldd by SIGPIPE and the
    # pipeline then fails, as if AddressSanitizer were absent.
    case "$(ldd "$kerbwise")" in *libasan*) slack_mib=300 ;; esac
    # The GPU path's driver holds some 400 MB for an 8K window and keeps a part of that.
    presentation=()
    drawn_mib=400
    back_mib=100
    if [ "${5:-}" = gpu ]; then
      presentation=(--gpu)
      drawn_mib=700
      back_mib=300
    fi
    start_xvfb 1024x768x24
    if start_program huge --scale 2 "${presentation[@]}"; then
      expect_screen huge title
      # Beyond what is drawn, then the largest that is drawn (an 8K screen), then back.
      for size in "32767 32767" "20000 15000" "16384 16384" "7680 4320"; do
        # Returns once the program has taken the new size and drawn at it, if it does.
        # shellcheck disable=SC2086  # the two numbers are two words
        timeout $((screen_seconds + 10)) "$probe" resize "$window" $size "$screen_seconds"
        resized=$?
        if program_ended; then
          fail "huge: the program ended at $size"
          expect_exit huge 0
          end_session
        fi
        [ "$resized" -eq 0 ] || fail "huge: the program did not take the size $size"
        rss=$(resident_mib)
        log "huge: VmRSS $rss MiB at $size"
        [ "$rss" -le $((drawn_mib + slack_mib)) ] || fail "huge: $rss MiB resident at $size"
      done
      expect_screen huge-back title -- timeout 10 xdotool windowsize "$window" 800 600
      rss=$(resident_mib)
      log "huge: VmRSS $rss MiB back at 800x600"
      [ "$rss" -le $((back_mib + slack_mib)) ] || fail "huge: $rss MiB resident back at 800x600"
      keys q
      expect_exit huge 0
    fi
    stop_program
    ;;

  paste)
    # The line editor draws the line after each key; keys already waiting must be taken first,
    # or every key waits for a frame of its own and the paste trickles in for seconds.
    # Not `name`: expect_screen has a local of that name, which the action would see.
    pasted=$(printf 'abcdefghij%.0s' $(seq 1 25))
    # As fast as X takes them; the time is taken when the last key has gone.
    paste_name() {
      timeout 20 xdotool type --delay 0 "$pasted" || return
      typed_ms=$(($(date +%s%N) / 1000000))
    }
    start_xvfb 1024x768x24
    if start_program paste --scale 2 && expect_screen paste title &&
      expect_screen paste instructions -- keys t &&
      screen_seconds=60 expect_screen paste typed --name "$pasted" -- paste_name; then
      lag_ms=$(($(date +%s%N) / 1000000 - typed_ms))
      log "paste: the whole name was on screen $lag_ms ms after the last key"
      # One frame is 17 ms; the probe looks every 40 ms and a capture takes a few more.
      [ "$lag_ms" -le 1000 ] || fail "paste: the name took $lag_ms ms to show after the last key"
    fi
    stop_program
    ;;

  *)
    log "unknown check $check"
    exit 2
    ;;
esac

end_session
