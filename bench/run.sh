#!/bin/sh
# Builds the benchmarks in Release (no sanitizers) in build-bench/ beside the
# source tree and runs one: the cipher's, or the one named first:
#   bench/run.sh --kernels=avx2 --benchmark_filter='copy|m2'   the cipher
#   bench/run.sh encrypt --megabytes=64                         Encrypt's file loop against a copy
#   bench/run.sh stats                                          FileStat against a plain byte counter
#   bench/run.sh files --dir=/var/tmp --rounds=3                the wipe against shred, the scan against ls
#   bench/run.sh flush --dir=/var/tmp --rounds=5                Encrypt with and without --wipe-source's flushes
# Extra arguments go to the benchmark.
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
build=${CLKBX_BENCH_BUILD:-$src/build-bench}
CLKBX_BENCH=1 "$src/tools/ensure-deps.sh"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLKBX_BENCH=ON -DCLKBX_TESTS=OFF \
  -DCLKBX_SANITIZE=OFF >/dev/null
repeat="--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true"
case "${1:-}" in
  encrypt) shift; cmake --build "$build" --target bench_encrypt -j2; exec "$build/bench/bench_encrypt" $repeat "$@" ;;
  stats) shift; cmake --build "$build" --target bench_stats -j2; exec "$build/bench/bench_stats" $repeat "$@" ;;
  files) shift; cmake --build "$build" --target bench_files -j2; exec "$build/bench/bench_files" "$@" ;;
  flush) shift; cmake --build "$build" --target bench_flush -j2; exec "$build/bench/bench_flush" "$@" ;;
esac
cmake --build "$build" --target bench_cipher -j2
exec "$build/bench/bench_cipher" $repeat --benchmark_min_time=0.05 "$@"
