#!/usr/bin/env bash
# Writes the two inputs that made the readers' memory grow far beyond the
# file's size, at a scale that passes a 256 MiB limit while the fault is
# there (and stays far below it once fixed):
#
#  list-cr.lst     LIST_MIB MiB of carriage returns: every byte an empty
#                  entry, which the list must stop taking at 32,767.
#  list-long-line.lst one line of LIST_LINE_MIB MiB (96 unless set), which
#                  the list must refuse once it passes 32,767 bytes.
#  bgl-b-chain.bgl a header whose airport section B is a chain of BLOCKS
#                  block headers 7 bytes apart, each pointing at records
#                  that are not there.
#  bgl-b-thrash.bgl the same chain with THRASH_BLOCKS blocks that all point
#                  back at the section's start (the shape first seen).
#
#   fuzz/make-blowups.sh OUTDIR [LIST_MIB] [BLOCKS] [THRASH_BLOCKS]
#                                       (defaults 12, 10000000, 1000000)
#
# At the scale first seen: LIST_MIB 50 (2.2 GB), BLOCKS 30000000 (1.3 GB).
set -euo pipefail
out=${1:?usage: make-blowups.sh OUTDIR [LIST_MIB] [BLOCKS] [THRASH_BLOCKS]}
list_mib=${2:-12}
blocks=${3:-10000000}
thrash_blocks=${4:-1000000}
mkdir -p "$out"

head -c $((list_mib * 1024 * 1024)) /dev/zero | tr '\0' '\r' > "$out/list-cr.lst"
{ head -c $((${LIST_LINE_MIB:-96} * 1024 * 1024)) /dev/zero | tr '\0' 'x'; printf '\r\n'; } > "$out/list-long-line.lst"

# Header: 106 bytes, all sections absent but airport section B, which
# starts right behind the header (offset 66 holds 106). Each block header:
# tag 1, the next header 7 bytes on, and where its records lie, measured
# from the section's start. The chain points each block at its own second
# byte, which is no record, so the walk goes straight on to the next header.
# The thrash file points every block at the section's start instead: the
# same walk, but each step moves the reader's window across the file and
# back, so time, not memory, grows with the file (THRASH_BLOCKS).
write_chain() {
  perl -e '
    my ($blocks, $near) = @ARGV;
    binmode STDOUT;
    my $header = "\0" x 106;
    substr($header, 66, 4) = pack("V", 106);
    print $header;
    my $buffer = "";
    for (my $k = 0; $k < $blocks; $k++) {
      $buffer .= pack("C v V", 1, 7, $near ? 7 * $k + 1 : 1);
      if (length($buffer) >= 1 << 20) { print $buffer; $buffer = ""; }
    }
    print $buffer;
  ' "$1" "$2"
}
write_chain "$blocks" 1 > "$out/bgl-b-chain.bgl"
write_chain "$thrash_blocks" 0 > "$out/bgl-b-thrash.bgl"
ls -l "$out"
