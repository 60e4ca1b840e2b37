#!/usr/bin/env bash
# End-to-end runs of the Windows headless tool under Wine, with Windows
# paths. Usage: tools/windows-end-to-end.sh BUILD_DIR (WINEPREFIX set).
# PILVANE_PROGRAMS names another folder holding the programs (an unpacked
# ZIP); WINE the loader to run them with (default: wine).
set -euo pipefail
build=$(realpath "${1:?usage: windows-end-to-end.sh BUILD_DIR}")
: "${WINEPREFIX:?set WINEPREFIX to a throw-away Wine prefix}"

programs=${PILVANE_PROGRAMS:-$build/app}
cli="$programs/pilvane-cli.exe"
hostdb="$programs/pilvane-hostdb.exe"
gen="$build/tools/pilvane-make-scenery.exe"
root="$WINEPREFIX/drive_c/pilvane-e2e"
win='C:\pilvane-e2e'
rm -rf "$root"
mkdir -p "$root"

. "$(dirname "$0")/end-to-end-checks.sh"
rows() { sqlite3 "$root/kvfdb.mdb" "SELECT count(*) FROM WPS${1:+ WHERE $1}"; }
run() { "${WINE:-wine}" "$@" 2>&1 | tr -d '\r'; return "${PIPESTATUS[0]}"; }

run "$hostdb" create "$win\\kvfdb.mdb" >/dev/null
run "$gen" "$win\\scenery" --files 6 --records 300 --padding 20000 --duplicates 10 --seed 3 >/dev/null

# Files named on the command line as C:\ paths.
out=$(run "$cli" scan --db "$win\\kvfdb.mdb" "$win\\scenery\\scenery_0001.bgl" "$win\\scenery\\scenery_0002.bgl") && status=0 || status=$?
check "scan of C:\\ paths completes" test "$status" -eq 0
check "scan of C:\\ paths stores rows" test "$(rows)" -gt 0
check "rows keep the Windows path as their group" test "$(rows "\"Group\" = 'C:\\pilvane-e2e\\'")" -eq "$(rows)"

# The whole list file, CRLF lines: the first two files come back as duplicates.
check "list file has CRLF lines" grep -q $'\r$' "$root/scenery/scenery.lst"
before=$(rows)
out=$(run "$cli" scan --db "$win\\kvfdb.mdb" --list "$win\\scenery\\scenery.lst") && status=0 || status=$?
check "scan of a list file completes" test "$status" -eq 0
check "scan of a list file adds rows" test "$(rows)" -gt "$before"
check "second scan counts duplicates" grep -qE 'NDB +[0-9]+ +[1-9]' <<<"$out"

# A missing file stops the run with the path message and status 1.
out=$(run "$cli" scan --db "$win\\kvfdb.mdb" "$win\\scenery\\nothing.bgl") && status=0 || status=$?
check "missing file gives status 1" test "$status" -eq 1
check "missing file gives the path message" grep -q 'File error. Path to file not correct.' <<<"$out"

# Clear with compaction (in place, under the engine's own lock).
sqlite3 "$root/kvfdb.mdb" "INSERT INTO WPS (Name, Type, Lat, Lon) VALUES ('FIX', 'W', '1', '1')"
out=$(run "$cli" clear --keep-intersections --yes --backup --db "$win\\kvfdb.mdb") && status=0 || status=$?
check "clear completes" test "$status" -eq 0
check "clear says Action Completed!" grep -q 'Action Completed!' <<<"$out"
check "clear keeps the intersection only" test "$(rows)" -eq 1
check "no work file is left" test ! -e "$root/kvfnew.mdb"
check "backup was made" test -s "$root/kvfdb.bak"

# A stale work file stops the compaction; the database stays whole.
echo stale >"$root/kvfnew.mdb"
out=$(run "$cli" clear --all --yes --db "$win\\kvfdb.mdb") && status=0 || status=$?
check "clear with a stale work file clears but exits 1" test "$status" -eq 1
check "clear with a stale work file still says Action Completed!" grep -q 'Action Completed!' <<<"$out"
check "stale work file is named in the details" grep -q 'Details: The work file .*kvfnew.mdb exists' <<<"$out"
check "stale work file gives the compaction message" grep -q 'Error compacting database.' <<<"$out"
check "database usable after a failed compaction" test "$(rows)" -eq 0
check "stale work file is kept" grep -q stale "$root/kvfnew.mdb"
rm -f "$root/kvfnew.mdb"

if [ -f "$(dirname "$0")/windows-end-to-end-fmc.sh" ]; then
  source "$(dirname "$0")/windows-end-to-end-fmc.sh"
fi

echo "$failures failed"
exit $((failures > 0))
