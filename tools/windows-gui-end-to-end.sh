#!/usr/bin/env bash
# The Windows program driven by a user's keys and clicks under Wine, on a
# virtual display with a window manager: start pilvane.exe beside a host
# database, Load List File, Scan, answer the closing message, Exit the
# progress window and the program, then check the rows in the database.
# Then start it in a folder without kvfdb.mdb: the start-up message, and
# the program ends once it is answered.
# Usage: tools/windows-gui-end-to-end.sh BUILD_DIR [SCREENSHOT_DIR]
# PILVANE_PROGRAMS names another folder holding pilvane.exe (an unpacked
# ZIP); WINE the loader to run it with (default: wine); WINEARCH is passed on.
# With a screenshot folder, the main and the progress window are saved there
# as windows-main-window.png and windows-progress-window.png.
set -euo pipefail
build=$(realpath "${1:?usage: windows-gui-end-to-end.sh BUILD_DIR [SCREENSHOT_DIR]}")
shots=${2:+$(realpath "$2")}

if [ -z "${PILVANE_GUI_E2E_INNER:-}" ]; then
  # A Wine server started without a display never gives its programs one:
  # this run gets a prefix, and so a server, of its own on its own display.
  prefix=$(mktemp -d /tmp/pilvane-wine-gui-XXXXXX)
  cleanup() {
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
    rm -rf "$prefix"
  }
  trap cleanup EXIT
  status=0
  PILVANE_GUI_E2E_INNER=1 WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" ${shots:+"$shots"} || status=$?
  exit "$status"
fi

openbox >/dev/null 2>&1 &
wine=${WINE:-wine}
"$wine" wineboot --init >/dev/null 2>&1 || true

root="$WINEPREFIX/drive_c/Corvath 98"
win='C:\Corvath 98'
mkdir -p "$root"
# The program under test: the unpacked ZIP's when given, in every start.
programs=${PILVANE_PROGRAMS:-$build/app/win32}
cp "$programs/pilvane.exe" "$root/"
"$wine" "$build/app/pilvane-hostdb.exe" create "$win\\kvfdb.mdb" >/dev/null
"$wine" "$build/tools/pilvane-make-scenery.exe" "$win\\scenery" \
  --files 8 --records 400 --padding 20000 --duplicates 5 --seed 3 >/dev/null
expect() { tr -d '\r' <"$root/scenery/corpus.txt" | awk -v k="$1" '$1 == k { print $2 }'; }

. "$(dirname "$0")/end-to-end-checks.sh"
# Waits up to $1 seconds for a visible window whose title is exactly $2;
# prints its id.
waitWindow() {
  local i
  for ((i = 0; i < $1 * 10; i++)); do
    if xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | tail -1; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}
windowsNamed() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
waitExit() { # pid, seconds
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}
# A click in the middle of a control given by the layout's twips (left, top,
# width, height), in the client area of window $1.
clickAt() { xdotool mousemove --window "$1" $(($2 / 15 + $4 / 30)) $(($3 / 15 + $5 / 30)) click 1; }
shot() {
  if [ -n "$shots" ]; then
    import -frame -window "$1" "$shots/$2"
    echo "saved $2"
  fi
}
rows() { sqlite3 "$root/kvfdb.mdb" "SELECT count(*) FROM WPS WHERE Type = '$1'"; }

cd "$root"
started=$(date +%s%N)
"$wine" pilvane.exe >/dev/null 2>&1 &
app=$!
main=$(waitWindow 60 "Pilvane 2.1") || main=
check "the main window opens" test -n "$main"
if [ -n "$main" ]; then
  echo "main window after $((($(date +%s%N) - started) / 1000000)) ms"
  sleep 1
  # "Load List   File" has the focus: Enter opens the file dialog.
  xdotool key --window "$main" Return
  dialog=$(waitWindow 20 "Open") || dialog=
  check "Enter on Load List File opens the file dialog" test -n "$dialog"
  xdotool type --delay 20 "$win\\scenery\\scenery.lst"
  xdotool key Return
  sleep 2
  shot "$main" windows-main-window.png

  clickAt "$main" 8040 4605 855 405 # Scan
  for ((i = 0; i < 600 && $(windowsNamed Pilvane) < 2; i++)); do sleep 0.1; done
  check "the scan ends with its closing message over the progress window" test "$(windowsNamed Pilvane)" -ge 2
  sleep 1
  xdotool key Return # OK
  sleep 1
  check "the progress window stays until Exit" test "$(windowsNamed Pilvane)" -eq 1
  progress=$(xdotool search --onlyvisible --name "^Pilvane\$" | tail -1)
  shot "$progress" windows-progress-window.png
  xdotool key Return # Exit has the focus
  sleep 1
  check "Enter on Exit closes the progress window" test "$(windowsNamed Pilvane)" -eq 0
  clickAt "$main" 8040 5865 870 495 # Exit
  check "Exit ends the program" waitExit "$app" 30
fi
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
check "every new NDB is in the database" test "$(rows N)" -eq "$(expect ndb)"
check "every new VOR is in the database" test "$(rows V)" -eq "$(expect vor)"
check "every new airport is in the database" test "$(rows A)" -eq "$(expect airport)"

# Without kvfdb.mdb beside it: the start-up message, then nothing more.
mkdir -p "$root/elsewhere"
cp "$programs/pilvane.exe" "$root/elsewhere/"
cd "$root/elsewhere"
"$wine" pilvane.exe >/dev/null 2>&1 &
app=$!
box=$(waitWindow 60 "Pilvane") || box=
check "without kvfdb.mdb the start-up message comes up" test -n "$box"
check "without kvfdb.mdb no main window opens" test "$(windowsNamed "Pilvane 2.1")" -eq 0
xdotool key Return
check "once the start-up message is answered the program ends" waitExit "$app" 30
kill "$app" 2>/dev/null || true

echo "$failures failed"
exit $((failures > 0))
