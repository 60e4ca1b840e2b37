#!/usr/bin/env bash
# Makes the seed corpora under fuzz/corpus/ again with the project's own
# generators: scenery files and a list file from pilvane-make-scenery, the
# demo FMC files, the demo Wine prefix's system.reg. The results are small
# and committed; run this after a generator changes.
#
#   fuzz/make-seeds.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
make_scenery="$build/tools/pilvane-make-scenery"
newer_seeds="$build/fuzz/pilvane-newer-seeds"
for tool in "$make_scenery" "$newer_seeds"; do
  if [ ! -x "$tool" ]; then
    echo "make-seeds: $tool is missing; build the project first" >&2
    exit 1
  fi
done

tmp=$(mktemp -d)
trap 'rm -rf -- "$tmp"' EXIT

# Pieces of the generator's output are exactly what a reader meets.
rm -rf fuzz/corpus/bgl fuzz/corpus/listfile fuzz/corpus/fmc fuzz/corpus/registry
mkdir -p fuzz/corpus/bgl fuzz/corpus/listfile fuzz/corpus/fmc fuzz/corpus/registry

"$make_scenery" "$tmp/scenery" --files 4 --records 48 --padding 0 --duplicates 10 --seed 7 >/dev/null
cp "$tmp"/scenery/scenery_*.bgl fuzz/corpus/bgl/
"$newer_seeds" fuzz/corpus/bgl
# The list names absolute paths of the scratch folder; give them a fixed one.
sed "s|$tmp/scenery|/home/pilot/FS2000/Scenery|" "$tmp/scenery/scenery.lst" > fuzz/corpus/listfile/scenery.lst
printf 'C:\\FS2000\\a.bgl\r\nlone\nfeed\rlast without end' > fuzz/corpus/listfile/line-ends.lst

marker=$'\n@@navdata.fmc@@\n'
{ cat demo/fmc/airdata.fmc; printf '%s' "$marker"; cat demo/fmc/navdata.fmc; } > fuzz/corpus/fmc/demo.fmc
cp demo/fmc/navdata.fmc fuzz/corpus/fmc/navdata-only.fmc

tools/make-demo-wineprefix.sh "$tmp/prefix" >/dev/null
cp "$tmp/prefix/system.reg" fuzz/corpus/registry/system.reg
sed 's|^\[Software\\\\Microsoft|[Software\\\\Wow6432Node\\\\Microsoft|' "$tmp/prefix/system.reg" \
  > fuzz/corpus/registry/wow64.reg
# The value in the other forms the reader knows.
{
  printf 'WINE REGISTRY Version 2\n\n'
  printf '[Software\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\6.1] 1700000000\n'
  printf '"Path"=str(2):"C:\\\\Program Files\\\\Microsoft Games\\\\FS2000"\n'
  printf '"Other"=hex(2):43,00,3a,00,5c,00,00,00\n'
  printf '"Size"=dword:000000fa\n'
  printf '@="default"\n'
} > fuzz/corpus/registry/forms.reg

# The odbc target's first byte picks the check (see OdbcFuzz.cpp).
rm -rf fuzz/corpus/odbc
mkdir -p fuzz/corpus/odbc
printf '\000\004\000+12.5e3' > fuzz/corpus/odbc/number-text.bin
printf '\000\002\000 7 ' > fuzz/corpus/odbc/yesno-text.bin
printf '\000\003\001\377\377\377\377\377\377\377\177\002\000' > fuzz/corpus/odbc/text-int.bin
printf '\000\003\002\232\231\231\231\231\231\271\077\006\017' > fuzz/corpus/odbc/text-double.bin
printf '\001\000se;cr}et\000\010pilot\000\044{x}}\000\005 \000' > fuzz/corpus/odbc/mask-built.bin
printf '\002DSN=corvath;UID=pilot;PWD={se;cr}}et}; Password = {a;b};;stray' > fuzz/corpus/odbc/mask-any.bin
printf '\003C:\\Program Files\\Corvath 98\\kvfdb.mdb' > fuzz/corpus/odbc/dbq-plain.bin
printf '\003 C:\\a;b{c}}d\\kvfdb.mdb ' > fuzz/corpus/odbc/dbq-braced.bin
du -sh fuzz/corpus
