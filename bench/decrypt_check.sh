#!/bin/sh
# The decrypt check, measured: makes its corpus (once; bench/make_decrypt_corpus.py,
# with the Debian tools it needs installed when missing) and prints the corpus
# table, then what the check adds to the decrypt of 256 MiB.
#   bench/decrypt_check.sh [CORPUS_DIR] [--misses]
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
build=${CLKBX_BENCH_BUILD:-$src/build-bench}
corpus=${1:-$build/decrypt-corpus}
[ $# -gt 0 ] && shift

missing=""
for pair in gzip:gzip zip:zip tar:tar gcc:gcc python3:python3; do
  command -v "${pair%%:*}" >/dev/null 2>&1 || missing="$missing ${pair#*:}"
done
{ convert -version || /usr/bin/convert -version; } 2>/dev/null | grep -q ImageMagick || missing="$missing imagemagick"
if [ -n "$missing" ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -q && $sudo apt-get install -y -q $missing
fi
if [ ! -d "$corpus" ]; then
  python3 "$src/bench/make_decrypt_corpus.py" "$corpus.part"
  mv "$corpus.part" "$corpus"
fi

CLKBX_BENCH=1 "$src/tools/ensure-deps.sh"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLKBX_BENCH=ON -DCLKBX_TESTS=OFF \
  -DCLKBX_SANITIZE=OFF >/dev/null
cmake --build "$build" --target bench_decrypt_check bench_decrypt_check_cost -j2
"$build/bench/bench_decrypt_check" "$corpus" "$@"
echo
"$build/bench/bench_decrypt_check_cost"
