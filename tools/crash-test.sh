#!/usr/bin/env bash
# Kills pilvane-cli scan, clear and import-fmc with SIGKILL at random moments
# (the compaction at the end included), interrupts a scan with SIGINT, and
# checks what a user would find:
#
#  - the folder holds kvfdb.mdb, it opens and PRAGMA integrity_check says ok;
#  - after a killed clear or import it holds the old content or the new one,
#    nothing in between, and the same command run again completes;
#  - after a killed scan it holds only rows of that scan, and a rescan adds
#    exactly the missing ones: the table then equals an uninterrupted scan's;
#  - the scan's --report is the old report after SIGKILL, and after an
#    interrupt or a whole run a complete one that sums to the table's rows;
#  - a kvfdb.bak that --backup asked for is whole: it opens, passes the check
#    and holds the old content (it may be missing if the kill came first).
#
#   tools/crash-test.sh [--build DIR] [--iterations N] [--seed S] [--keep]
#
# One iteration kills each of four runs once: scan, clear --all,
# clear --keep-intersections and import-fmc, with --backup every other time.
# PILVANE_CRASH_ITERATIONS sets the default count (2). Kill times are drawn
# over the length of an uninterrupted run, measured first. Exits 1 on any
# broken invariant, keeping that run's folder.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
iterations=${PILVANE_CRASH_ITERATIONS:-2}
seed=$(( $(date +%s) % 100000 ))
keep=0
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --iterations) iterations=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "crash-test: unknown argument $1" >&2; exit 2 ;;
  esac
done

cli=$build/app/pilvane-cli
hostdb=$build/app/pilvane-hostdb
make_scenery=$build/tools/pilvane-make-scenery
for tool in "$cli" "$hostdb" "$make_scenery"; do
  if [ ! -x "$tool" ]; then
    echo "crash-test: $tool is missing; build the project first" >&2
    exit 2
  fi
done
command -v sqlite3 >/dev/null || { echo "crash-test: the sqlite3 shell is missing" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pilvane-crash-XXXXXX")
failures=0
cleanup() {
  if [ "$keep" = 1 ] || [ "$failures" -gt 0 ]; then
    echo "crash-test: files kept in $work"
  else
    rm -rf -- "$work"
  fi
}
trap cleanup EXIT

RANDOM=$seed
echo "crash-test: seed $seed, $iterations iterations (repeat with --seed $seed)"

now_ms() { date +%s%3N; }

# The table as sorted SQL literals, without the row ids the engine hands out.
dump() {
  sqlite3 -batch -bail "$1" ".mode quote" \
    'SELECT Name, "Group", Type, NS, WE, Lat, Lon, Frequency FROM WPS;' | LC_ALL=C sort
}

# Writes the rows of a whole database to a file; otherwise prints why not
# and fails.
snapshot() {
  local db=$1 out=$2 why
  why=$(check_whole "$db")
  if [ -n "$why" ]; then
    echo "$why"
    return 1
  fi
  dump "$db" > "$out" || { echo "the table WPS cannot be read"; return 1; }
}

# Prints why the database is not whole, or nothing.
check_whole() {
  local db=$1 result
  if [ ! -f "$db" ]; then
    echo "$db is missing"
    return
  fi
  if ! result=$(sqlite3 -batch -bail "$db" 'PRAGMA integrity_check;' 2>&1); then
    echo "$db does not open: $result"
    return
  fi
  if [ "$result" != ok ]; then
    echo "$db fails the integrity check: $result"
  fi
}

fail() {
  failures=$((failures + 1))
  echo "crash-test: FAILED ($1): $2" >&2
  if [ -d "$3" ]; then
    cp -a "$3" "$work/failed-$failures"
    echo "crash-test: that run's folder is kept as $work/failed-$failures" >&2
  fi
}

# --- Inputs and the results of uninterrupted runs --------------------------

# A scan long enough to save its rows more than once before it ends.
"$make_scenery" "$work/scenery" --files 150 --records 120000 --padding 16384 --seed 3 >/dev/null

# FMC files large enough that the import and its compaction take a moment;
# every third navaid an intersection, so that the two clears differ.
mkdir -p "$work/fmc"
awk -v n=30000 -v dir="$work/fmc" 'BEGIN {
  for (i = 0; i < n; i++) {
    lat = 10 + (i * 7) % 70; lon = (i * 13) % 180
    printf "A%05d %04d %s %02d %05.2f %s %03d %05.2f Airport %d\r\n", i, i % 3000, (i % 5 ? "N" : "S"), lat,
      (i % 6000) / 100, (i % 3 ? "E" : "W"), lon, (i % 5900) / 100, i > (dir "/airdata.fmc")
    kind = (i % 3 == 0 ? "INT" : (i % 3 == 1 ? "VOR" : "NDB"))
    printf "N%05d %s %s %02d %05.2f %s %03d %05.2f\r\n", i, kind, (i % 7 ? "N" : "S"), lat, (i % 5000) / 100,
      (i % 2 ? "E" : "W"), lon, (i % 4000) / 100 > (dir "/navdata.fmc")
  }
}'

# Runs a command to its end on a database; prints how long it took (ms).
run_whole() {
  local db=$1; shift
  local start
  start=$(now_ms)
  "$cli" "$@" --db "$db" >/dev/null 2>&1
  echo $(($(now_ms) - start))
}

mkdir -p "$work/ref"
"$hostdb" create "$work/ref/empty.mdb" >/dev/null
cp "$work/ref/empty.mdb" "$work/ref/scanned.mdb"
declare -A duration
once=$(run_whole "$work/ref/scanned.mdb" scan --list "$work/scenery/scenery.lst")
dump "$work/ref/scanned.mdb" > "$work/ref/scanned.txt"
# The scan saves its rows every two seconds, so only a scan that runs
# longer can be killed with some rows saved and others not. Listing each
# file several times in a row makes it longer without changing the table
# (the copies find only duplicates) and spreads the new rows over the run.
passes=$(((6000 + once) / (once + 1)))
[ "$passes" -le 20 ] || passes=20
[ "$passes" -ge 1 ] || passes=1
awk -v k="$passes" '{ for (i = 0; i < k; i++) print }' "$work/scenery/scenery.lst" > "$work/scan.lst"
cp "$work/ref/empty.mdb" "$work/ref/scanned-passes.mdb"
duration[scan]=$(run_whole "$work/ref/scanned-passes.mdb" scan --list "$work/scan.lst")
if ! dump "$work/ref/scanned-passes.mdb" | cmp -s - "$work/ref/scanned.txt"; then
  echo "crash-test: scanning the files again changed the table" >&2
  exit 1
fi
# The import replaces a scanned table; the clears start from the imported one.
cp "$work/ref/scanned.mdb" "$work/ref/imported.mdb"
duration[import]=$(run_whole "$work/ref/imported.mdb" import-fmc --folder "$work/fmc" --yes)
dump "$work/ref/imported.mdb" > "$work/ref/imported.txt"
cp "$work/ref/imported.mdb" "$work/ref/cleared-all.mdb"
duration[clear-all]=$(run_whole "$work/ref/cleared-all.mdb" clear --all --yes)
dump "$work/ref/cleared-all.mdb" > "$work/ref/cleared-all.txt"
cp "$work/ref/imported.mdb" "$work/ref/cleared-keep.mdb"
duration[clear-keep]=$(run_whole "$work/ref/cleared-keep.mdb" clear --keep-intersections --yes)
dump "$work/ref/cleared-keep.mdb" > "$work/ref/cleared-keep.txt"

for f in scanned imported cleared-keep; do
  if [ ! -s "$work/ref/$f.txt" ]; then
    echo "crash-test: the uninterrupted run left $f empty; nothing to test" >&2
    exit 1
  fi
done
echo "crash-test: uninterrupted runs: scan (each file $passes times) ${duration[scan]} ms ($(wc -l < "$work/ref/scanned.txt") rows)," \
  "import ${duration[import]} ms ($(wc -l < "$work/ref/imported.txt") rows)," \
  "clear --all ${duration[clear-all]} ms, clear --keep-intersections ${duration[clear-keep]} ms" \
  "($(wc -l < "$work/ref/cleared-keep.txt") rows kept)"

# --- Killed runs --------------------------------------------------------------

runs=0
killed=0
rows_lost=0
committed_total=0
partial_scans=0

# Starts the command in dir, sends it signal (KILL unless SIGNAL is set)
# after a random part of its usual length (a tenth more, so that some runs
# finish first); sets status.
kill_during() {
  local name=$1 dir=$2; shift 2
  local signal=${SIGNAL:-KILL}
  local span=$((duration[$name] * 11 / 10 + 1))
  local delay=$(((RANDOM * 32768 + RANDOM) % span))
  "$cli" "$@" --db "$dir/kvfdb.mdb" >"$dir/out.txt" 2>&1 &
  local pid=$!
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  kill -"$signal" "$pid" 2>/dev/null || true
  status=0
  { wait "$pid"; } 2>/dev/null || status=$? # no "Killed" line from the shell
  runs=$((runs + 1))
  if [ "$status" != 0 ]; then
    killed=$((killed + 1))
  fi
  echo "crash-test: $name: SIG$signal sent after $delay ms of about ${duration[$name]} ms, exit status $status"
}

# The report of a scan that started on an empty table: the old report
# where the scan was killed outright, else a whole one whose added columns
# sum to the rows the table holds.
check_report() {
  local dir=$1 rows=$2
  # Killed outright, or interrupted before the scan began.
  if [ "$status" != 0 ] && ! grep -q '^Scan stopped;' "$dir/out.txt"; then
    cmp -s "$dir/report.csv" "$work/old-report.csv" || fail scan "a killed scan changed the old report" "$dir"
    return
  fi
  local summary
  summary=$(awk -F, 'NR > 1 { n++; added += $4 + $6 + $8 } END { printf "%d %d", n, added }' "$dir/report.csv")
  if [ "$summary" != "$(wc -l < "$work/scan.lst") $rows" ]; then
    fail scan "the report ($summary: entries, rows added) does not match the list and the table ($rows rows)" "$dir"
  fi
}

# A bulk command that replaces the table: old or new content, never a mix.
bulk_case() {
  local name=$1 old=$2 new=$3 backup=$4; shift 4
  local dir=$work/run
  rm -rf -- "$dir"
  mkdir -p "$dir"
  cp "$work/ref/$old.mdb" "$dir/kvfdb.mdb"
  local extra=()
  [ "$backup" = 1 ] && extra=(--backup)
  kill_during "$name" "$dir" "$@" "${extra[@]}"

  local why
  if ! why=$(snapshot "$dir/kvfdb.mdb" "$dir/after.txt"); then
    fail "$name" "$why" "$dir"
    return
  fi
  if [ "$status" = 0 ]; then
    cmp -s "$dir/after.txt" "$work/ref/$new.txt" || fail "$name" "finished, but without the new content" "$dir"
  elif [ "$status" = 137 ]; then
    if ! cmp -s "$dir/after.txt" "$work/ref/$old.txt" && ! cmp -s "$dir/after.txt" "$work/ref/$new.txt"; then
      fail "$name" "the table holds neither the old nor the new content" "$dir"
    fi
  else
    fail "$name" "ended with status $status: $(tail -n 3 "$dir/out.txt")" "$dir"
    return
  fi
  if [ "$backup" = 1 ]; then
    if [ -e "$dir/kvfdb.bak" ]; then
      why=$(check_whole "$dir/kvfdb.bak")
      if [ -n "$why" ]; then
        fail "$name" "backup: $why" "$dir"
      elif ! dump "$dir/kvfdb.bak" | cmp -s - "$work/ref/$old.txt"; then
        fail "$name" "the backup does not hold the old content" "$dir"
      fi
    elif [ "$status" = 0 ]; then
      fail "$name" "finished with --backup but left no kvfdb.bak" "$dir"
    fi
  fi
  # Whatever the kill left behind does not stop the next run.
  if ! "$cli" "$@" --db "$dir/kvfdb.mdb" >"$dir/again.txt" 2>&1; then
    fail "$name" "the run after the kill failed: $(tail -n 3 "$dir/again.txt")" "$dir"
    return
  fi
  why=$(check_whole "$dir/kvfdb.mdb")
  if [ -n "$why" ]; then
    fail "$name" "after the second run: $why" "$dir"
  elif ! dump "$dir/kvfdb.mdb" | cmp -s - "$work/ref/$new.txt"; then
    fail "$name" "the run after the kill did not reach the new content" "$dir"
  fi
}

scan_case() {
  local dir=$work/run
  rm -rf -- "$dir"
  mkdir -p "$dir"
  cp "$work/ref/empty.mdb" "$dir/kvfdb.mdb"
  cp "$work/old-report.csv" "$dir/report.csv"
  kill_during scan "$dir" scan --list "$work/scan.lst" --report "$dir/report.csv"
  # An interrupt stops the scan at its next turn: 130 (143 for TERM).
  if [ "$status" != 0 ] && [ "$status" != 137 ] && [ "$status" != 130 ] && [ "$status" != 143 ]; then
    fail scan "ended with status $status: $(tail -n 3 "$dir/out.txt")" "$dir"
    return
  fi
  local why
  if ! why=$(snapshot "$dir/kvfdb.mdb" "$dir/killed.txt"); then
    fail scan "$why" "$dir"
    return
  fi
  local saved
  saved=$(wc -l < "$dir/killed.txt")
  check_report "$dir" "$saved"
  committed_total=$((committed_total + saved))
  if [ "$saved" -gt 0 ] && [ "$saved" -lt "$(wc -l < "$work/ref/scanned.txt")" ]; then
    partial_scans=$((partial_scans + 1))
  fi
  echo "crash-test: the killed scan had saved $saved rows"
  if [ -n "$(LC_ALL=C comm -23 "$dir/killed.txt" "$work/ref/scanned.txt")" ]; then
    fail scan "the killed scan left rows an uninterrupted scan does not write" "$dir"
  fi
  if ! "$cli" scan --list "$work/scan.lst" --db "$dir/kvfdb.mdb" >"$dir/again.txt" 2>&1; then
    fail scan "the rescan failed: $(tail -n 3 "$dir/again.txt")" "$dir"
    return
  fi
  if ! why=$(snapshot "$dir/kvfdb.mdb" "$dir/rescanned.txt"); then
    fail scan "after the rescan: $why" "$dir"
    return
  fi
  local lost
  lost=$(LC_ALL=C comm -23 "$work/ref/scanned.txt" "$dir/rescanned.txt" | wc -l)
  rows_lost=$((rows_lost + lost))
  cmp -s "$dir/rescanned.txt" "$work/ref/scanned.txt" ||
    fail scan "after the rescan the table differs from an uninterrupted scan's ($lost rows missing)" "$dir"
}

printf 'an old report\r\n' > "$work/old-report.csv"
for ((i = 1; i <= iterations; i++)); do
  backup=$((i % 2))
  scan_case
  SIGNAL=INT scan_case
  bulk_case clear-all imported cleared-all "$backup" clear --all --yes
  bulk_case clear-keep imported cleared-keep $((1 - backup)) clear --keep-intersections --yes
  bulk_case import scanned imported "$backup" import-fmc --folder "$work/fmc" --yes
done

echo "crash-test: $runs runs, $killed killed before they finished, $failures failures," \
  "$rows_lost scanned rows lost; killed scans had saved $committed_total rows," \
  "$partial_scans of them part of the table"
[ "$failures" = 0 ]
