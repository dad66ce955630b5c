#!/usr/bin/env bash
# The Debian package made from this build tree passes its checks
# (scripts/package: lintian without errors, AppStream metainfo, desktop
# entry, manual page) and holds what a user needs. Skipped (exit 77) where
# the tools are missing; scripts/test installs them.
# Usage: package_test.sh <build tree>
set -u
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps lintian appstreamcli desktop-file-validate man; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/package.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$(cd "$(dirname "$0")/../.." && pwd)
deb=$("$root/scripts/package" --from "$build" --out "$work" | tail -1) || fail "scripts/package failed"
[ -f "$deb" ] || fail "no package: $deb"
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for wanted in ./usr/bin/flickerbox ./usr/share/applications/flickerbox.desktop \
  ./usr/share/man/man1/flickerbox.1.gz ./usr/share/doc/flickerbox/copyright \
  ./usr/share/doc/flickerbox/README.md ./usr/share/metainfo/org.flickerbox.Flickerbox.metainfo.xml \
  ./usr/share/icons/hicolor/16x16/apps/flickerbox.png \
  ./usr/share/icons/hicolor/256x256/apps/flickerbox.png; do
  printf '%s\n' "$files" | grep -qx "$wanted" || fail "the package lacks $wanted"
done
# Every picture the README links is beside it.
for picture in $(grep -o '](docs/[^)]*)' "$root/README.md" | sed 's/^](//; s/)$//' | sort -u); do
  printf '%s\n' "$files" | grep -qx "./usr/share/doc/flickerbox/$picture" ||
    fail "the package lacks $picture, which the README shows"
done
# Only what the program installs: no test, benchmark or header.
extra=$(printf '%s\n' "$files" | grep -E 'test|bench|/include/' | head -3)
[ -z "$extra" ] || fail "the package holds $extra"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libsdl2 libavcodec libjpeg62-turbo qt6-qpa-plugins; do
  printf '%s' "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
printf '%s' "$recommends" | grep -q qt6-wayland || fail "Recommends lacks qt6-wayland: $recommends"
# Every option of --help is in the manual page.
dpkg-deb -x "$deb" "$work/x"
man_text=$(MANWIDTH=200 man -l "$work/x/usr/share/man/man1/flickerbox.1.gz" 2>/dev/null)
for option in $("$build/app/flickerbox" --help | grep -o -- '--[a-z-]*' | sort -u); do
  printf '%s' "$man_text" | grep -q -- "$option" || fail "the manual page does not mention $option"
done
echo "ok: $deb"
