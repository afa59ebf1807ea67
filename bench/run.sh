#!/bin/sh
# Builds the benchmarks in Release (no sanitizers) in build-bench/ beside the
# source tree and runs one: the cipher's unless the first argument is "file".
# Extra arguments go to the benchmark, e.g.
#   bench/run.sh --kernels=avx2 --benchmark_filter='copy|m2'
#   bench/run.sh file --megabytes=64
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
build=${CLKBX_BENCH_BUILD:-$src/build-bench}
CLKBX_BENCH=1 "$src/tools/ensure-deps.sh"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLKBX_BENCH=ON -DCLKBX_TESTS=OFF \
  -DCLKBX_SANITIZE=OFF >/dev/null
bench=bench_cipher
if [ "${1:-}" = file ]; then
  bench=bench_file
  shift
fi
cmake --build "$build" --target "$bench" -j2
exec "$build/bench/$bench" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.05 "$@"
