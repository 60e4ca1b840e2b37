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
case "$(objdump -f "$cli" 2>/dev/null)" in
  *pei-i386*) bits=32 ;;
  *) bits=64 ;;
esac

run "$hostdb" create "$win\\kvfdb.mdb" >/dev/null
run "$gen" "$win\\scenery" --files 6 --records 300 --padding 20000 --duplicates 10 --seed 3 >/dev/null

# The set-up check on the fresh database changes nothing, natively, beside
# the program without --db (as a user runs it in the planner's folder), and
# over ODBC.
digest() { sha256sum "$root/kvfdb.mdb" | cut -d' ' -f1; }
fresh=$(digest)
out=$(run "$cli" check --compact --db "$win\\kvfdb.mdb") && status=0 || status=$?
check "check of a fresh database passes" test "$status" -eq 0
check "check names the $bits-bit Windows program" grep -q "^Program: *pilvane-cli .*($bits-bit Windows program)\$" <<<"$out"
check "check tells the format by content" grep -q '^Format: *SQLite$' <<<"$out"
check "check takes its trial write back" grep -q '^Taking the trial rows back: ok' <<<"$out"
check "check compacts a copy" grep -q '^Compacting into a copy: ok (SQLite stays SQLite)$' <<<"$out"
check "check leaves the database unchanged" test "$(digest)" = "$fresh"
check "check leaves no copy behind" test -z "$(find "$root" -maxdepth 1 -iname 'kvfchk*')"
cp "$cli" "$root/pilvane-cli.exe"
mv "$root/kvfdb.mdb" "$root/KVFDB.MDB"
out=$(run "$root/pilvane-cli.exe" check) && status=0 || status=$?
mv "$root/KVFDB.MDB" "$root/kvfdb.mdb"
rm -f "$root/pilvane-cli.exe"
check "check beside the program passes" test "$status" -eq 0
check "check beside the program finds the database" grep -qi '^Database: *C:\\pilvane-e2e\\kvfdb.mdb (beside pilvane-cli)$' <<<"$out"
check "check beside the program leaves the database unchanged" test "$(digest)" = "$fresh"
if odbcinst -q -d 2>/dev/null | grep -qx '\[SQLite3\]'; then
  # The SQLite ODBC driver is a Linux library behind Wine's odbc32: it takes the Linux path.
  out=$(run "$cli" check --compact --db "odbc:Driver=SQLite3;Database=$root/kvfdb.mdb") && status=0 || status=$?
  check "check over ODBC passes" test "$status" -eq 0
  check "check over ODBC names the driver" grep -q '^Driver: *[^ ]' <<<"$out"
  check "check over ODBC names the data source's engine" grep -q '^DBMS: *SQLite ' <<<"$out"
  check "check over ODBC does not compact" grep -q '^Compacting into a copy: not checked' <<<"$out"
  check "check over ODBC leaves the database unchanged" test "$(digest)" = "$fresh"
  cp "$root/kvfdb.mdb" "$root/odbc.mdb"
  out=$(run "$cli" scan --db "odbc:Driver=SQLite3;Database=$root/odbc.mdb" --list "$win\\scenery\\scenery.lst") && status=0 || status=$?
  check "scan over ODBC completes" test "$status" -eq 0
  check "scan over ODBC stores the rows" test "$(sqlite3 "$root/odbc.mdb" 'SELECT count(*) FROM WPS')" -gt 0
  rm -f "$root/odbc.mdb"
else
  echo "skip: the ODBC driver SQLite3 is not registered (odbcinst -q -d); check over ODBC not run"
fi
# A database without WPS: status 1 and the reason.
sqlite3 "$root/other.mdb" "CREATE TABLE X (a)"
out=$(run "$cli" check --db "$win\\other.mdb") && status=0 || status=$?
check "check without WPS gives status 1" test "$status" -eq 1
check "check without WPS says why" grep -q 'FAILED: the database has no table WPS' <<<"$out"
rm -f "$root/other.mdb"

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
