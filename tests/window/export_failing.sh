#!/usr/bin/env bash
# Runs `kerbwise --export-signs DIR` where a write fails part of the way through, then prints
# "status N" and "left:" with each file left in DIR (hidden ones too) as NAME=old or NAME=new.
#   export_failing.sh KERBWISE size-limit DIR  DIR holds an old set, each file holding "old";
#                                              no file may grow beyond 2 KiB
#   export_failing.sh KERBWISE full-disk DIR   DIR is empty, on a filesystem of its own with
#                                              room for about ten pictures (needs a mount
#                                              namespace: root, or user namespaces)
set -u
kerbwise=$1 mode=$2 dir=$3

case $mode in
  size-limit)
    cd "$dir" || exit 1
    for f in index.html $(seq -f "sign%02g.png" 1 22); do echo old >"$f"; done
    # Past the limit a write fails with EFBIG instead of ending the program.
    trap '' XFSZ
    ulimit -f 2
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

"$kerbwise" --export-signs "$dir" 2>&1
echo "status $?"
printf 'left:'
shopt -s dotglob nullglob
for path in "$dir"/*; do
  printf ' %s=%s' "${path##*/}" "$(grep -qx old "$path" && echo old || echo new)"
done
echo
