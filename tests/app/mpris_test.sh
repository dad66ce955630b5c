#!/usr/bin/env bash
# The player on a private session bus, driven with playerctl as the
# desktop's media keys and panel drive it: three tracks named on the
# command line as a file manager passes them play as a list; metadata
# (title, artist, the cover as a file of the run's own, a killed run's
# swept at the start), next, previous,
# play-pause (which stops and plays again) and stop, each change told by
# PropertiesChanged (playerctl --follow); SIGTERM ends it with status 0 and
# the cover's folder gone.
# Usage: mpris_test.sh <path to flickerbox>
set -u
program=$1
fail() { echo "FAIL: $*"; [ -f "$work/log" ] && cat "$work/log"; exit 1; }
for tool in ffmpeg dbus-daemon playerctl; do
  command -v $tool >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/mpris.XXXXXX")
pid= bus= follow=
cleanup() {
  for p in $follow $pid $bus; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

ffmpeg -v error -f lavfi -i testsrc2=s=64x64 -frames:v 1 -y cover.jpg || fail "no picture"
track() { # file title artist [cover]
  local cover=()
  [ $# -gt 3 ] && cover=(-i "$4" -map 0 -map 1 -c:v copy -disposition:v attached_pic)
  ffmpeg -v error -f lavfi -i sine=d=60 "${cover[@]}" -metadata title="$2" -metadata artist="$3" \
    -y "$1" || fail "cannot make $1"
}
track one.mp3 One First cover.jpg
track two.mp3 Two Second
track "three and a half.flac" Three Third cover.jpg

dbus-daemon --session --nofork --print-address=3 3>"$work/address" 2>/dev/null &
bus=$!
for _ in $(seq 100); do [ -s "$work/address" ] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/address")
[ -n "$DBUS_SESSION_BUS_ADDRESS" ] || fail "the private bus did not start"

# The tracks play at their own pace (SDL's disk driver waits as a sound
# card would), so that none ends while the test looks at it.
unset SDL_DISKAUDIODELAY
# What a run killed outright left: removed by the next start.
mkdir "$XDG_RUNTIME_DIR/flickerbox-art-Killed" && : >"$XDG_RUNTIME_DIR/flickerbox-art-Killed/cover-1.jpg"
"$program" one.mp3 two.mp3 "three and a half.flac" >"$work/log" 2>&1 &
pid=$!
p() { playerctl -p flickerbox "$@" 2>/dev/null; }
# Waits until `p ARGS...` prints WANT (the first word of the call), 30 s at most.
until_says() {
  local want=$1
  shift
  for _ in $(seq 300); do [ "$(p "$@")" = "$want" ] && return 0; sleep 0.1; done
  fail "playerctl $* says '$(p "$@")', not '$want'"
}
until_says Playing status
[ ! -e "$XDG_RUNTIME_DIR/flickerbox-art-Killed" ] || fail "a killed run's cover folder stays"
p --follow status >"$work/followed" &
follow=$!
until_says One metadata title
[ "$(p metadata artist)" = First ] || fail "artist: $(p metadata artist)"
art=$(p metadata mpris:artUrl)
case $art in file://"$XDG_RUNTIME_DIR"/flickerbox-art-*) ;; *) fail "art URL: $art" ;; esac
cmp -s "${art#file://}" cover.jpg || fail "the art file is not the cover"
url=$(p metadata xesam:url)
[ "$url" = "file://$work/one.mp3" ] || fail "xesam:url: $url"

p next
until_says Two metadata title
[ -z "$(p metadata mpris:artUrl)" ] || fail "a track without a cover has art"
[ ! -e "${art#file://}" ] || fail "the last cover's file stays"
p next
until_says Three metadata title
[ "$(p metadata xesam:url)" = "file://$work/three%20and%20a%20half.flac" ] ||
  fail "xesam:url: $(p metadata xesam:url)"
p previous
until_says Two metadata title
p play-pause
until_says Stopped status
p play-pause
until_says Playing status
[ "$(p metadata title)" = Two ] || fail "play-pause did not start the current track again"
p next
p next
until_says One metadata title  # round again
p stop
until_says Stopped status
sleep 0.5
grep -qx Playing "$work/followed" && grep -qx Stopped "$work/followed" ||
  fail "PropertiesChanged did not tell the changes: $(cat "$work/followed")"

kill -TERM "$pid"
wait "$pid"
status=$?
pid=
[ "$status" = 0 ] || fail "status $status after SIGTERM"
left=$(find "$XDG_RUNTIME_DIR" -name 'flickerbox-art-*')
[ -z "$left" ] || fail "left behind: $left"
echo "PASS"
