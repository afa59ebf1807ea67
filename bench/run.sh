#!/bin/sh
# Builds the benchmarks in Release (no sanitizers) in build-bench/ beside the
# source tree and runs the cipher benchmark; extra arguments go to it, e.g.
#   bench/run.sh --kernels=avx2 --benchmark_filter='copy|m2'
# With "files" first, runs the wipe and scan benchmark instead, e.g.
#   bench/run.sh files --dir=/var/tmp --rounds=3
# With "stats" first, runs FileStat against a plain byte counter.
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
build=${CLKBX_BENCH_BUILD:-$src/build-bench}
CLKBX_BENCH=1 "$src/tools/ensure-deps.sh"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLKBX_BENCH=ON -DCLKBX_TESTS=OFF \
  -DCLKBX_SANITIZE=OFF >/dev/null
cmake --build "$build" --target bench_cipher bench_files bench_stats -j2
if [ "${1:-}" = files ]; then
  shift
  exec "$build/bench/bench_files" "$@"
fi
if [ "${1:-}" = stats ]; then
  shift
  exec "$build/bench/bench_stats" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true "$@"
fi
exec "$build/bench/bench_cipher" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.05 "$@"
