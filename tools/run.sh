#!/usr/bin/env bash
# Builds the program (Release) into build/ and starts it; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/ensure-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLKBX_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
exec build/clkbx "$@"
