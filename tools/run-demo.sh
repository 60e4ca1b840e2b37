#!/usr/bin/env bash
# Installs what is missing, builds Pilvane and opens it on the demo scenery
# folder, beside a fresh demo copy of the Corvath database. Without a
# display it says so and scans the demo folder with the headless tool.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPILVANE_WERROR=ON >/dev/null
cmake --build build -j "$jobs" --target pilvane-cli pilvane-hostdb pilvane-make-scenery

demo=demo/out
if [ ! -f "$demo/scenery/scenery.lst" ]; then
  build/tools/pilvane-make-scenery "$demo/scenery" --files 40 --records 2000 --padding 65536 --duplicates 5 --seed 7
fi
rm -f "$demo/kvfdb.mdb"
build/app/pilvane-hostdb create "$demo/kvfdb.mdb" >/dev/null

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  cmake --build build -j "$jobs" --target pilvane
  # Pilvane only runs beside its database, so the demo gets its own copy.
  cp build/app/gui/pilvane "$demo/pilvane"
  echo "Opening Pilvane beside $demo/kvfdb.mdb, browsing $demo/scenery."
  echo "Press \"Load List File\" and choose $demo/scenery/scenery.lst (or \"Add Dir\"), then \"Scan\"."
  # "Add to Database" finds the demo FMC files through a demo Wine prefix.
  WINEPREFIX=$(tools/make-demo-wineprefix.sh)
  export WINEPREFIX
  cd "$demo/scenery"
  exec ../pilvane
fi

echo "No display found (DISPLAY and WAYLAND_DISPLAY are not set): running the headless scan instead."
echo "Scanning $(wc -l < "$demo/scenery/scenery.lst") scenery files into $demo/kvfdb.mdb"
build/app/pilvane-cli scan --db "$demo/kvfdb.mdb" --list "$demo/scenery/scenery.lst"
