# Sourced by scripts/run (and its test): starts a virtual X display (Xvfb) of
# its own for a program when the machine has none.
#   start_virtual_display    sets XVFB_PID, XVFB_DIR, DISPLAY and XAUTHORITY;
#                            exits with the server's log when it does not start
# The caller ends the server (XVFB_PID) and removes XVFB_DIR.

# The server runs in a session of its own, out of reach of the terminal's
# Ctrl+C: the program must end before its display does.
start_virtual_display() {
  XVFB_DIR=$(mktemp -d "${TMPDIR:-/tmp}/ombrix-display.XXXXXX")
  export XAUTHORITY=$XVFB_DIR/Xauthority
  : >"$XAUTHORITY"
  local cookie number
  cookie=$(mcookie)
  # The server takes every cookie in its file, whatever display the entry
  # names; the entry for the number it chooses follows.
  xauth -q add "localhost/unix:65535" . "$cookie"
  # The file the server writes its number to exists before the server starts:
  # the background shell opens it (its descriptor 3) only once it runs, which
  # may be after the loop below first reads it.
  : >"$XVFB_DIR/display"
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -auth "$XAUTHORITY" \
    3>"$XVFB_DIR/display" >"$XVFB_DIR/Xvfb.log" 2>&1 &
  XVFB_PID=$!
  # It writes its display's number and a line end once it takes clients.
  # The limit bounds a server that hangs, never its speed.
  for _ in $(seq 1200); do
    if [ "$(wc -l <"$XVFB_DIR/display")" -gt 0 ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then break; fi
    sleep 0.1
  done
  number=$(sed -n '1{/^[0-9][0-9]*$/p}' "$XVFB_DIR/display")
  if [ -z "$number" ]; then
    echo "run: the virtual display (Xvfb) did not start:" >&2
    cat "$XVFB_DIR/Xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=:$number
  xauth -q add "$DISPLAY" . "$cookie"
}
