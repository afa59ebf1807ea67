#!/usr/bin/env bash
# Whole-program benchmarks: the clkbx executable against the tools one would
# use instead, timed together by hyperfine in a few rounds on files whose
# pages are already in the cache, then clkbx's peak memory on a small and a
# large file.
#
#   bench/whole_program.sh                   all of them
#   bench/whole_program.sh stats wipe        only those (encrypt, stream, stats, wipe, many, memory)
#
# Options: --dir=PATH       where the files go (default /var/tmp: a real disk, so
#                           the wipe's flushes count)
#          --megabytes=N    size of the timed files in MiB (default 256)
#          --runs=N         runs per command in all (default 15)
#          --rounds=N       hyperfine runs those in N rounds of every command
#                           in turn (default 3), so that a drift in the
#                           machine's speed falls on all of them alike
#          --program=PATH   the clkbx to time (default: a Release build in build-bench/)
#
# Each line of results is the time of clkbx divided by the time of the other
# tool in the same run, median and fastest over the runs of all rounds,
# beside the goal (judged on the median). The machine (processor model,
# processors, load) is printed first: figures from a busy machine are not
# those of a quiet one.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${CLKBX_BENCH_BUILD:-$src/build-bench}

dir=/var/tmp
megabytes=256
runs=15
rounds=3
program=
sections=()
for arg in "$@"; do
  case "$arg" in
    --dir=*) dir=${arg#--dir=} ;;
    --megabytes=*) megabytes=${arg#--megabytes=} ;;
    --runs=*) runs=${arg#--runs=} ;;
    --rounds=*) rounds=${arg#--rounds=} ;;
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
per_round=$(((runs + rounds - 1) / rounds))
# -N (no shell) where a command needs none, so that starting a shell, which
# costs as much as a tenth of a short command, is not timed with it; hyperfine
# sends a command's output to /dev/null.
hf() {  # NAME HYPERFINE-ARGUMENTS...: every round's figures go to NAME.ROUND.json
  local name=$1 round
  shift
  for ((round = 1; round <= rounds; round++)); do
    hyperfine --style basic --runs "$per_round" --export-json "$work/$name.$round.json" "$@"
  done
}
peak() {  # COMMAND...: its peak resident size in KiB
  if /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null; then cat "$work/peak"; else echo failed; fi
}
one_cpu() { taskset -pc $$ | sed 's/.*: //; s/[-,].*//'; }  # the first processor this shell may use
line() { printf '  %-16s %12s %12s\n' "$@"; }

# Prints clkbx's time over the other tool's, pooling the runs of every round
# of NAME: the median and the fastest run of each, beside the goal (judged on
# the median).
report() {  # NAME SUBJECT-INDEX BASELINE-INDEX GOAL
  python3 - "$work" "$@" <<'PY'
import glob, json, statistics, sys
work, name, subject, baseline, goal = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])
rounds = [json.load(open(path))["results"] for path in sorted(glob.glob("%s/%s.*.json" % (work, name)))]
def pooled(index):
    return rounds[0][index]["command"], [t for results in rounds for t in results[index]["times"]]
(s_name, s_times), (b_name, b_times) = pooled(subject), pooled(baseline)
s_median, b_median = statistics.median(s_times), statistics.median(b_times)
median, fastest = s_median / b_median, min(s_times) / min(b_times)
print("  %-16s / %-19s median %6.3f  fastest %6.3f  goal <= %-7g %-6s (medians %.3f s / %.3f s, %d runs)"
      % (s_name, b_name, median, fastest, goal, "met" if median <= goal else "MISSED", s_median, b_median,
         len(s_times)))
PY
}

load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "clkbx: $program"
echo "machine: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), $(nproc) processors," \
  "load average $(load) at the start"
echo "files: $megabytes MiB in $work ($(stat -f -c %T "$work")), $((per_round * rounds)) runs in $rounds rounds," \
  "$(hyperfine --version)"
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
      hf encrypt -N --warmup 1 --prepare "sh -c $(q "rm -f $(q "$work/out"); sync")" \
        -n "clkbx --encrypt" "$(q "$program") --encrypt --quiet --method 5 --key-file $(q "$work/key") $(q "$data") $(q "$work/out")" \
        -n "cp" "cp --reflink=never $(q "$data") $(q "$work/out")"
      results+=("$(report encrypt 0 1 0.9)")
      rm -f "$work/out"
      ;;
    stream)
      # Standard input to standard output through a pipe, read and written in
      # turn, beside cat copying the file; "cat | cat" shows what the pipe
      # alone costs (a second copy of every byte), which no program on its
      # reading end can avoid.
      hf stream --warmup 1 --prepare "rm -f $(q "$work/out"); sync" \
        -n "clkbx - -" "cat $(q "$data") | $(q "$program") -e -q -m 5 -k $(q "$work/key") - - > $(q "$work/out")" \
        -n "cat" "cat $(q "$data") > $(q "$work/out")" \
        -n "cat | cat" "cat $(q "$data") | cat > $(q "$work/out")"
      results+=("$(report stream 0 1 1.3)" "$(report stream 2 1 1.3)")
      rm -f "$work/out"
      ;;
    stats)
      # cat reads the file and counts nothing: the floor of any count. The
      # program runs twice, on every processor and held to one, where the
      # count takes its one-thread path and should take at most three quarters
      # of the plain counter's time on the same processor: the two processors
      # of a virtual machine can run at different speeds, when the host's
      # other work shares one's core, so the counter is held to it as well.
      # The same bytes are read twice as fast once written 4 MiB at a time
      # (the page cache then holds them in larger pieces, each of which costs
      # a read once) as when written 4 or 8 KiB at a time, as head writes
      # them: the copy is timed against cat too.
      dd if="$data" of="$data.4m" bs=4M status=none
      cat "$data.4m" >/dev/null
      cpu=$(one_cpu)
      hf stats -N --warmup 1 \
        -n "clkbx --stats" "$(q "$program") --stats $(q "$data")" \
        -n "ent" "ent $(q "$data")" \
        -n "byte_count" "$(q "$counter") $(q "$data")" \
        -n "cat" "cat $(q "$data")" \
        -n "one-core --stats" "taskset -c $cpu $(q "$program") --stats $(q "$data")" \
        -n "one-core byte_count" "taskset -c $cpu $(q "$counter") $(q "$data")" \
        -n "clkbx --stats, 4M" "$(q "$program") --stats $(q "$data.4m")" \
        -n "cat, 4M" "cat $(q "$data.4m")"
      results+=("$(report stats 0 1 0.0625)" "$(report stats 0 2 0.9)"
        "$(report stats 0 3 1.5)" "$(report stats 4 5 0.75)" "$(report stats 6 7 1.5)")
      rm -f "$data.4m"
      ;;
    wipe)
      # A fresh copy for every run, in the cache and on the disk before the
      # clock starts; both force every pass to the disk.
      hf wipe \
        --prepare "cp --reflink=never $(q "$data") $(q "$work/victim") && sync" \
        -n "clkbx --wipe" "$(q "$program") --wipe --yes $(q "$work/victim")" \
        -n "shred -n 9" "shred -n 9 $(q "$work/victim")"
      results+=("$(report wipe 0 1 0.5)")
      rm -f "$work/victim"
      ;;
    many)
      # Many small files in one run: a folder of 1000 files of 4 KiB, each
      # encrypted beside itself with -r -S, against cp -r of the same folder;
      # then into another folder with -o, against the same cp -r.
      # Both make 1000 new files; what is timed is the cost per file (the
      # walk, the opens, the temporary and its rename), not the bytes.
      mkdir "$work/many"
      for i in $(seq -w 1 1000); do head -c 4096 /dev/urandom >"$work/many/f$i"; done
      hf many --warmup 1 \
        --prepare "find $(q "$work/many") -name '*.enc' -delete; rm -rf $(q "$work/copy"); sync" \
        -n "clkbx -r -S" "$(q "$program") -e -q -r -S .enc -m 5 -k $(q "$work/key") $(q "$work/many")" \
        -n "cp -r" "cp -r --reflink=never $(q "$work/many") $(q "$work/copy")"
      results+=("$(report many 0 1 1.5)")
      # The same folder encrypted into another one with -o, whose folders
      # clkbx makes as cp -r makes its copy.
      hf many_out --warmup 1 \
        --prepare "rm -rf $(q "$work/out") $(q "$work/copy"); sync" \
        -n "clkbx -r -S -o" "$(q "$program") -e -q -r -S .enc -m 5 -k $(q "$work/key") -o $(q "$work/out") $(q "$work/many")" \
        -n "cp -r (elsewhere)" "cp -r --reflink=never $(q "$work/many") $(q "$work/copy")"
      results+=("$(report many_out 0 1 1.5)")
      rm -rf "$work/many" "$work/copy" "$work/out"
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
