#!/usr/bin/env bash
# Exits 0 when this kernel runs 32-bit x86 (i386) programs, 1 when it
# refuses them. Kernels of the same machine kind differ here, and on one
# that refuses them, installing Wine's 32-bit part breaks the 64-bit one
# too, so the scripts ask before they install anything for i386. Needs only
# binutils: a minimal static program that exits with 42.
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/probe.s" <<'ASM'
  .globl _start
_start:
  movl $1, %eax
  movl $42, %ebx
  int $0x80
ASM
as --32 -o "$work/probe.o" "$work/probe.s" && ld -m elf_i386 -o "$work/probe" "$work/probe.o" || exit 1
"$work/probe" >/dev/null 2>&1
[ $? -eq 42 ]
