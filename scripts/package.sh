#!/usr/bin/env bash
# Builds every package into build/packages/, installing what it needs first:
#   plimsar_<version>_amd64.deb       the native program, built by dpkg-buildpackage from debian/
#   plimsar-<version>-setup.exe       the Windows installer (NSIS)
#   plimsar-<version>-win64.zip       the portable Windows program
# The version is the project's (the top-level CMakeLists.txt), written nowhere else.
#   scripts/package.sh [deb|win]...   only the packages named (default: all)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(deb win)

bash scripts/setup.sh package

version=$(sed -n 's/^project(plimsar VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package: no version in CMakeLists.txt" >&2; exit 1; }
out=$top/build/packages
work=$out/work
mkdir -p "$out"

build_deb() {
  # dpkg-buildpackage works on a copy of the committed tree (its results land
  # beside the tree, and the copy gets the changelog of this version).
  local src=$work/plimsar-$version
  rm -rf "$work"
  mkdir -p "$src"
  git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$src"
  cat > "$src/debian/changelog" <<CHANGELOG
plimsar ($version) unstable; urgency=medium

  * Release $version.

 -- The Plimsar developers <plimsar@users.noreply.github.com>  $(date -R -u -d @"$(git log -1 --format=%ct)")
CHANGELOG
  (cd "$src" && dpkg-buildpackage -b -us -uc --no-sign >"$work/dpkg-buildpackage.log" 2>&1) || {
    tail -40 "$work/dpkg-buildpackage.log" >&2
    echo "package: dpkg-buildpackage failed (log: $work/dpkg-buildpackage.log)" >&2
    exit 1
  }
  cp "$work/plimsar_${version}_amd64.deb" "$out/"
  echo "package: $out/plimsar_${version}_amd64.deb"
}

build_win() {
  # The MinGW build of the test flavour (scripts/build.sh win) already has the
  # program; its install rules give the files, stripped of debugging data.
  bash scripts/build.sh win
  local stage=$out/win-stage
  rm -rf "$stage"
  cmake --install build/win --prefix "$stage" >/dev/null
  x86_64-w64-mingw32-strip "$stage/plimsar.exe"
  rm -f "$out/plimsar-$version-setup.exe" "$out/plimsar-$version-win64.zip"
  makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DICON="$top/build/win/generated/plimsar.ico" \
    -DOUTFILE="$out/plimsar-$version-setup.exe" packaging/plimsar.nsi
  echo "package: $out/plimsar-$version-setup.exe"
  (cd "$stage" && zip -q -X -r "$out/plimsar-$version-win64.zip" .)
  echo "package: $out/plimsar-$version-win64.zip"
}

for kind in "${kinds[@]}"; do
  case "$kind" in
    deb) build_deb ;;
    win) build_win ;;
    *) echo "package: unknown package $kind (deb or win)" >&2; exit 2 ;;
  esac
done
