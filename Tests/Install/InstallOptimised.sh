#!/usr/bin/env bash
# The README's install line on CI's optimised build: `cmake --install
# build-release --prefix … --strip` into a prefix of its own puts the
# optimised program there, stripped of its symbols and debug information,
# and the installed program runs and names the same version as the build's.
# It copies files only: the optimised build is made before it.
#
#   InstallOptimised.sh RELEASE_BUILD_DIR
set -euo pipefail
build="$(cd "${1:?usage: InstallOptimised.sh RELEASE_BUILD_DIR}" && pwd)"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")"
[ "$build_type" = Release ] || fail "$build is a $build_type build, not the optimised one"

cmake --install "$build" --prefix "$prefix" --strip > /dev/null
installed="$prefix/bin/corvane"
[ -x "$installed" ] || fail "nothing installed as $installed"

sections="$(readelf -S -W "$installed")"
if grep -qE '\.(symtab|debug_[a-z]+) ' <<< "$sections"; then
  fail "the installed program keeps symbols or debug information: $(grep -oE '\.(symtab|debug_[a-z]+)' <<< "$sections" | tr '\n' ' ')"
fi

version="$("$installed" --version)"
[ "$version" = "$("$build/corvane" --version)" ] || fail "the installed program names its version as '$version'"
echo "installed the optimised, stripped corvane: $version, $(( $(stat -L -c %s "$installed") / 1024 )) KB ($(( $(stat -L -c %s "$build/corvane") / 1024 )) KB in the build)"
