#!/usr/bin/env bash
# The game run headless from a script: it must reach its end by itself (the
# script quits the game), exit with status 0, log no error line at all
# (error_lines.sh) and leave the engine's settings file and the players'
# index in the documents folder.
#   scripted_run.sh GAME SCRIPT [BUNDLE] [OPTION...] [-- GAME_ARGUMENT...]
# Options:
#   --keep DIR      the captured frames are kept in DIR (emptied first)
#   --every K       a frame is captured every K frames (default 600)
#   --user DIR      the players' folder is DIR (made when missing, kept
#                   afterwards), so that a later run goes on with its players
#   --road NAME     NAME is a screen of the road: the run fails when the form
#                   flow or the start-up has nothing to make it with ("... has
#                   no creator for the NAME"); may be given several times
# Arguments after "--" go to the game as they are (a seed, say).
set -uo pipefail
source "$(dirname "$0")/error_lines.sh"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
game="$1"
script="$2"
shift 2
bundle=""
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  bundle="$1"
  shift
fi
keep=""
user=""
every=600
road=()
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --keep) keep="$2"; shift 2 ;;
    --every) every="$2"; shift 2 ;;
    --user) user="$2"; shift 2 ;;
    --road) road+=("$2"); shift 2 ;;
    --) shift; extra=("$@"); break ;;
    *) echo "scripted run: unknown option $1"; exit 2 ;;
  esac
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
[ -n "$user" ] || user="$work/user"
args=(--headless --step 0.0166667 --frames 20000 --input "$script" --user-dir "$user"
      --capture "$work/frames" --capture-every "$every")
[ -n "$bundle" ] && args+=(--resources "$bundle")
mkdir -p "$user"
"$game" "${args[@]}" "${extra[@]}" >"$work/log" 2>&1
status=$?
if [ -n "$keep" ]; then
  rm -rf "$keep"
  mkdir -p "$keep"
  [ -d "$work/frames" ] && cp -r "$work/frames/." "$keep/"
  cp "$work/log" "$keep/run.log"
fi
fail() { echo "scripted run: $*"; tail -n 60 "$work/log"; exit 1; }
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q "input script finished" "$work/log" || fail "the script did not reach its end"
if error_lines "$work/log" >"$work/errors"; then
  head -n 20 "$work/errors"
  fail "errors were logged"
fi
for screen in "${road[@]}"; do
  if grep -q -E "has no (creator|step) for the $screen" "$work/log"; then
    grep -E "has no (creator|step) for the $screen" "$work/log"
    fail "the road needs the $screen"
  fi
done
[ -n "$(find "$user" -name '*.xml' ! -name 'app_settings.xml' -print -quit)" ] || fail "no settings file saved"
[ -n "$(find "$user" -name 'profiles.data' -print -quit)" ] || fail "no player index saved"
echo "scripted run: ok"
