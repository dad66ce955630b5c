# A virtual X server for the scripts and tests that need one (sourced, not
# run).
#
# fb_start_xvfb SCREEN FOLDER starts Xvfb with the screen SCREEN (for
# example 1920x1080x24) on a display number nobody uses, and returns once
# the server answers a client: Xvfb writes its number as soon as it listens,
# which on a busy machine is well before it serves the first connection, and
# a program that connects in between fails to open the display. It exports
# DISPLAY and sets FB_XVFB_PID; FOLDER keeps its log. Returns non-zero (with
# the log on stderr) when the server ended or did not answer within a
# minute.
fb_start_xvfb() {
  local screen=$1 folder=$2 number_file="$2/xvfb.display" fd
  : >"$number_file"
  # -displayfd: the server picks a free number itself, so two tests that
  # start servers at the same moment never race for one.
  exec {fd}>"$number_file"
  Xvfb -displayfd "$fd" -screen 0 "$screen" -nolisten tcp >"$folder/xvfb.log" 2>&1 &
  FB_XVFB_PID=$!
  exec {fd}>&-
  local deadline=$((SECONDS + 60))
  until [ -n "$(head -1 "$number_file" 2>/dev/null)" ]; do
    if ! kill -0 "$FB_XVFB_PID" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      echo "Xvfb did not start: $(cat "$folder/xvfb.log")" >&2
      return 1
    fi
    sleep 0.1
  done
  export DISPLAY=":$(head -1 "$number_file")"
  until fb_x_answers; do
    if ! kill -0 "$FB_XVFB_PID" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      echo "Xvfb on $DISPLAY does not answer: $(cat "$folder/xvfb.log")" >&2
      return 1
    fi
    sleep 0.1
  done
}

# Whether the server of $DISPLAY answers a client: xdpyinfo (x11-utils)
# when it is there, else xprop, else only that its socket exists.
fb_x_answers() {
  if command -v xdpyinfo >/dev/null; then
    xdpyinfo >/dev/null 2>&1
  elif command -v xprop >/dev/null; then
    xprop -root >/dev/null 2>&1
  else
    [ -S "/tmp/.X11-unix/X${DISPLAY#:}" ]
  fi
}
