#!/usr/bin/env bash
# The continue road: a level left in the middle (the game quit while it is
# played) is offered again by the main menu's "start" when the game runs
# again on the same players' folder.  Three scripted runs on one folder:
#   1. continue_road_leave.txt: a new player's first level, quit in play;
#   2. continue_road_yes.txt: "start" asks, "yes" takes the level up on its
#      board, quit during its countdown (the game saves the board again);
#   3. continue_road_no.txt: asked again, "no": the store, a fresh level,
#      left for the main menu, whose "start" offers that one.
# The form flow logs each offer ("A level left in play is offered: level L,
# score S, M moves, C crystals, T s, board H (N bytes)").  The second run's
# offer and the third's first name the same level, score, moves, crystals
# and board (the board taken up saved the field it was given, unchanged);
# the third's last names a new level: no move, no score, another board.
#   continue_road.sh GAME BUNDLE [KEEP]
# KEEP: the legs' frames and logs are kept in KEEP/leave, KEEP/yes, KEEP/no.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
game="$1"
bundle="$2"
keep="${3:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "continue road: $*"; exit 1; }
logs=()

for leg in leave yes no; do
  out="$work/$leg"
  [ -n "$keep" ] && out="$keep/$leg"
  "$here/scripted_run.sh" "$game" "$here/continue_road_$leg.txt" "$bundle" --user "$work/user" --keep "$out" \
    --every 60 --road "board" --road "continue box" --road "store" --road "level screen" --road "in-game options" \
    -- --seed 1 || fail "the run of continue_road_$leg.txt failed"
  logs+=("$out/run.log")
done

# The offers of each run, as "level ... board H (N bytes)" without the time.
offers() { sed -n 's/.*A level left in play is offered: \(.*\), [0-9.]* s, \(board .*\)$/\1, \2/p' "$1"; }
leave="$(offers "${logs[0]}")"
yes="$(offers "${logs[1]}")"
no="$(offers "${logs[2]}")"
echo "offered after the first run: $yes"
echo "offered in the last run: $(echo "$no" | tr '\n' ';')"
[ -z "$leave" ] || fail "a new player was offered a level: $leave"
[ "$(echo "$yes" | grep -c .)" -eq 1 ] || fail "the second run did not offer the level once"
[ "$(echo "$no" | grep -c .)" -eq 2 ] || fail "the last run did not offer a level twice"
case "$yes" in
  "level 1, score "*", 0 moves"*) fail "the level was left before its first move: $yes" ;;
  "level 1, score 0,"*) fail "the level was left without a score: $yes" ;;
  "level 1, "*) ;;
  *) fail "the first level was not the one offered: $yes" ;;
esac
[ "$(echo "$no" | sed -n 1p)" = "$yes" ] ||
  fail "the level taken up was not saved as it was given: $(echo "$no" | sed -n 1p), not $yes"
fresh="$(echo "$no" | sed -n 2p)"
case "$fresh" in
  "level 1, score 0, 0 moves, 0 crystals, "*) ;;
  *) fail "\"no\" did not start a fresh level: $fresh" ;;
esac
[ "${fresh##*board }" != "${yes##*board }" ] || fail "the fresh level is on the old board: $fresh"
echo "continue road: ok"
