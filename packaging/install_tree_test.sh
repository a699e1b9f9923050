#!/usr/bin/env bash
# `cmake --install` into a throwaway DESTDIR, with the build's own prefix and with another one,
# and checks the tree: exactly the expected files, the menu entry, metadata, icons and manual
# page valid and naming the program where it was installed, and the program itself running.
#   install_tree_test.sh BUILD_DIR WORK_DIR APP_ID VERSION "ICON_SIZES"
# ICON_SIZES are the icon theme's sizes the build draws, separated by blanks.
set -uo pipefail

build=$1 work=$2 app_id=$3 version=$4
read -ra sizes <<<"$5"
failures=0
fail() {
  printf 'FAIL: %s\n' "$*" >&2
  failures=$((failures + 1))
}
for tool in cmake desktop-file-validate appstreamcli file man groff; do
  command -v "$tool" >/dev/null || { echo "missing $tool: scripts/setup.sh test installs it" >&2; exit 1; }
done
rm -rf "$work"
mkdir -p "$work"

build_prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")

# check_tree NAME PREFIX [--prefix PREFIX]: installs into $work/NAME and checks what arrived.
check_tree() {
  local name=$1 prefix=$2
  shift 2
  local dest=$work/$name
  local root=$dest$prefix
  if ! DESTDIR=$dest cmake --install "$build" "$@" >"$work/$name.log" 2>&1; then
    fail "$name: cmake --install failed: $(cat "$work/$name.log")"
    return
  fi

  # Nothing outside the prefix, and exactly these files inside it.
  local outside
  outside=$(cd "$dest" && find . -mindepth 1 ! -type d | sed 's#^\.##' | grep -v "^$prefix/")
  [ -z "$outside" ] || fail "$name: installed outside $prefix: $outside"
  local expected=(
    bin/kerbwise
    "share/applications/$app_id.desktop"
    share/doc/kerbwise/changelog.gz
    share/doc/kerbwise/copyright
    share/kerbwise/screenshots/review.png
    share/man/man6/kerbwise.6.gz
    "share/metainfo/$app_id.metainfo.xml"
  )
  for size in "${sizes[@]}"; do expected+=("share/icons/hicolor/${size}x${size}/apps/$app_id.png"); done
  local got want
  got=$(cd "$root" && find . ! -type d | sed 's#^\./##' | sort)
  want=$(printf '%s\n' "${expected[@]}" | sort)
  [ "$got" = "$want" ] || fail "$name: installed files differ:
$(diff <(echo "$want") <(echo "$got"))"

  # The program runs from where it was put.
  local shown
  shown=$("$root/bin/kerbwise" --version 2>&1)
  [ "$shown" = "kerbwise $version" ] || fail "$name: bin/kerbwise --version said: $shown"

  # The menu entry: valid, and starting the program by its installed path.
  local desktop=$root/share/applications/$app_id.desktop
  local said
  said=$(desktop-file-validate "$desktop" 2>&1)
  [ $? -eq 0 ] || fail "$name: desktop-file-validate: $said"
  grep -E ': (error|warning):' <<<"$said" && fail "$name: desktop-file-validate complained"
  printf '%s\n' "$said" >"$work/$name.desktop-file-validate"
  grep -qx "Exec=$prefix/bin/kerbwise" "$desktop" || fail "$name: Exec line: $(grep ^Exec "$desktop")"
  grep -qx "Icon=$app_id" "$desktop" || fail "$name: Icon line: $(grep ^Icon "$desktop")"
  grep -qx "StartupWMClass=$app_id" "$desktop" || fail "$name: no StartupWMClass=$app_id"
  # The "Full screen" action, which desktops offer beside the entry, starts it full screen.
  local action
  action=$(sed -n '/^\[Desktop Action fullscreen\]$/,/^\[/p' "$desktop")
  grep -qx "Actions=fullscreen;" "$desktop" || fail "$name: no Actions=fullscreen;"
  grep -qx "Name=Full screen" <<<"$action" || fail "$name: the action is not named Full screen: $action"
  grep -qx "Exec=$prefix/bin/kerbwise --fullscreen" <<<"$action" ||
    fail "$name: the action does not start $prefix/bin/kerbwise --fullscreen: $action"

  # The metadata, without the network: its screenshot address cannot be fetched here.
  local metainfo=$root/share/metainfo/$app_id.metainfo.xml
  said=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1)
  [ $? -eq 0 ] || fail "$name: appstreamcli validate: $said"
  printf '%s\n' "$said" >"$work/$name.appstreamcli"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "$name: metadata has no release $version"

  # Each icon is a PNG of the size its directory claims, with an alpha channel.
  for size in "${sizes[@]}"; do
    local icon=$root/share/icons/hicolor/${size}x${size}/apps/$app_id.png
    said=$(file -b "$icon")
    [[ $said == "PNG image data, $size x $size, 8-bit/color RGBA, non-interlaced" ]] ||
      fail "$name: ${size}x$size icon is: $said"
  done
  said=$(file -b "$root/share/kerbwise/screenshots/review.png")
  [[ $said == "PNG image data, 1600 x 1200, "* ]] || fail "$name: screenshot is: $said"

  # The manual page renders without a warning, and names the program where it is.
  local page=$root/share/man/man6/kerbwise.6.gz
  said=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$said" ] || fail "$name: man --warnings: $said"
  said=$(zcat "$page" | groff -man -ww -z 2>&1)
  [ -z "$said" ] || fail "$name: groff -ww: $said"
  MANWIDTH=80 man -l "$page" 2>/dev/null >"$work/$name.man.txt"
  for heading in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS 'EXIT STATUS' ENVIRONMENT FILES; do
    grep -qx "$heading" "$work/$name.man.txt" || fail "$name: the manual page has no $heading"
  done
  grep -q -- "$prefix/bin/kerbwise" "$work/$name.man.txt" || fail "$name: FILES does not name $prefix/bin/kerbwise"
  # man finds the page from the program's directory on PATH, as it would after installing.
  said=$(env -u MANPATH PATH="$root/bin:/usr/bin:/bin" man -w kerbwise 2>&1)
  [ "$said" = "$page" ] || fail "$name: man -w kerbwise with $root/bin on PATH found: $said"
}

# The two trees are independent: checked side by side, each in a shell of its own whose status
# is its count of failures.
{ check_tree configured "$build_prefix"; exit "$failures"; } &
configured=$!
{ check_tree opt /opt/kerbwise --prefix /opt/kerbwise; exit "$failures"; } &
opt=$!
wait "$configured"
failures=$?
wait "$opt"
failures=$((failures + $?))

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; files in $work" >&2
  exit 1
fi
echo "install tree checks passed (prefixes $build_prefix and /opt/kerbwise)"
