#!/usr/bin/env bash
# scripts/run's virtual display, started as scripts/run starts it, many times
# over: each start must give a display that takes clients and print nothing at
# all (scripts/run's own lines are the only ones a newcomer should see). A read
# of the display's number before the server's shell has made its file printed
# bash's errors on some starts of a loaded machine.
#   check_virtual_display.sh SOURCE_DIR [STARTS]
set -euo pipefail
ROOT=$1
STARTS=${2:-50}
work=$(mktemp -d "${TMPDIR:-/tmp}/omb_virtual_display.XXXXXX")
trap 'rm -rf "$work"' EXIT
# One start as scripts/run makes it: under its shell options, with no display.
start() {
  local i=$1
  (
    set -euo pipefail
    unset DISPLAY XAUTHORITY
    XVFB_PID=
    XVFB_DIR=
    finish() {
      if [ -n "$XVFB_PID" ]; then kill -TERM "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
      if [ -n "$XVFB_DIR" ]; then rm -rf "$XVFB_DIR"; fi
    }
    trap finish EXIT
    # shellcheck source=../../scripts/lib/virtual-display.sh
    . "$ROOT/scripts/lib/virtual-display.sh"
    start_virtual_display
    # The display takes a client with the cookie the program is given.
    xdpyinfo >"$work/xdpyinfo-$i.log" 2>&1 || { echo "start $i: $DISPLAY takes no client" >"$work/refused-$i"; }
  ) >"$work/start-$i.log" 2>&1 || echo "start $i ended with status $?" >>"$work/start-$i.log"
}
for i in $(seq "$STARTS"); do start "$i"; done
failures=0
for i in $(seq "$STARTS"); do
  out=$work/start-$i.log
  if [ -s "$out" ] || [ -e "$work/refused-$i" ]; then
    failures=$((failures + 1))
    echo "start $i printed:"
    sed 's/^/  /' "$out"
    cat "$work/refused-$i" 2>/dev/null || true
  fi
done
if [ $failures -gt 0 ]; then
  echo "FAILED: $failures of $STARTS starts of the virtual display printed a line or gave no display"
  exit 1
fi
echo "$STARTS starts of the virtual display, each silent, each display taking a client"
