#!/usr/bin/env bash
# Fails when a C++ source of the project does not follow .clang-format, and when clang-format
# is missing: an unchecked tree must not pass for a formatted one.
#   scripts/check_format.sh         checks (the `formatting` test)
#   scripts/check_format.sh --fix   formats every source in place (`make format`)
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  echo "check_format.sh: clang-format is not installed (scripts/setup.sh test installs it)" >&2
  exit 1
fi
case "${1:-}" in
  --fix) git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i ;;
  # Small batches over every core, so that the longest file sets the time, not the number of files.
  "") git ls-files -z '*.cpp' '*.h' | xargs -0 -n 4 -P "$(nproc)" clang-format --dry-run --Werror ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac
