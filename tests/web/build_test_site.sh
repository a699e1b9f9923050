#!/usr/bin/env bash
# The browser tests' fixture: the site as make web builds it, in the test build's own tree, and
# the restart soak's WebAssembly program beside it.
#   build_test_site.sh SOURCE_DIR BUILD ICONS_TOOL
set -euo pipefail

source_dir=$1
build=$2
icons=$3

if [ ! -d "$source_dir/node_modules/playwright-core" ]; then
  echo "web tests: the npm modules are not installed; run scripts/setup.sh test (make test does)" >&2
  exit 1
fi
"$source_dir/hosts/web/build_site.sh" "$build" 6 "$icons"
NODE_PATH=/usr/share/nodejs cmake --build "$build/web-wasm" -j 6 --target kerbwise_web_soak
