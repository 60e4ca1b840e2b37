#!/usr/bin/env bash
# Makes a small Wine prefix for the demo. Its registry gives the Flight
# Simulator 6.1 folder as C:\Program Files\Microsoft Games\FS2000, which
# leads through dosdevices/c: and drive_c to the demo FMC folder.
#
#   tools/make-demo-wineprefix.sh [PREFIX] [FMC_FOLDER]
#
# PREFIX defaults to demo/out/wineprefix, FMC_FOLDER to demo/fmc. The
# prefix is made afresh; the absolute path of the prefix is printed, ready
# for WINEPREFIX.
set -euo pipefail
cd "$(dirname "$0")/.."

prefix=${1:-demo/out/wineprefix}
fmc=${2:-demo/fmc}
marker=.pilvane-demo-prefix

for f in airdata.fmc navdata.fmc; do
  if [ ! -f "$fmc/$f" ]; then
    echo "make-demo-wineprefix: $fmc/$f is missing" >&2
    exit 1
  fi
done
fmc=$(cd "$fmc" && pwd)

# Only a prefix this script made is replaced.
if [ -e "$prefix" ]; then
  if [ ! -f "$prefix/$marker" ]; then
    echo "make-demo-wineprefix: $prefix exists and was not made by this script; not touching it" >&2
    exit 1
  fi
  rm -rf -- "$prefix"
fi

fsdir="$prefix/drive_c/Program Files/Microsoft Games"
mkdir -p "$prefix/dosdevices" "$fsdir"
touch "$prefix/$marker"
ln -s ../drive_c "$prefix/dosdevices/c:"
ln -s "$fmc" "$fsdir/FS2000"

# Wine writes section headers with doubled backslashes and a time stamp.
cat > "$prefix/system.reg" <<'REG'
WINE REGISTRY Version 2
;; All keys relative to \\Machine

#arch=win32

[Software\\Microsoft\\Microsoft Games\\Flight Simulator\\6.1] 1700000000
#time=1da1c2e3f4a5b6c
"Path"="C:\\Program Files\\Microsoft Games\\FS2000"
REG

cd "$prefix" && pwd
