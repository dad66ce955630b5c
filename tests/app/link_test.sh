#!/usr/bin/env bash
# --link in the real program: two programs started with it on a network of
# the test's own (a namespace with only the loopback interface, so no other
# Link program takes part) find each other, each says the session's tempo
# and its one peer on stderr; the session's beats are the show's (each
# program's tempo is the session's, a tempo tapped in one reaches the
# other); and SIGTERM ends both with status 0.
# Skipped (exit 77) without root, unshare or ip.
# Usage: link_test.sh <path to flickerbox> <path to osc_ask>
set -u
program=$1
ask=$2
skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "a network namespace needs root"
command -v unshare >/dev/null || skip "unshare is not installed"
command -v ip >/dev/null || skip "ip is not installed"
command -v oscsend >/dev/null || skip "oscsend (liblo-tools) is not installed"
unshare -n true 2>/dev/null || skip "no network namespace can be made here"

# Everything inside the namespace; the script itself is the body.
if [ "${FB_LINK_INSIDE:-}" != 1 ]; then
  FB_LINK_INSIDE=1 exec unshare -n "$0" "$@"
fi
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/../../scripts/lib/xserver.sh"
wait_for() { fb_wait_for "$@"; }
ip link set lo up || skip "the loopback interface cannot be brought up"

work=$(mktemp -d "${TMPDIR:-/tmp}/link.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# OSC on ports of the namespace's own, to tap and to read the tempo.
port() { echo $((9000 + 2 * $1)); }
for n in 1 2; do
  "$program" --link --osc "$(port $n)" >"$work/out$n" 2>"$work/err$n" &
  pids+=($!)
done
says() { grep -q "^flickerbox: link: $2$" "$work/err$1"; }
wait_for 'says 1 "120.0 BPM, 0 peers"' 60 ||
  fail "the first program did not say its tempo: $(cat "$work/err1")"
wait_for 'says 1 "120.0 BPM, 1 peer" && says 2 "120.0 BPM, 1 peer"' 90 ||
  fail "the two programs did not meet: $(cat "$work/err1" "$work/err2")"

# The tempo a program shows, as its OSC query answers it ("" before one).
tempo() { FB_OSC_WAIT_MS=1000 "$ask" "$(port $1)" /flickerbox/tempo | awk '{print $3}'; }
wait_for '[ "$(tempo 1)" = 120 ] && [ "$(tempo 2)" = 120 ]' 60 ||
  fail "the programs do not show the session's 120 BPM: $(tempo 1), $(tempo 2)"
# Three taps in the first, about 0.4 s apart (150 BPM, less on a busy
# machine): offered to the session, which the second then follows.
for t in 1 2 3; do
  oscsend localhost "$(port 1)" /flickerbox/tap || fail "oscsend could not send the tap"
  sleep 0.4
done
wait_for 'tapped=$(tempo 1); [ -n "$tapped" ] && [ "$tapped" != 120 ]' 30 ||
  fail "the taps did not set the first program's tempo: $(tempo 1)"
wait_for '[ "$(tempo 2)" = "$(tempo 1)" ]' 30 ||
  fail "the second program did not follow the tapped tempo: $(tempo 1) against $(tempo 2)"
grep -q "^flickerbox: link: $(printf '%.1f' "$(tempo 2)") BPM, 1 peer$" "$work/err2" ||
  fail "the second program did not say the session's new tempo: $(cat "$work/err2")"
for n in 1 2; do
  p=${pids[n - 1]}
  kill -TERM "$p"
  wait_for '! kill -0 $p 2>/dev/null || [ "$(awk "{print \$3}" /proc/$p/stat 2>/dev/null)" = Z ]' 60 ||
    fail "SIGTERM did not end program $n within 60 s"
  wait "$p"
  code=$?
  [ "$code" -eq 0 ] || fail "program $n ended with status $code: $(cat "$work/err$n")"
done
pids=()
echo "ok: $(grep -h 'link:' "$work/err1" | tr '\n' ';')"
