#!/usr/bin/env bash
# The main window under the GNOME desktop's platform theme, which gives fixed-pitch text 10
# points: the hex editor must still show 16 bytes per row (the test also leaves a picture,
# main-window-font-gnome.png). Skipped (77) without the GTK platform theme plugin.
set -euo pipefail
test_app=$1
plugins=$(qtpaths6 --plugin-dir 2>/dev/null || qmake6 -query QT_INSTALL_PLUGINS 2>/dev/null || true)
if [ ! -e "$plugins/platformthemes/libqgtk3.so" ]; then
  echo "SKIP: the GTK platform theme plugin is not installed"
  exit 77
fi
export XDG_CURRENT_DESKTOP=GNOME QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE
exec xvfb-run -a "$test_app" --gtest_filter='MainDialogTest.TheHexEditorWritesAtTheDialogFontSize'
