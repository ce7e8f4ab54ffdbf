#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up what the browser build needs, from Debian alone: the emscripten
# toolchain, CLI11's headers, and zlib built for WebAssembly from Debian's
# source package (cached outside the clone; a few seconds the first time).
# With --test, also node and npm for the page's test in a real Chromium.
# Prints the zlib prefix on the last line of its output.
set -euo pipefail
want_test=0
[[ "${1:-}" == "--test" ]] && want_test=1

apt_install() {
  local sudo=()
  [[ "$(id -u)" -ne 0 ]] && sudo=(sudo)
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "$@" >&2
}

missing=()
for pkg in emscripten libcli11-dev cmake ninja-build dpkg-dev; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || missing+=("$pkg")
done
if ((want_test)); then
  command -v node >/dev/null || missing+=(nodejs)
  command -v npm >/dev/null || missing+=(npm)
  command -v chromium >/dev/null || missing+=(chromium)
fi
if ((${#missing[@]})); then
  [[ "$(id -u)" -ne 0 ]] && sudo_cmd=sudo || sudo_cmd=
  $sudo_cmd apt-get -o DPkg::Lock::Timeout=600 update >&2
  apt_install "${missing[@]}"
fi

# Debian's source packages: apt-get source needs deb-src entries beside the
# deb ones.
add_source_entries() {
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return
  fi
  local sudo=()
  [[ "$(id -u)" -ne 0 ]] && sudo=(sudo)
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${sudo[@]}" tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
  else
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      "${sudo[@]}" tee /etc/apt/sources.list.d/debian-src.list >/dev/null
  fi
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update >&2
}

# Downloads a source package into DIR: the newest version the mirror still
# holds (a security update's files can be gone from a snapshot mirror).
fetch_source() {
  local name="$1" dir="$2" version
  for version in $(apt-cache showsrc "$name" | awk '/^Version:/ {print $2}' | sort -Vru); do
    (cd "$dir" && apt-get source --download-only "$name=$version" >&2) && return 0
    rm -f "$dir"/*
  done
  echo "web-deps: no source of $name could be downloaded" >&2
  return 1
}

cache="${ZELKAROO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zelkaroo}/web"
emversion="$(dpkg-query -W -f='${Version}' emscripten)"
zlib_prefix="$cache/zlib-em$emversion"
if [[ ! -f "$zlib_prefix/lib/libz.a" ]]; then
  add_source_entries
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  fetch_source zlib "$work"
  (cd "$work" && dpkg-source -x ./zlib_*.dsc src >&2)
  export NODE_PATH=/usr/share/nodejs
  (cd "$work/src" && CFLAGS="-O2" emconfigure ./configure --static --prefix="$zlib_prefix" >&2 &&
    emmake make -j"$(nproc)" libz.a >&2 && mkdir -p "$zlib_prefix/lib" "$zlib_prefix/include" &&
    cp libz.a "$zlib_prefix/lib/" && cp zlib.h zconf.h "$zlib_prefix/include/")
fi
echo "$zlib_prefix"
