#!/usr/bin/env bash
# Makes the seed corpora under fuzz/corpus/ again with the project's own
# generators: scenery files and a list file from pilvane-make-scenery, the
# demo FMC files, the demo Wine prefix's system.reg; scenery libraries as
# simulators and add-on installers write them. The results are small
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

# Scenery libraries naming the folders the scenery target makes (see
# SceneryFuzz.cpp), in each encoding and line end the reader takes.
rm -rf fuzz/corpus/scenery
mkdir -p fuzz/corpus/scenery
lib=fuzz/corpus/scenery
{
  printf '[General]\r\nTitle=FS9 World Scenery\r\nDescription=FS9 Scenery Data\r\nClean_on_Exit=TRUE\r\n\r\n'
  printf '[Area.001]\r\nTitle=Default Terrain\r\nLocal=Scenery\\World\r\nRemote=\r\nActive=TRUE\r\nRequired=TRUE\r\nLayer=1\r\n\r\n'
  printf '[Area.002]\r\nTitle=Base\r\nTexture_ID=2\r\nLocal=scenery\\base\r\nLayer=2\r\nActive=TRUE\r\n\r\n'
  printf '[Area.003]\r\nTitle=Add-on Scenery\r\nLocal=Addon Scenery\r\nActive=FALSE\r\nLayer=3\r\n\r\n'
  printf '[Area.004]\r\nTitle=Island\r\nLocal=C:\\Addons\\Island\r\nLayer=4\r\nActive=TRUE\r\n'
} > $lib/fs9-crlf.cfg
printf '[Area.1]\nTitle=Twin\nLocal=Scenery/Twin/\nLayer=+3 ; above the base\nActive=1 ; on\n[Area.2]\nTitle=Empty\nLocal=Scenery\\Empty\nLayer=2\n[Area.3]\nTitle=Up\nLocal=..\nLayer=1\n' \
  > $lib/lf-comments.cfg
printf '[Area.10]\rTitle=Caf\351 \200 \rLocal=Scenery\\Caf\351\rActive=TRUE\r[Area.11]\rTitle=Top\rLocal=.\rLayer=32767\r' > $lib/cp1252-cr.cfg
printf '\357\273\277[Area.001]\nTitle=Caf\303\251\nLocal=Scenery\\Caf\303\251\nLayer=1\n[Area.002]\nTitle=Remote only\nRemote=\\\\server\\scenery\nLayer=2\n' \
  > $lib/utf8-bom.cfg
utf16() { iconv -f UTF-8 -t "$1"; }
{
  printf '\377\376'
  printf '[Area.001]\r\nTitle=Welt \342\202\254\r\nLocal=Scenery\\World\r\nLayer=1\r\n[Area.002]\r\nTitle=Aus\r\nLocal=Scenery\\Base\r\nActive=FALSE\r\nLayer=2\r\n' | utf16 UTF-16LE
} > $lib/utf16le.cfg
{
  printf '\376\377'
  printf '[Area.001]\rTitle=\360\237\233\251 Island\rLocal=c:/Addons/Island\rLayer=7\r[Area.002]\rLocal=D:\\Nowhere\rLayer=6\r' | utf16 UTF-16BE
} > $lib/utf16be.cfg
printf '[Area.1]\nLayer=x\n[Area.2]\nActive=maybe\n[Area.3]\nLocal=Scenery\\NoSub\n[Area.4]\nLocal=Missing\\Folder\n[Area.x]\nLocal=Scenery\\World\n[Area.5]\nLocal=Scenery\\World\nLayer=0\n' \
  > $lib/notes.cfg
# Its length a multiple of eight, so that it is read behind comment lines
# too, with its middle CR LF split over the file reader's first two pieces.
a=$'[Area.1]\r\nTitle=Split\r\nLocal=Scenery\\World\r\n;'
b=$'\n[Area.2]\r\nLocal=Scenery\\Base\r\nLayer=2\r\n;'
while [ $(((${#a} + 1) % 4)) -ne 0 ] || [ ${#a} -lt ${#b} ]; do a+=x; done
while [ ${#b} -lt $((${#a} + 1)) ]; do b+=x; done
printf '%s\r%s' "$a" "$b" > $lib/crlf-on-piece-end.cfg
# Areas enough to pass the list's limit of files.
for i in $(seq 1 64); do printf '[Area.%d]\nLocal=Scenery\\Big\n' "$i"; done > $lib/full.cfg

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
