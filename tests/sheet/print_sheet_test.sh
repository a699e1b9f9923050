#!/usr/bin/env bash
# The study sheet as a teacher meets it: exported, opened from disk in headless Chromium on a
# phone, a tablet and a desktop, and printed on A4 and on Letter (print_sheet.mjs). Each print
# holds all 22 signs on at most two pages, each sign's picture on the page of its letter and
# name. The pages are left as PNG files in WORK_DIR to be looked at.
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

# Each sign's caption as the sheet shows it: its letter, then its name.
mapfile -t captions < <(sed -n 's/.*alt="\([A-V]\): \([^"]*\)".*/\1 \2/p' "$work/signs/index.html")
[ ${#captions[@]} -eq 22 ] || fail "the sheet names ${#captions[@]} signs, not 22"

for format in A4 Letter; do
  pdf=$work/sheet-$format.pdf
  [ -s "$pdf" ] || { fail "$format: no PDF"; continue; }
  pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
  [ "$pages" -le 2 ] || fail "$format: $pages pages, not at most 2"
  found=0
  for page in $(seq 1 "$pages"); do
    text=$(pdftotext -f "$page" -l "$page" -layout "$pdf" - | tr -s ' ')
    on_page=0
    for caption in "${captions[@]}"; do
      if grep -qF -- "$caption" <<<"$text"; then on_page=$((on_page + 1)); fi
    done
    # A sign cut in two would leave its picture on one page and its caption on the next.
    pictures=$(pdfimages -f "$page" -l "$page" -list "$pdf" | tail -n +3 | wc -l)
    [ "$pictures" -eq "$on_page" ] ||
      fail "$format page $page: $pictures pictures but $on_page captions"
    found=$((found + on_page))
  done
  [ "$found" -eq 22 ] || fail "$format: $found of the 22 captions found"
  pdftoppm -r 60 -png "$pdf" "$work/page-$format"
done

end_session
log "study sheet checks passed; pages and screenshots in $work"
