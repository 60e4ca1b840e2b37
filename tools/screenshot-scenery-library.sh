#!/usr/bin/env bash
# Shows Load List File taking the simulator's scenery library: on a virtual
# display, Enter on "Load List   File" opens the Open dialog, the folder of a
# generated simulator is opened, the "Scenery library (scenery.cfg)" filter
# is chosen, and the dialog is saved as docs/load-scenery-library-dialog.png;
# then SCENERY.CFG is opened and the filled list, with the message that
# names the areas left out, is saved as docs/load-scenery-library.png.
# PILVANE_SHOT_BUILD names a build folder to use as it stands.
set -euo pipefail
cd "$(dirname "$0")/.."

. tools/screenshot-common.sh
shot_prepare

# A simulator folder: three areas of generated scenery, one switched off.
sim=$work/FS2002
for area in World Cities Addon; do
  "$build"/tools/pilvane-make-scenery "$sim/Scenery/$area/scenery" --files 3 --records 30 --seed 3 >/dev/null
  rm -f "$sim/Scenery/$area/scenery/scenery.lst"
done
printf '%s\r\n' '[General]' 'Title=FS2002 World Scenery' '' \
  '[Area.001]' 'Title=Default Terrain' 'Local=Scenery\World' 'Layer=1' 'Active=TRUE' 'Required=TRUE' '' \
  '[Area.002]' 'Title=Cities' 'Local=Scenery\Cities' 'Layer=2' 'Active=FALSE' 'Required=FALSE' '' \
  '[Area.003]' 'Title=Island add-on' 'Local=Scenery\Addon' 'Layer=3' 'Active=TRUE' 'Required=FALSE' \
  >"$sim/SCENERY.CFG"
export PILVANE_SHOT_SIM=$sim
shot_on_display '
  start_pilvane "$PILVANE_SHOT_WORK"

  # "Load List   File" has the focus: Enter opens the Open dialog.
  xdotool key --window "$main" Return
  sleep 2
  xdotool search --sync --onlyvisible --name "^Open$" >/dev/null
  # Into the simulator folder, then the second file type.
  xdotool type --delay 10 "$PILVANE_SHOT_SIM"
  xdotool key Return
  sleep 1
  # From the name field, Tab goes to "Files of type";
  # Down there picks the next type.
  xdotool key Tab
  sleep 0.5
  xdotool key Down
  sleep 1
  import -window root "$PILVANE_SHOT_DOCS/load-scenery-library-dialog.png"
  echo "saved docs/load-scenery-library-dialog.png"

  xdotool key shift+Tab
  xdotool type --delay 10 "SCENERY.CFG"
  xdotool key Return
  sleep 2
  import -window root "$PILVANE_SHOT_DOCS/load-scenery-library.png"
  echo "saved docs/load-scenery-library.png"
  kill "$app"
'
