#!/usr/bin/env bash
# The game in a real X window (Xvfb): once the main menu is up, a screenshot
# of the screen must show the game's picture there, not an empty screen.
#   window_screenshot.sh GAME SCRIPT [BUNDLE]
set -uo pipefail
game="$1"
script="$2"
bundle="${3:-}"
work="$(mktemp -d)"
server=""
cleanup() { [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "window screenshot: $*"; tail -n 40 "$work/log" 2>/dev/null; exit 1; }

display=":$((90 + RANDOM % 400))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
server=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X${display#:}" ] || fail "Xvfb did not start"

args=(--step 0.0166667 --frames 20000 --input "$script" --user-dir "$work/user")
[ -n "$bundle" ] && args+=(--resources "$bundle")
mkdir -p "$work/user"
unset SDL_VIDEODRIVER
DISPLAY="$display" "$game" "${args[@]}" >"$work/log" 2>&1 &
pid=$!
# The script holds the main menu for a while; take the picture then.
for _ in $(seq 600); do grep -q "main menu shown" "$work/log" && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
grep -q "main menu shown" "$work/log" || { kill "$pid" 2>/dev/null; fail "the main menu did not come"; }
sleep 1
DISPLAY="$display" xwd -root -silent >"$work/screen.xwd" || fail "xwd failed"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
python3 - "$work/screen.xwd" <<'PY' || fail "the screenshot shows no picture"
import struct, sys
data = open(sys.argv[1], "rb").read()
header_size, = struct.unpack(">I", data[:4])
width, height = struct.unpack(">II", data[16:24])
ncolors, = struct.unpack(">I", data[76:80])
pixels = data[header_size + ncolors * 12:]
colours = set(pixels[i:i + 4] for i in range(0, min(len(pixels), width * height * 4), 4 * 97))
print("screenshot %dx%d, %d colours sampled" % (width, height, len(colours)))
sys.exit(0 if len(colours) > 8 else 1)
PY
echo "window screenshot: ok"
