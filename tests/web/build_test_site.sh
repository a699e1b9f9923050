#!/usr/bin/env bash
# The browser tests' fixture: the site as make web builds it, in the test build's own tree,
# unpacked from its zip into a fresh folder as a teacher gets it (BUILD/unpacked/ZIP_NAME), and
# the restart soak's WebAssembly program beside it.
#   build_test_site.sh SOURCE_DIR BUILD ICONS_TOOL KERBWISE PICTURE_TOOL ZIP_NAME
set -euo pipefail

source_dir=$1
build=$2
icons=$3
kerbwise=$4
picture=$5
zip_name=$6

if [ ! -d "$source_dir/node_modules/playwright-core" ]; then
  echo "web tests: the npm modules are not installed; run scripts/setup.sh test (make test does)" >&2
  exit 1
fi
"$source_dir/hosts/web/build_site.sh" "$build" 6 "$icons" "$kerbwise" "$picture"
rm -rf "$build/unpacked"
mkdir -p "$build/unpacked"
unzip -q "$build/$zip_name.zip" -d "$build/unpacked"
for file in README.txt .htaccess index.html sw.js sheet.html signs/index.html; do
  if [ ! -f "$build/unpacked/$zip_name/$file" ]; then
    echo "web tests: $zip_name.zip has no $zip_name/$file" >&2
    exit 1
  fi
done
NODE_PATH=/usr/share/nodejs cmake --build "$build/web-wasm" -j 6 --target kerbwise_web_soak
