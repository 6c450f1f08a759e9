#!/usr/bin/env bash
# Installs the build into a temporary prefix, starts the installed program on a fresh Xvfb
# display, waits until its window is mapped and takes a screenshot.
# Usage: x11-smoke.sh BUILD_DIR SCREEN_GRAB OUT.png
set -euo pipefail
build=$1 grab=$2 out=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
mkdir -p "$work/config"

cat >"$work/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
# Runs on the virtual display: $1 program, $2 screen grab, $3 output.
set -u
program=$1 grab=$2 out=$3
"$program" >"$WORK/program.log" 2>&1 &
pid=$!
mapped=
for _ in $(seq 1 200); do
  kill -0 "$pid" 2>/dev/null || break
  if xwininfo -name ZELKOR 2>/dev/null | grep -q 'Map State: IsViewable'; then mapped=1; break; fi
  sleep 0.1
done
if [ -z "$mapped" ]; then
  echo "x11-smoke: the program's window did not map" >&2
  cat "$WORK/program.log" >&2
  kill "$pid" 2>/dev/null
  exit 1
fi
sleep 1  # let it paint
"$grab" "$out"
status=$?
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit $status
INSIDE
chmod +x "$work/inside.sh"

# A real X server this time, whatever the test environment asks for.
unset QT_QPA_PLATFORM
export XDG_CONFIG_HOME="$work/config" WORK="$work"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/inside.sh" "$work/prefix/bin/zelkor" "$grab" "$out"
echo "x11-smoke: screenshot in $out"
