#!/usr/bin/env bash
# Starts a Windows test program under Wine: $1 is the loader, the rest the
# program and its arguments. Now and then Wine fails to start a program at
# all: the loader exits before the program prints a thing. Such a start is
# tried again, twice at most, and what Wine said is kept in the log; a
# program that printed anything has run, and its outcome stands.
set -uo pipefail
loader=$1
shift
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2 3; do
  "$loader" "$@" >"$out" 2>"$err"
  status=$?
  if [ "$status" -eq 0 ] || [ -s "$out" ] || [ "$attempt" -eq 3 ]; then
    cat "$out"
    cat "$err" >&2
    exit "$status"
  fi
  echo "wine-start: $1 did not start (exit $status, attempt $attempt); Wine said:" >&2
  cat "$err" >&2
done
