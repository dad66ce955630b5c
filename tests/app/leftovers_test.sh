#!/usr/bin/env bash
# What the real program leaves in its temporary folders, offscreen:
# - with XDG_RUNTIME_DIR unset (ssh, xvfb-run, su) nothing at all, also
#   when TMPDIR names a folder that is not there (Qt would make
#   runtime-USER there, or at / );
# - after SIGKILL, the next start removes the stored track and clip the
#   killed run wrote, and the next render into the same folder removes
#   the killed render's hidden file, while the files of a run that goes on
#   stay;
# - a temporary folder that cannot be written: one line per file naming
#   the folder, and a render of the stored clip refuses with status 1 and
#   writes nothing.
# Waits are for conditions with generous ceilings.
# Usage: leftovers_test.sh <path to flickerbox>
set -u
program=$1
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/../../scripts/lib/xserver.sh"
wait_for() { fb_wait_for "$1" "${2:-60}"; }
work=$(mktemp -d "${TMPDIR:-/tmp}/leftovers.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
unset XDG_RUNTIME_DIR
tmp="$work/tmp"
mkdir -p "$tmp"
export TMPDIR="$tmp"
track="$(dirname "$0")/../../resources/media/track.mp3"
names() { find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tr '\n' ' '; }
count() { find "$tmp" -mindepth 1 -maxdepth 1 -name "$1" | wc -l; }
# The stored track and clip written out, and the runtime folder.
started() { [ "$(count 'tmp*mp3')" -ge 1 ] && [ "$(count 'tmp*avi')" -ge 1 ] &&
  [ "$(count 'flickerbox-runtime-*')" -ge 1 ]; }
ended() { ! kill -0 "$1" 2>/dev/null || [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = Z ]; }

# No runtime folder of Qt's, none of ours once the run is over.
out=$("$program" --headless --frames 1 2>&1) || fail "a headless run failed: $out"
[ -z "$(names "$tmp")" ] || fail "a headless run left: $(names "$tmp")"
printf '%s' "$out" | grep -q "XDG_RUNTIME_DIR" && fail "Qt still says: $out"
root_before=$([ -e /runtime-root ] && echo yes)
tmp_before=$(find /tmp -maxdepth 1 -name 'flickerbox-runtime-*' | sort)
TMPDIR="$work/missing" "$program" --headless --frames 1 >/dev/null 2>&1
[ -e "$work/missing" ] && fail "the missing TMPDIR was made"
[ -z "$root_before" ] && [ -e /runtime-root ] && fail "a missing TMPDIR left /runtime-root"
# /tmp is shared with whatever else runs on the machine (other tests, other
# suites): a new folder there is this run's leftover only when no live run
# holds its lock, and still does not a second later (a run that just made
# its folder locks it at once).
unlocked_new() {
  find /tmp -maxdepth 1 -name 'flickerbox-runtime-*' | sort | while read -r dir; do
    printf '%s\n' "$tmp_before" | grep -qxF "$dir" && continue
    flock -n "$dir" true 2>/dev/null && echo "$dir"
  done
}
left=$(unlocked_new)
[ -n "$left" ] && sleep 1 && left=$(unlocked_new)
[ -z "$left" ] || fail "a missing TMPDIR left a runtime folder in /tmp: $left"
echo "XDG_RUNTIME_DIR unset: nothing left"

# A run killed outright leaves its files; the next start takes them away
# and keeps its own.
"$program" >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
wait_for started || fail "the first run did not write its files: $(cat "$work/first.log")"
killed=$(names "$tmp")
kill -KILL "$first"
wait "$first" 2>/dev/null
[ "$(names "$tmp")" = "$killed" ] || fail "the files changed by themselves"
"$program" >"$work/second.log" 2>&1 &
second=$!
pids+=("$second")
gone() {
  for f in $killed; do [ -e "$tmp/$f" ] && return 1; done
  started
}
wait_for gone || fail "the killed run's files stay beside the next: $(names "$tmp") (killed: $killed)"
kept=$(names "$tmp")
# A third run beside the second leaves the second's files alone.
"$program" >"$work/third.log" 2>&1 &
third=$!
pids+=("$third")
third_started() { [ "$(count 'tmp*mp3')" -ge 2 ] && [ "$(count 'tmp*avi')" -ge 2 ]; }
wait_for third_started || fail "the third run did not write its files: $(names "$tmp")"
for f in $kept; do [ -e "$tmp/$f" ] || fail "a live run's $f was removed"; done
kill -TERM "$second" "$third"
wait_for "ended $second && ended $third" || fail "the runs did not end"
[ -z "$(names "$tmp")" ] || fail "the ended runs left: $(names "$tmp")"
echo "after SIGKILL: the next start removed $killed"

# A render killed outright leaves its hidden file beside the target; the
# next render into that folder removes it, one still running keeps its own.
if command -v ffmpeg >/dev/null; then
  out_dir="$work/out"
  mkdir -p "$out_dir"
  ffmpeg -v error -f lavfi -i sine=frequency=440:duration=1 -y "$work/short.wav" ||
    fail "cannot make a track"
  long_render() {
    "$program" --render "$track" --out "$out_dir/$1.mp4" --size 320x180 --fps 120 \
      >"$work/$1.log" 2>&1 &
  }
  hidden() { find "$out_dir" -maxdepth 1 -name ".$1.render-*" -size +0 | head -1; }
  long_render killed
  render=$!
  pids+=("$render")
  wait_for '[ -n "$(hidden killed)" ]' 120 || fail "the render did not begin: $(cat "$work/killed.log")"
  stale=$(hidden killed)
  kill -KILL "$render"
  wait "$render" 2>/dev/null
  [ -e "$stale" ] || fail "the killed render's file went by itself"
  long_render running
  running=$!
  pids+=("$running")
  wait_for '[ -n "$(hidden running)" ]' 120 || fail "the render did not begin: $(cat "$work/running.log")"
  live=$(hidden running)
  [ -e "$stale" ] && fail "a render did not remove the killed render's file"
  "$program" --render "$work/short.wav" --out "$out_dir/short.mp4" --size 160x90 >"$work/short.log" 2>&1 ||
    fail "a short render failed: $(cat "$work/short.log")"
  [ -e "$live" ] || fail "a render removed the hidden file of one still running"
  kill -TERM "$running"
  wait "$running"
  [ "$(names "$out_dir")" = "short.mp4 " ] || fail "the renders left: $(names "$out_dir")"
  echo "a killed render's hidden file: removed by the next render"
fi

# A temporary folder that cannot be written (a path under a regular file:
# root is refused too).
: >"$work/plain"
bad="$work/plain/tmp"
TMPDIR="$bad" "$program" >"$work/bad.log" 2>&1 &
bad_run=$!
pids+=("$bad_run")
said() { [ "$(grep -c "^flickerbox: cannot write a temporary .* file in $bad: " "$work/bad.log")" -ge 2 ]; }
wait_for said || fail "a folder that cannot be written: $(cat "$work/bad.log")"
kill -TERM "$bad_run"
wait_for "ended $bad_run" || fail "the run did not end"
grep -q "temporary mp3 file in $bad: Not a directory" "$work/bad.log" || fail "no line for the track: $(cat "$work/bad.log")"
grep -q "temporary avi file in $bad: Not a directory" "$work/bad.log" || fail "no line for the clip: $(cat "$work/bad.log")"
if command -v ffmpeg >/dev/null; then
  rm -rf "$out_dir" && mkdir -p "$out_dir"
  TMPDIR="$bad" "$program" --render "$work/short.wav" --out "$out_dir/black.mp4" --size 160x90 \
    >"$work/black.log" 2>&1
  code=$?
  [ "$code" -eq 1 ] || fail "a render without its stored clip: status $code, not 1: $(cat "$work/black.log")"
  [ "$(grep -c '^flickerbox: ' "$work/black.log")" -eq 1 ] &&
    grep -q "^flickerbox: cannot write a temporary avi file in $bad: " "$work/black.log" ||
    fail "a render without its stored clip says: $(cat "$work/black.log")"
  [ -z "$(names "$out_dir")" ] || fail "a refused render wrote: $(names "$out_dir")"
fi
echo "a temporary folder that cannot be written: one line each, the render refused"
