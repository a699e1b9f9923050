#!/usr/bin/env bash
# The study sheet as a teacher meets it: exported, opened from disk in headless Chromium on a
# phone, a tablet and a desktop, and printed on A4 and on Letter (print_sheet.mjs). Each print
# holds all the signs on at most two pages, each sign's picture on the page of its letter and
# name, each picture the export's own pixels over the card the sheet shows, and little ink
# (printed_sheet.mjs). The pages are left as PNG files in WORK_DIR to be looked at.
#   print_sheet_test.sh KERBWISE SOURCE_DIR WORK_DIR
set -uo pipefail

# shellcheck source-path=SCRIPTDIR source=../window/xvfb_session.sh
. "$(dirname "${BASH_SOURCE[0]}")/../window/xvfb_session.sh"

kerbwise=$1 source_dir=$2
for tool in node pdfinfo pdftotext pdfimages pdftoppm; do
  command -v "$tool" >/dev/null || { echo "missing $tool: scripts/setup.sh test installs it" >&2; exit 1; }
done
if [ ! -d "$source_dir/node_modules/playwright-core" ]; then
  echo "playwright-core is not installed; run scripts/setup.sh test (make test does)" >&2
  exit 1
fi
begin_session "$3"

"$kerbwise" --export-signs "$work/signs" || exit 1
node "$source_dir/tests/sheet/print_sheet.mjs" "$work/signs" "$work" || fail "the sheet in the browser"

end_session
log "study sheet checks passed; pages and screenshots in $work"
