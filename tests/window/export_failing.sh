#!/usr/bin/env bash
# Runs `kerbwise --raw-pages --export-signs DIR` where a write fails part of the way through,
# then prints "status N" and "left:" with each file left in DIR (hidden ones too, and those of
# folders in it) as NAME=old or NAME=new.
#   export_failing.sh KERBWISE size-limit DIR  DIR holds an old set, each file holding "old";
#                                              no file may grow beyond 2 KiB
#   export_failing.sh KERBWISE look-alike DIR  DIR holds an old set, the teacher's notes.txt and
#                                              a look-alike of a staging folder whose new/ holds
#                                              notes.txt and .htaccess; no file may grow at all
#   export_failing.sh KERBWISE full-disk DIR   DIR is empty, on a filesystem of its own with
#                                              room for about ten pictures (needs a mount
#                                              namespace: root, or user namespaces)
# KERBWISE_SIGN_COUNT is the catalogue's count of signs, as the build reads it.
set -u
: "${KERBWISE_SIGN_COUNT:?the count of signs, from the build}"
kerbwise=$1 mode=$2 dir=$3 limit=

case $mode in
  size-limit)
    cd "$dir" || exit 1
    for f in index.html $(seq -f "sign%02g.png" 1 "$KERBWISE_SIGN_COUNT"); do echo old >"$f"; done
    limit=2
    ;;
  look-alike)
    cd "$dir" || exit 1
    for f in index.html $(seq -f "sign%02g.png" 1 "$KERBWISE_SIGN_COUNT"); do echo old >"$f"; done
    echo old >notes.txt
    mkdir -p .kerbwise-staging-abcdefghij/new .kerbwise-staging-abcdefghij/old
    echo new >.kerbwise-staging-abcdefghij/new/notes.txt
    echo new >.kerbwise-staging-abcdefghij/new/.htaccess
    limit=0
    ;;
  full-disk)
    exec unshare -rm "$0" "$kerbwise" full-disk-mounted "$dir"
    ;;
  full-disk-mounted)
    mount -t tmpfs -o size=1m none "$dir" || exit 1
    free=$(df -B1 --output=avail "$dir" | tail -n 1)
    head -c $((free - 10 * $(getconf PAGESIZE))) /dev/zero >"$dir/filler"
    dir=$dir/out
    mkdir "$dir" || exit 1
    ;;
esac

# The program itself keeps SIGXFSZ from ending it: past the limit a write fails with EFBIG.
# Its messages come through a pipe, which the limit does not stop.
said=$(
  [ -z "$limit" ] || ulimit -f "$limit"
  # At the page's size, which is quick to make: how a failure is met does not depend on it.
  "$kerbwise" --raw-pages --export-signs "$dir" 2>&1
  echo "status $?"
)
printf '%s\n' "$said"
printf 'left:'
shopt -s dotglob nullglob
for path in "$dir"/* "$dir"/*/*/*; do
  [ -f "$path" ] && printf ' %s=%s' "${path#"$dir"/}" "$(grep -qx old "$path" && echo old || echo new)"
done
echo
