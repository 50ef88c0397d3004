#!/usr/bin/env bash
# `cmake --install` of a build into a fresh prefix: the program, a desktop
# entry that desktop-file-validate accepts, the icon and the status item's
# images land where a desktop looks for them, and the installed program
# names its version.
#
#   InstallIntoPrefix.sh BUILD_DIR PROJECT_VERSION
set -euo pipefail
build="$1"
project_version="$2"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" > /dev/null

[ -x "$prefix/bin/corvane" ] || fail "the program is not installed as $prefix/bin/corvane"

entry="$prefix/share/applications/corvane.desktop"
[ -f "$entry" ] || fail "no desktop entry at $entry"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
for line in "Name=Corvane" "Exec=corvane" "Icon=corvane" "StartupWMClass=Corvane"; do
  grep -qx "$line" "$entry" || fail "the desktop entry has no line $line"
done
grep -q "^Comment=." "$entry" || fail "the desktop entry has no comment"
grep -q "^Categories=." "$entry" || fail "the desktop entry has no categories"

[ -f "$prefix/share/icons/hicolor/scalable/apps/corvane.svg" ] || fail "no icon"
for image in MenuBarIconTemplate MenuBarIconPausedTemplate MenuBarIconWarningTemplate; do
  [ -f "$prefix/share/corvane/status/$image.svg" ] || fail "no status image $image.svg"
done

version="$("$prefix/bin/corvane" --version)"
case "$version" in
  "corvane $project_version ("*")") ;;
  *) fail "the installed program names its version as '$version'" ;;
esac
echo "installed into $prefix: program, desktop entry, icon and status images"
