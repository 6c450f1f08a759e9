# Shared by the tests that drive the programs on a virtual X display (sourced, not run):
# waiting for windows by name, and a window manager that is ready before any window maps.

viewable() { xwininfo -name "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

wait_for() {  # wait_for present|gone NAME
  for _ in $(seq 1 100); do
    if [ "$1" = present ] && viewable "$2"; then return 0; fi
    if [ "$1" = gone ] && ! viewable "$2"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# Starts openbox (its log in $WORK/openbox.log, its pid in $wm) and waits until it manages the
# screen: a window mapped while the window manager is still starting may never be managed.
start_window_manager() {
  openbox >"$WORK/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
}
