#!/usr/bin/env bash
# Go To and Find under a real X server with a window manager (openbox), driven by real key
# events (xdotool): in zelkor-hexview Ctrl+F finds typed hex bytes and Esc closes the box, Ctrl+G
# keeps its box open on an address outside the file and closes it on one inside; in the main
# window the editor's Ctrl+F box opens over the window. Screenshots go to the artifacts folder.
# Usage: find-x11.sh HEXVIEW ZELKOR SCREEN_GRAB ARTIFACTS_DIR
set -euo pipefail
viewer=$1 program=$2 grab=$3 out=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config" "$out"

# 4096 bytes: DE AD BE EF at 0x64, the text ZELKOR at 0xBB8.
head -c 4096 /dev/zero >"$work/dump.bin"
printf '\xde\xad\xbe\xef' | dd of="$work/dump.bin" bs=1 seek=100 conv=notrunc status=none
printf 'ZELKOR' | dd of="$work/dump.bin" bs=1 seek=3000 conv=notrunc status=none

cat >"$work/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
set -u
viewer=$1 program=$2 grab=$3 out=$4
fail() {
  echo "find-x11: $*" >&2
  cat "$WORK"/*.log >&2
  xwininfo -root -tree | grep -i -e zelkor -e find -e "go to" >&2
  exit 1
}
. "$X11_SESSION"

start_window_manager

title="dump.bin - ZELKOR Hex Viewer"
"$viewer" "$WORK/dump.bin" >"$WORK/viewer.log" 2>&1 &
pid=$!
trap 'kill $pid $wm 2>/dev/null; wait $pid $wm 2>/dev/null' EXIT
wait_for present "$title" || fail "the viewer did not map"
sleep 1

xdotool key ctrl+f
wait_for present Find || fail "Ctrl+F did not open the Find box"
sleep 0.3
xdotool type --delay 30 "de ad be ef"
xdotool key Return
sleep 0.5
"$grab" "$out/find-box-x11-viewer.png" || fail "no screenshot"
viewable Find || fail "Enter closed the Find box"
xdotool key Escape
wait_for gone Find || fail "Esc did not close the Find box"

xdotool key ctrl+End
xdotool key ctrl+g
wait_for present "Go To" || fail "Ctrl+G did not open the Go To box"
sleep 0.3
xdotool type --delay 30 "0x1000"
xdotool key Return
sleep 0.5
viewable "Go To" || fail "an address outside the file closed the Go To box"
"$grab" "$out/go-to-x11-viewer.png" || fail "no screenshot"
xdotool key ctrl+a
xdotool type --delay 30 "bb8"
xdotool key Return
wait_for gone "Go To" || fail "an address inside the file did not close the Go To box"
sleep 0.3
"$grab" "$out/go-to-done-x11-viewer.png" || fail "no screenshot"
xdotool key ctrl+q
for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done

"$program" >"$WORK/program.log" 2>&1 &
pid=$!
trap 'kill $pid $wm 2>/dev/null; wait $pid $wm 2>/dev/null' EXIT
wait_for present ZELKOR || fail "the main window did not map"
sleep 1
# From File Open along the tab order to the hex editor; type DE AD at 1E00.
for _ in 1 2 3 4 5 6; do xdotool key Tab; sleep 0.1; done
xdotool type --delay 30 "dead"
xdotool key ctrl+f
wait_for present Find || fail "Ctrl+F did not open the Find box in the main window"
sleep 0.3
xdotool type --delay 30 "DE AD"
xdotool key Return
sleep 0.5
"$grab" "$out/find-box-x11-main.png" || fail "no screenshot"
xdotool key Escape
wait_for gone Find || fail "Esc did not close the main window's Find box"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
exit 0
INSIDE
chmod +x "$work/inside.sh"

unset QT_QPA_PLATFORM
export XDG_CONFIG_HOME="$work/config" WORK="$work"
export X11_SESSION="$(cd "$(dirname "$0")/../support" && pwd)/x11-session.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/inside.sh" "$viewer" "$program" "$grab" "$out"
echo "find-x11: screenshots in $out"
