#!/usr/bin/env bash
# Every program under scripts/ answers --help with its usage and status 0,
# and refuses an option it does not know with its usage and status 2, both
# before it does any work: the tools a script would build or install with
# are replaced by stand-ins that record being called, and none may be.
#
#   ScriptArguments.sh SOURCE_DIR
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  failed=true
}
failed=false

mkdir "$scratch/bin"
for tool in apt-get sudo dpkg-query cmake ninja ctest git ccache taskset Xvfb openbox xterm valgrind; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/called"\nexit 1\n' "$tool" "$scratch" > "$scratch/bin/$tool"
  chmod +x "$scratch/bin/$tool"
done
: > "$scratch/called"

scripts=()
for script in "$source_dir"/scripts/*; do
  # Sourced files, the checkers' module and suppression lists are not run.
  [ -f "$script" ] && [ -x "$script" ] && scripts+=("$script")
done
[ ${#scripts[@]} -ge 10 ] || fail "only ${#scripts[@]} programs found under $source_dir/scripts"

for script in "${scripts[@]}"; do
  name="scripts/$(basename "$script")"
  status=0
  env PATH="$scratch/bin:$PATH" "$script" --help > "$scratch/out" 2> "$scratch/err" || status=$?
  [ "$status" -eq 0 ] || fail "$name --help exits with status $status: $(cat "$scratch/err")"
  grep -qiE "^usage: (scripts/)?$(basename "$script")\b" "$scratch/out" || fail "$name --help prints no usage naming it: $(head -n 3 "$scratch/out")"

  status=0
  env PATH="$scratch/bin:$PATH" "$script" --no-such-option > "$scratch/out" 2> "$scratch/err" || status=$?
  [ "$status" -eq 2 ] || fail "$name --no-such-option exits with status $status, not 2"
  grep -qi "usage: " "$scratch/err" || fail "$name --no-such-option prints no usage on standard error: $(head -n 3 "$scratch/err")"

  if [ -s "$scratch/called" ]; then
    fail "$name did work before answering its arguments: $(cat "$scratch/called")"
    : > "$scratch/called"
  fi
done

# The arguments of their own that the scripts refuse as well.
refused=(
  "bench-live --help-me" "bench-live 0" "bench-live --peer" "bench-live --peer xmonad"
  "fuzz --runs" "fuzz --runs many" "fuzz no_such_target" "fuzz all soon" "fuzz --list extra"
  "test -R" "test --parallel" "test-sanitizers memory" "ci-cost --cores" "cost-of label" "run --demo --simulate"
  # Wherever it stands: a second value, an option taken for a value, an
  # argument after the ones a script takes.
  "run --simulate --demo" "run --version --demo" "bench-live 5 6" "bench-live --peer i3 --peer i3"
  "bench-compare HEAD --no-such-option" "ci-cost --cores --keep" "profile-code-order --help extra"
  "build --debug extra" "test-sanitizers thread extra" "fuzz all 5 extra"
)
for arguments in "${refused[@]}"; do
  status=0
  # shellcheck disable=SC2086
  env PATH="$scratch/bin:$PATH" "$source_dir"/scripts/$arguments > /dev/null 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "scripts/$arguments exits with status $status, not 2"
  if [ -s "$scratch/called" ]; then
    fail "scripts/$arguments still did work: $(head -n 1 "$scratch/called")"
    : > "$scratch/called"
  fi
done

$failed && exit 1
echo "every script answers --help and refuses unknown arguments before doing any work (${#scripts[@]} scripts)"
