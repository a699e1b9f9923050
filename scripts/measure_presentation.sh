#!/usr/bin/env bash
# What the window and the web page cost, each figure over RUNS runs (min, median, max).
#   scripts/measure_presentation.sh [KERBWISE OPTION...]       RUNS=5 by default
#   PAGE=no scripts/measure_presentation.sh --gpu                the window alone
# The window is set against its floor, tools/floor_window.cpp: a window with no GL that shows
# the very frames the trainer presents at the same moments, each scaled whole by nearest
# neighbour. Both run in turn on a private Xvfb server and are watched from outside by
# tools/window_watch.cpp: contents read back through X shared memory as fast as the server
# answers, keys sent through XTest, CPU from /proc/PID/task/*/schedstat in nanoseconds. Then a
# 3840x2160 window (a 4K screen), and the web page timed from inside it (measure_page.mjs): its
# first picture against a floor page, also on a slow phone (CPU 4 times slower, "Slow 3G"), and
# there the time to its menu against a floor page that fetches as many bytes in one request
# and then draws (and one fetching the bytes the page weighed before it was made smaller), its
# keys, and its main thread over a review against idle, beside the floor page showing as many
# frames and floor pages writing a review's text, without and with its pictures (the review's goal:
# at most 1.25 times the floor with both). OPTIONs go to
# kerbwise (--gpu, say). A measurement, not a test: the figures vary with the machine and its
# load.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source-path=SCRIPTDIR source=../tests/window/xvfb_session.sh
. "$root/tests/window/xvfb_session.sh"
runs=${RUNS:-5}
kerbwise_options=("$@")
out=$root/build/measure
native=$out/native
review_ms=46500
keys=(a b c d e)

if [ ! -f "$native/CMakeCache.txt" ]; then
  generator="Unix Makefiles"
  command -v ninja >/dev/null && generator=Ninja
  cmake -G "$generator" -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=Release -DKERBWISE_TESTS=OFF \
    -DKERBWISE_TOOLS=ON >/dev/null
fi
cmake --build "$native" -j 6 --target kerbwise floor_window window_watch >/dev/null
page=${PAGE:-yes}
[ "$page" = no ] || "$root/hosts/web/build_site.sh" "$out" 6 >/dev/null
watch=$native/tools/window_watch

# On a busy machine the load would be measured as much as the programs: where allowed (root),
# everything started from here (Xvfb, the watcher, both programs, the browser) runs before the
# other work.
priority="normal priority"
renice -n -10 -p $$ >/dev/null 2>&1 && priority="nice -10"
load_before=$(cut -d' ' -f1 /proc/loadavg)

begin_session "$(mktemp -d)"
watched=
stop_watched() {
  [ -n "$watched" ] || return 0
  kill -TERM "$watched" 2>/dev/null || true
  while kill -0 "$watched" 2>/dev/null; do sleep 0.05; done
  watched=
}
trap 'stop_watched; cleanup' EXIT

# launch FILE_PREFIX NAME PROGRAM...: starts PROGRAM, waits for its first picture; sets
# `watched` and `window`, and adds the time to its first picture to PREFIX.visible.
launch() {
  local prefix=$1 name=$2
  shift 2
  "$watch" launch "$name" "$@" >"$work/launch" || { log "$name: no window showed"; exit 1; }
  watched=$(awk '$1 == "pid" {print $2}' "$work/launch")
  window=$(awk '$1 == "window" {print $2}' "$work/launch")
  awk '$1 == "visible" {print $2}' "$work/launch" >>"$prefix.visible"
  awk '$1 == "cpu_ns" {print $2 / 1e6}' "$work/launch" >>"$prefix.startcpu"
}
# The first change after a key that shows something other than black.
key_to_screen() { awk '$1 == "change" && $2 > 0 && $3 > 0 {print $2; exit}' "$1"; }
cpu_ns() { awk '$1 == "cpu_ns" {print $2}' "$1"; }

# One run of a program in a window: its start, memory at the menu, a whole review, the keys of
# the name prompt.
window_run() {
  local prefix=$1 name=$2
  shift 2
  launch "$prefix" "$name" "$@"
  sleep 1.5 # the banner's second, then the title and the menu
  awk '$1 == "VmRSS:" {print $2 / 1024}' "/proc/$watched/status" >>"$prefix.rss"
  awk '$1 == "Threads:" {print $2}' "/proc/$watched/status" >>"$prefix.threads"
  "$watch" watch "$window" "$review_ms" "$watched" r >"$work/review"
  awk -v ms="$review_ms" '$1 == "cpu_ns" {print $2 / ms / 1e3}' "$work/review" >>"$prefix.review"
  # Every slide shows its sign, then its name: odd pictures are signs, shown until the next one
  # (a blank page between two slides is not counted).
  awk '$1 == "change" && $2 > 0 && $3 > 0 && ++n <= 45 {
         if (n % 2 == 1) { if (n > 1) print "sign", $2 - sign; sign = $2 }
         else print "pause", $2 - sign
       }' "$work/review" >>"$prefix.slides"
  sleep 1.5 # the banner's second again
  "$watch" watch "$window" 1000 "$watched" t >"$work/key" && key_to_screen "$work/key" >>"$prefix.keys"
  for key in "${keys[@]}"; do
    "$watch" watch "$window" 500 "$watched" "$key" >"$work/key"
    key_to_screen "$work/key" >>"$prefix.keys"
  done
  stop_watched
}

# A whole review in a window as large as a 4K screen, not read back (that would cost more
# than the program). With no window manager, full screen would not take; the window is resized.
large_window_run() {
  local prefix=$1 name=$2
  shift 2
  launch "$prefix-large" "$name" "$@"
  timeout 10 xdotool windowsize --sync "$window" 3840 2160
  sleep 1.5
  "$watch" watch "$window" "$review_ms" "$watched" r --no-capture >"$work/review"
  awk -v ms="$review_ms" '$1 == "cpu_ns" {print $2 / ms / 1e3}' "$work/review" >>"$prefix.4k"
  stop_watched
}

floor_keys=rt$(printf '%s' "${keys[@]}")
start_xvfb 1280x1024x24 -br
for _ in $(seq 1 "$runs"); do
  window_run "$work/kerbwise" KERBWISE "$native/kerbwise" "${kerbwise_options[@]}"
  window_run "$work/floor" floor "$native/tools/floor_window" "$floor_keys"
done
kill "$xvfb_pid" && wait "$xvfb_pid" || true
xvfb_pid=
start_xvfb 3840x2160x24 -br
for _ in $(seq 1 "$runs"); do
  large_window_run "$work/kerbwise" KERBWISE "$native/kerbwise" "${kerbwise_options[@]}"
  large_window_run "$work/floor" floor "$native/tools/floor_window" "$floor_keys"
done
if [ "$page" != no ]; then
  node "$root/tools/measure_page.mjs" "$out/web" "$runs" >"$work/page"
  grep '^bytes ' "$work/page" >"$work/page.bytes" || true
fi

# spread FILE [COLUMN]: "min median max" of a column of numbers.
spread() {
  awk -v c="${2:-1}" '{print $c}' "$1" | sort -g |
    awk '{v[NR] = $1} END {printf "%.2f %.2f %.2f", v[1], v[int((NR + 1) / 2)], v[NR]}'
}
median() { spread "$@" | awk '{print $2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
row() { printf '%-40s %-24s %-24s %s\n' "$@"; }
grep '^sign' "$work/kerbwise.slides" >"$work/signs"
grep '^pause' "$work/kerbwise.slides" >"$work/pauses"
echo "min median max over $runs runs, $priority, load average $load_before to $(cut -d' ' -f1 /proc/loadavg)"
row "" kerbwise floor "ratio of medians"
for figure in rss:"resident memory at the menu, MB" threads:"threads at the menu" \
  visible:"exec to first visible picture, ms" startcpu:"CPU to first visible picture, ms" \
  keys:"key to screen, ms" \
  review:"CPU over a whole review, per mille" 4k:"the same in a 3840x2160 window"; do
  file=${figure%%:*}
  row "${figure#*:}" "$(spread "$work/kerbwise.$file")" "$(spread "$work/floor.$file")" \
    "$(ratio "$(median "$work/kerbwise.$file")" "$(median "$work/floor.$file")")"
done
row "a 2-second sign on screen, ms" "$(spread "$work/signs" 2)" "($(wc -l <"$work/signs") signs)"
row "a 1-second pause on screen, ms" "$(spread "$work/pauses" 2)"
if [ "$page" != no ]; then
# page: first picture on screen, first put, first key, later key, review and idle main thread;
# floor: first picture, first put, review and idle main thread.
grep '^page ' "$work/page" >"$work/page.main"
awk '{print $4 / $5}' "$work/page.main" >"$work/page.ratio"
awk '{print $6 / $7}' "$work/page.main" >"$work/page.review"
for page in floor floor-text floor-both slow-page slow-floor slow-usable; do
  grep "^$page " "$work/page" >"$work/page.$page"
done
for floor in floor floor-text floor-both; do
  awk '{print $4 / $5}' "$work/page.$floor" >"$work/page.$floor-review"
done

echo
row "" page "floor page" "ratio of medians"
row "page: navigation to first picture, ms" "$(spread "$work/page.main" 2)" \
  "$(spread "$work/page.floor" 2)" "$(ratio "$(median "$work/page.main" 2)" "$(median "$work/page.floor" 2)")"
row "  the trainer's first frame put, ms" "$(spread "$work/page.main" 3)" "$(spread "$work/page.floor" 3)"
row "slow phone: navigation to first picture, ms" "$(spread "$work/page.slow-page" 2)" \
  "$(spread "$work/page.slow-floor" 2)" \
  "$(ratio "$(median "$work/page.slow-page" 2)" "$(median "$work/page.slow-floor" 2)")"
row "  the trainer's first frame put, ms" "$(spread "$work/page.slow-page" 3)" "$(spread "$work/page.slow-floor" 3)"
row "slow phone: navigation to the menu, ms" "$(spread "$work/page.slow-usable" 2)" \
  "$(spread "$work/page.slow-usable" 3)" \
  "$(ratio "$(median "$work/page.slow-usable" 2)" "$(median "$work/page.slow-usable" 3)")"
row "  bytes before the menu; floor fetches as many" "$(median "$work/page.slow-usable" 4)"
row "  floor fetching $(median "$work/page.slow-usable" 6 | cut -d. -f1) bytes, ms" "" \
  "$(spread "$work/page.slow-usable" 5)" \
  "$(ratio "$(median "$work/page.slow-usable" 2)" "$(median "$work/page.slow-usable" 5)") (goal <= 0.75)"
row "page: first key, main thread ms" "$(spread "$work/page.main" 4)"
row "page: a later key, main thread ms" "$(spread "$work/page.main" 5)"
row "page: first key / later key" "$(spread "$work/page.ratio")"
row "main thread over a review, ms" "$(spread "$work/page.main" 6)" "$(spread "$work/page.floor" 4)" \
  "$(ratio "$(median "$work/page.main" 6)" "$(median "$work/page.floor" 4)")"
row "main thread idle as long, ms" "$(spread "$work/page.main" 7)" "$(spread "$work/page.floor" 5)"
row "review / idle, per run" "$(spread "$work/page.review")" "$(spread "$work/page.floor-review")"
row "review, floor page with text only, ms" "" "$(spread "$work/page.floor-text" 4)"
row "  idle, ms; review / idle" "" "$(spread "$work/page.floor-text" 5)" \
  "$(spread "$work/page.floor-text-review")"
row "review, floor with pictures + text, ms" "$(spread "$work/page.main" 6)" \
  "$(spread "$work/page.floor-both" 4)" \
  "$(ratio "$(median "$work/page.main" 6)" "$(median "$work/page.floor-both" 4)") (goal <= 1.25)"
row "  idle, ms; review / idle" "" "$(spread "$work/page.floor-both" 5)" \
  "$(spread "$work/page.floor-both-review")"
echo
echo "bytes before the menu on the slow phone, by file (first run):"
awk '{printf "  %-44s %8d\n", $2, $3; sum += $3} END {printf "  %-44s %8d\n", "together", sum}' "$work/page.bytes"
fi
log "files in $work"
