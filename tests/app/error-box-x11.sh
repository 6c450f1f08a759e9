#!/usr/bin/env bash
# Where the port's error box lands under a real X server with a window manager (openbox): over
# its dialog, every time, not at the screen's top-left corner. COM1 leads to no device, so each
# "EE Read" opens the transfer dialog and at once the "Can't open COM" box over it.
# Usage: error-box-x11.sh PROGRAM SCREEN_GRAB OUT.png
set -euo pipefail
program=$1 grab=$2 out=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config/ZELKORLINK"
printf '[PORTS]\nCOM1=%s\n' "$work/no-such-device" >"$work/config/ZELKORLINK/zelkor.conf"

cat >"$work/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
# Runs on the virtual display: $1 program, $2 screen grab, $3 output.
set -u
program=$1 grab=$2 out=$3
fail() {
  echo "error-box-x11: $*" >&2
  cat "$WORK/program.log" >&2
  exit 1
}
. "$X11_SESSION"
geometry() {  # prints "x y width height" of the named window
  local info
  info=$(xwininfo -name "$1")
  echo "$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")" \
       "$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")" \
       "$(awk '/Width:/ {print $2}' <<<"$info")" "$(awk '/Height:/ {print $2}' <<<"$info")"
}

start_window_manager
"$program" >"$WORK/program.log" 2>&1 &
pid=$!
trap 'kill $pid $wm 2>/dev/null; wait $pid $wm 2>/dev/null' EXIT
wait_for present ZELKOR || fail "the main window did not map"
sleep 1
read -r mx my mw mh <<<"$(geometry ZELKOR)"
# "EE Read" sits in the button row, 42% across the window and 15% down.
bx=$((mx + mw * 42 / 100)) by=$((my + mh * 15 / 100))

for run in 1 2 3 4 5; do
  xdotool mousemove "$bx" "$by" click 1
  wait_for present ERROR || fail "run $run: no error box"
  sleep 0.3
  read -r ex ey ew eh <<<"$(geometry ERROR)"
  cx=$((ex + ew / 2)) cy=$((ey + eh / 2))
  if [ "$cx" -lt "$mx" ] || [ "$cx" -gt $((mx + mw)) ] || [ "$cy" -lt "$my" ] ||
     [ "$cy" -gt $((my + mh)) ]; then
    fail "run $run: the box at $ex,$ey ${ew}x$eh is not over the main window at $mx,$my ${mw}x$mh"
  fi
  [ "$run" = 1 ] && { "$grab" "$out" || fail "no screenshot"; }
  xdotool key Return
  wait_for gone ERROR || fail "run $run: Enter did not close the box"
  wait_for gone "EE Read" || fail "run $run: the transfer dialog did not close"
done
exit 0
INSIDE
chmod +x "$work/inside.sh"

unset QT_QPA_PLATFORM
export XDG_CONFIG_HOME="$work/config" WORK="$work"
export X11_SESSION="$(cd "$(dirname "$0")/../support" && pwd)/x11-session.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/inside.sh" "$program" "$grab" "$out"
echo "error-box-x11: screenshot in $out"
