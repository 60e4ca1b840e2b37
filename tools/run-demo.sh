#!/usr/bin/env bash
# Installs what is missing, builds Pilvane and scans the demo scenery folder
# into a fresh demo copy of the Corvath database.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" --target pilvane-cli pilvane-hostdb pilvane-make-scenery

demo=demo/out
if [ ! -f "$demo/scenery/scenery.lst" ]; then
  build/tools/pilvane-make-scenery "$demo/scenery" --files 40 --records 2000 --padding 65536 --duplicates 5 --seed 7
fi
rm -f "$demo/kvfdb.mdb"
build/app/pilvane-hostdb create "$demo/kvfdb.mdb" >/dev/null

echo "Scanning $(wc -l < "$demo/scenery/scenery.lst") scenery files into $demo/kvfdb.mdb"
build/app/pilvane-cli scan --db "$demo/kvfdb.mdb" --list "$demo/scenery/scenery.lst"
