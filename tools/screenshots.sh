#!/usr/bin/env bash
# Starts Pilvane on a virtual X display on the demo folder, loads the demo
# list, runs a scan the way a user would (keys and clicks through xdotool),
# and saves screenshots of the main window and the progress window in docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

tools/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" --target pilvane pilvane-hostdb pilvane-make-scenery

demo=$root/demo/out
if [ ! -f "$demo/scenery/scenery.lst" ]; then
  build/tools/pilvane-make-scenery "$demo/scenery" --files 40 --records 2000 --padding 65536 --duplicates 5 --seed 7
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp build/app/gui/pilvane "$work/pilvane"
build/app/pilvane-hostdb create "$work/kvfdb.mdb" >/dev/null
mkdir -p docs

export PILVANE_SHOT_WORK=$work PILVANE_SHOT_DEMO=$demo PILVANE_SHOT_DOCS=$root/docs
xvfb-run -a -s "-screen 0 1024x768x24" bash -euo pipefail -c '
  openbox >/dev/null 2>&1 &
  sleep 1
  cd "$PILVANE_SHOT_DEMO/scenery"
  "$PILVANE_SHOT_WORK/pilvane" >/dev/null 2>&1 &
  app=$!
  main=$(xdotool search --sync --name "^Pilvane 2.1$" | head -1)
  sleep 1

  # Window on screen: its frame, from the window manager.
  shot() { import -frame -window "$1" "$PILVANE_SHOT_DOCS/$2"; echo "saved docs/$2"; }
  shot "$main" main-window-start.png

  # "Load List   File" has the focus: Space opens the file dialog.
  xdotool key --window "$main" space
  sleep 2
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
  kill "$app"
'
