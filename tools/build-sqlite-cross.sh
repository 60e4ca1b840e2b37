#!/usr/bin/env bash
# Builds SQLite for another target from Debian's own source package of
# sqlite3: the amalgamation is made natively, then cross-compiled into a
# static library. Usage: tools/build-sqlite-cross.sh DEST [TRIPLE]
# TRIPLE is a MinGW-w64 target, i686-w64-mingw32 (the default, 32-bit) or
# x86_64-w64-mingw32, or i686-linux-gnu (the 32-bit Linux build whose
# tests run under qemu-i386). DEST is a cache: it is kept while it holds a
# library for the same target, and rebuilt otherwise.
set -euo pipefail
usage="usage: build-sqlite-cross.sh DEST [i686-w64-mingw32|x86_64-w64-mingw32|i686-linux-gnu]"
dest=$(realpath -m "${1:?$usage}")
triple=${2:-i686-w64-mingw32}
case "$triple" in
  i686-w64-mingw32 | x86_64-w64-mingw32) cc=$triple-gcc-posix ;;
  i686-linux-gnu) cc=$triple-gcc ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
# 32-bit x86 computes in SSE2 as the 64-bit builds do (see cmake/i686-sse2.cmake).
cflags=(-O2)
case "$triple" in
  i686-*) cflags+=(-msse2 -mfpmath=sse) ;;
esac
# A static Linux program cannot dlopen anyway; Pilvane loads no extensions.
if [ "$triple" = i686-linux-gnu ]; then
  cflags+=(-DSQLITE_OMIT_LOAD_EXTENSION)
fi
if [ -f "$dest/lib/libsqlite3.a" ] && [ -f "$dest/include/sqlite3.h" ] &&
  [ "$(cat "$dest/target" 2>/dev/null)" = "$triple" ]; then
  exit 0
fi
rm -rf "$dest/lib" "$dest/include" "$dest/target"

. "$(dirname "$0")/apt-packages.sh" # for $sudo

# apt-get source needs the deb-src lines, which a fresh machine lacks.
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      $sudo tee /etc/apt/sources.list.d/pilvane-deb-src.sources >/dev/null
  else
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      $sudo tee /etc/apt/sources.list.d/pilvane-deb-src.list >/dev/null
  fi
  $sudo apt-get update -qq
fi

work="$dest/src"
rm -rf "$work"
mkdir -p "$work" "$dest/lib" "$dest/include"
cd "$work"
apt-get source -qq sqlite3 >/dev/null 2>&1 || apt-get source sqlite3
srcdir=$(find "$work" -maxdepth 1 -type d -name 'sqlite3-*' | head -n 1)

mkdir -p amalgamation
cd amalgamation
"$srcdir/configure" --disable-tcl >configure.log 2>&1
make sqlite3.c >make.log 2>&1

"$cc" "${cflags[@]}" -c sqlite3.c -o sqlite3.o \
  -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_DEFAULT_FOREIGN_KEYS=0
"$triple-ar" rcs "$dest/lib/libsqlite3.a" sqlite3.o
cp sqlite3.h sqlite3ext.h "$dest/include/"
echo "$triple" >"$dest/target"
echo "SQLite for $triple: $dest/lib/libsqlite3.a"
