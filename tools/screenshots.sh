#!/usr/bin/env bash
# Starts Pilvane on a virtual X display on the demo folder, loads the demo
# list, runs a scan the way a user would (keys and clicks through xdotool),
# and saves screenshots of the main window and the progress window in docs/;
# then shows Enter on a focused button, the focus after Add Dir, Add Dir on
# the whole disk, and the frame captions.
# PILVANE_SHOT_BUILD names a build folder to use as it stands.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

. tools/screenshot-common.sh
shot_prepare

demo=$root/demo/out
if [ ! -f "$demo/scenery/scenery.lst" ]; then
  "$build"/tools/pilvane-make-scenery "$demo/scenery" --files 40 --records 2000 --padding 65536 --duplicates 5 --seed 7
fi
export PILVANE_SHOT_DEMO=$demo
shot_on_display '
  start_pilvane "$PILVANE_SHOT_DEMO/scenery"

  # Window on screen: its frame, from the window manager.
  shot() { import -frame -window "$1" "$PILVANE_SHOT_DOCS/$2"; echo "saved docs/$2"; }
  shot "$main" main-window-start.png

  # "Load List   File" has the focus: Enter opens the file dialog.
  xdotool key --window "$main" Return
  sleep 2
  import -window root "$PILVANE_SHOT_DOCS/enter-opens-file-dialog.png"
  echo "saved docs/enter-opens-file-dialog.png"
  xdotool type --delay 10 "$PILVANE_SHOT_DEMO/scenery/scenery.lst"
  xdotool key Return
  sleep 1
  shot "$main" main-window.png

  # Scan: a click in the middle of the button.
  xdotool mousemove --window "$main" $((8040 / 15 + 28)) $((4605 / 15 + 13)) click 1
  xdotool search --sync --name "^Pilvane$" >/dev/null
  sleep 4
  import -window root "$PILVANE_SHOT_DOCS/scan-complete-screen.png"
  echo "saved docs/scan-complete-screen.png"
  xdotool key Return
  sleep 1
  # The message box is gone; the progress window waits for Exit.
  progress=$(xdotool search --onlyvisible --name "^Pilvane$" | head -1)
  shot "$progress" progress-window.png
  # Enter on the focused Exit closes the progress window.
  xdotool key Return
  sleep 1

  # The frames, enlarged: each caption sits on its frame line.
  import -window "$main" "$PILVANE_SHOT_WORK/main.png"
  convert "$PILVANE_SHOT_WORK/main.png" \
    -crop $(((7935 - 3285) / 15 + 8))x$((1215 / 15 + 4))+$((3285 / 15 - 4))+$((5010 / 15 - 2)) \
    +repage -scale 300% "$PILVANE_SHOT_DOCS/frame-captions.png"
  echo "saved docs/frame-captions.png"

  # Add Dir from the keyboard (four Tabs on from Scan, which has the focus
  # since it was clicked, then Space): when the search is done, the focus is
  # back on Add Dir, not on "Entire Database".
  xdotool windowactivate --sync "$main"
  xdotool key Tab Tab Tab Tab space
  sleep 3
  shot "$main" add-dir-focus.png
  kill "$app"
  wait "$app" 2>/dev/null || true

  # Add Dir on the root folder: the kernel'"'"'s trees (/proc, /sys, /dev) are
  # not entered, so no "Error adding file!" box comes up. Then a second one,
  # cancelled.
  start_pilvane /
  addDir() { xdotool mousemove --window "$main" $((2355 / 15 + 24)) $((3045 / 15 + 12)) click 1; }
  addDir
  for i in $(seq 1 ${PILVANE_SHOT_ROOT_WAIT:-120}); do
    if xdotool search --onlyvisible --name "^Pilvane$" >/dev/null 2>&1; then
      echo "a message box came up during Add Dir on /"
      break
    fi
    sleep 1
  done
  import -window root "$PILVANE_SHOT_DOCS/add-dir-root.png"
  echo "saved docs/add-dir-root.png"
  addDir
  sleep 3
  xdotool mousemove --window "$main" $((180 / 15 + 22)) $((3030 / 15 + 9)) click 1
  sleep 1
  import -window root "$PILVANE_SHOT_DOCS/add-dir-root-canceled.png"
  echo "saved docs/add-dir-root-canceled.png"
  kill "$app"
'
