#!/usr/bin/env bash
# The track's own cover as the background of a render, as a user would
# make one: an MP3 with its cover in an ID3 APIC frame and a FLAC with a
# picture block, both covers a plain red picture (the moving pictures
# off), render to a frame that is red all over; the same track without a
# cover, or with a damaged one (said in one line), renders the stored clip;
# --picture and --clip still come first.
# Usage: cover_render_test.sh <path to flickerbox>
set -u
program=$1
fail() { echo "FAIL: $*"; exit 1; }
command -v ffmpeg >/dev/null || { echo "SKIP: no ffmpeg"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/cover.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

ffmpeg -v error -f lavfi -i color=c=red:s=96x96 -frames:v 1 -y red.jpg || fail "no picture"
ffmpeg -v error -f lavfi -i color=c=blue:s=96x96 -frames:v 1 -y blue.jpg || fail "no picture"
# The second half of a busier picture lost.
ffmpeg -v error -f lavfi -i testsrc2=s=320x240 -frames:v 1 -y busy.jpg || fail "no picture"
head -c $(($(stat -c %s busy.jpg) / 2)) busy.jpg > damaged.jpg
tone() { printf '%s' "-f lavfi -i sine=f=440:d=2"; }
with_cover() { # track picture
  ffmpeg -v error $(tone) -i "$2" -map 0 -map 1 -c:v copy -disposition:v attached_pic \
    -metadata:s:v comment='Cover (front)' -y "$1" ||
    fail "cannot make $1"
}
with_cover red.mp3 red.jpg
with_cover red.flac red.jpg
with_cover damaged.mp3 damaged.jpg
ffmpeg -v error $(tone) -y plain.mp3 || fail "cannot make plain.mp3"
printf 'pictures = false\n' > still.ini

# The mean red, green and blue of the frame at 1.5 s of FILE, 0 to 255.
mean() {
  ffmpeg -v error -ss 1.5 -i "$1" -frames:v 1 -vf scale=1:1:flags=area -f rawvideo -pix_fmt rgb24 - |
    od -An -tu1 | tr -s ' ' | sed 's/^ //'
}
render() { # track out [options]
  local track=$1 out=$2
  shift 2
  "$program" --render "$track" --out "$out" --size 320x180 --fps 5 --preset still.ini "$@" 2>&1
}
red() { set -- $(mean "$1"); [ "$1" -gt 200 ] && [ "$2" -lt 60 ] && [ "$3" -lt 60 ]; }

for track in red.mp3 red.flac; do
  out=$(render "$track" "$track.mp4") || fail "$track: $out"
  printf '%s\n' "$out" | grep -q "ignored" && fail "$track: $out"
  red "$track.mp4" || fail "$track: the cover is not the background: $(mean "$track.mp4")"
  # Asked for by name, the same.
  out=$(render "$track" "$track.named.mp4" --picture cover) || fail "$track: $out"
  red "$track.named.mp4" || fail "$track --picture cover: $(mean "$track.named.mp4")"
done

# A picture of the user's comes first.
out=$(render red.mp3 blue.mp4 --picture blue.jpg) || fail "blue: $out"
set -- $(mean blue.mp4)
[ "$3" -gt 200 ] && [ "$1" -lt 60 ] || fail "--picture is not the background: $*"

# No cover, a damaged one: the stored clip, never red; the damage in one line.
out=$(render plain.mp3 plain.mp4) || fail "plain: $out"
red plain.mp4 && fail "a track without a cover: a red frame"
out=$(render damaged.mp3 damaged.mp4) || fail "damaged: $out"
[ "$(printf '%s\n' "$out" | grep -c "cover of damaged.mp3 is ignored")" = 1 ] ||
  fail "the damaged cover is not said in one line: $out"
red damaged.mp4 && fail "a damaged cover: a red frame"
echo "PASS"
