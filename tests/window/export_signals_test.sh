#!/usr/bin/env bash
# The real `kerbwise --export-signs DIR`, stopped by a signal at a random moment, many times
# over: after each run every file of the set in DIR belongs to one set, the old one or the new
# one, and nothing hidden is left. SIGINT, SIGTERM and SIGHUP each end the run by that signal or
# let it finish; after a SIGKILL the next run repairs what was left before it does anything
# else, which a run that cannot write a single byte (a file size limit of 0) shows alone.
#   export_signals_test.sh KERBWISE WORK_DIR [ROUNDS]
set -uo pipefail

# shellcheck source-path=SCRIPTDIR source=xvfb_session.sh
. "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

kerbwise=$(realpath "$1")
rounds=${3:-120}
begin_session "$2"

dir=$work/signs
mapfile -t names < <(echo index.html; seq -f 'sign%02g.png' 1 "${KERBWISE_SIGN_COUNT:?the count of signs, from the build}")
"$kerbwise" --export-signs "$work/new" || { echo "the reference export failed" >&2; exit 1; }
mkdir -p "$dir"

plant_old_set() {
  for name in "${names[@]}"; do printf 'old %s' "$name" >"$dir/$name"; done
}

# Prints "old" or "new" when DIR holds that whole set and nothing else, else what is wrong.
which_set() {
  local old=() new=() other=()
  for name in "${names[@]}"; do
    if cmp -s "$dir/$name" <(printf 'old %s' "$name"); then
      old+=("$name")
    elif cmp -s "$dir/$name" "$work/new/$name"; then
      new+=("$name")
    else
      other+=("$name")
    fi
  done
  local extra
  extra=$(cd "$dir" && find . -mindepth 1 -maxdepth 1 -printf '%P\n' | grep -vxF -f <(printf '%s\n' "${names[@]}"))
  if [ ${#old[@]} -eq ${#names[@]} ] && [ -z "$extra" ]; then
    echo old
  elif [ ${#new[@]} -eq ${#names[@]} ] && [ -z "$extra" ]; then
    echo new
  else
    echo "old: ${old[*]:-none}; new: ${new[*]:-none}; neither: ${other[*]:-none}; more: ${extra//$'\n'/ }"
  fi
}

# A random moment from the program's start to about the end of a run: a run takes some 0.1 to
# 0.5 s, most of it making the pictures and waiting for the disk.
random_delay() { printf '0.%03d' $((RANDOM % 600)); }

declare -A seen=()
signals=(INT TERM HUP)
for round in $(seq 1 "$rounds"); do
  plant_old_set
  signal=${signals[$((RANDOM % 3))]}
  [ $((round % 8)) -eq 0 ] && signal=KILL
  # A background job of a script starts with SIGINT ignored; the export must see it.
  env --default-signal=INT,TERM,HUP "$kerbwise" --export-signs "$dir" 2>"$work/round.err" &
  program_pid=$!  # ended by the session's clean-up should the script itself be stopped
  sleep "$(random_delay)"
  kill -"$signal" "$program_pid" 2>/dev/null
  wait "$program_pid"
  status=$?
  program_pid=
  if [ "$signal" = KILL ]; then
    # What the killed run left, repaired by a run that then fails at its first write, which the
    # program's own handling of SIGXFSZ makes a failure like any other. Its message goes
    # through a pipe, which the size limit does not stop.
    said=$(
      ulimit -f 0
      "$kerbwise" --export-signs "$dir" 2>&1
    )
    [[ $said == *'File too large'* ]] || fail "round $round: the repairing run said: $said"
  else
    case $status in
      0 | $((128 + $(kill -l "$signal")))) ;;
      *) fail "round $round: SIG$signal: exit status $status: $(cat "$work/round.err")" ;;
    esac
  fi
  set_now=$(which_set)
  case $set_now in
    old | new) seen["$signal $set_now"]=1 ;;
    *) fail "round $round: after SIG$signal (status $status) the directory holds $set_now" ;;
  esac
done

log "seen: $(printf '%s\n' "${!seen[@]}" | sort | paste -sd, -)"
end_session
log "export signal checks passed ($rounds rounds)"
