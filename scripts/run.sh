#!/usr/bin/env bash
# Installs what is missing, builds what the program needs and starts it.
#   scripts/run.sh                 the native program (GTK 3 + WebKitGTK) on Linux
#   scripts/run.sh --wine          the Windows program under Wine
#   scripts/run.sh --demo [--wine] the test build against the offline demo: every
#                                  address of the program served on 127.0.0.1 from
#                                  the sample pages (tests/demo/demo_server.py)
#   scripts/run.sh --demo --offline  the same with an unreachable probe: the offline box
# On Windows itself, build the win flavour and start build/win/app/plimsar.exe.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

wine=no demo=no offline=no
for arg in "$@"; do
  case "$arg" in
    --wine) wine=yes ;;
    --demo) demo=yes ;;
    --offline) offline=yes ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    *) echo "run: unknown argument $arg (try --help)" >&2; exit 2 ;;
  esac
done
if [ "$offline" = yes ] && [ "$demo" = no ]; then
  echo "run: --offline goes with --demo" >&2; exit 2
fi

# A window needs a desktop to show on; an invisible one would only hide it.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)."
  echo "run: start the program from a desktop session, or with DISPLAY pointing at an X server."
  exit 1
fi

bash scripts/setup.sh

program=plimsar
[ "$demo" = yes ] && program=plimsar_test
if [ "$wine" = yes ]; then
  dir=${PLIMSAR_BUILD_DIR:-$top/build/win}
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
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
  if [ "$offline" = yes ]; then
    # A loopback port nothing listens on.
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    probe="http://127.0.0.1:$port/"
    demo_args=(--probe-url "$probe")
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
