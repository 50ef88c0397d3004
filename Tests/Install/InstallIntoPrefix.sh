#!/usr/bin/env bash
# `cmake --install` of a build into a fresh prefix: the program, a desktop
# entry that desktop-file-validate accepts, the icon and the status item's
# images land where a desktop looks for them, and the installed program
# names its version. Then, on a private Xvfb with openbox: the installed
# program, with the Open-at-login wish on, writes the autostart entry that
# starts it, wherever it was installed; the copy in the build folder is not
# offered the wish and logs no error about it.
#
#   InstallIntoPrefix.sh BUILD_DIR PROJECT_VERSION
set -euo pipefail
build="$(cd "$1" && pwd)"
project_version="$2"
scratch="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Waits until the command succeeds, for at most $1 seconds.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# The installation: into ~/.local of a home of the test's own, where an
# installed program may open at login.
home="$scratch/home"
prefix="$home/.local"
cmake --install "$build" --prefix "$prefix" > /dev/null

[ -x "$prefix/bin/corvane" ] || fail "the program is not installed as $prefix/bin/corvane"

entry="$prefix/share/applications/corvane.desktop"
[ -f "$entry" ] || fail "no desktop entry at $entry"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
for line in "Name=Corvane" "Exec=corvane" "Icon=corvane" "StartupWMClass=corvane"; do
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

# A private display with a window manager.
exec {display_fd}> "$scratch/display"
Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp > "$scratch/xvfb.log" 2>&1 &
pids+=($!)
exec {display_fd}>&-
wait_until 20 grep -q . "$scratch/display" || fail "Xvfb did not start"
display=":$(head -n 1 "$scratch/display")"
DISPLAY="$display" openbox > "$scratch/openbox.log" 2>&1 &
pids+=($!)

# Starts a program of Corvane's with its files in the given home; its
# standard error goes to $1.log.
start_corvane() {
  local name="$1" program="$2" user_home="$3"
  env -i PATH="$PATH" HOME="$user_home" XDG_CONFIG_HOME="$user_home/.config" XDG_DATA_HOME="$user_home/.local/share" \
    DISPLAY="$display" "$program" > /dev/null 2> "$scratch/$name.log" &
  pids+=($!)
  last_pid=$!
}

stop_corvane() {
  kill -TERM "$1"
  wait "$1" || true
}

# The installed program with Getting Started finished and the wish on.
mkdir -p "$home/.config/Corvane"
wish="$(printf '{"mode":"enableRequested","schemaVersion":1}' | base64 -w0)"
printf '{"launchAtLoginPreferenceState": {"$data": "%s"}, "onboardingCompletedVersion": 4}\n' "$wish" > "$home/.config/Corvane/user-defaults.json"
start_corvane installed "$prefix/bin/corvane" "$home"
autostart="$home/.config/autostart/corvane.desktop"
wait_until 30 test -f "$autostart" || fail "the installed program wrote no autostart entry: $(cat "$scratch/installed.log")"
grep -qx "Exec=\"$prefix/bin/corvane\"" "$autostart" || fail "the autostart entry does not start the installed program: $(cat "$autostart")"
stop_corvane "$last_pid"
if grep -q "Open at login" "$scratch/installed.log"; then fail "the installed program reported Open at login: $(grep "Open at login" "$scratch/installed.log")"; fi

# The same installed into a prefix of the user's own choosing opens at login as well.
other_prefix="$scratch/srv/apps"
other_home="$scratch/other-home"
cmake --install "$build" --prefix "$other_prefix" > /dev/null
mkdir -p "$other_home/.config/Corvane"
printf '{"launchAtLoginPreferenceState": {"$data": "%s"}, "onboardingCompletedVersion": 4}\n' "$wish" > "$other_home/.config/Corvane/user-defaults.json"
start_corvane other-prefix "$other_prefix/bin/corvane" "$other_home"
other_autostart="$other_home/.config/autostart/corvane.desktop"
wait_until 30 test -f "$other_autostart" || fail "the program installed in $other_prefix wrote no autostart entry: $(cat "$scratch/other-prefix.log")"
grep -qx "Exec=\"$other_prefix/bin/corvane\"" "$other_autostart" || fail "the autostart entry does not start the program in $other_prefix: $(cat "$other_autostart")"
stop_corvane "$last_pid"

# The build folder's copy on a first start: the wish starts off and no error is logged.
fresh="$scratch/fresh"
mkdir -p "$fresh"
start_corvane build-copy "$build/corvane" "$fresh"
stored_wish() {
  local stored file="$fresh/.config/Corvane/user-defaults.json"
  [ -f "$file" ] || return 1
  stored="$(tr -d ' \n' < "$file" |
    sed -n 's/.*"launchAtLoginPreferenceState":{"\$data":"\([^"]*\)".*/\1/p')"
  [ -n "$stored" ] && printf '%s' "$stored" | base64 -d
}
wait_until 30 stored_wish > /dev/null || fail "the build folder's copy stored no Open-at-login wish: $(cat "$scratch/build-copy.log")"
stored_wish | grep -q '"mode":"disabled"' || fail "the build folder's copy starts with the wish $(stored_wish)"
wait_until 30 grep -q "Corvane started." "$scratch/build-copy.log" || fail "the build folder's copy did not start: $(cat "$scratch/build-copy.log")"
stop_corvane "$last_pid"
if grep -q "error.*Open at login" "$scratch/build-copy.log"; then fail "the build folder's copy logged: $(grep "Open at login" "$scratch/build-copy.log")"; fi
[ ! -e "$fresh/.config/autostart/corvane.desktop" ] || fail "the build folder's copy wrote an autostart entry"

echo "installed: program, desktop entry, icon and status images; Open at login starts the installed program; the build folder's copy is not offered it"
