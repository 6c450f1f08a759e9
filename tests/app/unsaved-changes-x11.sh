#!/usr/bin/env bash
# Unsaved changes and verify under a real X server with a window manager (openbox), driven by
# real pointer and key events (xdotool), against the simulated adapter: typed bytes put the
# modified marker into the title; Alt+F4 then asks in "Unsaved changes", where Esc and Enter
# (No is the default) keep the window and Alt+Y ends it; the menu key on "EE Read" opens the
# verify, whose "EE VERIFY" box is photographed.
# Usage: unsaved-changes-x11.sh PROGRAM ADAPTER_SIM SCREEN_GRAB OUT_DIR
set -euo pipefail
program=$1 sim=$2 grab=$3 out=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config/ZELKORLINK" "$out"

cat >"$work/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
# Runs on the virtual display: $1 program, $2 adapter-sim, $3 screen grab, $4 output folder.
set -u
program=$1 sim=$2 grab=$3 out=$4
fail() {
  echo "unsaved-changes-x11: $*" >&2
  cat "$WORK/program.log" >&2
  xwininfo -root -tree | grep -i -e zelkor -e unsaved -e verify >&2
  exit 1
}
. "$X11_SESSION"

# The EEPROM and the image file differ in two bytes (0x23 and 0x40).
yes ABCDEFGHIJKLMNOP | tr -d '\n' | head -c 512 >"$WORK/eeprom.bin"
cp "$WORK/eeprom.bin" "$WORK/image.bin"
printf 'zz' | dd of="$WORK/image.bin" bs=1 seek=$((0x23)) count=1 conv=notrunc status=none
printf 'zz' | dd of="$WORK/image.bin" bs=1 seek=$((0x40)) count=1 conv=notrunc status=none
"$sim" --eeprom "$WORK/eeprom.bin" >"$WORK/sim.out" 2>"$WORK/sim.log" &
simpid=$!
for _ in $(seq 1 100); do [ -s "$WORK/sim.out" ] && break; sleep 0.1; done
pty=$(head -n 1 "$WORK/sim.out")
[ -n "$pty" ] || fail "adapter-sim gave no terminal"
printf '[SETTINGS]\nFILENAME=%s\n[PORTS]\nCOM1=%s\n' "$WORK/image.bin" "$pty" \
  >"$XDG_CONFIG_HOME/ZELKORLINK/zelkor.conf"

start_window_manager
"$program" >"$WORK/program.log" 2>&1 &
pid=$!
trap 'kill $pid $wm $simpid 2>/dev/null; wait $pid $wm $simpid 2>/dev/null' EXIT
wait_for present ZELKOR || fail "the main window did not map"
sleep 1

info=$(xwininfo -name ZELKOR)
x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
height=$(awk '/Height:/ {print $2}' <<<"$info")

# The menu key on "EE Read": Tab from File Open (the first focus) past Save As.
xdotool key Tab Tab Menu
sleep 0.5
xdotool key Return
wait_for present "EE VERIFY" || fail "the menu key on EE Read did not lead to a verify"
sleep 0.5
"$grab" "$out/verify.png" || fail "no screenshot"
xdotool key Return
wait_for gone "EE VERIFY" || fail "Enter did not close the verify box"

# Type into the hex editor (a click in its first row puts the caret there).
xdotool mousemove $((x + 60)) $((y + height - 100)) click 1
sleep 0.3
xdotool type 'c3'
sleep 0.3
wait_for present "ZELKOR *" || fail "the title does not show the unsaved change"

for key in Escape Return; do
  xdotool key alt+F4
  wait_for present "Unsaved changes" || fail "Alt+F4 did not ask about the unsaved changes"
  [ "$key" = Escape ] && { sleep 0.5; "$grab" "$out/unsaved-changes.png" || fail "no screenshot"; }
  xdotool key "$key"
  wait_for gone "Unsaved changes" || fail "$key did not close the question"
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || fail "$key in the question ended the program"
done

xdotool key alt+F4
wait_for present "Unsaved changes" || fail "Alt+F4 did not ask again"
xdotool key alt+y
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || exit 0; sleep 0.1; done
fail "Yes did not end the program"
INSIDE
chmod +x "$work/inside.sh"

unset QT_QPA_PLATFORM
export XDG_CONFIG_HOME="$work/config" WORK="$work"
export X11_SESSION="$(cd "$(dirname "$0")/../support" && pwd)/x11-session.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/inside.sh" "$program" "$sim" "$grab" "$out"
echo "unsaved-changes-x11: screenshots in $out"
