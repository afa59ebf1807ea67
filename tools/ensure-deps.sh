#!/usr/bin/env bash
# Installs what building and running the program need when the machine lacks
# it; with CLKBX_TEST_DEPS=1 also what the tests need.
set -euo pipefail

needed=()
have_pkg() { dpkg -s "$1" >/dev/null 2>&1; }
for pkg in cmake g++ ninja-build libncurses-dev; do
  have_pkg "$pkg" || needed+=("$pkg")
done
# The tests: compiled through ccache, GoogleTest, the end-to-end tests in
# tmux driven from python3 (pgrep from procps finds the program they started),
# and the package test (dpkg-shlibdeps from dpkg-dev works out the package's
# dependencies on what `file` finds to be programs; the completion is loaded
# through bash-completion as an installed system loads it).
if [ "${CLKBX_TEST_DEPS:-0}" = 1 ]; then
  for pkg in ccache libgtest-dev tmux python3 procps dpkg-dev file bash-completion; do
    have_pkg "$pkg" || needed+=("$pkg")
  done
fi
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
