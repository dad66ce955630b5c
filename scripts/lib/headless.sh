# Shared by scripts/shutdown-stress and scripts/soak (sourced, not run):
# what a headless run of the real program needs.

# Writes a raw microphone recording as SDL's disk driver reads it (44.1 kHz,
# mono, signed 16-bit little-endian): quiet noise with a 10 ms burst every
# $3 seconds, $2 seconds long, into the file $1.
fb_make_microphone_file() {
  perl -e '
    my ($path, $seconds, $every) = @ARGV;
    my $rate = 44100;
    open(my $f, ">:raw", $path) or die "cannot write $path\n";
    for my $s (0 .. $seconds * $rate - 1) {
      my $t = $s % int($every * $rate);
      my $v = $t < $rate / 100 ? ($t % 2 ? -20000 : 20000) : (($s * 37) % 2001) - 1000;
      print $f pack("s<", $v);
    }' "$1" "$2" "$3"
}

# Exports the environment of one headless run inside the folder $1 (which
# becomes TMPDIR): the offscreen platform and SDL's disk audio driver, its
# output written into the folder, its input read from $2 (a file or a FIFO)
# one block of 256 samples every 6 ms, as a live microphone gives them.
fb_headless_env() {
  export TMPDIR="$1"
  export QT_QPA_PLATFORM=offscreen
  export SDL_AUDIODRIVER=disk
  export SDL_DISKAUDIOFILE=/dev/null
  export SDL_DISKAUDIOFILEIN="$2"
  export SDL_DISKAUDIODELAY=6
  mkdir -p "$1/.runtime" "$1/.config"
  chmod 700 "$1/.runtime"
  export XDG_RUNTIME_DIR="$1/.runtime"
  export XDG_CONFIG_HOME="$1/.config"
  export QT_LOGGING_RULES="qt.qpa.*=false"
  export FLICKERBOX_CAMERA="${FLICKERBOX_CAMERA:-lavfi:testsrc=size=640x480:rate=30}"
}

# The files the program left in its temporary folder $1 (the run's own
# hidden folders aside), one per line.
fb_leftovers() {
  find "$1" -mindepth 1 -maxdepth 1 ! -name '.runtime' ! -name '.config' ! -name '.mic*' -printf '%f\n'
}

# The program to run: $1 when given, else the debug build's.
fb_program() {
  local program=${1:-build/debug/app/flickerbox}
  [ -x "$program" ] || { echo "no program at $program (build it first)" >&2; exit 2; }
  readlink -f "$program"
}

# True when signal number $3 is in the mask $2 (SigBlk, SigIgn, SigCgt) of
# process $1.
fb_signal_bit() {
  local name mask
  while read -r name mask; do
    if [ "$name" = "$2:" ]; then
      [ $(((0x$mask >> ($3 - 1)) & 1)) -eq 1 ]
      return
    fi
  done <"/proc/$1/status" 2>/dev/null
  return 1
}

# True once process $1 holds (blocks) or catches SIGTERM: before that (the
# first few tens of milliseconds, while the dynamic loader runs) a signal
# kills it outright.
fb_takes_sigterm() { fb_signal_bit "$1" SigBlk 15 || fb_signal_bit "$1" SigCgt 15; }
