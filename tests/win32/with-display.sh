#!/usr/bin/env bash
# Runs a Windows program under Wine on a display: the one given, else a
# virtual one of its own (Wine cannot create windows without one).
set -euo pipefail
if [ -n "${DISPLAY:-}" ]; then
  exec wine "$@"
fi
exec xvfb-run -a -s "-screen 0 1024x768x24" wine "$@"
