#!/usr/bin/env bash
# Installs what is missing, builds both flavours and runs every test: the Windows
# flavour under Wine (with an X display for the windows), then the native flavour
# under AddressSanitizer and UndefinedBehaviorSanitizer, then the packages
# (scripts/package.sh) installed and removed as a user does (needs root).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/setup.sh test package || exit 1
bash scripts/build.sh win || exit 1
bash scripts/build.sh native || exit 1

# A private X display for the window tests; ended by its PID when we leave.
xvfb_pid=""
openbox_pid=""
cleanup() {
  [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  WINEPREFIX="$top/build/win/wineprefix" wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
if [ -z "${PLIMSAR_KEEP_DISPLAY:-}" ]; then
  n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi

# The Windows side writes what the platform's conversions give; the native side
# compares its own codec with it.
export PLIMSAR_WIN_BUILD="$top/build/win"

status=0
echo "== Windows flavour (Wine) =="
(cd build/win && ctest --output-on-failure --timeout 900) || status=1
echo "== Native flavour (ASan + UBSan) =="
# The native windows are checked under a real window manager (keep-above, frames,
# the close box); Wine's virtual desktop above needs none, so it starts here.
if [ -n "${DISPLAY:-}" ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
  openbox >/dev/null 2>&1 &
  openbox_pid=$!
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
(cd build/native && ctest --output-on-failure --timeout 900 -j 2) || status=1
echo "== Packages =="
(bash scripts/package.sh && python3 tests/packages/packages_test.py) || status=1
exit $status
