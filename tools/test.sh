#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, warnings
# as errors, into build-test/, and runs every test: unit, screen and end-to-end.
set -euo pipefail
cd "$(dirname "$0")/.."
CLKBX_TEST_DEPS=1 tools/ensure-deps.sh
# ccache keeps compiled objects between runs and between clones: paths are
# taken relative to the clone, so a fresh clone in another folder hits too.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCLKBX_SANITIZE=ON -DCLKBX_WERROR=ON -DCLKBX_TESTS=ON \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build-test -j"$(nproc)"
cd build-test
ctest --output-on-failure -j"$(nproc)" "$@"
