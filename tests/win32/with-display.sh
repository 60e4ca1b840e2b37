#!/usr/bin/env bash
# Runs a Windows program under Wine on a display: the one given, else a
# virtual one of its own. Wine cannot create windows without a display, and
# a Wine server already running without one (as the other tests leave it)
# never gives its programs one, so the program then gets a throw-away Wine
# prefix, and with it a server, of its own.
set -euo pipefail
if [ -n "${DISPLAY:-}" ]; then
  exec wine "$@"
fi
prefix=$(mktemp -d /tmp/pilvane-wine-display-XXXXXX)
cleanup() {
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
status=0
xvfb-run -a -s "-screen 0 1024x768x24" wine "$@" || status=$?
exit "$status"
