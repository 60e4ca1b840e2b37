# The folder lookup through Wine's real registry and the FMC import, as
# Windows programs. Sourced by windows-end-to-end.sh (uses its helpers).

fmcdemo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../demo/fmc" && pwd)
key='HKLM\Software\Microsoft\Microsoft Games\Flight Simulator\6.1'
# A 32-bit simulator writes the 32-bit view of the registry.
setpath() { "${WINE:-wine}" reg add "$key" /v Path /t REG_SZ /d "$1" /f /reg:32 >/dev/null 2>&1; }
fmcfolder() { # Windows folder under C:\, filled with the demo files
  local unix="$WINEPREFIX/drive_c/${1//\\//}"
  mkdir -p "$unix"
  cp "$fmcdemo/airdata.fmc" "$fmcdemo/navdata.fmc" "$unix/"
}
fmcimport() { run "$cli" import-fmc --yes --db "$win\\kvfdb.mdb"; }
fmcrows=$(($(grep -c . "$fmcdemo/airdata.fmc") + $(grep -c . "$fmcdemo/navdata.fmc")))

"${WINE:-wine}" reg delete "$key" /f /reg:32 >/dev/null 2>&1 || true
out=$(fmcimport) && status=0 || status=$?
check "no registry key: the lookup fails with status 1" test "$status" -eq 1
check "no registry key: the lookup message" grep -q 'We attempted to locate your Flight Simulator folder' <<<"$out"
check "no registry key: Error adding to database." grep -q 'Error adding to database.' <<<"$out"

fmcfolder 'fs98'
setpath 'C:\fs98'
out=$(fmcimport) && status=0 || status=$?
check "import through the registry completes" test "$status" -eq 0
check "import says Database has been updated!" grep -q 'Database has been updated!' <<<"$out"
check "import replaced the table" test "$(rows "\"Group\" = 'Halvard'")" -gt $((fmcrows / 2))
check "no work file after the import" test ! -e "$root/kvfnew.mdb"

setpath 'C:\fs98\'
out=$(fmcimport) && status=0 || status=$?
check "a value ending in a backslash still finds the files" test "$status" -eq 0

# 249 characters are read whole; 250 are too many.
long='C:\'
while [ ${#long} -lt 240 ]; do long+='abcdefghi\'; done
long249=${long}$(printf 'x%.0s' $(seq $((249 - ${#long}))))
long250=${long}$(printf 'y%.0s' $(seq $((250 - ${#long}))))
fmcfolder "${long249:3}"
fmcfolder "${long250:3}"
setpath "$long249"
out=$(fmcimport) && status=0 || status=$?
check "a value of 249 characters is read whole" test "$status" -eq 0
setpath "$long250"
out=$(fmcimport) && status=0 || status=$?
check "a value of 250 characters fails the lookup" test "$status" -eq 1
check "the 250-character failure shows the lookup message" grep -q 'We attempted to locate' <<<"$out"
check "a failed lookup leaves the table as it was" test "$(rows "\"Group\" = 'Halvard'")" -gt 0

# Only one of the two files.
fmcfolder 'half'
rm "$WINEPREFIX/drive_c/half/navdata.fmc"
setpath 'C:\half'
out=$(fmcimport) && status=0 || status=$?
check "only airdata.fmc: the lookup fails" test "$status" -eq 1
