#!/usr/bin/env bash
# Whole-program benchmarks: the clkbx executable against the tools one would
# use instead, each pair timed in one hyperfine run on files whose pages are
# already in the cache, then clkbx's peak memory on a small and a large file.
#
#   bench/whole_program.sh                   all of them
#   bench/whole_program.sh stats wipe        only those (encrypt, stream, stats, wipe, many, memory)
#
# Options: --dir=PATH       where the files go (default /var/tmp: a real disk, so
#                           the wipe's flushes count)
#          --megabytes=N    size of the timed files in MiB (default 256)
#          --runs=N         hyperfine runs per command (default 15)
#          --program=PATH   the clkbx to time (default: a Release build in build-bench/)
#
# Each line of results is the time of clkbx divided by the time of the other
# tool in the same run, median and fastest, beside the goal (judged on the
# median). The machine (processor model, processors, load) is printed first:
# figures from a busy machine are not those of a quiet one.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${CLKBX_BENCH_BUILD:-$src/build-bench}

dir=/var/tmp
megabytes=256
runs=15
program=
sections=()
for arg in "$@"; do
  case "$arg" in
    --dir=*) dir=${arg#--dir=} ;;
    --megabytes=*) megabytes=${arg#--megabytes=} ;;
    --runs=*) runs=${arg#--runs=} ;;
    --program=*) program=${arg#--program=} ;;
    encrypt | stream | stats | wipe | many | memory) sections+=("$arg") ;;
    *) echo "whole_program.sh: unknown argument: $arg" >&2; exit 2 ;;
  esac
done
[ ${#sections[@]} -gt 0 ] || sections=(encrypt stream stats wipe many memory)

CLKBX_BENCH=1 CLKBX_WHOLE_BENCH=1 "$src/tools/ensure-deps.sh"
if [ -z "$program" ]; then
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLKBX_BENCH=ON -DCLKBX_TESTS=OFF \
    -DCLKBX_SANITIZE=OFF >/dev/null
  cmake --build "$build" --target clkbx -j2 >/dev/null
  program=$build/clkbx
fi

work=$(mktemp -d "$dir/clkbx-whole.XXXXXX")
trap 'rm -rf "$work"' EXIT
q() { printf '%q' "$1"; }

# The yardstick of --stats, built here with the system's C compiler.
counter=$work/byte_count
cc -O2 -o "$counter" "$src/bench/byte_count.c"

# Random bytes: nothing for any tool to shortcut. The key comes from a file,
# never from the command line.
make_file() {  # PATH MEGABYTES
  head -c $(($2 * 1048576)) /dev/urandom >"$1"
  cat "$1" >/dev/null
}
printf 'benchmark key, 40 characters long......\n' >"$work/key"
chmod 600 "$work/key"

wants() { [[ " ${sections[*]} " == *" $1 "* ]]; }
# -N (no shell) where a command needs none, so that starting a shell, which
# costs as much as a tenth of a short command, is not timed with it; hyperfine
# sends a command's output to /dev/null.
hf() { hyperfine --style basic --runs "$runs" "$@"; }
peak() {  # COMMAND...: its peak resident size in KiB
  if /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null; then cat "$work/peak"; else echo failed; fi
}
one_cpu() { taskset -pc $$ | sed 's/.*: //; s/[-,].*//'; }  # the first processor this shell may use
line() { printf '  %-16s %12s %12s\n' "$@"; }

# Prints clkbx's time over the other tool's from a hyperfine JSON export, by
# the mean (or the figure named last, such as median) and the fastest run.
report() {  # JSON SUBJECT-INDEX BASELINE-INDEX GOAL [mean|median]
  python3 - "$@" <<'PY'
import json, sys
path, subject, baseline, goal = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
by = sys.argv[5] if len(sys.argv) > 5 else "mean"
results = json.load(open(path))["results"]
s, b = results[subject], results[baseline]
median, fastest = s["median"] / b["median"], s["min"] / b["min"]
print("  %-16s / %-12s median %6.3f  fastest %6.3f  goal <= %-7g %-6s (medians %.3f s / %.3f s)"
      % (s["command"], b["command"], median, fastest, goal, "met" if median <= goal else "MISSED",
         s["median"], b["median"]))
PY
}

load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "clkbx: $program"
echo "machine: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), $(nproc) processors," \
  "load average $(load) at the start"
echo "files: $megabytes MiB in $work ($(stat -f -c %T "$work")), $runs runs, $(hyperfine --version)"
results=()
data=$work/data
if wants encrypt || wants stream || wants stats || wants wipe; then
  make_file "$data" "$megabytes"
fi

for section in "${sections[@]}"; do
  case "$section" in
    encrypt)
      # Both write a fresh file; sync first so that neither pays for the
      # other's dirty pages.
      hf -N --warmup 1 --export-json "$work/encrypt.json" --prepare "sh -c $(q "rm -f $(q "$work/out"); sync")" \
        -n "clkbx --encrypt" "$(q "$program") --encrypt --quiet --method 5 --key-file $(q "$work/key") $(q "$data") $(q "$work/out")" \
        -n "cp" "cp --reflink=never $(q "$data") $(q "$work/out")"
      results+=("$(report "$work/encrypt.json" 0 1 0.9)")
      rm -f "$work/out"
      ;;
    stream)
      # Standard input to standard output through a pipe, read and written in
      # turn, beside cat copying the file; "cat | cat" shows what the pipe
      # alone costs (a second copy of every byte), which no program on its
      # reading end can avoid.
      hf --warmup 1 --export-json "$work/stream.json" --prepare "rm -f $(q "$work/out"); sync" \
        -n "clkbx - -" "cat $(q "$data") | $(q "$program") -e -q -m 5 -k $(q "$work/key") - - > $(q "$work/out")" \
        -n "cat" "cat $(q "$data") > $(q "$work/out")" \
        -n "cat | cat" "cat $(q "$data") | cat > $(q "$work/out")"
      results+=("$(report "$work/stream.json" 0 1 1.3)" "$(report "$work/stream.json" 2 1 1.3)")
      rm -f "$work/out"
      ;;
    stats)
      # cat reads the file and counts nothing: the floor of any count. The
      # program runs twice, on every processor and held to one, where the
      # count takes its one-thread path and should take at most three quarters
      # of the plain counter's time.
      hf -N --warmup 1 --export-json "$work/stats.json" \
        -n "clkbx --stats" "$(q "$program") --stats $(q "$data")" \
        -n "ent" "ent $(q "$data")" \
        -n "byte_count" "$(q "$counter") $(q "$data")" \
        -n "cat" "cat $(q "$data")" \
        -n "one-core --stats" "taskset -c $(one_cpu) $(q "$program") --stats $(q "$data")"
      results+=("$(report "$work/stats.json" 0 1 0.0625)" "$(report "$work/stats.json" 0 2 0.9)"
        "$(report "$work/stats.json" 0 3 1.5)" "$(report "$work/stats.json" 4 2 0.75)")
      ;;
    wipe)
      # A fresh copy for every run, in the cache and on the disk before the
      # clock starts; both force every pass to the disk.
      hf --export-json "$work/wipe.json" \
        --prepare "cp --reflink=never $(q "$data") $(q "$work/victim") && sync" \
        -n "clkbx --wipe" "$(q "$program") --wipe --yes $(q "$work/victim")" \
        -n "shred -n 9" "shred -n 9 $(q "$work/victim")"
      results+=("$(report "$work/wipe.json" 0 1 0.5)")
      rm -f "$work/victim"
      ;;
    many)
      # Many small files in one run: a folder of 1000 files of 4 KiB, each
      # encrypted beside itself with -r -S, against cp -r of the same folder.
      # Both make 1000 new files; what is timed is the cost per file (the
      # walk, the opens, the temporary and its rename), not the bytes.
      mkdir "$work/many"
      for i in $(seq -w 1 1000); do head -c 4096 /dev/urandom >"$work/many/f$i"; done
      hf --warmup 1 --export-json "$work/many.json" \
        --prepare "find $(q "$work/many") -name '*.enc' -delete; rm -rf $(q "$work/copy"); sync" \
        -n "clkbx -r -S" "$(q "$program") -e -q -r -S .enc -m 5 -k $(q "$work/key") $(q "$work/many")" \
        -n "cp -r" "cp -r --reflink=never $(q "$work/many") $(q "$work/copy")"
      results+=("$(report "$work/many.json" 0 1 1.5 median)")
      rm -rf "$work/many" "$work/copy"
      ;;
    memory)
      # Peak resident size must not grow with the file.
      memory=("peak memory (KiB) of clkbx:" "$(line "" "16 MiB" "256 MiB")")
      for size in 16 256; do make_file "$work/m$size" "$size"; done
      for command in encrypt stats wipe; do
        figures=()
        for size in 16 256; do
          case "$command" in
            encrypt) figures+=("$(peak "$program" --encrypt --quiet --force --method 5 --key-file "$work/key" "$work/m$size" "$work/out")") ;;
            stats) figures+=("$(peak "$program" --stats "$work/m$size")") ;;
            wipe) figures+=("$(peak "$program" --wipe --yes "$work/m$size")") ;;
          esac
        done
        memory+=("$(line "--$command" "${figures[@]}")")
      done
      rm -f "$work/out" "$work/m16" "$work/m256"
      ;;
  esac
done

echo
if [ ${#results[@]} -gt 0 ]; then
  echo "time of clkbx / time of the other tool, same run (load average $(load) at the end):"
  printf '%s\n' "${results[@]}"
fi
if wants memory; then
  printf '%s\n' "${memory[@]}"
fi
