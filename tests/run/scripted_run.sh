#!/usr/bin/env bash
# The game run headless from a script: it must reach its end by itself (the
# script quits the game), exit with status 0 and leave the engine's settings
# file and the players' index in the documents folder.
#   scripted_run.sh GAME SCRIPT [BUNDLE]
set -uo pipefail
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
game="$1"
script="$2"
bundle="${3:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
args=(--headless --step 0.0166667 --frames 20000 --input "$script" --user-dir "$work/user"
      --capture "$work/frames" --capture-every 600)
[ -n "$bundle" ] && args+=(--resources "$bundle")
mkdir -p "$work/user"
"$game" "${args[@]}" >"$work/log" 2>&1
status=$?
fail() { echo "scripted run: $*"; tail -n 60 "$work/log"; exit 1; }
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q "input script finished" "$work/log" || fail "the script did not reach its end"
[ -n "$(find "$work/user" -name '*.xml' ! -name 'app_settings.xml' -print -quit)" ] || fail "no settings file saved"
[ -n "$(find "$work/user" -name 'profiles.data' -print -quit)" ] || fail "no player index saved"
echo "scripted run: ok"
