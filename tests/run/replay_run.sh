#!/usr/bin/env bash
# A scripted run with a fixed step and a seed replays frame for frame: the
# road is run twice side by side and every captured frame of the one must
# equal, byte for byte, the same frame of the other.
#   replay_run.sh GAME SCRIPT [BUNDLE] [--every K] [-- GAME_ARGUMENT...]
set -uo pipefail
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
game="$1"
script="$2"
shift 2
bundle=""
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  bundle="$1"
  shift
fi
every=10
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --every) every="$2"; shift 2 ;;
    --) shift; extra=("$@"); break ;;
    *) echo "replay run: unknown option $1"; exit 2 ;;
  esac
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
run() {  # NAME
  local dir="$work/$1"
  mkdir -p "$dir/user"
  local args=(--headless --step 0.0166667 --seed 1 --frames 20000 --input "$script" --user-dir "$dir/user"
              --capture "$dir/frames" --capture-every "$every")
  [ -n "$bundle" ] && args+=(--resources "$bundle")
  "$game" "${args[@]}" "${extra[@]}" >"$dir/log" 2>&1
  echo $? >"$dir/status"
}
run first &
run second &
wait
fail() { echo "replay run: $*"; for r in first second; do echo "--- $r"; tail -n 30 "$work/$r/log"; done; exit 1; }
for r in first second; do
  [ "$(cat "$work/$r/status")" -eq 0 ] || fail "the $r run ended with status $(cat "$work/$r/status")"
  grep -q "input script finished" "$work/$r/log" || fail "the $r run did not reach the script's end"
done
frames=$(cd "$work/first/frames" 2>/dev/null && ls)
[ -n "$frames" ] || fail "no frame was captured"
[ "$frames" = "$(cd "$work/second/frames" && ls)" ] || fail "the runs captured different frames"
differ=()
for f in $frames; do
  cmp -s "$work/first/frames/$f" "$work/second/frames/$f" || differ+=("$f")
done
[ ${#differ[@]} -eq 0 ] || fail "${#differ[@]} of $(echo "$frames" | wc -w) frames differ, from ${differ[0]} on"
echo "replay run: $(echo "$frames" | wc -w) frames alike"
