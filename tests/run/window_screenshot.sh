#!/usr/bin/env bash
# The game in a real X window (Xvfb): once the main menu is up, a screenshot
# of the screen must show it (its orange buttons where the menu puts them).
# With ENGINE_TEST_OUTPUT set the screenshot is kept there as a PNG file.
#   window_screenshot.sh GAME SCRIPT [BUNDLE]
set -uo pipefail
source "$(dirname "$0")/error_lines.sh"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
# A sanitized game: the X11 libraries' own leaks are not the game's.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")" && pwd)/lsan_x11.supp"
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
sleep 0.5
DISPLAY="$display" xwd -root -silent >"$work/screen.xwd" || fail "xwd failed"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
if error_lines "$work/log" >"$work/errors"; then
  head -n 20 "$work/errors"
  fail "errors were logged"
fi
python3 - "$work/screen.xwd" "${ENGINE_TEST_OUTPUT:-}" <<'PY' || fail "the screenshot does not show the main menu"
import os, struct, sys, zlib
data = open(sys.argv[1], "rb").read()
f = struct.unpack(">25I", data[:100])
header, width, height = f[0], f[4], f[5]
byte_order, bpp, stride = f[7], f[11], f[12]
masks, ncolors = f[14:17], f[19]
if bpp != 32:
    sys.exit("unexpected %d bits per pixel" % bpp)
pixels = data[header + ncolors * 12:]
def rgb(x, y):
    at = y * stride + x * 4
    v = struct.unpack("<I" if byte_order == 0 else ">I", pixels[at:at + 4])[0]
    out = []
    for m in masks:
        shift = (m & -m).bit_length() - 1
        out.append((v & m) >> shift)
    return tuple(out)
if len(sys.argv) > 2 and sys.argv[2]:
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in rgb(x, y)) for y in range(height))
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    os.makedirs(sys.argv[2], exist_ok=True)
    with open(os.path.join(sys.argv[2], "window_screenshot.png"), "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
# The main menu's buttons are orange: the left part of "Play" (its centre
# at 512, 283 on the 1024 x 768 screen) and of "Quit" (at 512, 603).
for x, y in ((420, 283), (420, 603)):
    r, g, b = rgb(x, y)
    print("screenshot %dx%d: (%d, %d) is %d %d %d" % (width, height, x, y, r, g, b))
    if not (r > 180 and 90 < g < 200 and b < 110):
        sys.exit(1)
PY
echo "window screenshot: ok"
