#!/usr/bin/env bash
# A render whose --clip lies on a file system that stops answering (a
# network share that went away; tests/support/stalling_fs.cpp, FUSE):
# - the clip's reads stop in the middle of the render: one line, within
#   the bound the README gives, and status 1 with nothing written;
# - the file does not answer from the start: one line after the open's
#   bound, status 1, nothing written.
# The process itself ends once the file system gives the held read back
# (a FUSE read the kernel has handed over cannot be interrupted): the test
# does that as soon as the line is there. Skipped without root, /dev/fuse
# or ffmpeg.
# Usage: stalled_render_test.sh <path to flickerbox> <path to stalling_fs>
set -u
program=$1
stalling_fs=$2
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/../../scripts/lib/xserver.sh"
command -v ffmpeg >/dev/null || { echo "SKIP: no ffmpeg"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/stalled.XXXXXX")
fs=
render=
cleanup() {
  [ -n "$fs" ] && kill -TERM "$fs" 2>/dev/null && wait "$fs" 2>/dev/null
  [ -n "$render" ] && kill -KILL "$render" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
mkdir share out

# An MPEG program stream has no index: the open reads its start and its
# last part (for the duration), the rest is read as it plays.
ffmpeg -v error -f lavfi -i "color=c=blue:s=320x240:r=25,noise=alls=100:allf=t" -t 30 \
  -c:v mpeg1video -q:v 2 -f mpeg -y clip.mpg || fail "cannot make the clip"
ffmpeg -v error -f lavfi -i sine=frequency=440:duration=30 -y track.wav || fail "cannot make the track"
size=$(stat -c %s clip.mpg)

# Serves the clip: serve ANSWERED TAIL (stalling_fs's arguments).
serve() {
  "$stalling_fs" "$work/share" "$work/clip.mpg" "$@" >"$work/fs.log" 2>&1 &
  fs=$!
  fb_wait_for 'grep -q ready "$work/fs.log" || ! kill -0 $fs 2>/dev/null' 60
  if ! grep -q ready "$work/fs.log"; then
    kill -TERM "$fs" 2>/dev/null
    wait "$fs"
    local code=$?
    fs=
    [ "$code" -eq 77 ] && { echo "SKIP: no FUSE mount here: $(cat "$work/fs.log")"; exit 77; }
    fail "stalling_fs did not start: $(cat "$work/fs.log")"
  fi
}
unserve() { kill -TERM "$fs"; wait "$fs" 2>/dev/null; fs=; }
render() {
  "$program" --render track.wav --clip share/clip.mpg --out out/stalled.mp4 --size 160x90 \
    >"$work/render.log" 2>&1 &
  render=$!
}
said() { grep -q "$1" "$work/render.log"; }
# The program's lines other than the progress.
lines() { grep '^flickerbox: ' "$work/render.log" | grep -vc '^flickerbox: rendering '; }
# Waits for the line, gives the held reads back and answers the status.
status_after() {
  fb_wait_for "said '$1'" "$2" || fail "no line within $2 s: $(cat "$work/render.log")"
  kill -USR2 "$fs"
  wait "$render"
  local code=$?
  render=
  return $code
}

# The first half of the clip and its last megabyte are answered: it plays
# for about fifteen seconds of the render's clock, then its reads stop.
serve $((size / 2)) $((1 << 20))
start=$SECONDS
render
status_after "the render failed: the clip share/clip.mpg stopped answering" 120
code=$?
[ "$code" -eq 1 ] || fail "a stalled clip: status $code, not 1: $(cat "$work/render.log")"
grep -q held "$work/fs.log" || fail "the render never read the held part: $(cat "$work/render.log")"
[ "$(lines)" -eq 1 ] || fail "more than one line: $(cat "$work/render.log")"
[ -z "$(ls -A out)" ] || fail "a stalled render wrote: $(ls -A out)"
echo "reads stopped in the middle: status 1 after $((SECONDS - start)) s, nothing written"
unserve

# Nothing is answered from the start.
serve 0
start=$SECONDS
render
status_after "cannot render: the clip share/clip.mpg: the file does not answer" 60
code=$?
[ "$code" -eq 1 ] || fail "a clip that never answers: status $code, not 1: $(cat "$work/render.log")"
[ "$(lines)" -eq 1 ] || fail "more than one line: $(cat "$work/render.log")"
[ -z "$(ls -A out)" ] || fail "a refused render wrote: $(ls -A out)"
echo "a clip that never answers: status 1 after $((SECONDS - start)) s, nothing written"
