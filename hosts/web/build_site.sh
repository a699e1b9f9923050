#!/usr/bin/env bash
# Builds the web page into BUILD/web: the trainer in WebAssembly with Emscripten (embedded in
# kerbwise.js), the icons drawn by the program's own sign picture with the native icon tool,
# and the page's static files, with the service worker's file list and version filled in.
#   hosts/web/build_site.sh BUILD [JOBS] [ICONS_TOOL]
# ICONS_TOOL is a kerbwise_icons already built (the tests' build has one); without it a
# native build of its own under BUILD/web-tools makes it.
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$1
jobs=${2:-6}
icons=${3:-}
site=$build/web

# Debian's Emscripten runs its JavaScript optimiser with the first node on the PATH, which
# finds Debian's acorn module only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

if [ -z "$icons" ]; then
  cmake -S "$source_dir" -B "$build/web-tools" -DCMAKE_BUILD_TYPE=Release -DKERBWISE_TESTS=OFF \
    -DKERBWISE_WINDOW=OFF >/dev/null
  cmake --build "$build/web-tools" -j "$jobs" --target kerbwise_icons
  icons=$build/web-tools/kerbwise_icons
fi

emcmake cmake -S "$source_dir" -B "$build/web-wasm" -DCMAKE_BUILD_TYPE=Release \
  -DKERBWISE_TESTS=OFF -DKERBWISE_WINDOW=OFF -DKERBWISE_WERROR=ON \
  -DCMAKE_CXX_FLAGS=-fexceptions >/dev/null
cmake --build "$build/web-wasm" -j "$jobs" --target kerbwise_web

rm -rf "$site.new"
mkdir -p "$site.new/icons"
cp "$source_dir"/web/{index.html,style.css,page.js,manifest.webmanifest} "$site.new/"
cp "$build/web-wasm/hosts/web/kerbwise.js" "$site.new/"
"$icons" "$site.new/icons" 48 192 512

# The worker caches every other file of the site; its version changes with any of them.
files=(./ index.html style.css page.js kerbwise.js manifest.webmanifest icons/kerbwise-48.png
  icons/kerbwise-192.png icons/kerbwise-512.png)
version=$(cd "$site.new" && cat "${files[@]:1}" | sha256sum | cut -c1-16)
list=$(printf "'%s', " "${files[@]}")
sed -e "s|@VERSION@|$version|" -e "s|@FILES@|${list%, }|" "$source_dir/web/sw.js" >"$site.new/sw.js"

rm -rf "$site"
mv "$site.new" "$site"
echo "web page built in $site (version $version)"
