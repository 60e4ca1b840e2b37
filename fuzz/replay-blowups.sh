#!/usr/bin/env bash
# Replays the memory blowups of make-blowups.sh through the readers with a
# 256 MiB limit, then removes them (they are tens of megabytes).
#
#   fuzz/replay-blowups.sh REPLAY_DIR    (the build's fuzz folder)
set -euo pipefail
replay=${1:?usage: replay-blowups.sh REPLAY_DIR}
out=$(mktemp -d "${TMPDIR:-/tmp}/pilvane-blowups-XXXXXX")
trap 'rm -rf -- "$out"' EXIT
"$(dirname "$0")/make-blowups.sh" "$out" 12 10000000 1 >/dev/null
status=0
"$replay/pilvane-replay-listfile" -rss_limit_mb=256 "$out/list-cr.lst" || status=1
# The replay holds the file itself (96 MiB); the reader may add little to it.
"$replay/pilvane-replay-listfile" -rss_limit_mb=256 "$out/list-long-line.lst" || status=1
"$replay/pilvane-replay-bgl" -rss_limit_mb=256 "$out/bgl-b-chain.bgl" || status=1
exit $status
