# SPDX-License-Identifier: MIT
# Cross build for 64-bit Windows with Debian's mingw-w64 (the -posix
# compilers: std::thread and std::mutex need them) and the libraries of
# scripts/cross/windows-libs.sh, whose folder comes in ZELKAROO_MINGW_PREFIX
# (scripts/cross-build.sh sets it). Everything is linked statically, so the
# game is one .exe (the player's build takes the LGPL libraries from DLLs);
# programs built here run under wine, which is also how CTest runs the unit
# tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(ZELKAROO_MINGW_PREFIX "$ENV{ZELKAROO_MINGW_PREFIX}")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${ZELKAROO_MINGW_PREFIX})
set(CMAKE_PREFIX_PATH ${ZELKAROO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${ZELKAROO_MINGW_PREFIX}/lib/pkgconfig)
# Static libraries need their own dependencies named too.
set(PKG_CONFIG_ARGN --static CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
if("$ENV{ZELKAROO_MINGW_LGPL_DLLS}" STREQUAL "1")
  # The player's build (scripts/package/windows.sh): libsndfile, with mpg123
  # and LAME, from their DLLs (LGPL: a player may put builds of their own in
  # their place); every other library and the C++ run time inside the .exe.
  # CMake links the import libraries it finds by their paths, which -static
  # leaves alone; pkg-config looks in the prefixes' folders first.
  set(CMAKE_PREFIX_PATH ${ZELKAROO_MINGW_PREFIX}/dll ${ZELKAROO_MINGW_PREFIX})
endif()
# zlib comes with an import library for its DLL beside the archive: the
# archive it is, so that the .exe needs no DLL beyond Windows' own.
set(ZLIB_USE_STATIC_LIBS ON)
# Debian's opus is built with _FORTIFY_SOURCE, whose checks mingw keeps in libssp.
set(CMAKE_C_STANDARD_LIBRARIES "-l:libssp.a" CACHE STRING "")
set(CMAKE_CXX_STANDARD_LIBRARIES "-l:libssp.a" CACHE STRING "")

# A wine prefix of the build's own, so that a build never touches ~/.wine
# (scripts/cross-build.sh sets it up once before the build).
# No installer of .NET or the HTML engine is offered either, should wine
# update the prefix, nor are menu entries made.
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=d wine)
