#!/usr/bin/env bash
# The window menu under a real X server with a window manager (openbox), driven by real pointer
# and key events (xdotool): a right click on the main window's top band opens the program's
# window menu, its last entry runs the About box, Esc closes it, and F1 runs it again.
# Usage: window-menu-x11.sh PROGRAM SCREEN_GRAB OUT.png
set -euo pipefail
program=$1 grab=$2 out=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config"

cat >"$work/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
# Runs on the virtual display: $1 program, $2 screen grab, $3 output.
set -u
program=$1 grab=$2 out=$3
fail() {
  echo "window-menu-x11: $*" >&2
  cat "$WORK/program.log" >&2
  xwininfo -root -tree | grep -i zelkor >&2
  cat "$WORK/openbox.log" >&2
  exit 1
}
. "$X11_SESSION"

start_window_manager
"$program" >"$WORK/program.log" 2>&1 &
pid=$!
trap 'kill $pid $wm 2>/dev/null; wait $pid $wm 2>/dev/null' EXIT
wait_for present ZELKOR || fail "the main window did not map"
sleep 1  # let the window manager place and focus it

info=$(xwininfo -name ZELKOR)
x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
width=$(awk '/Width:/ {print $2}' <<<"$info")

# Right click on the "ZELKOR" band at the top; the menu's last entry is About.
xdotool mousemove $((x + width / 2)) $((y + 12)) click 3
sleep 1
"$grab" "$out" || fail "no screenshot"
xdotool key Up Return
wait_for present "About ZELKOR" || fail "a right click on the band did not lead to the About box"
xdotool key Escape
wait_for gone "About ZELKOR" || fail "Esc did not close the About box"

sleep 0.3
xdotool key F1
wait_for present "About ZELKOR" || fail "F1 did not open the About box"
xdotool key Escape
wait_for gone "About ZELKOR" || fail "Esc did not close the About box opened by F1"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
exit 0
INSIDE
chmod +x "$work/inside.sh"

# A real X server, whatever the test environment asks for.
unset QT_QPA_PLATFORM
export XDG_CONFIG_HOME="$work/config" WORK="$work"
export X11_SESSION="$(cd "$(dirname "$0")/../support" && pwd)/x11-session.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/inside.sh" "$program" "$grab" "$out"
echo "window-menu-x11: screenshot in $out"
