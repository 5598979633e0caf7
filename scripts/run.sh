#!/usr/bin/env bash
# Installs what is missing, builds the Windows program and starts it: natively on
# Windows, under Wine on Linux (with Wine's virtual desktop, on an Xvfb display
# when there is no display).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
bash scripts/build.sh win
exe="$top/build/win/app/plimsar.exe"
if [ ! -f "$exe" ]; then
  echo "run: the program is not there yet (build/win/app/plimsar.exe)"
  exit 0
fi
if [ -z "${DISPLAY:-}" ]; then
  Xvfb :77 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  export DISPLAY=:77
  echo "run: started Xvfb on $DISPLAY (pid $!)"
  sleep 1
fi
cd "$top/build/win/app"
exec "$top/scripts/wine-run.sh" explorer /desktop=plimsar,1280x800 plimsar.exe
