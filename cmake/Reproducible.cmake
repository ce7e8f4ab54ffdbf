# SPDX-License-Identifier: MIT
# The same sources give the same binary from any folder: source paths that end
# up in the objects (__FILE__, source locations, debug information) are
# written relative to the top of the tree and of the build.
foreach(lang C CXX)
  string(APPEND CMAKE_${lang}_FLAGS
    " -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=" " -ffile-prefix-map=${CMAKE_BINARY_DIR}/=")
endforeach()
