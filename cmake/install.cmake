# `cmake --install`: the two programs where only their launchers look for them, the data files
# and check files as the build made them, a launcher per program on the PATH, a desktop entry
# with an icon and software-centre data for coilgfx, the manual page and the behaviour notes.
#
#   bin/coilgfx, bin/coiltxt        launchers (dist/launcher.sh.in)
#   libexec/coil/coilgfx, coiltxt   the programs
#   share/coil/                     data files and check files, copied into each user's game folder
#   share/applications/coilgfx.desktop, share/icons/hicolor/64x64/apps/coilgfx.png
#   share/metainfo/ID.metainfo.xml  (ID: COIL_APPSTREAM_ID)
#   share/man/man6/coilgfx.6, coiltxt.6 (a pointer to coilgfx.6)
#   share/doc/coil/behaviour.md
#
# The first three folders may be set (relative to the prefix); the Debian package puts them
# where Debian keeps games. The launchers find the other files relative to themselves, so the
# prefix may be moved.
include(GNUInstallDirs)

set(COIL_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING "Folder of the launchers")
set(COIL_INSTALL_PROGRAMS_DIR ${CMAKE_INSTALL_LIBEXECDIR}/coil CACHE STRING
  "Folder of the programs")
set(COIL_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/coil CACHE STRING
  "Folder of the installed data and check files")
# The software centres know the game by this name, made from its home page's address.
set(COIL_HOMEPAGE "https://coil.example" CACHE STRING "Home page of the game")
set(COIL_APPSTREAM_ID "example.coil.coilgfx" CACHE STRING "AppStream id of coilgfx")

install(TARGETS coilgfx coiltxt RUNTIME DESTINATION ${COIL_INSTALL_PROGRAMS_DIR})

# The checked files go together with the check files made from them, both from the game folder;
# the others (settings, walls) from data/, so that settings played with in the build never ship.
set(COIL_REFRESH_LINES "")
set(COIL_PLAIN_DATA ${DATA_FILES})
foreach(name check IN ZIP_LISTS GUARDED CHECK_OUTPUTS)
  list(REMOVE_ITEM COIL_PLAIN_DATA ${CMAKE_SOURCE_DIR}/data/${name})
  get_filename_component(chk "${check}" NAME)
  install(FILES "${GAME_DIR}/${name}" "${check}" DESTINATION ${COIL_INSTALL_DATA_DIR})
  # Names come from the strings file and may hold any printable character but ';'.
  string(REPLACE "'" "'\\''" qname "${name}")
  string(REPLACE "'" "'\\''" qchk "${chk}")
  string(APPEND COIL_REFRESH_LINES "refresh '${qname}' '${qchk}'\n")
endforeach()
string(STRIP "${COIL_REFRESH_LINES}" COIL_REFRESH_LINES)
install(FILES ${COIL_PLAIN_DATA} DESTINATION ${COIL_INSTALL_DATA_DIR})

# The launchers: the same script for both programs.
file(RELATIVE_PATH COIL_BIN_TO_DATA /${COIL_INSTALL_BINDIR} /${COIL_INSTALL_DATA_DIR})
file(RELATIVE_PATH COIL_BIN_TO_PROGRAMS /${COIL_INSTALL_BINDIR} /${COIL_INSTALL_PROGRAMS_DIR})
foreach(COIL_PROGRAM coilgfx coiltxt)
  configure_file(${CMAKE_SOURCE_DIR}/dist/launcher.sh.in
    ${CMAKE_BINARY_DIR}/dist/${COIL_PROGRAM} @ONLY)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/dist/${COIL_PROGRAM} DESTINATION ${COIL_INSTALL_BINDIR})
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/dist/coilgfx.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)

# The desktop entry names the launcher by its full path, known only once the prefix is (it may
# be given to `cmake --install`), so the entry is made at install time.
install(CODE "
  set(COIL_DESKTOP_IN \"${CMAKE_SOURCE_DIR}/dist/coilgfx.desktop.in\")
  set(COIL_DESKTOP_OUT \"${CMAKE_BINARY_DIR}/dist/coilgfx.desktop\")
  set(COIL_BINDIR \"${COIL_INSTALL_BINDIR}\")
  set(COIL_APPS_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")
")
install(CODE [[
  foreach(dir COIL_BINDIR COIL_APPS_DIR)
    if(NOT IS_ABSOLUTE "${${dir}}")
      set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
    endif()
  endforeach()
  # Exec quotes the path (it may hold blanks) with the entry's own escapes, then the value's.
  set(exec "${COIL_BINDIR}/coilgfx")
  foreach(c [=[\]=] [=["]=] [=[`]=] [=[$]=])
    string(REPLACE "${c}" "\\${c}" exec "${exec}")
  endforeach()
  string(REPLACE [=[\]=] [=[\\]=] exec "\"${exec}\"")
  string(REPLACE "%" "%%" COIL_EXEC "${exec}")
  configure_file("${COIL_DESKTOP_IN}" "${COIL_DESKTOP_OUT}" @ONLY)
  file(INSTALL DESTINATION "${COIL_APPS_DIR}" TYPE FILE FILES "${COIL_DESKTOP_OUT}")
]])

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

# Software-centre data, the manual page of both programs and the behaviour notes.
configure_file(${CMAKE_SOURCE_DIR}/dist/coilgfx.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/dist/${COIL_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/dist/${COIL_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
set(COIL_MAN_DATE ${COIL_RELEASE_DATE})
configure_file(${CMAKE_SOURCE_DIR}/dist/coil.6.in ${CMAKE_BINARY_DIR}/dist/coilgfx.6 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/dist/coilgfx.6 ${CMAKE_SOURCE_DIR}/dist/coiltxt.6
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/docs/behaviour.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
