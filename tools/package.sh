#!/usr/bin/env bash
# Builds the Release program with the distribution's hardening flags into
# build-package/ and makes the Debian package clkbx_<version>_<arch>.deb
# there, then checks it with lintian. Arguments go to CMake's configure step,
# e.g. -DCLKBX_PACKAGE_MAINTAINER="Name <address>".
# CLKBX_PACKAGE_BUILD_DIR names another build folder (made afresh);
# CLKBX_PACKAGE_LINT=0 leaves out lintian (the package test runs it itself).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${CLKBX_PACKAGE_BUILD_DIR:-build-package}
lint=${CLKBX_PACKAGE_LINT:-1}
CLKBX_PACKAGE_DEPS=1 CLKBX_PACKAGE_LINT=$lint tools/ensure-deps.sh

# dpkg-buildflags gives the flags Debian builds its packages with; +all adds
# BIND_NOW to RELRO (and PIE where the compiler does not make it already).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)   # -D_FORTIFY_SOURCE=2
cxxflags=$(dpkg-buildflags --get CXXFLAGS)   # -fstack-protector-strong, -O2, ...
ldflags=$(dpkg-buildflags --get LDFLAGS)     # -Wl,-z,relro -Wl,-z,now
# Control-flow protection, which dpkg-buildflags gives only from dpkg 1.22.
case "$(dpkg --print-architecture)" in
  amd64 | i386) [[ $cxxflags == *-fcf-protection* ]] || cxxflags+=" -fcf-protection" ;;
  arm64) [[ $cxxflags == *-mbranch-protection* ]] || cxxflags+=" -mbranch-protection=standard" ;;
esac

launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
rm -rf "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
  -DCMAKE_CXX_FLAGS="$cppflags $cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" "${launcher[@]}" "$@"
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB)

debs=("$build"/clkbx_*.deb)
echo "Package: ${debs[0]}"
# No error and no warning; informational tags are shown, not fatal.
if [ "$lint" != 0 ]; then
  # Its working files go into the build folder, not /tmp.
  TMPDIR="$build" lintian --display-info --fail-on error,warning "${debs[0]}"
fi
