#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows downloads (scripts/package.sh windows runs this): the window
# build for 64-bit Windows, cross-built with Debian's mingw-w64 and the
# libraries of scripts/cross/windows-libs.sh, then
#
#   Zelkaroo-VERSION-windows-x64.zip         the game to unpack anywhere and run
#   Zelkaroo-VERSION-windows-x64-setup.exe   its installer (NSIS, Debian's nsis)
#
# in build-windows-package/package/. Both hold the same files: zelkaroo.exe,
# the LGPL libraries' DLLs it loads (libsndfile, mpg123, LAME: a player may
# put builds of their own in their place), the shipped title picture and
# font beside it, the licences and a README for players. The path of each
# file made goes to the file named by $ZELKAROO_PACKAGE_MADE (and to
# standard output without it). ZELKAROO_WERROR=ON makes warnings errors.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ZELKAROO_WINDOWS_PACKAGE_BUILD:-$root/build-windows-package}"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
host=x86_64-w64-mingw32

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
missing=()
for p in cmake ninja-build pkg-config g++-mingw-w64-x86-64-posix libcli11-dev nsis; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  $sudo apt-get -o DPkg::Lock::Timeout=600 update >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y \
    --no-install-recommends "${missing[@]}" >&2
fi
prefix="$("$root/scripts/cross/windows-libs.sh")"
export ZELKAROO_MINGW_PREFIX="$prefix" ZELKAROO_MINGW_LGPL_DLLS=1

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$host.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DZELKAROO_WINDOW=ON -DZELKAROO_TESTS=OFF -DZELKAROO_BENCH=OFF \
  ${ZELKAROO_WERROR:+-DZELKAROO_WERROR=$ZELKAROO_WERROR} >/dev/null
cmake --build "$build" -j "$jobs" --target zelkaroo >&2
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
name="Zelkaroo-$version-windows-x64"

# --- The files, as they lie in the zip and in the installed folder.
stage="$build/stage/$name"
rm -rf "$build/stage" "$build/package"
mkdir -p "$stage/licenses" "$build/package"
$host-strip -o "$stage/zelkaroo.exe" "$build/zelkaroo.exe"
# Each DLL the program loads, and theirs, from the libraries' build; any
# other must be one every Windows has.
system='^(KERNEL32|USER32|GDI32|WINMM|IMM32|OLE32|OLEAUT32|VERSION|ADVAPI32|SETUPAPI|SHELL32|SHLWAPI|MSVCRT|WS2_32|CFGMGR32)\.DLL$'
queue=("$stage/zelkaroo.exe")
while [[ ${#queue[@]} -gt 0 ]]; do
  file="${queue[0]}"
  queue=("${queue[@]:1}")
  for dll in $($host-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
    [[ -e "$stage/$dll" ]] && continue
    if [[ -f "$prefix/dll/bin/$dll" ]]; then
      $host-strip -o "$stage/$dll" "$prefix/dll/bin/$dll"
      queue+=("$stage/$dll")
    elif ! tr 'a-z' 'A-Z' <<<"$dll" | grep -qE "$system"; then
      echo "windows.sh: $(basename "$file") needs $dll, which is neither built here nor part of Windows" >&2
      exit 1
    fi
  done
done
for lgpl in libsndfile.dll libmpg123-0.dll libmp3lame-0.dll; do
  [[ -f "$stage/$lgpl" ]] || { echo "windows.sh: zelkaroo.exe does not load $lgpl" >&2; exit 1; }
done
cp "$root/data/zelkaroo.002" "$root/data/zelkaroo.003" "$stage/"
# Text files as Windows' editors expect them.
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }
crlf "$root/data/windows/README.txt" "$stage/README.txt"
crlf "$root/LICENSE" "$stage/LICENSE.txt"
crlf "$root/THIRD_PARTY.md" "$stage/THIRD_PARTY.txt"
crlf "$root/CHANGELOG.md" "$stage/CHANGELOG.txt"
crlf "$root/pc/video/ROM_FONT_LICENSE.md" "$stage/ROM_FONT_LICENSE.txt"
# Each library's licence as Debian's source package states it, the source
# versions it was built from, and the mingw-w64 run time's.
for dir in "$prefix"/share/licenses/*/; do
  [[ -f "$dir/copyright" ]] || continue  # (SDL 2 installs its own licence there too)
  package="$(basename "$dir")"
  case "$package" in googletest) continue ;; esac  # builds the tests only
  crlf "$dir/copyright" "$stage/licenses/$package.txt"
done
crlf <(grep -v '^googletest ' "$prefix/share/licenses/SOURCES") "$stage/licenses/SOURCES.txt"
crlf /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/licenses/mingw-w64.txt"
crlf /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licenses/gcc-runtime.txt"
crlf /usr/share/doc/libz-mingw-w64-dev/copyright "$stage/licenses/zlib.txt"
# The LGPL libraries go out as DLLs with the source they were built from:
# their Debian source packages, of the versions SOURCES names, in sources\
# (what a player needs to change and rebuild them).
mkdir -p "$stage/sources"
for package in libsndfile mpg123 lame; do
  from="$(sed -n "s/^$package //p" "$prefix/share/licenses/SOURCES" | tail -n 1)"
  [[ -n "$from" ]] || { echo "windows.sh: no source version of $package in SOURCES" >&2; exit 1; }
  # (A missing upstream signature, .asc, makes apt-get fail though the
  # source is all there: apt checks each file against the signed index.)
  (cd "$stage/sources" && apt-get -o DPkg::Lock::Timeout=600 source --download-only \
    "$package=$from" >/dev/null 2>&1) || true
  if ! ls "$stage/sources/${package}_"*.dsc >/dev/null 2>&1 ||
     ! ls "$stage/sources/${package}_"*.orig.tar.* >/dev/null 2>&1; then
    echo "windows.sh: the source of $package $from could not be fetched" >&2
    exit 1
  fi
done
# The licences those files name by their Debian path.
for text in LGPL-2 LGPL-2.1 GPL-3; do
  crlf "/usr/share/common-licenses/$text" "$stage/licenses/$text.txt"
done

# --- The zip: one folder, the same bytes for the same files.
zip="$build/package/$name.zip"
(cd "$build/stage" && find "$name" -type f | LC_ALL=C sort >"$build/zip-files" &&
  cmake -E tar cf "$zip" --format=zip "--mtime=2000-01-01 00:00:00 UTC" --files-from="$build/zip-files")

# --- The installer: the same files, listed for the installer and, in the
# reverse order, for the uninstaller (which removes those and nothing else).
nsis="$build/nsis"
mkdir -p "$nsis"
: >"$nsis/files.nsh"
: >"$nsis/unfiles.nsh"
(cd "$stage" && find . -type d | LC_ALL=C sort) | while IFS= read -r dir; do
  rel="${dir#./}"
  [[ "$dir" == . ]] && rel=""
  win="${rel//\//\\}"
  echo "SetOutPath \"\$INSTDIR${win:+\\$win}\"" >>"$nsis/files.nsh"
  find "$stage/$rel" -maxdepth 1 -type f | LC_ALL=C sort | while IFS= read -r file; do
    base="$(basename "$file")"
    echo "File \"$file\"" >>"$nsis/files.nsh"
    echo "Delete \"\$INSTDIR${win:+\\$win}\\$base\"" >>"$nsis/unfiles.nsh"
  done
done
(cd "$stage" && find . -mindepth 1 -type d | LC_ALL=C sort -r) | while IFS= read -r dir; do
  win="${dir#./}"
  echo "RMDir \"\$INSTDIR\\${win//\//\\}\"" >>"$nsis/unfiles.nsh"
done
setup="$build/package/$name-setup.exe"
IFS=. read -r major minor patch <<<"$version"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION4="$major.$minor.$patch.0" \
  -DOUTFILE="$setup" -DSTAGE="$stage" -DFILES="$nsis/files.nsh" -DUNFILES="$nsis/unfiles.nsh" \
  -DICON="$root/data/windows/zelkaroo.ico" "$root/data/windows/zelkaroo.nsi" >&2

for file in "$zip" "$setup"; do
  if [[ -n "${ZELKAROO_PACKAGE_MADE:-}" ]]; then
    echo "$file" >>"$ZELKAROO_PACKAGE_MADE"
  else
    echo "$file"
  fi
done
