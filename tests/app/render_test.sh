#!/usr/bin/env bash
# Renders tracks into video files as a user would, and checks the files
# with ffprobe and ffmpeg:
# - a generated 4 s track with three loud bursts, frames following the
#   sound: the file's streams, duration and frame count, the picture
#   changing exactly at the frames that follow the bursts, and the same
#   frames on a second run;
# - tracks tagged as taggers write them (an MP3 with an ID3 v2 tag alone, a
#   FLAC with Vorbis comments, a WAV without any tag): their labels in a
#   frame of the file are as wide as their own padded texts;
# - a render stopped by SIGTERM leaves no file, not even a temporary one;
# - an MP3 rendered whole into an MP4: a clean log ending at
#   100 %, a file in fragments that plays and seeks; killed half-way, what
#   reached the hidden file still plays;
# - bad inputs: one line, status 2, nothing written.
# Nothing here measures time: the render runs on its own clock.
# Usage: render_test.sh <path to flickerbox>
set -u
program=$1
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/../../scripts/lib/xserver.sh"
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || { echo "SKIP: no ffmpeg"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/render.XXXXXX")
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
# Whatever the render leaves in this folder besides its inputs.
stray() { find "$work" -mindepth 1 -maxdepth 1 ! -name 'in.*' ! -name '*.ini' ! -name 'input' | sort; }

# Three bursts of a loud tone, 50 ms each, at 1, 2 and 3 s, silence around.
ffmpeg -v error -f lavfi -i \
  "aevalsrc='0.8*sin(2*PI*1000*t)*(between(t,1,1.05)+between(t,2,2.05)+between(t,3,3.05))':s=44100:d=4" \
  -ac 2 -y in.track.wav || fail "cannot make the track"
ffmpeg -v error -f lavfi -i testsrc=size=320x240 -frames:v 1 -y in.picture.jpg || fail "cannot make the picture"
printf 'frames_from_sound = true\n' > sound.ini
render() { "$program" --render in.track.wav --picture in.picture.jpg --preset sound.ini \
  --size 320x180 --fps 30 --seed 7 "$@"; }

out=$(render --out first.mkv 2>&1) || fail "the render failed: $out"
printf '%s\n' "$out" | tail -1 | grep -q "rendered 120 frames" || fail "no closing line: $out"
[ "$(stray)" = "$work/first.mkv" ] || fail "the render left other files: $(stray)"
streams=$(ffprobe -v error -show_entries stream=codec_type,codec_name,width,height -of csv=p=0 first.mkv)
[ "$streams" = "$(printf 'h264,video,320,180\naac,audio')" ] || fail "streams: $streams"
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
  -of csv=p=0 first.mkv)
[ "$frames" = 120 ] || fail "frames: $frames, not 120"
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 first.mkv)
awk -v d="$duration" 'BEGIN { exit !(d >= 3.95 && d <= 4.1) }' || fail "duration: $duration"

# Frame n against frame n - 1: a burst ends 2.3 ms after its tone, its
# frame comes 5 ms later, so the pictures that change are frames 32, 62 and
# 92 (1.067, 2.067 and 3.067 s). The encoder's own refinements of a still
# picture stay far above 30 dB; a frame of new tiles falls far below.
ffmpeg -v error -i first.mkv -i first.mkv -filter_complex \
  "[0:v]trim=start_frame=1,setpts=PTS-STARTPTS[a];[1:v]setpts=PTS-STARTPTS[b];[a][b]psnr=stats_file=psnr.log" \
  -f null - || fail "cannot compare the frames"
changed=$(awk '{ split($6, y, ":"); if (y[2] != "inf" && y[2] + 0 < 30) printf "%d ", NR }' psnr.log)
rm -f psnr.log
[ "$changed" = "32 62 92 " ] || fail "the picture changed at frames '$changed', not at 32 62 92"

out=$(render --out second.mkv 2>&1) || fail "the second render failed: $out"
[ "$(ffmpeg -v error -i first.mkv -map 0:v -f framemd5 - | grep -v '^#')" = \
  "$(ffmpeg -v error -i second.mkv -map 0:v -f framemd5 - | grep -v '^#')" ] ||
  fail "two renders of the same inputs differ"
rm -f first.mkv second.mkv
echo "three bursts: 120 frames, changes at $changed, a second run identical"

# The labels rest at 12,30 (title) and 12,80 (artist) of the picture:
# black boxes as wide as their padded text, 4 characters more than the
# text, in a monospaced font (Liberation Mono Bold, about 16 pixels a
# character). A box is measured along its top row in a frame 2.5 s in, well
# after the slide and before the 10 s delay ends.
box_width() {  # box_width FRAME TOP: dark pixels from 12,TOP rightwards
  ffmpeg -v error -i "$1" -vf "crop=620:1:12:$2" -f rawvideo -pix_fmt gray - |
    od -An -v -tu1 -w1 | awk '$1 > 40 { exit } { n++ } END { print n + 0 }'
}
expect_label() {  # expect_label FRAME TOP TEXT
  local width chars
  width=$(box_width "$1" "$2")
  chars=$(printf '%s' "$3" | wc -m)
  awk -v w="$width" -v c="$((chars + 4))" 'BEGIN { exit !(w > c * 14 && w < c * 18) }' ||
    fail "$1: the label at $2 is $width pixels wide, not that of '$3' ($((chars + 4)) characters)"
}
ffmpeg -v error -f lavfi -i sine=frequency=440:duration=3 -id3v2_version 3 \
  -metadata title='Песня длиннее тридцати байтов' -metadata artist='Группа' -y in.v2.mp3 &&
  ffmpeg -v error -f lavfi -i sine=frequency=440:duration=3 \
    -metadata title='Vorbis Title' -metadata artist='A FLAC Band' -y in.vorbis.flac &&
  ffmpeg -v error -f lavfi -i sine=frequency=440:duration=3 -map_metadata -1 -fflags +bitexact \
    -y in.untagged.wav || fail "cannot make the tagged tracks"
for track in in.v2.mp3 in.vorbis.flac in.untagged.wav; do
  out=$("$program" --render "$track" --picture in.picture.jpg --size 640x360 --fps 10 \
    --out labels.mkv 2>&1) || fail "the render of $track failed: $out"
  ffmpeg -v error -ss 2.5 -i labels.mkv -frames:v 1 -y labels.png || fail "no frame of $track"
  case $track in
    in.v2.mp3) expect_label labels.png 30 'Песня длиннее тридцати байтов'
      expect_label labels.png 80 'Группа' ;;
    in.vorbis.flac) expect_label labels.png 30 'Vorbis Title'
      expect_label labels.png 80 'A FLAC Band' ;;
    in.untagged.wav) expect_label labels.png 30 'in.untagged'
      [ "$(box_width labels.png 80)" -lt 8 ] || fail "an untagged track shows an artist label" ;;
  esac
  rm -f labels.mkv labels.png
done
echo "labels: an ID3 v2 MP3, a FLAC and an untagged WAV show their own texts"

# A name as long as a file name may be (251 bytes): the hidden temporary
# name beside it is shortened to fit. A link to a file is written through:
# the file it ends at becomes the video, the link stays a link.
small() { "$program" --render in.track.wav --picture in.picture.jpg --size 64x36 --fps 5 "$@"; }
long=$(printf '%0247d' 0).mkv
out=$(small --out "$long" 2>&1) || fail "a render into a 251-byte name failed: $out"
[ "$(stray)" = "$work/$long" ] || fail "a render into a long name left: $(stray)"
rm -f "$long"
printf 'old\n' > in.old.mkv
ln -s in.old.mkv through.mkv
out=$(small --out through.mkv 2>&1) || fail "a render through a link failed: $out"
[ -L through.mkv ] || fail "the link was replaced by the render"
[ "$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 in.old.mkv | head -1)" = video ] ||
  fail "the file behind the link is not the render"
rm -f through.mkv
[ -z "$(stray)" ] || fail "a render through a link left: $(stray)"
echo "a 251-byte name and a link to a file: rendered"

# Stopped by SIGTERM once the render is under way (its file has a header).
# The stored track: 32 s, long enough to be under way for a while.
"$program" --render "$(dirname "$0")/../../resources/media/track.mp3" --out stopped.mp4 \
  --size 1280x720 --fps 120 >"$work/log" 2>&1 &
pid=$!
begun() { [ -n "$(find "$work" -maxdepth 1 -name '.stopped.render-*' -size +0 2>/dev/null)" ]; }
fb_wait_for begun 120 || fail "the render did not begin: $(cat "$work/log")"
kill -TERM "$pid"
wait "$pid"
code=$?
pid=
[ "$code" -eq 143 ] || fail "a stopped render: status $code, not 143: $(cat "$work/log")"
grep -q "stopped by SIGTERM" "$work/log" || fail "a stopped render does not say so: $(cat "$work/log")"
rm -f "$work/log"
[ -z "$(stray)" ] || fail "a stopped render left: $(stray)"
echo "stopped by SIGTERM: status 143, nothing left"

# A 24.5 s MP3 rendered whole into an MP4. Qt's words about what the
# headless windows cannot do stay out of the log; the last progress line
# says 100 % (the MP3's stated length, 24.53 s, counts the encoder's
# padding, which the decoder drops); the file is in fragments of a second,
# plays whole with its music and seeks to the start of a second.
ffmpeg -v error -f lavfi -i "sine=f=440:d=24.5" -ac 2 -c:a libmp3lame -y in.long.mp3 ||
  fail "cannot make the MP3"
"$program" --render in.long.mp3 --out whole.mp4 --size 160x90 --fps 10 >/dev/null 2>log ||
  fail "the whole render failed: $(cat log)"
! grep -q "does not support" log || fail "Qt's words in the log: $(cat log)"
grep "rendering" log | tail -1 | grep -q "rendering 100%" || fail "the last progress line: $(cat log)"
made=$(sed -n 's/.*rendered \([0-9]*\) frames.*/\1/p' log)
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
  -of csv=p=0 whole.mp4)
[ -n "$made" ] && [ "$frames" = "$made" ] || fail "frames: $frames, not the $made rendered: $(cat log)"
[ "$(ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 whole.mp4)" = aac ] ||
  fail "no music in the file"
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 whole.mp4)
awk -v d="$duration" -v n="$made" 'BEGIN { exit !(d >= n / 10 - 0.1 && d <= n / 10 + 0.2) }' ||
  fail "duration: $duration for $made frames"
fragments=$(LC_ALL=C grep -a -o moof whole.mp4 | wc -l)
[ "$fragments" -ge 24 ] || fail "$fragments fragments in 24.5 s"
landed=$(ffprobe -v error -read_intervals 20%+#1 -select_streams v:0 -show_entries packet=pts_time \
  -of csv=p=0 whole.mp4)
awk -v t="$landed" 'BEGIN { exit !(t >= 19 && t <= 20.05) }' || fail "a seek to 20 s landed at '$landed'"
rm -f whole.mp4 log
echo "whole: $frames frames in $fragments fragments, 100 % said, a seek to 20 s lands at $landed"

# Killed outright (SIGKILL, a power cut) half-way: nothing finishes the
# hidden file, yet what reached it plays, both streams, up to its last
# fragment. (What to do with it is the next start's business.)
"$program" --render "$(dirname "$0")/../../resources/media/track.mp3" --out killed.mp4 --size 1280x720 --fps 120 >log 2>&1 &
pid=$!
grown() { [ -n "$(find "$work" -maxdepth 1 -name '.killed.render-*' -size +1000k 2>/dev/null)" ]; }
fb_wait_for grown 120 || fail "the render did not get under way: $(cat log)"
kill -KILL "$pid"
wait "$pid"
pid=
hidden=$(find "$work" -maxdepth 1 -name '.killed.render-*')
[ -f "$hidden" ] || fail "no hidden file after the kill"
streams=$(ffprobe -v error -count_frames -show_entries stream=codec_type,nb_read_frames -of csv=p=0 \
  "$hidden" 2>&1)
pictures=$(printf '%s\n' "$streams" | sed -n 's/^video,//p')
sounds=$(printf '%s\n' "$streams" | sed -n 's/^audio,//p')
[ "${pictures:-0}" -ge 60 ] && [ "${sounds:-0}" -ge 20 ] || fail "after a kill: $streams"
errors=$(ffmpeg -v error -i "$hidden" -f null - 2>&1)
[ -z "$errors" ] || fail "after a kill the file does not decode cleanly: $errors"
rm -f "$hidden" log
echo "killed: $pictures pictures and $sounds blocks of music play"

# Bad inputs: one line naming the problem, status 2, nothing written.
printf 'not a track\n' > in.text.mp3
ln -s in.track.wav in.link.mp4
mkdir -p folder.mp4
mkfifo in.fifo.mp4
# A node of its own, never the system's /dev/null (skipped without root).
mknod in.null c 1 3 2>/dev/null
ln -s in.null in.device.mp4
# A real JPEG of 72 megapixels (a few hundred KB of one grey): more than
# the picture element decodes.
ffmpeg -v error -f lavfi -i color=c=gray:s=9000x8000 -frames:v 1 -y in.huge.jpg ||
  fail "cannot make the large picture"
while IFS='|' read -r what args word; do
  # shellcheck disable=SC2086
  out=$("$program" $args 2>&1)
  code=$?
  [ "$code" -eq 2 ] || fail "$what: status $code, not 2: $out"
  [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "$what: not one line: $out"
  printf '%s' "$out" | grep -qi -- "$word" || fail "$what: the line does not say '$word': $out"
  [ "$(stray)" = "$work/folder.mp4" ] || fail "$what: left $(stray)"
done <<'EOF'
not a track|--render in.text.mp3 --out x.mp4|track
no track|--render in.none.mp3 --out x.mp4|track
not a picture|--render in.track.wav --out x.mp4 --picture in.text.mp3|JPEG
picture over 64 megapixels|--render in.track.wav --out x.mp4 --picture in.huge.jpg|in.huge.jpg: larger than 64 megapixels
not a clip|--render in.track.wav --out x.mp4 --clip in.text.mp3|clip
too wide|--render in.track.wav --out x.mp4 --size 7682x4320|--size
too tall|--render in.track.wav --out x.mp4 --size 1920x4322|--size
odd|--render in.track.wav --out x.mp4 --size 641x360|--size
no fps|--render in.track.wav --out x.mp4 --fps 0|--fps
too many fps|--render in.track.wav --out x.mp4 --fps 121|--fps
not a video name|--render in.track.wav --out x.avi|--out
a folder|--render in.track.wav --out folder.mp4|folder
no such folder|--render in.track.wav --out nowhere/x.mp4|nowhere
over its own track|--render in.link.mp4 --out in.link.mp4|own
no out|--render in.track.wav|--out
a FIFO|--render in.track.wav --out in.fifo.mp4|cannot be written
a link to a device|--render in.track.wav --out in.device.mp4|cannot be written
EOF
[ -p in.fifo.mp4 ] || fail "the FIFO named by --out was replaced"
[ -L in.device.mp4 ] || fail "the link named by --out was replaced"
[ ! -e in.null ] || [ -c in.null ] || fail "the device node was replaced"
echo "bad inputs: one line and status 2 each, nothing written"
