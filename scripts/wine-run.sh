#!/usr/bin/env bash
# Runs a Windows program under Wine in the prefix of the build tree it belongs to.
# Used as the CMake cross-compiling emulator, so ctest runs Windows tests with it.
# The prefix is made on first use; Mono and Gecko are never installed.
set -euo pipefail

find_build_root() {
  local d
  d=$(cd "$1" && pwd)
  while [ "$d" != "/" ]; do
    if [ -f "$d/CMakeCache.txt" ]; then echo "$d"; return 0; fi
    d=$(dirname "$d")
  done
  return 1
}

if [ -z "${WINEPREFIX:-}" ]; then
  root=$(find_build_root "$PWD" || find_build_root "$(dirname "$1")" || true)
  [ -n "$root" ] || { echo "wine-run: no build tree around $PWD" >&2; exit 2; }
  export WINEPREFIX="$root/wineprefix"
fi
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree=d;mshtml=d;winemenubuilder.exe=d"}
export WINEARCH=win64

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  # Two test processes may start at once: one makes the prefix, the other waits.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
    # Chinese text: link the default UI fonts to WenQuanYi Micro Hei.
    for f in "Tahoma" "Microsoft Sans Serif" "SimSun" "MS Shell Dlg" "MS Shell Dlg 2"; do
      wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
        /v "$f" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1 || true
    done
    # "宋体" (SimSun) is what the forms ask for; substitute the installed CJK font.
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
      /v 'SimSun' /t REG_SZ /d 'WenQuanYi Micro Hei' /f >/dev/null 2>&1 || true
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
      /v '宋体' /t REG_SZ /d 'WenQuanYi Micro Hei' /f >/dev/null 2>&1 || true
    wineserver -w || true
  fi
  flock -u 9
fi

exec wine "$@"
