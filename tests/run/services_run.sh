#!/usr/bin/env bash
# The outside services on a headless run of the game: a loopback server
# stands for the statistics and newsletter services (the settings file
# points at it), the script takes the window's focus away and back and sends
# the menu's newsletter form; the server must have got the period's opening
# event of the access log and the signed newsletter request with the typed
# values, and no secret may reach the game's log.  Frames are captured (kept
# in $ENGINE_TEST_OUTPUT/services_run when that is set).
#   services_run.sh GAME SERVER SCRIPT [BUNDLE]
set -uo pipefail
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
# Nothing secret or personal in the game's log.
! grep -q "$sign" "$work/log" || fail "the signing text is in the log"
! grep -q "ann+news@example.org" "$work/log" || fail "the e-mail address is in the log"
[ -n "$(find "$work/frames" -name '*.png' -print -quit)" ] || fail "no frame captured"
if [ -n "${ENGINE_TEST_OUTPUT:-}" ]; then
  mkdir -p "$ENGINE_TEST_OUTPUT/services_run"
  cp "$work/frames"/*.png "$ENGINE_TEST_OUTPUT/services_run/"
fi
echo "services run: ok"
