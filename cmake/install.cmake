# `cmake --install`: the two programs where only their launchers look for them, the data files
# and check files as the build made them, a launcher per program on the PATH, a desktop entry
# for each, the icon, software-centre data for coilgfx, the manual page and the documents.
#
#   bin/coilgfx, bin/coiltxt        launchers (dist/launcher.sh.in)
#   libexec/coil/coilgfx, coiltxt   the programs
#   share/coil/                     data files and check files, copied into each user's game folder
#   share/coilweb/                  the browser build, when it was built (make web)
#   share/applications/coilgfx.desktop, coiltxt.desktop
#   share/icons/hicolor/NxN/apps/coilgfx.png (16 .. 256), scalable/apps/coilgfx.svg
#   share/metainfo/ID.metainfo.xml, share/man/man6/coilgfx.6, coiltxt.6
#   share/doc/coil/                 README.md, behaviour.md, recording.md
#
# The launchers find the other files relative to themselves, so the prefix may be moved. The
# folders of the launchers and of the data may be set, relative to the prefix: the Debian
# package puts them where Debian keeps games.
include(GNUInstallDirs)

set(COIL_LAUNCHER_DIR ${CMAKE_INSTALL_BINDIR} CACHE STRING "Folder of the launchers")
set(COIL_PROGRAMS_DIR ${CMAKE_INSTALL_LIBEXECDIR}/coil)
set(COIL_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/coil CACHE STRING "Folder of the data files")

install(TARGETS coilgfx coiltxt RUNTIME DESTINATION ${COIL_PROGRAMS_DIR})

# The browser build (`make web`), which a coilgfx host serves to browsers: in the build it is
# linked into the game folder as site/; installed (when it was built) it is a folder of its
# own, which the launchers do not copy.
set(COIL_WEB_SITE ${CMAKE_SOURCE_DIR}/build-web/site CACHE PATH "The browser build's folder")
set(COIL_SITE_DIR ${CMAKE_INSTALL_DATADIR}/coilweb CACHE STRING "Folder of the browser build")
file(CREATE_LINK ${COIL_WEB_SITE} ${GAME_DIR}/site SYMBOLIC)
file(RELATIVE_PATH COIL_SITE_FROM_PROGRAM /${COIL_PROGRAMS_DIR} /${COIL_SITE_DIR})
install(CODE "
  if(EXISTS \"${COIL_WEB_SITE}/coilweb.wasm\")
    file(INSTALL \"${COIL_WEB_SITE}/\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${COIL_SITE_DIR}\")
  endif()
")

# The checked files go together with the check files made from them, both from the game folder;
# the others (settings, walls) from data/, so that settings played with in the build never ship.
set(COIL_REFRESH_LINES "")
set(COIL_PLAIN_DATA ${DATA_FILES})
foreach(name check IN ZIP_LISTS GUARDED CHECK_OUTPUTS)
  list(REMOVE_ITEM COIL_PLAIN_DATA ${CMAKE_SOURCE_DIR}/data/${name})
  get_filename_component(chk "${check}" NAME)
  install(FILES "${GAME_DIR}/${name}" "${check}" DESTINATION ${COIL_SHARE_DIR})
  # Names come from the strings file and may hold any printable character but ';'.
  string(REPLACE "'" "'\\''" qname "${name}")
  string(REPLACE "'" "'\\''" qchk "${chk}")
  string(APPEND COIL_REFRESH_LINES "refresh '${qname}' '${qchk}'\n")
endforeach()
string(STRIP "${COIL_REFRESH_LINES}" COIL_REFRESH_LINES)
install(FILES ${COIL_PLAIN_DATA} DESTINATION ${COIL_SHARE_DIR})

# The launchers: the same script for both programs.
file(RELATIVE_PATH COIL_BIN_TO_DATA /${COIL_LAUNCHER_DIR} /${COIL_SHARE_DIR})
file(RELATIVE_PATH COIL_BIN_TO_PROGRAMS /${COIL_LAUNCHER_DIR} /${COIL_PROGRAMS_DIR})
foreach(COIL_PROGRAM coilgfx coiltxt)
  configure_file(${CMAKE_SOURCE_DIR}/dist/launcher.sh.in
    ${CMAKE_BINARY_DIR}/dist/${COIL_PROGRAM} @ONLY)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/dist/${COIL_PROGRAM} DESTINATION ${COIL_LAUNCHER_DIR})
endforeach()

# The icon of both programs in the desktop's theme: drawn at each size (dist/icons), and scalable.
foreach(size 16 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/icons/${size}x${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME coilgfx.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/dist/icons/coilgfx.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# A desktop entry per program (coiltxt's opens a terminal). Each names its launcher by its full
# path, known only once the prefix is (it may be given to `cmake --install`), so the entries are
# made at install time.
install(CODE "
  set(COIL_DIST_IN \"${CMAKE_SOURCE_DIR}/dist\")
  set(COIL_DIST_OUT \"${CMAKE_BINARY_DIR}/dist\")
  set(COIL_BINDIR \"${COIL_LAUNCHER_DIR}\")
  set(COIL_APPS_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")
")
install(CODE [[
  foreach(dir COIL_BINDIR COIL_APPS_DIR)
    if(NOT IS_ABSOLUTE "${${dir}}")
      set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
    endif()
  endforeach()
  foreach(program coilgfx coiltxt)
    # Exec quotes the path (it may hold blanks) with the entry's own escapes, then the value's.
    set(exec "${COIL_BINDIR}/${program}")
    foreach(c [=[\]=] [=["]=] [=[`]=] [=[$]=])
      string(REPLACE "${c}" "\\${c}" exec "${exec}")
    endforeach()
    string(REPLACE [=[\]=] [=[\\]=] exec "\"${exec}\"")
    string(REPLACE "%" "%%" COIL_EXEC "${exec}")
    configure_file("${COIL_DIST_IN}/${program}.desktop.in" "${COIL_DIST_OUT}/${program}.desktop"
      @ONLY)
    file(INSTALL DESTINATION "${COIL_APPS_DIR}" TYPE FILE
      FILES "${COIL_DIST_OUT}/${program}.desktop")
  endforeach()
]])

# The manual page, the software-centre data and the behaviour notes.
include(cmake/documents.cmake)
