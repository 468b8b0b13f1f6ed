# Shared by the scripted runs (sourced): the error lines of a game's log.
# Every line that says "ERROR" counts (the services' own reports, a
# sanitizer's), and so do the engine's "file(line): Error" and abort lines.
#   if error_lines "$log" >"$errors"; then ... fi     # status 0: some were found
error_lines() { grep -E '\): (Error|PROGRAM ABORTING)|ERROR' "$1"; }
