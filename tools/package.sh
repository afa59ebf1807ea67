#!/usr/bin/env bash
# Builds the Debian source and binary packages with the archive's own tools:
# dpkg-buildpackage on a copy of this tree (what a clean clone holds, with
# the changes not yet committed) in build-package/, which ends up holding
# clkbx_<version>.dsc and .tar.xz, clkbx_<version>_<arch>.deb (and its -dbgsym
# package), .buildinfo and .changes; then lintian checks them.
# The package's hardening flags, its tests and its install are in debian/rules.
# CLKBX_PACKAGE_BUILD_DIR names another build folder (made afresh);
# CLKBX_PACKAGE_LINT=0 leaves out lintian (the package test runs it itself);
# DEB_BUILD_OPTIONS=nocheck leaves out the unit tests at build time.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${CLKBX_PACKAGE_BUILD_DIR:-build-package}
lint=${CLKBX_PACKAGE_LINT:-1}
CLKBX_PACKAGE_DEPS=1 CLKBX_PACKAGE_LINT=$lint tools/ensure-deps.sh

# The changelog is CHANGELOG.md's: a package never ships an older one.
cmake -DCHECK=ON -P packaging/debian-changelog.cmake

version=$(dpkg-parsechangelog -S Version)
rm -rf "$build"
mkdir -p "$build/clkbx-$version"
build=$(cd "$build" && pwd)
source=$build/clkbx-$version
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # The files git knows or would take, less those deleted but not yet committed.
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
      [ ! -e "$file" ] && [ ! -L "$file" ] || printf '%s\0' "$file"
    done | tar -cf - --null --no-recursion -T - | tar -xf - -C "$source"
else
  # A tree without its history (an unpacked source package): all but builds.
  tar -cf - --exclude-vcs --exclude='./build*' --exclude='./obj-*' --exclude=./.cache . | tar -xf - -C "$source"
fi

# Compiled through ccache where there is one: paths are taken relative to the
# build folder, so another folder hits the same cache.
if [ -d /usr/lib/ccache ] && command -v ccache >/dev/null; then
  export PATH=/usr/lib/ccache:$PATH CCACHE_BASEDIR=$build CCACHE_NOHASHDIR=1
fi
case " ${DEB_BUILD_OPTIONS:-} " in
  *" parallel="*) ;;
  *) export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-} parallel=$(nproc)" ;;
esac
profiles=()
case " $DEB_BUILD_OPTIONS " in
  *" nocheck "*) profiles=(-Pnocheck) ;;
esac
# -us -uc: nothing signed. SOURCE_DATE_EPOCH, when not set, is taken from the
# changelog's date, so that the same tree gives the same bytes.
(cd "$source" && dpkg-buildpackage -us -uc "${profiles[@]}")

changes=("$build"/clkbx_"$version"_*.changes)
echo "Packages: $(cd "$build" && ls clkbx*_"$version"*.deb clkbx_"$version".dsc)"
# No error, no warning and no informational tag (those that stay on purpose
# are overridden in debian/, each with its reason). On the .changes, lintian
# checks the source package and every binary package it lists.
if [ "$lint" != 0 ]; then
  # Its working files go into the build folder, not /tmp.
  TMPDIR="$build" lintian --display-info --fail-on error,warning,info "${changes[0]}"
fi
