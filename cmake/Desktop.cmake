# SPDX-License-Identifier: MIT
# What a desktop and a distribution look for besides the program: the desktop
# entry, the icons, the AppStream metainfo, the licences and the change log,
# in the places the file system hierarchy gives them.
set(ZELKAROO_APP_ID "org.zelkaroo.Zelkaroo" CACHE STRING
  "The game's desktop and AppStream id (reverse-DNS)")
set(ZELKAROO_HOMEPAGE "https://zelkaroo.example.org/" CACHE STRING
  "The game's home page, for the metainfo and the package")
set(ZELKAROO_SCREENSHOT_URL "${ZELKAROO_HOMEPAGE}screenshots" CACHE STRING
  "Where data/screenshots/*.png are published, for the metainfo")
set(ZELKAROO_MAINTAINER "The Zelkaroo port developers <zelkaroo@example.org>" CACHE STRING
  "Name and address of whoever packages the game")

set(ZELKAROO_GENERATED ${PROJECT_BINARY_DIR}/desktop)
configure_file(data/desktop/zelkaroo.metainfo.xml.in
  ${ZELKAROO_GENERATED}/${ZELKAROO_APP_ID}.metainfo.xml @ONLY)

# The package's change log in Debian's form, made from the version above.
execute_process(COMMAND date -u -R -d "${ZELKAROO_RELEASE_DATE}"
  OUTPUT_VARIABLE ZELKAROO_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(cmake/package/changelog.in ${ZELKAROO_GENERATED}/changelog @ONLY)
add_custom_command(OUTPUT ${ZELKAROO_GENERATED}/changelog.gz
  COMMAND gzip -9nkf ${ZELKAROO_GENERATED}/changelog
  DEPENDS ${ZELKAROO_GENERATED}/changelog VERBATIM)
add_custom_target(zelkaroo_changelog ALL DEPENDS ${ZELKAROO_GENERATED}/changelog.gz)

install(FILES data/desktop/zelkaroo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
  RENAME ${ZELKAROO_APP_ID}.desktop)
install(FILES ${ZELKAROO_GENERATED}/${ZELKAROO_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY data/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES cmake/package/copyright LICENSE THIRD_PARTY.md README.md CHANGELOG.md
  pc/video/ROM_FONT_LICENSE.md ${ZELKAROO_GENERATED}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
