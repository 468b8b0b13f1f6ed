#!/usr/bin/env bash
# A scripted run with a fixed step and a seed replays frame for frame: the
# road is run twice side by side (each a scripted_run.sh, with its checks)
# and every captured frame of the one must equal, byte for byte, the same
# frame of the other.
#   replay_run.sh GAME SCRIPT [BUNDLE] [--every K] [-- GAME_ARGUMENT...]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
game="$1"
script="$2"
shift 2
bundle=()
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  bundle=("$1")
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
  "$here/scripted_run.sh" "$game" "$script" "${bundle[@]}" --keep "$work/$1" --every "$every" \
    -- --seed 1 "${extra[@]}" >"$work/$1.out" 2>&1
  echo $? >"$work/$1.status"
}
run first &
run second &
wait
fail() { echo "replay run: $*"; for r in first second; do echo "--- $r"; tail -n 30 "$work/$r.out"; done; exit 1; }
for r in first second; do
  [ "$(cat "$work/$r.status")" -eq 0 ] || fail "the $r run failed"
done
frames=$(cd "$work/first" && ls frame_*.png 2>/dev/null)
[ -n "$frames" ] || fail "no frame was captured"
[ "$frames" = "$(cd "$work/second" && ls frame_*.png 2>/dev/null)" ] || fail "the runs captured different frames"
differ=()
for f in $frames; do
  cmp -s "$work/first/$f" "$work/second/$f" || differ+=("$f")
done
[ ${#differ[@]} -eq 0 ] || fail "${#differ[@]} of $(echo "$frames" | wc -w) frames differ, from ${differ[0]} on"
echo "replay run: $(echo "$frames" | wc -w) frames alike"
