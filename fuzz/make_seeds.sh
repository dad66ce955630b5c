#!/usr/bin/env bash
# Makes the small seed inputs under fuzz/corpus/<target>/ (needs cjpeg and
# the ffmpeg command, installed with the test tools). The seeds are kept in
# the repository; run this only to make them again.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }

mkdir -p corpus/{fuzz_jpeg,fuzz_id3v1,fuzz_audio,fuzz_clip,fuzz_edit_integer,fuzz_osc}

# JPEG: baseline, progressive, greyscale, restart markers, arithmetic-free
# 4:2:0 and 4:4:4, and the CMYK picture of the tests.
ff -f lavfi -i testsrc=size=24x16 -frames:v 1 "$tmp/p.ppm"
ff -f lavfi -i testsrc=size=24x16 -frames:v 1 -pix_fmt gray "$tmp/g.pgm"
cjpeg -quality 50 -outfile corpus/fuzz_jpeg/baseline.jpg "$tmp/p.ppm"
cjpeg -quality 50 -progressive -outfile corpus/fuzz_jpeg/progressive.jpg "$tmp/p.ppm"
cjpeg -quality 50 -grayscale -outfile corpus/fuzz_jpeg/grey.jpg "$tmp/g.pgm"
cjpeg -quality 50 -restart 1 -outfile corpus/fuzz_jpeg/restart.jpg "$tmp/p.ppm"
cjpeg -quality 50 -sample 1x1 -optimize -outfile corpus/fuzz_jpeg/444.jpg "$tmp/p.ppm"
cp ../tests/fixtures/jpeg/cmyk.jpg corpus/fuzz_jpeg/cmyk.jpg

# ID3 version 1: a tag alone, a tag after some bytes, a 1.1 tag with a
# track number, a Cyrillic (Windows-1251) title.
tag() {  # title artist album year comment genre
  printf 'TAG%-30.30s%-30.30s%-30.30s%-4.4s%-30.30s' "$1" "$2" "$3" "$4" "$5"
  printf "\\$(printf '%03o' "$6")"
}
tag "Title" "Artist" "Album" "1999" "Comment" 17 > corpus/fuzz_id3v1/tag.mp3
{ printf 'ID3\3\0\0\0\0\0\0'; head -c 40 /dev/zero; tag "T" "A" "" "2001" "" 255; } \
  > corpus/fuzz_id3v1/after-bytes.mp3
{ printf 'TAG%-30.30s%-30.30s%-30.30s%-4.4s' "One" "Two" "Three" "2024"
  head -c 28 /dev/zero; printf '\0\7\0'; } > corpus/fuzz_id3v1/v11.mp3
{ printf 'TAG'; printf '\xcf\xf0\xe8\xe2\xe5\xf2'; head -c 118 /dev/zero; printf '\0'; } \
  > corpus/fuzz_id3v1/cyrillic.mp3

# Audio: a tenth of a second in each accepted container.
src=(-f lavfi -i sine=frequency=440:sample_rate=8000:duration=0.1 -ar 8000)
ff "${src[@]}" -ac 1 -c:a libmp3lame -b:a 8k corpus/fuzz_audio/tone.mp3
ff "${src[@]}" -ac 1 -c:a pcm_u8 corpus/fuzz_audio/tone.wav
ff "${src[@]}" -ac 1 -c:a flac corpus/fuzz_audio/tone.flac
ff "${src[@]}" -ac 1 -c:a libvorbis -b:a 16k corpus/fuzz_audio/tone.ogg
ff "${src[@]}" -ac 1 -c:a aac -b:a 8k -f adts corpus/fuzz_audio/tone.aac
ff "${src[@]}" -ac 1 -c:a aac -b:a 8k corpus/fuzz_audio/tone.m4a

# Clips: three frames of 16 x 16 in each accepted container.
vsrc=(-f lavfi -i testsrc=size=16x16:rate=25 -frames:v 3)
ff "${vsrc[@]}" -c:v mjpeg -q:v 20 corpus/fuzz_clip/clip.avi
ff "${vsrc[@]}" -c:v wmv2 -q:v 20 corpus/fuzz_clip/clip.asf
ff "${vsrc[@]}" -c:v mpeg4 -q:v 20 corpus/fuzz_clip/clip.mp4
ff "${vsrc[@]}" -c:v mpeg4 -q:v 20 -bf 2 corpus/fuzz_clip/bframes.mkv
ff "${vsrc[@]}" -c:v mpeg1video -q:v 20 -f vob corpus/fuzz_clip/clip.mpg

# The edit box: each kind of number and the beginnings of numbers.
i=0
for t in 0 -7 +12 '$ff' '0x1A' '0X7fffffff' 4294967296 - '$' 0x 12a ''; do
  printf '%s' "$t" > "corpus/fuzz_edit_integer/seed$i"
  i=$((i + 1))
done

# OSC: each kind of value and argument as liblo's oscsend writes them, a
# query, and a bundle of two messages inside a bundle.
i=0
for m in "/flickerbox/intensity i 200" "/flickerbox/intensity f 2.5" "/flickerbox/step h -5" \
  "/flickerbox/blur_radius d 3.5" "/flickerbox/glow T" "/flickerbox/negative F" \
  "/flickerbox/source s video" "/flickerbox/source S camera" "/flickerbox/stop" \
  "/flickerbox/play N" "/flickerbox/restart i 1" "/flickerbox/intensity" \
  "/flickerbox/intensity ii 1 2" "/flickerbox/glow m 00904060" "/flickerbox/nope c x"; do
  rm -f "$tmp/m"
  oscsend "file://$tmp/m" $m
  cp "$tmp/m" "corpus/fuzz_osc/seed$i"
  i=$((i + 1))
done
perl -e '
  sub slurp { local $/; open(my $f, "<:raw", $_[0]) or die; my $d = <$f>; $d }
  sub bundle { my $b = "#bundle\0" . pack("NN", 0, 1); $b .= pack("N", length $_) . $_ for @_; $b }
  binmode STDOUT;
  print bundle(bundle(slurp($ARGV[0]), slurp($ARGV[1])), slurp($ARGV[2]));
' corpus/fuzz_osc/seed0 corpus/fuzz_osc/seed4 corpus/fuzz_osc/seed6 > corpus/fuzz_osc/bundle
