#!/usr/bin/env bash
# The tray icon when the tray starts after the program, as at login (the autostart entry starts
# it with /hide): under Xvfb with a window manager (openbox) and a bus of its own, kzMouse
# --simulate /hide starts first, an X11 tray (trayer) 5 s later. The icon must then be embedded
# in the tray, and a click on it must bring the window back. Screenshots of the screen and of the
# tray to OUT_DIR/tray_late.png and OUT_DIR/tray_late_tray.png.
# Usage: scripts/tray_late.sh [OUT_DIR]   (KZ_BUILD=0 skips the build; needs Xvfb, openbox, trayer,
# dbus-daemon, xdotool, xwininfo and ImageMagick, installed here when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=$(realpath -m "${1:-screenshots}")
mkdir -p "$OUT"
for tool in Xvfb:xvfb openbox:openbox trayer:trayer dbus-daemon:dbus-daemon xdotool:xdotool xwininfo:x11-utils \
  import:imagemagick; do
  command -v "${tool%%:*}" >/dev/null || NEED="${NEED:-} ${tool##*:}"
done
if [ -n "${NEED:-}" ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get install -y -qq --no-install-recommends $NEED
fi
[ "${KZ_BUILD:-1}" = 0 ] || scripts/build.sh >/dev/null
BUILD_DIR=${KZ_BUILD_DIR:-build}

HOME_DIR=$(mktemp -d)
mkdir -p "$HOME_DIR"/{data,state,config,run}
chmod 700 "$HOME_DIR/run"
XVFB="" WM="" APP="" TRAY="" BUS=""
trap 'kill $APP $TRAY $WM $BUS $XVFB 2>/dev/null || true; rm -rf "$HOME_DIR"' EXIT
export DISPLAY=${XVFB_DISPLAY:-:93}
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
export XDG_DATA_HOME=$HOME_DIR/data XDG_STATE_HOME=$HOME_DIR/state XDG_CONFIG_HOME=$HOME_DIR/config \
  XDG_RUNTIME_DIR=$HOME_DIR/run KZMOUSE_SIM_STATE=$HOME_DIR/sim.state HOME=$HOME_DIR
# A session bus of its own, with no StatusNotifierWatcher: the X11 tray is the only one.
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$HOME_DIR/bus.address" 4>"$HOME_DIR/bus.pid"
BUS=$(cat "$HOME_DIR/bus.pid")
export DBUS_SESSION_BUS_ADDRESS=$(cat "$HOME_DIR/bus.address")
sleep 1
openbox >/dev/null 2>&1 &
WM=$!
sleep 1

# wait_for CHECK...: runs the check every half second until it succeeds, for 10 s at most.
wait_for() {
  for _ in $(seq 20); do "$@" && return 0; sleep 0.5; done
  return 1
}
window_shown() { [ -n "$(xdotool search --onlyvisible --name '^KZ Mouse$' 2>/dev/null | head -n 1)" ]; }
# The icon: a window of the program's class of a tray icon's size, embedded (reparented) into the
# tray rather than a child of the root window. Sets ICON.
ROOT=""
icon_embedded() {
  local w size parent
  for w in $(xdotool search --classname "^kzMouse$" 2>/dev/null); do
    size=$(xdotool getwindowgeometry "$w" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
    parent=$(xwininfo -children -id "$w" | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    if [ "${size:-0}" -gt 4 ] && [ "${size:-0}" -lt 100 ] && [ "$parent" != "$ROOT" ]; then ICON=$w; return 0; fi
  done
  return 1
}
ROOT=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')

"$BUILD_DIR/kzMouse" --simulate /hide >"$HOME_DIR/app.log" 2>&1 &
APP=$!
echo "kzMouse --simulate /hide started; no tray runs"
sleep 5
# With no tray the window must stay reachable: minimised (Iconic, in the task bar), not withdrawn.
WID=$(xdotool search --name "^KZ Mouse$" 2>/dev/null | head -n 1 || true)
STATE=$( [ -z "$WID" ] || xprop -id "$WID" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p')
echo "window before the tray: ${STATE:-withdrawn}"
if [ "$STATE" != Iconic ]; then echo "FAILED: without a tray the window is not minimised" >&2; exit 1; fi
if icon_embedded; then echo "FAILED: an icon was embedded before any tray ran" >&2; exit 1; fi
trayer --edge bottom --align right --widthtype pixel --width 120 --height 32 >/dev/null 2>&1 &
TRAY=$!
echo "tray (trayer) started 5 s after the program"

ICON=""
wait_for icon_embedded || true
import -window root "$OUT/tray_late.png"
import -window root -crop 160x48+1120+976 "$OUT/tray_late_tray.png"
if [ -z "$ICON" ]; then
  echo "FAILED: no tray icon appeared after the tray started" >&2
  exit 1
fi
printf 'tray icon appeared: window 0x%x, %s\n' "$ICON" \
  "$(xwininfo -children -id "$ICON" | grep 'Parent window id' | sed 's/^ *//')"

# A click on the icon brings the window back from the task bar.
xdotool mousemove --window "$ICON" 8 8 click 1
if ! wait_for window_shown; then
  echo "FAILED: a click on the icon did not bring the window back" >&2
  exit 1
fi
echo "a click on the icon brought the window back"
kill -TERM "$APP"; wait "$APP" || true; APP=""
echo "screenshots: $OUT/tray_late.png $OUT/tray_late_tray.png"
