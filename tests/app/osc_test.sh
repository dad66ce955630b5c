#!/usr/bin/env bash
# OSC against the real program, headless-style (offscreen, SDL's disk
# audio with a microphone file of bursts), with liblo's own oscsend for the
# messages, oscdump for the events sent out and osc_ask for the queries (a
# sender that hears the answer):
# - every kind set and read back: numbers (int32, int64, floats rounded
#   half to even, strings), switches (T/F, 0/1, words), the source by word
#   and by index, out of range brought into range;
# - actions pressed with and without an argument, and no answer to them;
# - wrong types, unknown names, bad addresses: nothing changes, and the
#   lines are at most one a second with every message counted;
# - the events: frames, bursts and the burst counter;
# - 0.0.0.0 said at start; a port in use refused with status 2.
# Waits are for conditions with generous ceilings.
# Usage: osc_test.sh <path to flickerbox> <path to osc_ask>
set -u
program=$1
ask=$2
fail() {
  echo "FAIL: $*"
  [ -n "${work:-}" ] && [ -f "$work/err" ] && sed 's/^/  stderr: /' "$work/err" | grep -v CRITICAL
  exit 1
}
command -v oscsend >/dev/null && command -v oscdump >/dev/null ||
  { echo "SKIP: oscsend and oscdump (liblo-tools) are not installed"; exit 77; }
here=$(dirname "$0")
. "$here/../../scripts/lib/headless.sh"
. "$here/../../scripts/lib/xserver.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/osc.XXXXXX")
pid= dump=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$dump" ] && kill "$dump" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# An answer may be slow on a busy machine or under a sanitizer: the wait
# for one is generous (it ends when the answer comes).
export FB_OSC_WAIT_MS=30000
fb_make_microphone_file "$work/.mic.raw" 90 0.5
fb_headless_env "$work" "$work/.mic.raw"

# Ports of their own: another run may hold one; then others are tried.
for attempt in 1 2 3 4 5; do
  port=$((20000 + (RANDOM % 20000) * 2))
  events=$((port + 1))
  oscdump -L "$events" >"$work/events" 2>&1 &
  dump=$!
  "$program" --osc "$port" --osc-send "127.0.0.1:$events" >"$work/out" 2>"$work/err" &
  pid=$!
  answer=
  # A query sent before the port is bound is lost: asked again each second.
  fb_wait_for 'answer=$(FB_OSC_WAIT_MS=1000 "$ask" "$port" /flickerbox/intensity); [ -n "$answer" ] ||
    ! kill -0 "$pid" 2>/dev/null' 60
  if [ -n "$answer" ] && kill -0 "$dump" 2>/dev/null; then break; fi
  kill "$pid" "$dump" 2>/dev/null
  wait "$pid" "$dump" 2>/dev/null
  pid= dump=
  grep -q "cannot take UDP" "$work/err" || [ -z "$answer" ] ||
    fail "the program did not answer on port $port"
done
[ -n "$pid" ] || fail "no free pair of ports after 5 tries"
[ "$answer" = "/flickerbox/intensity i 20" ] || fail "the first answer: '$answer'"

# NAME, the answer wanted after the message, the message's types and values.
set_and_read() {
  local name=$1 want=$2
  shift 2
  oscsend 127.0.0.1 "$port" "/flickerbox/$name" "$@" || fail "oscsend $name $*"
  local got
  got=$("$ask" "$port" "/flickerbox/$name")
  [ "$got" = "/flickerbox/$name $want" ] || fail "$name $*: read back '$got', not '$want'"
}
set_and_read intensity "i 200" i 200
set_and_read intensity "i 1000" i 5000
set_and_read intensity "i -2147483648" h -99999999999
set_and_read intensity "i 1000" f 2500.5
set_and_read intensity "i 2" f 2.5
set_and_read intensity "i 4" f 3.5
set_and_read intensity "i 0" d -0.5
set_and_read intensity "i 300" s 300
set_and_read intensity "i 1000" s 99999999999999999999999
set_and_read intensity "i 20" S 20
set_and_read glow "i 1" T
set_and_read glow "i 0" F
set_and_read glow "i 1" i 7
set_and_read glow "i 0" s false
set_and_read glow "i 1" f 0.6
set_and_read glow "i 0" i -3
set_and_read glow "i 1" s ON
set_and_read random_placement "i 0" i 0
set_and_read source "s video" s Video
set_and_read source "s picture" i -4
set_and_read source "s video" f 1.4
set_and_read source "s picture" s picture
got=$("$ask" "$port" /flickerbox/Source)
[ "$got" = "/flickerbox/Source s picture" ] || fail "a query in other case: '$got'"
got=$("$ask" "$port" /flickerbox/burst_count)
[[ $got =~ ^/flickerbox/burst_count\ i\ [0-9]+$ ]] || fail "burst_count: '$got'"

# Actions: pressed with no argument or with one; nothing is answered.
for press in "stop" "play" "restart i 1" "stop T" "play F" "play N" "restart s true"; do
  set -- $press
  got=$(FB_OSC_WAIT_MS=300 "$ask" "$port" "/flickerbox/$1" "${@:2}")
  [ -z "$got" ] || fail "the action $press was answered: $got"
done

# Refused, each changing nothing: a burst of them says one line, the rest
# counted in the next line, which comes after a second.
sleep 1.1  # no line of the setting above holds the next one back
before=$(grep -c "flickerbox: OSC" "$work/err")
[ "$before" -eq 0 ] || fail "lines before any wrong message"
bad=(
  "/flickerbox/intensity T"
  "/flickerbox/intensity s abc"
  "/flickerbox/intensity ii 1 2"
  "/flickerbox/intensity f nan"
  "/flickerbox/intensity m 00904060"
  "/flickerbox/intensity c x"
  "/flickerbox/glow s maybe"
  "/flickerbox/source s tv"
  "/flickerbox/source T"
  "/flickerbox/stop s twice"
  "/flickerbox/burst_count i 5"
  "/flickerbox/nope i 1"
  "/elsewhere/intensity i 5"
)
for message in "${bad[@]}"; do
  oscsend 127.0.0.1 "$port" $message || fail "oscsend $message"
done
for check in "intensity i 20" "glow i 1" "source s picture"; do
  set -- $check
  got=$("$ask" "$port" "/flickerbox/$1")
  [ "$got" = "/flickerbox/$check" ] || fail "after the wrong messages $1 reads '$got'"
done
sleep 1.1
oscsend 127.0.0.1 "$port" /flickerbox/nope i 2
fb_wait_for '[ "$(grep -c "flickerbox: OSC" "$work/err")" -ge 2 ] &&
  tail -1 "$work/err" | grep -q "nope"' 30 || fail "the last wrong message was not said"
lines=$(grep -c "flickerbox: OSC" "$work/err")
counted=$(grep -o "and [0-9]* more" "$work/err" | awk '{n += $2} END {print n + 0}')
[ $((lines + counted)) -eq $((${#bad[@]} + 1)) ] ||
  fail "$lines lines counting $counted more, not $((${#bad[@]} + 1)) messages"
grep -q "flickerbox: OSC from 127.0.0.1:[0-9]*: /flickerbox/intensity: takes a number, not true" \
  "$work/err" || fail "the first line does not say what was wrong: $(head -1 "$work/err")"

# The events: numbered frames, bursts with the count, and the counter.
fb_wait_for 'grep -q " /flickerbox/burst i [1-9]" "$work/events" &&
  grep -q " /flickerbox/burst_count i [1-9]" "$work/events"' 60 ||
  fail "no bursts sent out: $(grep -v frame "$work/events" | head -3)"
grep -q " /flickerbox/frame i 1$" "$work/events" || fail "no first frame sent out"
awk '$2 == "/flickerbox/frame" { if ($4 != last + 1) bad = 1; last = $4 } END { exit bad }' \
  "$work/events" || fail "the frames sent out are not numbered one by one"

kill -TERM "$pid"
fb_wait_for '! kill -0 "$pid" 2>/dev/null' 60 || fail "still running 60 s after SIGTERM"
wait "$pid"
code=$?
pid=
[ "$code" -eq 0 ] || fail "status $code after SIGTERM"

# Every address: said at start, and this machine's messages still taken.
"$program" --osc "0.0.0.0:$port" >"$work/out" 2>"$work/err3" &
pid=$!
fb_wait_for 'answer=$(FB_OSC_WAIT_MS=1000 "$ask" "$port" /flickerbox/glow); [ -n "$answer" ] ||
  ! kill -0 "$pid" 2>/dev/null' 60
[ "$answer" = "/flickerbox/glow i 0" ] || fail "0.0.0.0: the answer '$answer'"
grep -q "^flickerbox: OSC on 0.0.0.0:$port takes messages from the network" "$work/err3" ||
  fail "0.0.0.0 was not said: $(grep -v CRITICAL "$work/err3")"
kill -TERM "$pid"
wait "$pid"
code=$?
pid=
[ "$code" -eq 0 ] || fail "0.0.0.0: status $code after SIGTERM"

# A port that is taken is refused before any window, with status 2.
"$program" --osc "$events" >"$work/out" 2>"$work/err2"
code=$?
[ "$code" -eq 2 ] || fail "a port in use: status $code"
grep -q "^flickerbox: --osc: cannot take UDP on 127.0.0.1:$events: " "$work/err2" ||
  fail "a port in use: $(cat "$work/err2")"
echo "PASS"
