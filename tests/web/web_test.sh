#!/usr/bin/env bash
# The web page end to end: builds the site (as make web does), runs the restart soak in
# WebAssembly, then plays the page in headless Chromium with Playwright and compares the canvas
# with the headless host's pages.
#   web_test.sh SOURCE_DIR WEB_PROBE WORK_DIR
set -euo pipefail

source_dir=$1
probe=$2
work=$3

if [ ! -d "$source_dir/node_modules/playwright-core" ]; then
  echo "web_test: playwright-core is not installed; run scripts/setup.sh test (make test does)" >&2
  exit 1
fi
"$source_dir/hosts/web/build_site.sh" "$source_dir/build" 6
rm -rf "$work"
mkdir -p "$work"

# A thousand restarts in WebAssembly, every wait a real sleep through Asyncify: the stack and
# the heap stay flat.
NODE_PATH=/usr/share/nodejs cmake --build "$source_dir/build/web-wasm" -j 6 --target kerbwise_web_soak
node "$source_dir/build/web-wasm/hosts/web/kerbwise_web_soak.js" 1000

exec node "$source_dir/tests/web/web_test.mjs" "$source_dir/build/web" "$probe" "$work"
