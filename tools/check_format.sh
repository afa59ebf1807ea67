#!/usr/bin/env bash
# Fails, naming each place, when a C++ source differs from what .clang-format
# makes of it; with --fix, formats them all in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "clang-format is not installed (tools/ensure-deps.sh installs it with CLKBX_TEST_DEPS=1)" >&2
  exit 1
fi
mapfile -t files < <(find src tests bench tools \( -name '*.cpp' -o -name '*.h' \) -type f | sort)
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run --Werror "${files[@]}"
fi
