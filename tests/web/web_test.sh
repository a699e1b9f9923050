#!/usr/bin/env bash
# The web page end to end, as a teacher hands it out: the site's zip (built by the web_site
# test, as make web builds it) is unpacked into a fresh folder; the restart soak runs in
# WebAssembly; then the unpacked page is played in headless Chromium with Playwright, served
# and from disk, and the canvas compared with the headless host's pages.
#   web_test.sh SOURCE_DIR WEB_PROBE WORK_DIR SITE_ZIP
set -euo pipefail

source_dir=$1
probe=$2
work=$3
zip=$4

if [ ! -d "$source_dir/node_modules/playwright-core" ]; then
  echo "web_test: playwright-core is not installed; run scripts/setup.sh test (make test does)" >&2
  exit 1
fi
rm -rf "$work"
mkdir -p "$work/unpacked"
unzip -q "$zip" -d "$work/unpacked"
site=$work/unpacked/$(basename "$zip" .zip)
for file in README.txt index.html sw.js; do
  if [ ! -f "$site/$file" ]; then
    echo "web_test: $(basename "$zip") has no $(basename "$site")/$file" >&2
    exit 1
  fi
done

# A thousand restarts in WebAssembly, every wait a real sleep through Asyncify: the stack and
# the heap stay flat.
NODE_PATH=/usr/share/nodejs cmake --build "$source_dir/build/web-wasm" -j 6 --target kerbwise_web_soak
node "$source_dir/build/web-wasm/hosts/web/kerbwise_web_soak.js" 1000

exec node "$source_dir/tests/web/web_test.mjs" "$site" "$probe" "$work"
