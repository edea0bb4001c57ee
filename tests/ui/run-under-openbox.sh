#!/usr/bin/env bash
# Runs a test program on a virtual X display (Xvfb) under the openbox window manager, so that
# the program's windows get real frames. Exits 77 (skipped) when either is missing.
set -euo pipefail
program=$1
shift
for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/xkt-openbox.XXXXXX")
xvfb=""
wm=""
stop_display() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  wm=""
  xvfb=""
}
trap 'stop_display; rm -rf "$work"' EXIT

# Starts Xvfb and openbox on it; fails, saying why, when either does not come up.
start_display() {
  # The server picks a free display number and writes it to descriptor 3.
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do grep -q . "$work/display" && break; sleep 0.1; done
  grep -q . "$work/display" || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; return 1; }
  export DISPLAY=":$(tr -d '\n' <"$work/display")"

  HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm=$!
  # The window manager is running once it has announced itself on the root window.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || {
    echo "openbox did not start on $DISPLAY:"; cat "$work/openbox.log"
    kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb has exited:"; cat "$work/xvfb.log"; }
    return 1
  }
  sleep 0.5  # let it finish starting up before the first window comes
}

# Now and then the display does not come up (a shared machine, a server gone at once);
# that is tried again, the test itself only once.
for attempt in 1 2 3; do
  start_display && break
  stop_display
  [ "$attempt" -eq 3 ] && exit 1
  echo "starting the display again"
done

# libxkbcommon-x11 hands strndup() a name without a terminating NUL, which strndup allows;
# AddressSanitizer's strict string checks would read on past it. Later options win.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi

QT_QPA_PLATFORM=xcb "$program" "$@"
