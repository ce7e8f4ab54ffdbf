#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libraries the game needs for 64-bit Windows that Debian does not
# package for mingw-w64, from Debian's own source packages (apt-get source),
# and prints the folder they are installed in. Every library is built as a
# static archive (the headless game and its tests are one .exe); the LGPL
# ones (libsndfile, mpg123, LAME) are built as DLLs too, for the player's
# build, so that a player can put builds of their own in their place.
#
#   scripts/cross/windows-libs.sh        -> e.g. ~/.cache/zelkaroo/mingw-posix-1a2b3c4d
#
# zlib comes as a Debian package (libz-mingw-w64-dev). The cache folder is
# named after this script and the source versions, so a change to either
# builds anew and an unchanged one costs nothing (CI keeps ~/.cache).
# apt-get source needs deb-src entries: where there are none, they are made
# from the deb entries already configured.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
host=x86_64-w64-mingw32
packages=(libogg libvorbis flac opus lame mpg123 libsndfile libsamplerate libpng1.6 libsdl2 googletest cli11)
# The mirror holds no files of bookworm's libinih source: it comes from the
# next release's sources (the same one-file library, a few fixes on).
next_release=trixie
next_packages=(libinih)

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
log() { echo "windows-libs: $*" >&2; }

have_sources() { apt-cache showsrc libogg 2>/dev/null | grep -q '^Version:'; }
if ! have_sources; then
    log "adding deb-src entries beside the configured deb entries"
    shopt -s nullglob
    for f in /etc/apt/sources.list.d/*.sources; do
        grep -q '^Types:.*deb-src' "$f" && continue
        sed 's/^Types: deb$/Types: deb-src/' "$f" | $sudo tee "${f%.sources}-src.sources" >/dev/null
    done
    if [[ -f /etc/apt/sources.list ]]; then
        grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
            $sudo tee /etc/apt/sources.list.d/zelkaroo-src.list >/dev/null
    fi
    $sudo apt-get -o DPkg::Lock::Timeout=600 update >&2
fi
need=(dpkg-dev cmake ninja-build make flex bison g++-mingw-w64-x86-64-posix libz-mingw-w64-dev)
missing=()
for p in "${need[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    $sudo apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}" >&2
fi

cache="${XDG_CACHE_HOME:-$HOME/.cache}/zelkaroo"

# The next release's source index, in an apt state of our own beside the
# cache (the system's apt configuration is left as it is): deb-src entries
# for the same archives as the configured release, one release on.
next_state="$cache/apt-$next_release"
next_apt=(-o "Dir::Etc::SourceList=$next_state/sources.list" -o "Dir::Etc::SourceParts=$next_state/none"
    -o "Dir::State::Lists=$next_state/lists" -o "Dir::Cache=$next_state/cache")
refresh_next() {
    local codename
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    mkdir -p "$next_state/lists/partial" "$next_state/none" "$next_state/cache/archives/partial"
    apt-get indextargets --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT)' |
        awk -v r="$codename" -v n="$next_release" '$1 == "deb" && $3 == r { print "deb-src", $2, n, $4 }' |
        sort -u >"$next_state/sources.list"
    [[ -s "$next_state/sources.list" ]] || { log "no deb entry for $codename to derive $next_release from"; return 1; }
    apt-get "${next_apt[@]}" update >&2
}
compgen -G "$next_state/lists/*Sources" >/dev/null || refresh_next

versions=""
for p in "${packages[@]}"; do
    versions+="$p=$(apt-cache showsrc "$p" | sed -n 's/^Version: //p' | sort -urV | head -n 1);"
done
for p in "${next_packages[@]}"; do
    versions+="$p=$(apt-cache "${next_apt[@]}" showsrc "$p" | sed -n 's/^Version: //p' | sort -urV | head -n 1);"
done
key="$( (echo "$versions"; cat "$0") | sha256sum | cut -c1-12)"
prefix="$cache/mingw-posix-$key"
if [[ -f "$prefix/.complete" ]]; then
    echo "$prefix"
    exit 0
fi
rm -rf "$prefix"
mkdir -p "$prefix"
# Every configure and CMake build below finds the libraries built here, never the host's.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
work="$(mktemp -d "${TMPDIR:-/tmp}/zelkaroo-windows-libs-XXXXXX")"
trap 'rm -rf "$work"' EXIT

toolchain="$work/toolchain.cmake"
cat >"$toolchain" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $host-gcc-posix)
set(CMAKE_CXX_COMPILER $host-g++-posix)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$host $prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

# fetch PACKAGE [APT-OPTIONS...]: its Debian source unpacked in
# $work/src-PACKAGE; the newest version the mirror has (an index can be ahead
# of the files for a moment). A missing upstream signature (.asc) is no
# loss: apt checks every file it fetches against the signed index.
fetch() {
    local package="$1" version
    shift
    for version in $(apt-cache "$@" showsrc "$package" | sed -n 's/^Version: //p' | sort -urV); do
        rm -rf "$work/$package"_* "$work/src-$package"
        (cd "$work" && apt-get "$@" source --download-only "$package=$version" >&2) || true
        if dpkg-source --no-check -x "$work/$package"_*.dsc "$work/src-$package" >/dev/null 2>&1; then
            # Its licence as Debian states it, and the source it was built
            # from, for the player's download (THIRD_PARTY.md).
            mkdir -p "$prefix/share/licenses/$package"
            cp "$work/src-$package/debian/copyright" "$prefix/share/licenses/$package/copyright"
            echo "$package $version" >>"$prefix/share/licenses/SOURCES"
            return 0
        fi
    done
    log "no source of $package could be fetched"
    return 1
}

# build PACKAGE [CMAKE-ARGS...]: the Debian source, configured with CMake, as
# a static library; ZELKAROO_SHARED=1 before it builds the DLL instead (from
# the source already fetched).
build() {
    local package="$1" src name="$1" shared=OFF
    shift
    if [[ "${ZELKAROO_SHARED:-0}" == 1 ]]; then
        shared=ON
        name="$package-shared"
    else
        fetch "$package"
    fi
    log "building $name"
    src="$work/src-$package"
    cmake -S "$src" -B "$work/build-$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=$shared \
        -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_TESTING=OFF "$@" >"$work/$name.log" 2>&1 ||
        { cat "$work/$name.log" >&2; return 1; }
    cmake --build "$work/build-$name" -j "$(nproc)" >>"$work/$name.log" 2>&1 &&
        cmake --install "$work/build-$name" >>"$work/$name.log" 2>&1 ||
        { tail -n 40 "$work/$name.log" >&2; return 1; }
}

# autobuild PACKAGE [CONFIGURE-ARGS...]: the Debian source, with its configure
# script (Debian's opus ships no complete CMake build), as a static library
# (--enable-shared among the arguments: the DLL as well).
autobuild() {
    local package="$1" src
    shift
    log "building $package"
    [[ -d "$work/src-$package" ]] || fetch "$package"
    src="$work/src-$package"
    (cd "$src" && ./configure --host=$host --prefix="$prefix" --disable-shared --enable-static \
        CC=$host-gcc-posix "$@" >"$work/$package.log" 2>&1 &&
        make -j "$(nproc)" >>"$work/$package.log" 2>&1 && make install >>"$work/$package.log" 2>&1) ||
        { tail -n 40 "$work/$package.log" >&2; return 1; }
}

# inih: one C file, compiled as Debian's build does it (the handler is told
# the line number), with the pkg-config file its build would install.
inih() {
    local src="$work/src-libinih" version
    log "building libinih"
    fetch libinih "${next_apt[@]}" || { refresh_next && fetch libinih "${next_apt[@]}"; }
    version="$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version | sed 's/-[^-]*$//')"
    $host-gcc-posix -O2 -DINI_HANDLER_LINENO=1 -c "$src/ini.c" -o "$work/ini.o"
    $host-ar rcs "$prefix/lib/libinih.a" "$work/ini.o"
    mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
    cp "$src/ini.h" "$prefix/include/"
    cat >"$prefix/lib/pkgconfig/inih.pc" <<PC
prefix=$prefix
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: inih
Description: simple .INI file parser
Version: $version
Libs: -L\${libdir} -linih
Cflags: -I\${includedir}
PC
}

build libogg -DINSTALL_DOCS=OFF
build libvorbis
# mingw has no _FORTIFY_SOURCE functions (without libssp): flac and opus
# are built without them. libsndfile links FLAC statically, not from a DLL.
build flac -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF \
    -DINSTALL_MANPAGES=OFF -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF
autobuild opus --disable-doc --disable-extra-programs --disable-stack-protector --disable-hardening
# MP3: lame encodes, mpg123 decodes (its own CPU-dispatching decoder, as
# Debian builds it for amd64).
# Without its decoder LAME's DLL cannot export the decoder's functions that
# its list of exports names: they leave the list.
fetch lame
sed -i -e '/^hip_/d' -e '/^lame_decode/d' -e '/^lame_init_old$/d' "$work/src-lame/include/libmp3lame.sym"
autobuild lame --disable-frontend --disable-gtktest --disable-decoder --enable-shared
autobuild mpg123 --with-audio=dummy --with-default-audio=dummy --disable-modules --disable-network \
    --enable-shared
sndfile_args=(-DCMAKE_C_FLAGS=-DFLAC__NO_DLL -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DENABLE_MPEG=ON
    -DINSTALL_MANPAGES=OFF -DENABLE_CPACK=OFF)
build libsndfile "${sndfile_args[@]}"
grep -q 'HAVE_MPEG 1' "$work/build-libsndfile/src/config.h" || { log "libsndfile was built without MP3"; exit 1; }
# The DLL holds the BSD codecs (Ogg, Vorbis, FLAC, Opus) and takes MP3 from
# the DLLs of mpg123 and LAME. Static archives come first on the linker's
# search for the game's headless build (-static); the import libraries for
# the player's build.
# (Debian's opus keeps _FORTIFY_SOURCE's checks, which mingw has in libssp:
# its archive goes into the DLL.)
ZELKAROO_SHARED=1 build libsndfile "${sndfile_args[@]}" -DCMAKE_C_STANDARD_LIBRARIES=-l:libssp.a
grep -q 'HAVE_MPEG 1' "$work/build-libsndfile-shared/src/config.h" || { log "libsndfile's DLL was built without MP3"; exit 1; }
# The DLLs and their import libraries in a folder of their own, dll/: the
# static builds never see them (CMake takes an import library before an
# archive of the same name); the player's build reads dll/lib/pkgconfig first.
mkdir -p "$prefix/dll/bin" "$prefix/dll/lib/pkgconfig"
mv "$prefix"/bin/*.dll "$prefix/dll/bin/"
mv "$prefix"/lib/*.dll.a "$prefix/dll/lib/"
for pc in sndfile libmpg123; do
    sed "s|^libdir=.*|libdir=$prefix/dll/lib|" "$prefix/lib/pkgconfig/$pc.pc" >"$prefix/dll/lib/pkgconfig/$pc.pc"
done
build libsamplerate -DLIBSAMPLERATE_EXAMPLES=OFF -DLIBSAMPLERATE_INSTALL=ON
build libpng1.6 -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF
# SDL 2 for the player's window, static (its licence, Zlib, asks nothing of
# a program that links it so).
build libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
build googletest -Dgtest_disable_pthreads=OFF
build cli11 -DCLI11_BUILD_TESTS=OFF -DCLI11_BUILD_EXAMPLES=OFF -DCLI11_BUILD_DOCS=OFF
inih
touch "$prefix/.complete"
log "installed in $prefix"
echo "$prefix"
