#!/usr/bin/env bash
# Checks a built Debian package: what it installs, what it depends on, and that the program
# starts from the package's own paths (unpacked with dpkg-deb -x, shown offscreen).
# Usage: tests/packaging/check-deb.sh build/zelkor_<version>_<arch>.deb
set -euo pipefail
deb=$1
app_id=org.zelkor.Programmer
fail() { echo "check-deb: $*" >&2; exit 1; }

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort)

expected=(/usr/bin/zelkor
          /usr/share/applications/$app_id.desktop
          /usr/share/applications/org.zelkor.HexViewer.desktop
          /usr/share/metainfo/$app_id.metainfo.xml
          /usr/share/icons/hicolor/scalable/apps/$app_id.svg
          /usr/share/man/man1/zelkor.1.gz
          /usr/share/doc/zelkor/README.md
          /usr/share/doc/zelkor/copyright
          /usr/share/doc/zelkor/changelog.gz)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for f in "${expected[@]}"; do
  grep -qxF "$f" <<<"$files" || fail "missing $f"
done
# Nothing else but the companion programs and their man pages: no headers, libraries, tests,
# build paths or files under /usr/local.
unexpected=$(grep -vxF -f <(printf '%s\n' "${expected[@]}") <<<"$files" |
             grep -vE '^/usr/bin/zelkor-(hexview|cli)$|^/usr/share/man/man1/zelkor-[a-z]+\.1\.gz$' |
             grep -vE '^/usr/share/doc/zelkor/docs/[a-z0-9-]+\.png$' || true)
[ -z "$unexpected" ] || fail "unexpected files: $unexpected"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6serialport6 libstdc++6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

tree=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  rm -rf "$tree"
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$tree/root"
# Built with Debian's hardening: relocations read-only after start, all bound at start.
for program in zelkor zelkor-cli zelkor-hexview; do
  binary=$tree/root/usr/bin/$program
  readelf -lW "$binary" | grep -q GNU_RELRO || fail "$program lacks RELRO"
  readelf -dW "$binary" | grep -qE 'BIND_NOW|FLAGS.*\bNOW\b' || fail "$program lacks BIND_NOW"
done
# Each icon bitmap is drawn at the size its folder names (the PNG header's width and height).
for size in 16 22 24 32 48 64 128 256; do
  png=$tree/root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$png")
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "the ${size}x${size} icon is ${w}x${h}"
done
grep -q '<svg' "$tree/root/usr/share/icons/hicolor/scalable/apps/$app_id.svg" ||
  fail "the scalable icon is no SVG drawing"
# The changelog is a Debian changelog that names this version.
zcat "$tree/root/usr/share/doc/zelkor/changelog.gz" | head -1 |
  grep -qF "zelkor ($(dpkg-deb -f "$deb" Version))" || fail "changelog.gz does not start with this version"
if ldd "$tree/root/usr/bin/zelkor" | grep -q 'not found'; then
  fail "unresolved libraries: $(ldd "$tree/root/usr/bin/zelkor" | grep 'not found')"
fi
mkdir -p "$tree/config"
XDG_CONFIG_HOME="$tree/config" QT_QPA_PLATFORM=offscreen "$tree/root/usr/bin/zelkor" \
  >"$tree/out" 2>&1 &
pid=$!
# The program runs until its window is closed: still running after a few seconds means it came
# up (a missing library or platform plugin ends it at once).
sleep 3
kill -0 "$pid" 2>/dev/null || { cat "$tree/out" >&2; fail "the unpacked program did not keep running"; }
echo "check-deb: $(basename "$deb") OK ($(wc -l <<<"$files") files)"
