#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's archive. Idempotent:
# when everything is there it only checks and returns.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  wine wine64 xvfb xdotool x11-utils fonts-wqy-microhei imagemagick
  libpcre2-dev libcurl4-openssl-dev libssl-dev openssl curl python3 procps
  libgtk-3-dev libwebkit2gtk-4.1-dev openbox wmctrl dpkg-dev time
)

missing=()
for p in "${packages[@]}"; do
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
bash "$(dirname "$0")/fetch-pcre2-source.sh"
