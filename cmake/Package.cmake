# SPDX-License-Identifier: MIT
# The Debian package: `cpack` in a build configured with the install prefix
# /usr (scripts/package.sh does both). Its dependencies are found by
# dpkg-shlibdeps from the libraries the game links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelkaroo)
set(CPACK_PACKAGE_VENDOR "The Zelkaroo port developers")
set(CPACK_PACKAGE_CONTACT "${ZELKAROO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZELKAROO_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DOS arcade game of a worm that crawls by itself")
# (CPack puts the summary first and indents the lines itself.)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Zelkaroo is a small arcade game from MS-DOS, kept exactly as it was. A worm
crawls by itself over a generated 320x200, 256-colour playfield; the left and
right arrow keys turn it. Pills make it grow and shake it about. Walls and its
own body are deadly. Ten speed levels with a top ten each, music from a ripped
audio CD, demos that replay exactly, and a hidden wavy mode.

The game runs on a small emulated PC (VGA, keyboard controller, BIOS, DOS and
the CD-ROM extension), in a resizable 4:3 window with gamepad support.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZELKAROO_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build is packaged for its target's architecture (CPack would name
# the build machine's), as dpkg names it: arm64 for aarch64-linux-gnu.
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -q DEB_HOST_ARCH
    OUTPUT_VARIABLE ZELKAROO_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(ZELKAROO_DEB_ARCH)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ZELKAROO_DEB_ARCH})
  endif()
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/package")
include(CPack)
