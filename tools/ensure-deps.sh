#!/usr/bin/env bash
# Installs what the build and the tests need when the machine lacks it.
set -euo pipefail

needed=()
have_pkg() { dpkg -s "$1" >/dev/null 2>&1; }
for pkg in cmake g++ ninja-build ccache libncursesw5-dev libgtest-dev tmux python3; do
  have_pkg "$pkg" || needed+=("$pkg")
done
if [ "${CLKBX_BENCH:-0}" = 1 ]; then
  have_pkg libbenchmark-dev || needed+=(libbenchmark-dev)
fi
# The whole-program benchmarks time the executable beside other tools.
if [ "${CLKBX_WHOLE_BENCH:-0}" = 1 ]; then
  for pkg in hyperfine ent time gcc; do
    have_pkg "$pkg" || needed+=("$pkg")
  done
fi
if [ ${#needed[@]} -gt 0 ]; then
  echo "Installing: ${needed[*]}"
  export DEBIAN_FRONTEND=noninteractive
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq "${needed[@]}"
fi
