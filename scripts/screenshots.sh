#!/usr/bin/env bash
# Screenshots of every page and dialog of kzMouse, in Chinese and in English, under Xvfb with the
# simulated mouse and a local kz-service holding one registered user. Each is OUT_DIR/<lang>_<page>.png
# with lang zh or en: mouse, buttons, button_menu, single_key, macro_manager, macro_set_menu,
# macro_name, lighting, honor, statistics, support, tip, login and logged_in (the account panels,
# enlarged), and updater (the updater's window, caught before its work starts 800 ms after it shows).
# Usage: scripts/screenshots.sh [OUT_DIR]   (builds first; needs Xvfb, xdotool, ImageMagick, curl)
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=$(realpath -m "${1:-screenshots}")
mkdir -p "$OUT"
scripts/build.sh >/dev/null
BUILD=$(realpath "${KZ_BUILD_DIR:-build}")

# The service on a free port; its address is known once it says so.
SERVICE_DIR=$(mktemp -d)
"$BUILD/kz-service" --db "$SERVICE_DIR/service.db" --listen 127.0.0.1:0 --hash-iterations 1000 \
  >"$SERVICE_DIR/out" 2>"$SERVICE_DIR/log" &
SERVICE=$!
for _ in $(seq 50); do grep -q "^listening on " "$SERVICE_DIR/out" && break; sleep 0.1; done
URL=$(sed -n 's/^listening on //p' "$SERVICE_DIR/out" | head -n 1)
[ -n "$URL" ] || { echo "kz-service did not start" >&2; cat "$SERVICE_DIR/log" >&2; kill $SERVICE; exit 1; }
export KZMOUSE_API_BASE="${URL%/}/"
curl -sf -o /dev/null -d user_name=demo -d password=secret1 -d password2=secret1 "${KZMOUSE_API_BASE}register"

XVFB_DISPLAY=${XVFB_DISPLAY:-:93}
source scripts/xvfb_session.sh
trap 'kill $APP $XVFB $SERVICE 2>/dev/null || true; rm -rf "$HOME_DIR" "$SERVICE_DIR"' EXIT
quit_app  # each language starts afresh below

# start_app LANG: kzMouse in LANG over empty folders, its window at the screen's top left.
start_app() {
  rm -rf "${HOME_DIR:?}"/{data,state,config,run} "$HOME_DIR/sim.state"
  mkdir -p "$HOME_DIR"/{data,state,config,run}
  chmod 700 "$HOME_DIR/run"
  KZMOUSE_LANG=$1 "$BUILD/kzMouse" --simulate &
  APP=$!
  sleep 3
  WID=$(xdotool search --name "^KZ Mouse$" | head -n 1)
  xdotool windowmove "$WID" 0 0
  sleep 0.5
}
# snap NAME [GEOMETRY [SCALE]]: the screen's part where the window stands (or GEOMETRY) as OUT/<lang>_NAME.png.
snap() {
  import -window root -crop "${2:-1024x768+0+0}" +repage -resize "${3:-100%}" -strip "$OUT/${LANG_NAME}_$1.png"
}
# The window that has the keyboard: a dialog just opened.
focused() { xdotool getwindowfocus -f; }

for LANG_NAME in zh en; do
  start_app "$LANG_NAME"
  snap mouse
  # The account panel (675, 54 to 993, 135), twice its size so its small texts can be read.
  snap login 330x90+670+50 200%

  # Tabs 2003 "按键设置" (523..657 x 67..97), then button 3 of the page (193..365 x 394..428 of the window).
  click 590 82 1
  snap buttons
  click 279 411 1
  snap button_menu
  keys Down Down Return
  DIALOG=$(focused)
  snap single_key
  click_in "$DIALOG" 250 201  # cancel (200..300 x 186..216)

  # "宏定义集" > "创建宏定义集..." opens the macro manager; its set button (21..247 x 87..111)
  # opens the set menu, whose "添加宏定义集" asks for a name.
  click 279 411 1
  keys Down Down Down Right Return
  sleep 1
  MANAGER=$(focused)
  click_in "$MANAGER" 134 99
  snap macro_set_menu
  keys Down Return
  sleep 0.5
  snap macro_name
  xdotool type --delay 60 "Games"; keys Return
  # "新建宏" (25..126 x 549..583), a name, then the manager with its macro; "关闭" (671..771 x 548..583).
  click_in "$MANAGER" 75 566
  xdotool type --delay 60 "copy"; keys Return
  snap macro_manager
  click_in "$MANAGER" 720 565

  # Tabs 2004 "灯光设置", 2005 "成就" (its page's button 5000 at 188..305 x 17..40 shows the
  # statistics), 2006 "支持".
  click 500 117 1
  snap lighting
  click 640 117 1
  snap honor
  click $((148 + 246)) $((187 + 28)) 2.5
  snap statistics
  click 780 117 1
  snap support

  # "应用" (46..146 x 391..424) answers with the message tip; its OK sits at 501, 409.
  click 590 82 0.3
  click 96 407 1.5
  snap tip
  click 501 409

  # Log in: the user name field (725..806 x 63..78), the password (844..925), Login (871..926 x 87..104).
  click 765 70 0.3
  xdotool type --delay 60 demo
  click 885 70 0.3
  xdotool type --delay 60 secret1
  click 899 96 4
  snap logged_in 330x90+670+50 200%
  quit_app

  # The updater from a folder of its own, so that it finds no kzMouse to start again once it has
  # copied the (missing, hence empty) update.
  mkdir -p "$HOME_DIR/updater"
  cp "$BUILD/kz_update" "$HOME_DIR/updater/"
  KZMOUSE_LANG=$LANG_NAME "$HOME_DIR/updater/kz_update" &
  APP=$!
  if UPDATER=$(timeout 10 xdotool search --sync --onlyvisible --pid "$APP" | head -n 1); then
    xdotool windowmove "$UPDATER" 0 0
    eval "$(xdotool getwindowgeometry --shell "$UPDATER")"
    snap updater "${WIDTH}x${HEIGHT}+0+0"
  else
    echo "the updater showed no window" >&2
  fi
  wait "$APP" || true
  APP=""

done
echo "screenshots: $(ls "$OUT" | tr '\n' ' ')"
