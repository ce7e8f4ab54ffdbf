# SPDX-License-Identifier: MIT
# The browser build (emcmake cmake ...): the same game and emulated PC as the
# desktop, on the page's backend in host/web/. The page decodes CD tracks
# with WebAudio and keeps files in IndexedDB, so the libraries the desktop
# reads discs, writes WAV recordings and PNG snapshots with (and inih, for the
# desktop's config file) are not linked;
# the pieces that need them are left out, and host/web/web_stubs.cpp and
# host/headless/audio_out_none.cpp answer for them. The wall clock is the
# page's own (host/web/web_clock.cpp).
file(GLOB ZELKAROO_WEB_SOURCES CONFIGURE_DEPENDS
  program/*/*.cpp numeric/*.cpp
  pc/*.cpp pc/*/*.cpp demo/*.cpp host/common/*.cpp host/headless/*.cpp app/*.cpp host/web/*.cpp)
list(FILTER ZELKAROO_WEB_SOURCES EXCLUDE REGEX
  "/app/main\\.cpp$|/app/submit\\.cpp$|/app/submit_url\\.cpp$|/app/submit_module\\.cpp$|/app/modules\\.cpp$|/app/window_module\\.cpp$|/host/common/config_file\\.cpp$|/pc/cd/cd_audiofile\\.cpp$|/host/headless/audio_out\\.cpp$|/host/common/png\\.cpp$|/pc/bus/wall_clock\\.cpp$|_windows\\.cpp$")

# CLI11 is headers only: Debian's copy, seen alone (the rest of /usr/include
# belongs to the desktop's C library, not to the browser's).
set(ZELKAROO_WEB_INCLUDE "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${ZELKAROO_WEB_INCLUDE}")
if(NOT EXISTS "${ZELKAROO_WEB_INCLUDE}/CLI")
  file(CREATE_LINK /usr/include/CLI "${ZELKAROO_WEB_INCLUDE}/CLI" SYMBOLIC)
endif()

# zlib (the demo files' checksum), built for the browser from Debian's source
# by scripts/web-deps.sh.
set(ZELKAROO_WEB_ZLIB "" CACHE PATH "zlib built for WebAssembly (include/, lib/libz.a)")
if(NOT EXISTS "${ZELKAROO_WEB_ZLIB}/lib/libz.a")
  message(FATAL_ERROR "ZELKAROO_WEB_ZLIB must name zlib built for WebAssembly (scripts/web-deps.sh)")
endif()

# The page goes where a static web host can take it whole; the build's own
# files stay in the build folder.
set(ZELKAROO_WEB_OUT "${CMAKE_BINARY_DIR}/page" CACHE PATH "Where the page is put together")

add_executable(zelkaroo ${ZELKAROO_WEB_SOURCES})
set_target_properties(zelkaroo PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${ZELKAROO_WEB_OUT}"
  LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/host/web/zelkaroo-asyncify.js;${CMAKE_CURRENT_SOURCE_DIR}/host/web/zelkaroo-fsync.js")
target_link_libraries(zelkaroo PRIVATE "${ZELKAROO_WEB_ZLIB}/lib/libz.a")
target_include_directories(zelkaroo PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_include_directories(zelkaroo SYSTEM PRIVATE "${ZELKAROO_WEB_INCLUDE}" "${ZELKAROO_WEB_ZLIB}/include")
target_compile_definitions(zelkaroo PRIVATE
  ZELKAROO_VERSION="${PROJECT_VERSION}" ZELKAROO_GAME_VERSION="${ZELKAROO_GAME_VERSION}"
  ZELKAROO_DATA_DIR="/shipped")
# Program exits unwind as exceptions (DosExit), so exceptions stay on. Whole
# pictures are copied with the memory.copy instruction, which every browser
# with WebAssembly of the last years has.
target_compile_options(zelkaroo PRIVATE -fexceptions -mbulk-memory)
set_source_files_properties(host/web/web_memcmp.cpp PROPERTIES COMPILE_OPTIONS "-fno-builtin")
zelkaroo_warnings(zelkaroo)

# ASYNCIFY lets the machine's waits give the page back its event loop; the
# game itself stays one straight main sequence.
set(ZELKAROO_WEB_EXPORTS 
  "_main,_WebAudioRender,_WebAudioBuffer,_WebCrtWeights,_malloc,_free")
target_link_options(zelkaroo PRIVATE
  -fexceptions -mbulk-memory
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  "--post-js=${CMAKE_CURRENT_SOURCE_DIR}/host/web/zelkaroo-asyncify.js"
  "--js-library=${CMAKE_CURRENT_SOURCE_DIR}/host/web/zelkaroo-fsync.js"
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sENVIRONMENT=web
  -sEXPORTED_FUNCTIONS=${ZELKAROO_WEB_EXPORTS}
  -sEXPORTED_RUNTIME_METHODS=callMain,FS,IDBFS,UTF8ToString
  -lidbfs.js)

# The page around it, its help and licences, and the shipped title picture
# and font beside it.
foreach(page index.html readme.html licences.html zelkaroo.css zelkaroo-keys.js
             zelkaroo-screen.js zelkaroo-files.js zelkaroo-page.js zelkaroo-draw.js
             zelkaroo-paint.js zelkaroo-sound.js)
  configure_file(host/web/${page} ${ZELKAROO_WEB_OUT}/${page} COPYONLY)
endforeach()
# The hall of fame the page offers to send a run to (the player presses a
# button; nothing is sent otherwise). It goes into a string of the page's
# script, so it is a plain address.
set(ZELKAROO_BOARD_URL "" CACHE STRING
  "The hall of fame (zelkaroo-board) the page offers to send runs to: http:// or https://, empty for none")
if(NOT ZELKAROO_BOARD_URL STREQUAL "" AND
   (NOT ZELKAROO_BOARD_URL MATCHES "^https?://[A-Za-z0-9[]" OR
    ZELKAROO_BOARD_URL MATCHES "[ \"'<>`\\\\{}|^\t\r\n]"))
  message(FATAL_ERROR "ZELKAROO_BOARD_URL: '${ZELKAROO_BOARD_URL}' is not a plain http:// or https:// address")
endif()
configure_file(host/web/zelkaroo-board.js.in ${ZELKAROO_WEB_OUT}/zelkaroo-board.js @ONLY)
foreach(shipped zelkaroo.002 zelkaroo.003)
  configure_file(data/${shipped} ${ZELKAROO_WEB_OUT}/${shipped} COPYONLY)
endforeach()
configure_file(data/icons/scalable/apps/zelkaroo.svg ${ZELKAROO_WEB_OUT}/favicon.svg COPYONLY)
configure_file(data/icons/32x32/apps/zelkaroo.png ${ZELKAROO_WEB_OUT}/favicon.png COPYONLY)

# Every licence of what the page holds goes with it (licences.html links
# them): the port's, the notice of the built-in character shapes, and the
# libraries compiled in: zlib, CLI11, and the toolchain's run time (its C
# and C++ libraries and the JavaScript around the program), in Debian's
# copyright files of the packages they come from.
set(ZELKAROO_WEB_LICENCES
  "LICENSE=zelkaroo.txt"
  "pc/video/ROM_FONT_LICENSE.md=rom-font.txt"
  "THIRD_PARTY.md=third-party.txt"
  "/usr/share/doc/zlib1g/copyright=zlib.txt"
  "/usr/share/doc/libcli11-dev/copyright=cli11.txt"
  "/usr/share/doc/emscripten/copyright=emscripten.txt")
foreach(pair ${ZELKAROO_WEB_LICENCES})
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  if(NOT IS_ABSOLUTE "${from}")
    set(from "${CMAKE_CURRENT_SOURCE_DIR}/${from}")
  endif()
  if(NOT EXISTS "${from}")
    message(FATAL_ERROR "${from}: the licence the page ships is missing")
  endif()
  configure_file("${from}" "${ZELKAROO_WEB_OUT}/licences/${to}" COPYONLY)
endforeach()
