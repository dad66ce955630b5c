#!/usr/bin/env bash
# --link in the real program: two programs started with it on a network of
# the test's own (a namespace with only the loopback interface, so no other
# Link program takes part) find each other, each says the session's tempo
# and its one peer on stderr, and SIGTERM ends both with status 0.
# Skipped (exit 77) without root, unshare or ip.
# Usage: link_test.sh <path to flickerbox>
set -u
program=$1
skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "a network namespace needs root"
command -v unshare >/dev/null || skip "unshare is not installed"
command -v ip >/dev/null || skip "ip is not installed"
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

for n in 1 2; do
  "$program" --link >"$work/out$n" 2>"$work/err$n" &
  pids+=($!)
done
says() { grep -q "^flickerbox: link: $2$" "$work/err$1"; }
wait_for 'says 1 "120.0 BPM, 0 peers"' 60 ||
  fail "the first program did not say its tempo: $(cat "$work/err1")"
wait_for 'says 1 "120.0 BPM, 1 peer" && says 2 "120.0 BPM, 1 peer"' 90 ||
  fail "the two programs did not meet: $(cat "$work/err1" "$work/err2")"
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
