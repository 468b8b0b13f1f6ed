#!/usr/bin/env bash
# The outside services on a headless run of the game: a loopback server
# stands for the statistics and newsletter services (the settings file
# points at it), the script takes the window's focus away and back and sends
# the menu's newsletter form; the server must have got the period's opening
# event of the access log, the app-open ping and the signed newsletter
# request with the typed values; no secret, and no value that identifies
# the player or the device (the device id, the statistics' user and period
# ids, the device's name, the typed name and e-mail address), may reach the
# game's log.  Frames are captured (kept
# in $ENGINE_TEST_OUTPUT/services_run when that is set).
#   services_run.sh GAME SERVER SCRIPT [BUNDLE]
set -uo pipefail
source "$(dirname "$0")/error_lines.sh"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
game="$1"
server="$2"
script="$3"
bundle="${4:-}"
work="$(mktemp -d)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "services run: $*"; echo "--- server log"; cat "$work/requests" 2>/dev/null; echo "--- game log"; tail -n 60 "$work/log"; exit 1; }

"$server" "$work/port" "$work/requests" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
[ -s "$work/port" ] || fail "the loopback server did not start"
port="$(cat "$work/port")"

sign="Qz7tWp"
cat >"$work/app_settings.xml" <<XML
<app_settings>
    <setting name="internet" value="1"/>
    <setting name="service.mail" value="log"/>
    <setting name="statistics.host" value="127.0.0.1:$port"/>
    <setting name="newsletter.host" value="http://127.0.0.1:$port/news/"/>
    <setting name="newsletter.sign_text" value="$sign"/>
    <setting name="OmbrixAnalytics.OmbrixStatAppCode" value="match3"/>
    <setting name="OmbrixAnalytics.OmbrixStatApiKey" value="k3y"/>
    <setting name="CFBundleName" value="Match3"/>
    <setting name="AppleLanguages" value="en"/>
    <setting name="device.machine" value="iPad2,5"/>
    <setting name="ads.app_open_host" value="127.0.0.1:$port"/>
    <setting name="mdot_appid" value="77"/>
</app_settings>
XML
export ENGINE_APP_SETTINGS="$work/app_settings.xml"

args=(--headless --step 0.0166667 --frames 20000 --input "$script" --user-dir "$work/user"
      --capture "$work/frames" --capture-every 30)
[ -n "$bundle" ] && args+=(--resources "$bundle")
mkdir -p "$work/user"
"$game" "${args[@]}" >"$work/log" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q "input script finished" "$work/log" || fail "the script did not reach its end"
if error_lines "$work/log" >"$work/errors"; then
  head -n 20 "$work/errors"
  fail "errors were logged"
fi
kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; server_pid=""

# The access log: the period's opening event, signed with the 22-character
# digest of "k3y/match3.log".
grep -E '^GET /match3\.log\?.*event:START_SESSION;.*&md5=[A-Za-z0-9_-]{22}$' "$work/requests" >/dev/null ||
  fail "no START_SESSION of the access log"
grep -E '^GET /match3\.log\?.*plfm:linux;' "$work/requests" >/dev/null || fail "the access log's pairs"
# The newsletter: every value encoded once, in the service's order.
expected="^GET /news/subscribe\.php\?email=ann%2Bnews%40example\.org&name=Ann%20%26%20Bob&device=iPad%20Mini&game=Match3&locale=en&sign=[0-9a-f]{32}$"
grep -E "$expected" "$work/requests" >/dev/null || fail "no newsletter request with the typed values"
# The signature of the raw values with the signing text.
line="$(grep -E "$expected" "$work/requests" | head -n 1)"
want="$(printf '%s' "ann+news@example.org::Match3::Ann & Bob::iPad Mini::en::$sign" | md5sum | cut -c1-32)"
[ "${line##*sign=}" = "$want" ] || fail "the newsletter signature"
grep -q "OpenEmailApp" "$work/user/services/mail.log" || fail "the newsletter form was not asked for"
grep -E '^GET /ads/trackback\.php\?advid=ombrix&deviceid=[^&]+&appid=77$' "$work/requests" >/dev/null ||
  fail "no app-open ping"
# Nothing secret or personal in the game's log: the signing text, and every
# identifying value the services sent (decoded, as a log would show it).
python3 - "$work/requests" >"$work/identifying" <<'PY' || fail "the identifying values could not be read"
import sys, urllib.parse
values = set()
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    target = line.split(" ", 1)[-1].strip()
    query = target.partition("?")[2]
    if target.startswith("/ads/trackback.php"):
        values.update(v for k, v in urllib.parse.parse_qsl(query) if k == "deviceid")
    elif target.startswith("/news/subscribe.php"):
        values.update(v for k, v in urllib.parse.parse_qsl(query) if k in ("email", "name"))
    elif ".log?" in target:
        for pair in query.rpartition("&md5=")[0].split(";"):
            key, _, value = pair.partition(":")
            if urllib.parse.unquote(key) in ("user_id", "session_id", "dn", "IDFA"):
                values.add(urllib.parse.unquote(value))
for v in sorted(values):
    if v.strip():
        print(v)
PY
[ "$(wc -l <"$work/identifying")" -ge 4 ] || fail "fewer identifying values than sent: $(cat "$work/identifying")"
! grep -q -F "$sign" "$work/log" || fail "the signing text is in the log"
while IFS= read -r value; do
  ! grep -q -F -- "$value" "$work/log" || fail "an identifying value is in the log: $value"
done <"$work/identifying"
[ -n "$(find "$work/frames" -name '*.png' -print -quit)" ] || fail "no frame captured"
if [ -n "${ENGINE_TEST_OUTPUT:-}" ]; then
  mkdir -p "$ENGINE_TEST_OUTPUT/services_run"
  cp "$work/frames"/*.png "$ENGINE_TEST_OUTPUT/services_run/"
fi
echo "services run: ok"
