#!/usr/bin/env bash
# The game quit at frame k of its start-up (--frames k), for k from 1 to the
# frame the main menu comes up, while the loading thread builds the menus:
# a first launch quit at frame k, then a second launch on what it saved, quit
# at frame k too.  Every run must end cleanly (status 0, no sanitizer report)
# and its saves must be whole for the run after it, which reads them.
#   quit_at_every_frame.sh GAME [BUNDLE]
# Every frame up to 12, then a growing stride (a quarter of the way); the
# first four frames, where the loading thread is at its busiest, are tried
# five times.  QUIT_SWEEP_EVERY=1 takes every single frame up to the menu.
set -uo pipefail
name="quit at every frame"
game="$1"
bundle="${2:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
source "$(cd "$(dirname "$0")" && pwd)/quit_checks.sh"

menu="$(menu_frame)" || exit 1
echo "$name: the main menu is up by frame $menu"
runs=0
k=1
while [ "$k" -le "$menu" ]; do
  tries=1
  [ "$k" -le 4 ] && tries=5
  for try in $(seq "$tries"); do
    fresh_folder
    for launch in first second; do
      game_args
      "$game" "${args[@]}" --frames "$k" >"$work/log" 2>&1
      check_run $? "the $launch launch quit at frame $k (try $try)"
      runs=$((runs + 1))
    done
    check_folder
  done
  if [ "${QUIT_SWEEP_EVERY:-0}" = 1 ] || [ "$k" -lt 12 ]; then
    k=$((k + 1))
  else
    k=$((k + k / 4))
  fi
done
echo "$name: ok ($runs runs up to frame $menu)"
