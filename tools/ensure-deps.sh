#!/usr/bin/env bash
# Installs what building and running the program need when the machine lacks
# it; with CLKBX_TEST_DEPS=1 also what the tests need.
set -euo pipefail

needed=()
have_pkg() { dpkg -s "$1" >/dev/null 2>&1; }
for pkg in cmake g++ ninja-build libncurses-dev; do
  have_pkg "$pkg" || needed+=("$pkg")
done
# The tests: compiled through ccache, GoogleTest, the sources' format checked
# by clang-format, the end-to-end tests in
# tmux driven from python3 (pgrep from procps finds the program they started),
# and the package test (it runs tools/package.sh, below, and reads the
# program's headers and code with binutils; the completion is loaded in bash
# through bash-completion, in zsh and in fish, as each shell loads it). The
# listing and wipe tests make and mount small ext4 images (mkfs.ext4, mount);
# the replaced-file tests use setfacl, setfattr and a FAT file system through
# FUSE (mkfs.vfat, fusefat).
if [ "${CLKBX_TEST_DEPS:-0}" = 1 ]; then
  for pkg in ccache libgtest-dev clang-format tmux python3 procps binutils bash-completion zsh fish e2fsprogs \
    mount acl attr dosfstools fusefat; do
    have_pkg "$pkg" || needed+=("$pkg")
  done
  CLKBX_PACKAGE_DEPS=1
fi
# tools/package.sh: dpkg-buildpackage and its helpers (dpkg-dev, debhelper),
# what debian/control's Build-Depends names (GoogleTest for the unit tests at
# build time), git to copy the tree, lintian to check the packages unless
# CLKBX_PACKAGE_LINT=0.
if [ "${CLKBX_PACKAGE_DEPS:-0}" = 1 ]; then
  for pkg in dpkg-dev debhelper libgtest-dev git; do
    have_pkg "$pkg" || needed+=("$pkg")
  done
  [ "${CLKBX_PACKAGE_LINT:-1}" = 0 ] || have_pkg lintian || needed+=(lintian)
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
