# SPDX-License-Identifier: MIT
# The Windows program's own parts: its icon, manifest (UTF-8 paths, drawn
# at the display's pixels) and version information as resources, and, for the window build, the Windows subsystem (no console
# window beside the game; app/main.cpp takes the terminal's console when it
# was started from one).
enable_language(RC)
set(ZELKAROO_ICO ${PROJECT_SOURCE_DIR}/data/windows/zelkaroo.ico)
set(ZELKAROO_MANIFEST ${PROJECT_BINARY_DIR}/windows/zelkaroo.manifest)
configure_file(data/windows/zelkaroo.manifest.in ${ZELKAROO_MANIFEST} @ONLY)
configure_file(data/windows/zelkaroo.rc.in ${PROJECT_BINARY_DIR}/windows/zelkaroo.rc @ONLY)
target_sources(zelkaroo PRIVATE ${PROJECT_BINARY_DIR}/windows/zelkaroo.rc)
set_property(SOURCE ${PROJECT_BINARY_DIR}/windows/zelkaroo.rc APPEND PROPERTY
  OBJECT_DEPENDS ${ZELKAROO_ICO} ${ZELKAROO_MANIFEST})
if(ZELKAROO_WINDOW)
  set_target_properties(zelkaroo PROPERTIES WIN32_EXECUTABLE ON)
  target_compile_definitions(zelkaroo PRIVATE ZELKAROO_GUI_PROGRAM)
endif()
