#!/usr/bin/env bash
# Fetches Debian's source package of PCRE2 (the library the Windows flavour
# builds with the MinGW toolchain; Debian ships it only for Linux) and unpacks it
# with Debian's patches applied:
#   scripts/fetch-pcre2-source.sh [folder]     (default: build/_sources)
# The source ends up in <folder>/pcre2. apt runs on a private configuration kept
# in <folder>/apt: deb-src entries made from the machine's own apt sources, with
# their own package lists and cache; the machine's apt state is not touched.
# Does nothing when the source is already there.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-$top/build/_sources}
mkdir -p "$root"
root=$(cd "$root" && pwd)
dest=$root/pcre2
[ -f "$dest/.unpacked" ] && exit 0

# Two builds may ask at once: one fetches, the other waits and finds it done.
exec 9>"$root/pcre2.lock"
flock 9
[ -f "$dest/.unpacked" ] && exit 0

apt_dir=$root/apt
mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
rm -f "$apt_dir/sources/"*
# The same archives and suites as the machine's binary entries, for sources.
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed -e 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources/$(basename "$f")"
done
if [ -f /etc/apt/sources.list ]; then
  sed -n -e 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt_dir/sources/sources.list.list"
fi
apt_options=(
  -o Dir::Etc::SourceList=/dev/null
  -o Dir::Etc::SourceParts="$apt_dir/sources"
  -o Dir::State::Lists="$apt_dir/lists"
  -o Dir::Cache="$apt_dir/cache"
  -o APT::Sandbox::User="$(id -un)"
)
apt-get "${apt_options[@]}" -qq update
work=$(mktemp -d "$root/pcre2-fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The newest version the archives hold; an older one when a mirror lacks its files.
fetched=""
for version in $(apt-cache "${apt_options[@]}" showsrc pcre2 | sed -n 's/^Version: //p' | sort -rVu); do
  rm -f "$work"/pcre2_*
  if (cd "$work" && apt-get "${apt_options[@]}" -qq source --download-only "pcre2=$version" >/dev/null 2>&1); then
    fetched=$version
    break
  fi
done
[ -n "$fetched" ] || { echo "fetch-pcre2-source: no version of pcre2 could be fetched" >&2; exit 1; }
# apt checked the files against the signed index; unpack and apply Debian's patches.
dpkg-source --no-check -x "$work"/pcre2_*.dsc "$work/pcre2" >/dev/null
touch "$work/pcre2/.unpacked"
rm -rf "$dest"
mv "$work/pcre2" "$dest"
echo "fetch-pcre2-source: pcre2 $fetched in $dest"
