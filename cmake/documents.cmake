# Part of cmake/install.cmake: the manual page of both programs (coiltxt.6 points to
# coilgfx.6), coilgfx's software-centre data, the README, the behaviour notes and the recording's
# format. The page and the data name
# the version and the date of the release.

# The software centres know the game by this name and keep ratings and installs under it, so it
# never changes. It is a reverse-DNS name of the project's own: having no domain, the project
# takes the form AppStream gives for pages on a code host, under its account name coil-game
# (coil-game.github.io; an id writes "-" as "_"). The metainfo file is named after the id; the
# desktop entries and the icon keep the programs' names, which the metainfo's launchable ties to
# the id. The game has no home page yet, so the data names none (and shows no screenshots,
# which would have to be fetched from one).
set(COIL_APPSTREAM_ID io.github.coil_game.coilgfx)

# The release: the version is the project's, its date that of the newest entry of
# debian/changelog, which must be for this version.
file(STRINGS ${CMAKE_SOURCE_DIR}/debian/changelog COIL_CHANGELOG REGEX "^(coil |[ ]-- )")
list(GET COIL_CHANGELOG 0 COIL_CHANGELOG_TOP)
string(REPLACE "." "[.]" COIL_VERSION_RE "${PROJECT_VERSION}")
if(NOT COIL_CHANGELOG_TOP MATCHES "^coil [(]${COIL_VERSION_RE}[)] ")
  message(FATAL_ERROR "debian/changelog starts with \"${COIL_CHANGELOG_TOP}\", but the project's "
    "version is ${PROJECT_VERSION}: add a changelog entry for it (dch -v ${PROJECT_VERSION})")
endif()
list(GET COIL_CHANGELOG 1 COIL_CHANGELOG_SIGNED)
if(NOT COIL_CHANGELOG_SIGNED MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "debian/changelog: no date in \"${COIL_CHANGELOG_SIGNED}\"")
endif()
set(COIL_DAY ${CMAKE_MATCH_1})
set(COIL_YEAR ${CMAKE_MATCH_3})
set(COIL_MONTHS Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND COIL_MONTHS ${CMAKE_MATCH_2} COIL_MONTH)
math(EXPR COIL_MONTH "${COIL_MONTH} + 1")
string(REGEX REPLACE "^(.)$" "0\\1" COIL_MONTH "${COIL_MONTH}")
string(REGEX REPLACE "^(.)$" "0\\1" COIL_DAY "${COIL_DAY}")
set(COIL_RELEASE_DATE "${COIL_YEAR}-${COIL_MONTH}-${COIL_DAY}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/debian/changelog)

configure_file(${CMAKE_SOURCE_DIR}/dist/coilgfx.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/dist/${COIL_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/dist/${COIL_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
configure_file(${CMAKE_SOURCE_DIR}/dist/coil.6.in ${CMAKE_BINARY_DIR}/dist/coilgfx.6 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/dist/coilgfx.6 ${CMAKE_SOURCE_DIR}/dist/coiltxt.6
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/behaviour.md
  ${CMAKE_SOURCE_DIR}/docs/recording.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
