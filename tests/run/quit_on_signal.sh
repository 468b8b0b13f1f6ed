#!/usr/bin/env bash
# The game sent SIGTERM (once or twice) at a random moment from its start to a
# little after the main menu, on a first launch and then on a second launch
# that reads what the first saved: every run must quit through its own road
# (it logs "quit signal"), end cleanly (status 0, no sanitizer report) and
# leave its saves whole for the run after it.
#   quit_on_signal.sh GAME [BUNDLE]
# QUIT_SIGNAL_RUNS runs (default 8); QUIT_SIGNAL_SEED repeats a set of moments.
set -uo pipefail
name="quit on a signal"
game="$1"
bundle="${2:-}"
work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
source "$(cd "$(dirname "$0")" && pwd)/quit_checks.sh"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

start="$(now_ms)"
menu_frame >/dev/null || exit 1
span=$(( $(now_ms) - start + 1000 ))  # to the menu, and a second more
seed="${QUIT_SIGNAL_SEED:-$$}"
RANDOM="$seed"
echo "$name: seed $seed, moments up to $span ms"

for run in $(seq "${QUIT_SIGNAL_RUNS:-8}"); do
  [ $((run % 2)) = 1 ] && fresh_folder
  delay=$(( (RANDOM * 32768 + RANDOM) % span ))
  twice=$(( run % 3 == 0 ))
  game_args
  "$game" "${args[@]}" --frames 1000000 >"$work/log" 2>&1 &
  pid=$!
  # The clock starts once the program runs its own code (a signal before
  # that ends any program).
  for _ in $(seq 3000); do [ -s "$work/log" ] && break; sleep 0.01; done
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  kill -TERM "$pid" 2>/dev/null
  [ "$twice" = 1 ] && { sleep 0.05; kill -TERM "$pid" 2>/dev/null; }
  for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "run $run (SIGTERM after $delay ms): still running a minute later"
  wait "$pid"
  status=$?
  pid=""
  check_run "$status" "run $run (SIGTERM after $delay ms)"
  grep -q "quit signal" "$work/log" || fail "run $run (SIGTERM after $delay ms): not quit by the signal"
done
game_args
"$game" "${args[@]}" --frames 2 >"$work/log" 2>&1
check_run $? "the run after"
check_folder
echo "$name: ok"
