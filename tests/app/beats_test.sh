#!/usr/bin/env bash
# The tempo and the beats of a track, on the command line and in a render:
# - --beats prints "bpm 120.00" and the beats, three decimals, on the beat,
#   the same on every run; what cannot be decoded is one line and status 2;
# - a render with every second beat chosen changes its picture once a
#   second, on the beat, and a second run gives the same frames.
# Nothing here measures time: the render runs on its own clock.
# Usage: beats_test.sh <path to flickerbox>
set -u
program=$1
fail() { echo "FAIL: $*"; exit 1; }
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || { echo "SKIP: no ffmpeg"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/beats.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# A click every half second (120 BPM) for 12 s: a 1 kHz tone dying away.
ffmpeg -v error -f lavfi -i "aevalsrc='0.8*sin(2*PI*1000*t)*exp(-40*mod(t,0.5))':s=44100:d=12" \
  -ac 2 -y in.track.wav || fail "cannot make the track"

out=$("$program" --beats in.track.wav 2>err.txt) || fail "--beats failed: $(cat err.txt)"
[ -s err.txt ] && fail "--beats said: $(cat err.txt)"
first=$(printf '%s\n' "$out" | head -1)
printf '%s\n' "$first" | grep -Eq '^bpm [0-9]+\.[0-9]{2}$' || fail "first line: '$first'"
awk -v b="${first#bpm }" 'BEGIN { exit !(b >= 119.5 && b <= 120.5) }' || fail "tempo: $first"
beats=$(printf '%s\n' "$out" | tail -n +2)
[ -n "$beats" ] || fail "no beats"
printf '%s\n' "$beats" | grep -Evq '^[0-9]+\.[0-9]{3}$' && fail "a beat line is no time: $beats"
# Rising, and from 5 s on each within 20 ms of a click.
printf '%s\n' "$beats" | awk '
  NR > 1 && $1 <= last { bad = 1 } { last = $1 }
  $1 >= 5 { d = $1 - 0.5 * int($1 / 0.5 + 0.5); if (d < -0.02 || d > 0.02) bad = 1; n++ }
  END { exit bad || n < 12 }' || fail "beats off the clicks: $beats"
[ "$("$program" --beats in.track.wav)" = "$out" ] || fail "a second run differs"

# Refusals: one line, status 2, nothing on stdout.
printf 'plain text\n' > in.text.mp3
mkdir in.folder
for args in "--beats in.text.mp3" "--beats in.missing.wav" "--beats in.folder" \
            "--beats in.track.wav --render in.track.wav --out x.mkv"; do
  # shellcheck disable=SC2086
  "$program" $args >stdout.txt 2>stderr.txt
  status=$?
  [ "$status" = 2 ] || fail "$args: status $status"
  [ "$(wc -l < stderr.txt)" = 1 ] || fail "$args: said $(cat stderr.txt)"
  [ -s stdout.txt ] && fail "$args: printed $(cat stdout.txt)"
done
rm -f stdout.txt stderr.txt err.txt

# A render on every second beat: 10 frames a second, the picture changes
# once a second from the lock on (the labels of the title have gone by then).
ffmpeg -v error -f lavfi -i testsrc=size=320x240 -frames:v 1 -y in.picture.jpg ||
  fail "cannot make the picture"
printf 'frames_from_sound = true\nsound_events = second_beats\npictures = false\ntag_delay_ms = 2000\n' \
  > beats.ini
render() { "$program" --render in.track.wav --picture in.picture.jpg --preset beats.ini \
  --size 160x90 --fps 10 --seed 7 "$@"; }
out=$(render --out first.mkv 2>&1) || fail "the render failed: $out"
ffmpeg -v error -i first.mkv -i first.mkv -filter_complex \
  "[0:v]trim=start_frame=1,setpts=PTS-STARTPTS[a];[1:v]setpts=PTS-STARTPTS[b];[a][b]psnr=stats_file=psnr.log" \
  -f null - || fail "cannot compare the frames"
# Frame n against n - 1, from 6 s on: changes a second apart, one per beat.
changed=$(awk '{ split($6, y, ":"); if (NR >= 60 && y[2] != "inf" && y[2] + 0 < 30) printf "%d ", NR }' psnr.log)
count=$(printf '%s' "$changed" | wc -w)
[ "$count" -ge 5 ] && [ "$count" -le 6 ] || fail "the picture changed at frames '$changed'"
printf '%s\n' $changed | awk 'NR > 1 { g = $1 - last; if (g < 9 || g > 11) bad = 1 } { last = $1 }
  END { exit bad }' || fail "changes not a second apart: '$changed'"
out=$(render --out second.mkv 2>&1) || fail "the second render failed: $out"
[ "$(ffmpeg -v error -i first.mkv -map 0:v -f framemd5 - | grep -v '^#')" = \
  "$(ffmpeg -v error -i second.mkv -map 0:v -f framemd5 - | grep -v '^#')" ] ||
  fail "two renders of the same inputs differ"
echo "--beats: $first, $(printf '%s\n' "$beats" | wc -l) beats; render on second beats: changes at $changed"
