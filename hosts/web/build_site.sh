#!/usr/bin/env bash
# Builds the web page into BUILD/web: the trainer in WebAssembly with Emscripten and the study
# sheet's part of the core (kerbwise-sheet.js), the icons drawn by the program's own sign
# picture with the native icon tool, the trainer's first frame drawn by the trainer itself on
# the headless host (kerbwise_first_picture), and the page's static files, with the service
# worker's file list and version filled in; the sign export (signs/: the 22 pictures and the
# study sheet as plain files) from the native program's `--export-signs`; and the same folder as
# BUILD/kerbwise-web-VERSION.zip, VERSION being the project's.
#   hosts/web/build_site.sh BUILD [JOBS] [ICONS_TOOL KERBWISE PICTURE_TOOL]
# ICONS_TOOL, KERBWISE and PICTURE_TOOL are a kerbwise_icons, a kerbwise and a
# kerbwise_first_picture already built (the tests' build has them); without them a native build
# of its own under BUILD/web-tools, without the window,
# makes them.
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$1
jobs=${2:-6}
icons=${3:-}
kerbwise=${4:-}
picture=${5:-}
site=$build/web

# Debian's Emscripten runs its JavaScript optimiser with the first node on the PATH, which
# finds Debian's acorn module only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# The page's scripts and style are minified with npm modules (package-lock.json).
for module in terser csso; do
  if [ ! -f "$source_dir/node_modules/$module/package.json" ]; then
    echo "build_site: the npm module $module is not installed; run scripts/setup.sh web (make web does)" >&2
    exit 1
  fi
done

if [ -z "$icons" ] || [ -z "$kerbwise" ] || [ -z "$picture" ]; then
  cmake -S "$source_dir" -B "$build/web-tools" -DCMAKE_BUILD_TYPE=Release -DKERBWISE_TESTS=OFF \
    -DKERBWISE_WINDOW=OFF >/dev/null
  cmake --build "$build/web-tools" -j "$jobs" --target kerbwise_icons kerbwise kerbwise_first_picture
  icons=$build/web-tools/kerbwise_icons
  kerbwise=$build/web-tools/kerbwise
  picture=$build/web-tools/kerbwise_first_picture
fi

emcmake cmake -S "$source_dir" -B "$build/web-wasm" -DCMAKE_BUILD_TYPE=Release \
  -DKERBWISE_TESTS=OFF -DKERBWISE_WINDOW=OFF -DKERBWISE_WERROR=ON \
  -DCMAKE_CXX_FLAGS=-fexceptions >/dev/null
cmake --build "$build/web-wasm" -j "$jobs" --target kerbwise_web kerbwise_sheet_web

# The plain files first (every file of web/, the trainer, the icons), kept in BUILD/web-plain
# for the browser tests to build variants from; then the site made of them, with hashed names,
# one joined script, the build id and the worker (hosts/web/assemble_site.mjs).
plain=$build/web-plain
rm -rf "$plain" "$site.new"
mkdir -p "$plain/icons"
for file in "$source_dir"/web/* "$source_dir"/web/.htaccess; do
  case "${file##*/}" in README.txt) ;; *) cp -r "$file" "$plain/" ;; esac
done
cp "$build/web-wasm/hosts/web/kerbwise.js" "$build/web-wasm/hosts/web/kerbwise.wasm" \
  "$build/web-wasm/hosts/web/kerbwise-sheet.js" "$plain/"
# 16 and 32 for the browser's tab (the 16 is drawn for its size), the rest for the manifest.
"$icons" "$plain/icons" 16 32 48 192 512
# The first frame, its size and the most keys the trainer's waits offer, for index.html to lay
# out the page as the trainer will before it has loaded, and how many keys its type-ahead buffer
# holds, for the page to keep as many while the trainer starts.
{ read -r most_choices picture_width picture_height; read -r type_ahead; } < <("$picture" "$plain/first-picture.png")
if [ -z "$picture_height" ] || [ -z "$type_ahead" ]; then
  echo "build_site: $picture printed no most keys, frame size and type-ahead size" >&2
  exit 1
fi
sed -i -e "s|@MOST_CHOICES@|$most_choices|" -e "s|@FIRST_PICTURE_WIDTH@|$picture_width|" \
  -e "s|@FIRST_PICTURE_HEIGHT@|$picture_height|" -e "s|@TYPE_AHEAD@|$type_ahead|" "$plain/index.html"
release=$(sed -n 's/^project(kerbwise VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
if [ -z "$release" ]; then
  echo "build_site: no project(kerbwise VERSION ...) in CMakeLists.txt" >&2
  exit 1
fi
sed "s|@VERSION@|$release|" "$source_dir/web/README.txt" >"$plain/README.txt"
version=$(node "$source_dir/hosts/web/assemble_site.mjs" "$plain" "$site.new")

# The sign export, for whoever prints or copies the signs without the page, as the export
# writes it: its names unhashed, for its sheet names them. It comes after the worker's list of
# files: the page makes its own sheet (sheet.html), so a served copy needs none of these
# offline.
"$kerbwise" --export-signs "$site.new/signs"

rm -rf "$site"
mv "$site.new" "$site"
echo "web page built in $site (build $version)"

# The same folder as a zip to hand out, unpacking into a folder of its own.
zip_name=kerbwise-web-$release
rm -rf "$build/web-zip"
mkdir -p "$build/web-zip"
cp -r "$site" "$build/web-zip/$zip_name"
(cd "$build/web-zip" && zip -q -r -X "$zip_name.zip" "$zip_name")
mv "$build/web-zip/$zip_name.zip" "$build/$zip_name.zip"
rm -rf "$build/web-zip"
echo "web page zipped as $build/$zip_name.zip"
