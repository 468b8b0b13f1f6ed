# Shared by the quit runs (sourced): the game run headless on a documents
# folder of its own, the checks every run must pass, and the frame at which
# the main menu comes up.  The caller sets `name` (for messages), `game`,
# `bundle` and `work` (a scratch folder it removes).
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
user="$work/user"
# A documents folder as on the first launch.
fresh_folder() { rm -rf "$user"; mkdir -p "$user"; }
fresh_folder

fail() { { echo "$name: $*"; [ -f "$work/log" ] && tail -n 60 "$work/log"; } >&2; exit 1; }

game_args() {
  args=(--headless --user-dir "$user")
  [ -n "$bundle" ] && args+=(--resources "$bundle")
}

# A run that ended must have ended cleanly: status 0, no sanitizer report,
# and nothing the run before it saved was found damaged (each run reads what
# the last one wrote).
check_run() {  # status what
  local status="$1" what="$2"
  [ "$status" -eq 0 ] || fail "$what: exit status $status"
  if grep -qE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|WARNING: ThreadSanitizer" "$work/log"; then
    fail "$what: a sanitizer report"
  fi
  if grep -qE "damaged|cut short|not valid XML|does not load|cannot be read" "$work/log"; then
    fail "$what: a save of the run before was found damaged"
  fi
}

# After all the runs: one player, with the index, and nothing put aside.
check_folder() {
  local aside
  aside="$(find "$user" \( -name '*.bad*' -o -name '*.damaged' \) -print -quit)"
  [ -z "$aside" ] || fail "a save was put aside: $aside"
  [ -n "$(find "$user" -name 'profiles.data' -print -quit)" ] || fail "no player index"
  [ "$(find "$user" -name '*.profile' | wc -l)" -eq 1 ] || fail "not exactly one profile: $(find "$user" -name '*.profile')"
}

# The frame at which the main menu of a first launch is up (rounded up to
# the frames captured).
menu_frame() {
  local every=30
  printf '@0 wait main_menu_back/start 3600\n+0 quit\n' >"$work/menu.txt"
  game_args
  "$game" "${args[@]}" --input "$work/menu.txt" --capture "$work/frames" --capture-every "$every" \
    >"$work/log" 2>&1
  check_run $? "the run to the menu"
  grep -q "input script finished" "$work/log" || fail "the main menu did not come up"
  echo $(( ($(find "$work/frames" -name '*.png' | wc -l) + 1) * every ))
  rm -rf "$work/frames"
  fresh_folder
}
