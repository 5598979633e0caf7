#!/usr/bin/env bash
# Configures and builds one flavour: native (sanitized, for tests), win (MinGW-w64),
# or bench (native, optimised, with the benchmarks).
#   scripts/build.sh native|win|bench [extra cmake args...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:?usage: build.sh native|win|bench}
shift
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
case "$flavour" in
  native) args=(-DCMAKE_BUILD_TYPE=Debug -DPLIMSAR_SANITIZE=ON) ;;
  win)    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake") ;;
  bench)  args=(-DCMAKE_BUILD_TYPE=Release -DPLIMSAR_BENCHMARKS=ON -DPLIMSAR_TESTS=OFF) ;;
  *) echo "unknown flavour $flavour" >&2; exit 2 ;;
esac
dir=${PLIMSAR_BUILD_DIR:-$top/build/$flavour}
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$dir" "${gen[@]}" "${args[@]}" "$@" >/dev/null
fi
cmake --build "$dir" -j "$(nproc)"
