#!/usr/bin/env bash
# Installs what the program it starts needs (only that), builds it and starts it.
#   scripts/run.sh                 the native program (GTK 3 + WebKitGTK) on Linux
#   scripts/run.sh --wine          the Windows program under Wine
#   scripts/run.sh --demo [--wine] the test build against the offline demo: every
#                                  address of the program served on 127.0.0.1 from
#                                  the sample pages (tests/demo/demo_server.py)
#   scripts/run.sh --demo --port N   the same, the demo's server on port N
#   scripts/run.sh --demo --offline  the same with an unreachable probe: the offline box
# On Windows itself, build the win flavour and start build/win/app/plimsar.exe.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

wine=no demo=no offline=no port=""
while [ $# -gt 0 ]; do
  case "$1" in
    --wine) wine=yes ;;
    --demo) demo=yes ;;
    --offline) offline=yes ;;
    --port)
      [ $# -ge 2 ] && [[ "$2" =~ ^[0-9]+$ ]] && [ "$2" -ge 1 ] && [ "$2" -le 65535 ] || {
        echo "run: --port takes a port number (1 to 65535)" >&2; exit 2; }
      port=$2; shift ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) echo "run: unknown argument $1 (try --help)" >&2; exit 2 ;;
  esac
  shift
done
if { [ "$offline" = yes ] || [ -n "$port" ]; } && [ "$demo" = no ]; then
  echo "run: --offline and --port go with --demo" >&2; exit 2
fi

# A window needs a desktop to show on; an invisible one would only hide it. The
# windows and the system-wide keys are X11's: Wayland desktops run them through XWayland.
if [ -z "${DISPLAY:-}" ]; then
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: this Wayland session has no X display: turn on XWayland in the desktop's settings (so that DISPLAY is set) and run this again."
  else
    echo "run: there is no display (DISPLAY is not set): start the program from a desktop session, or with DISPLAY pointing at an X server."
  fi
  exit 1
fi

if [ "$wine" = yes ]; then
  bash scripts/setup.sh wine
else
  bash scripts/setup.sh native
fi

program=plimsar
[ "$demo" = yes ] && program=plimsar_test
if [ "$wine" = yes ]; then
  # The programs alone, without the tests (which need more than Wine and
  # MinGW): build/win-app, apart from the tests' build/win.
  dir=${PLIMSAR_WIN_APP_BUILD_DIR:-$top/build/win-app}
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLIMSAR_TESTS=OFF \
      -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" >/dev/null
  fi
  cmake --build "$dir" --target "$program" -j "$(nproc)"
  exe="$dir/app/$program.exe"
  cd "$dir/app"
  # Wine's virtual desktop gives the program's windows their frames.
  command=("$top/scripts/wine-run.sh" explorer "/desktop=plimsar,1280x800" "$program.exe")
else
  # Only the program, optimised and without the tests: build/app.
  dir=${PLIMSAR_APP_BUILD_DIR:-$top/build/app}
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLIMSAR_TESTS=OFF >/dev/null
  fi
  cmake --build "$dir" --target "$program" -j "$(nproc)"
  exe="$dir/app/$program"
  command=("$exe")
fi
if [ ! -f "$exe" ]; then
  echo "run: the build made no $exe" >&2
  exit 1
fi

set +e
if [ "$demo" = yes ]; then
  demo_args=()
  [ -n "$port" ] && demo_args+=(--port "$port")
  if [ "$offline" = yes ]; then
    # A loopback port nothing listens on.
    closed=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    probe="http://127.0.0.1:$closed/"
    demo_args+=(--probe-url "$probe")
  fi
  reachable=yes
  [ "$offline" = yes ] && reachable=no
  python3 "$top/tests/demo/demo_server.py" "${demo_args[@]}" -- "${command[@]}"
  code=$?
else
  # The program's connectivity probe (ConnectivityProbeUrl in app/config.cpp),
  # opened the way the program opens it: any answer counts, the status does not.
  probe="http://www.163.com/"
  reachable=yes
  curl -s -o /dev/null --max-time 20 "$probe" || reachable=no
  "${command[@]}"
  code=$?
fi
set -e

if [ "$code" -eq 0 ] && [ "$reachable" = no ]; then
  echo "run: the program ended because this machine is offline: $probe cannot be reached."
  if [ "$demo" = no ]; then
    flags=--demo
    [ "$wine" = yes ] && flags="--demo --wine"
    echo "run: to try it without the Internet, start the offline demo: bash scripts/run.sh $flags"
  fi
fi
exit "$code"
