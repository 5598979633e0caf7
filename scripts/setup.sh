#!/usr/bin/env bash
# Installs from Debian's archive what one purpose needs, and nothing more.
# Idempotent: when everything is there it only checks and returns.
#   scripts/setup.sh native    the native program: build tools, GTK 3, WebKitGTK, libcurl, PCRE2
#   scripts/setup.sh wine      the Windows program under Wine: adds MinGW-w64, Wine, PCRE2's sources
#   scripts/setup.sh test      every flavour and its tests (what scripts/test.sh needs)
#   scripts/setup.sh package   the packages and their checks (what scripts/package.sh needs)
#   scripts/setup.sh           all of the above
set -euo pipefail
here=$(dirname "$0")

# The native program: its compiler and build tools, its libraries, the icon
# drawing of its build and the fonts of its Chinese texts.
native=(
  g++ cmake ninja-build pkg-config python3 curl librsvg2-bin fonts-wqy-microhei
  libgtk-3-dev libwebkit2gtk-4.1-dev libcurl4-openssl-dev libpcre2-dev libtomlplusplus-dev
)
# The Windows program, cross-built and run under Wine.
wine=(
  mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix icoutils dpkg-dev
  wine wine64
)
# The tests: GoogleTest, Google Benchmark, the HTTPS fixtures, the X display, the
# window manager and the tools that drive and look at windows.
test=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev libssl-dev openssl procps
  xvfb xdotool x11-utils imagemagick openbox wmctrl dbus time
)
# The packages and their checks.
package=(
  debhelper dpkg-dev fakeroot lintian desktop-file-utils appstream nsis zip
)

purposes=("$@")
[ ${#purposes[@]} -gt 0 ] || purposes=(test package)
packages=() pcre2_source=no
for purpose in "${purposes[@]}"; do
  case "$purpose" in
    native) packages+=("${native[@]}") ;;
    wine) packages+=("${native[@]}" "${wine[@]}"); pcre2_source=yes ;;
    # The tests and the packages build and run both flavours.
    test) packages+=("${native[@]}" "${wine[@]}" "${test[@]}"); pcre2_source=yes ;;
    package) packages+=("${native[@]}" "${wine[@]}" "${test[@]}" "${package[@]}"); pcre2_source=yes ;;
    *) echo "setup: unknown purpose $purpose (native, wine, test or package)" >&2; exit 2 ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

# PCRE2's sources for the Windows flavour, from Debian's source package.
if [ "$pcre2_source" = yes ]; then
  bash "$here/fetch-pcre2-source.sh"
fi
