#!/usr/bin/env bash
# Puts two small, real Microsoft Jet databases that Debian ships as examples
# into DEST-DIR, for the tests that read Jet files:
#   testodbc.mdb  Jet 3, table FPdev (8 rows, primary key id), from the
#                 Free Pascal database units (fp-units-db)
#   Monitor.mdb   Jet 4, table Monitor_Authenticate, from mrtg-contrib
# The packages are only downloaded and unpacked in a temporary folder, never
# installed, so no root is needed. Files already in DEST-DIR are kept.
# Exits 77 (a skipped test to CTest) when the packages cannot be had.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 DEST-DIR" >&2
  exit 2
fi
dest=$1
mkdir -p "$dest"
if [ -s "$dest/testodbc.mdb" ] && [ -s "$dest/Monitor.mdb" ]; then
  echo "Jet fixtures already in $dest"
  exit 0
fi

skip() {
  echo "fetch-jet-fixtures: $*; the tests on real Jet files are skipped." >&2
  exit 77
}

for tool in apt-get apt-cache dpkg-deb gzip; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# fp-units-db only depends on the versioned package that holds the files.
fpdb=$(apt-cache depends fp-units-db 2>/dev/null | sed -n 's/^ *Depends: \(fp-units-db-[0-9.]*\)$/\1/p' | head -n 1)
[ -n "$fpdb" ] || skip "apt knows no package fp-units-db (run apt-get update?)"

if ! (cd "$work" && timeout 300 apt-get download -q "$fpdb" mrtg-contrib); then
  skip "apt-get download $fpdb mrtg-contrib failed (offline?)"
fi
for deb in "$work"/*.deb; do
  dpkg-deb -x "$deb" "$work/root"
done

testodbc=$(find "$work/root" -name testodbc.mdb.gz -print -quit)
monitor=$(find "$work/root" -name Monitor.mdb -print -quit)
if [ -z "$testodbc" ] || [ -z "$monitor" ]; then
  echo "fetch-jet-fixtures: the packages no longer hold testodbc.mdb.gz and Monitor.mdb" >&2
  exit 1
fi

# Each file takes its name only once it is whole.
gzip -dc "$testodbc" >"$dest/testodbc.mdb.part"
mv "$dest/testodbc.mdb.part" "$dest/testodbc.mdb"
cp "$monitor" "$dest/Monitor.mdb.part"
mv "$dest/Monitor.mdb.part" "$dest/Monitor.mdb"
echo "Jet fixtures in $dest: testodbc.mdb, Monitor.mdb"
