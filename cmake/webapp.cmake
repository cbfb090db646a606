# The page as an installable web app that also starts with no network: its manifest and icons,
# and a service worker that keeps every file of the folder in a cache named after a checksum
# of the files, so that a changed site replaces the copy browsers kept.
set(WEBAPP_COPIED ${SITE_DIR}/manifest.webmanifest ${SITE_DIR}/coil-192.png
  ${SITE_DIR}/coil-512.png)
add_custom_command(OUTPUT ${WEBAPP_COPIED}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest
    ${CMAKE_SOURCE_DIR}/web/coil-192.png ${CMAKE_SOURCE_DIR}/web/coil-512.png ${SITE_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest ${CMAKE_SOURCE_DIR}/web/coil-192.png
    ${CMAKE_SOURCE_DIR}/web/coil-512.png)

set(WEBAPP_KEPT ${SITE_DIR}/index.html ${SITE_DIR}/coil.png ${SITE_DIR}/coilweb.js
  ${SITE_DIR}/coilweb.wasm ${SITE_DIR}/coilweb.data ${WEBAPP_COPIED})
# A list given on a command line, its items apart by commas.
string(REPLACE ";" "," WEBAPP_KEPT_ARG "${WEBAPP_KEPT}")
add_custom_command(OUTPUT ${SITE_DIR}/sw.js
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/web/sw.js.in -DOUT=${SITE_DIR}/sw.js
    -DFILES=${WEBAPP_KEPT_ARG} -P ${CMAKE_SOURCE_DIR}/cmake/webcache.cmake
  DEPENDS coilweb webpage ${WEBAPP_COPIED} ${CMAKE_SOURCE_DIR}/web/sw.js.in
    ${CMAKE_SOURCE_DIR}/cmake/webcache.cmake)
add_custom_target(webapp ALL DEPENDS ${SITE_DIR}/sw.js)

# What the page adds around the canvas: touch, controllers, its screens, scaling, offline use.
add_test(NAME web_page COMMAND node ${CMAKE_SOURCE_DIR}/tests/web/page_test.mjs ${SITE_DIR})
set_tests_properties(web_page PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
