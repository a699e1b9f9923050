#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks it: its control fields, lintian, the
# installed program run from an unpacked copy, and install, upgrade and purge in a throwaway
# dpkg database, after which nothing of it may be left.
#   debian_package_test.sh BUILD_DIR WORK_DIR APP_ID VERSION
set -uo pipefail

build=$1 work=$2 app_id=$3 version=$4
failures=0
fail() {
  printf 'FAIL: %s\n' "$*" >&2
  failures=$((failures + 1))
}
for tool in cpack dpkg dpkg-deb dpkg-query dpkg-shlibdeps lintian; do
  command -v "$tool" >/dev/null || { echo "missing $tool: scripts/setup.sh test installs it" >&2; exit 1; }
done
rm -rf "$work"
mkdir -p "$work"

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack failed" >&2
  exit 1
fi
debs=("$work"/cpack/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "FAIL: cpack made ${#debs[@]} packages" >&2; exit 1; }
deb=${debs[0]}
echo "package: $deb"

# Control fields: the version is the project's, the dependencies come from dpkg-shlibdeps.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kerbwise ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), wanted $version"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
echo "Depends: $depends"
for library in libc6 libsdl2-2.0-0 libpng16-16 libstdc++6; do
  grep -Eq "(^|, )${library//+/\\+}( \(>= [^)]*\))?(,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done

# lintian: no errors. What it says is kept and shown.
lintian --display-info --pedantic --fail-on error "$deb" >"$work/lintian.txt" 2>&1
status=$?
sed 's/^/lintian: /' "$work/lintian.txt"
[ "$status" -eq 0 ] || fail "lintian found errors (status $status)"

# Unpacked anywhere, the program runs and exports the signs.
root=$work/unpacked
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
program=$root/usr/games/kerbwise
shown=$("$program" --version 2>&1)
[ "$shown" = "kerbwise $version" ] || fail "--version said: $shown"
if "$program" --export-signs "$work/signs" >"$work/export.log" 2>&1; then
  count=$(find "$work/signs" -name 'sign[0-9][0-9].png' | wc -l)
  [ "$count" -eq "${KERBWISE_SIGN_COUNT:?the count of signs, from the build}" ] || fail "--export-signs wrote $count sign pictures"
  [ -s "$work/signs/index.html" ] || fail "--export-signs wrote no study sheet"
else
  fail "--export-signs failed: $(cat "$work/export.log")"
fi
grep -qx "Exec=/usr/games/kerbwise" "$root/usr/share/applications/$app_id.desktop" ||
  fail "the menu entry does not start /usr/games/kerbwise"
grep -qx "Exec=/usr/games/kerbwise --fullscreen" "$root/usr/share/applications/$app_id.desktop" ||
  fail "the menu entry's Full screen action does not start /usr/games/kerbwise --fullscreen"

# An older version of the package with one file more, built from this one.
old=$work/old
mkdir -p "$old"
dpkg-deb -R "$deb" "$old/tree"
sed -i 's/^Version: .*/Version: 0.0.1/' "$old/tree/DEBIAN/control"
mkdir -p "$old/tree/usr/share/kerbwise"
echo "dropped in the next version" >"$old/tree/usr/share/kerbwise/obsolete.txt"
(cd "$old/tree" && md5sum usr/share/kerbwise/obsolete.txt >>DEBIAN/md5sums)
dpkg-deb --root-owner-group -b "$old/tree" "$old/kerbwise_0.0.1.deb" >/dev/null ||
  fail "could not build the older package"

# Install the old one, upgrade to this one, purge: in a dpkg database of its own. The
# libraries it depends on are not in that root, so only the dependency check is skipped.
target=$work/target
admin=$target/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
: >"$admin/status"
: >"$admin/available"
export PATH="$PATH:/usr/sbin:/sbin"
run_dpkg() {
  dpkg --root="$target" --force-depends --force-not-root --force-script-chrootless \
    --log="$work/dpkg.log" "$@" >>"$work/dpkg.out" 2>&1
}
installed_version() { dpkg-query --admindir="$admin" -W -f='${Version} ${Status}' kerbwise 2>/dev/null; }

run_dpkg -i "$old/kerbwise_0.0.1.deb" || fail "installing 0.0.1 failed: $(tail -5 "$work/dpkg.out")"
[ "$(installed_version)" = "0.0.1 install ok installed" ] || fail "after installing 0.0.1: $(installed_version)"
[ -f "$target/usr/share/kerbwise/obsolete.txt" ] || fail "0.0.1 did not install its own file"

run_dpkg -i "$deb" || fail "upgrading to $version failed: $(tail -5 "$work/dpkg.out")"
[ "$(installed_version)" = "$version install ok installed" ] || fail "after the upgrade: $(installed_version)"
[ -e "$target/usr/share/kerbwise/obsolete.txt" ] && fail "the upgrade left the old version's file"
want=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sed 's#^\./#/#' | sort)
got=$(cd "$target" && find . ! -type d ! -path './var/lib/dpkg/*' ! -path './var/log/*' | sed 's#^\.##' | sort)
[ "$got" = "$want" ] || fail "after the upgrade the files differ from the package's:
$(diff <(echo "$want") <(echo "$got"))"
shown=$("$target/usr/games/kerbwise" --version 2>&1)
[ "$shown" = "kerbwise $version" ] || fail "upgraded program says: $shown"

run_dpkg --purge kerbwise || fail "purging failed: $(tail -5 "$work/dpkg.out")"
[ -z "$(installed_version | grep installed)" ] || fail "still installed after the purge: $(installed_version)"
left=$(cd "$target" && find . -mindepth 1 ! -path './var' ! -path './var/lib' ! -path './var/lib/dpkg' \
  ! -path './var/lib/dpkg/*' | sed 's#^\.##')
if [ -n "$left" ]; then
  fail "left after the purge: $left"
else
  echo "0.0.1 installed, upgraded to $version and purged: nothing left behind"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; files in $work" >&2
  exit 1
fi
echo "Debian package checks passed"
