# coilweb: the game as a folder of static files for any web server, built with Debian's em++
# (`make web`). No SDL here: platform/web draws onto a canvas and takes the page's keys, and
# the game folder is preloaded into the program's file system.
#
#   site/index.html    the page, and its icon coil.png
#   site/coilweb.js    the program's script, with the page side of platform/web
#   site/coilweb.wasm  the program
#   site/coilweb.data  the game folder: data files and check files
#   site/sw.js, site/manifest.webmanifest, site/coil-*.png  offline use and installing
set(GAME_DIR ${CMAKE_BINARY_DIR}/game)
set(SITE_DIR ${CMAKE_BINARY_DIR}/site)
file(MAKE_DIRECTORY ${GAME_DIR} ${SITE_DIR})

# The font comes from the build machine's own headers, outside the cross-compiler's sysroot.
find_path(SDL2_GFX_FONT_DIR SDL2/SDL2_gfxPrimitives_font.h PATHS /usr/include /usr/local/include
  NO_CMAKE_FIND_ROOT_PATH REQUIRED)
include(cmake/font.cmake)
include_directories(${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
include(cmake/rules.cmake)

# The game's sources come from cmake/sources.cmake; the browser adds its back end.
file(GLOB WEB_SOURCES CONFIGURE_DEPENDS platform/web/*.cpp)
# Network play's client role too, over the browser's WebSocket: the browser's transport of
# platform/net/net.h instead of the native one.
file(GLOB WEB_NET_SOURCES CONFIGURE_DEPENDS game/net/*.cpp platform/net/browser/*.cpp)
list(APPEND WEB_SOURCES ${WEB_NET_SOURCES})

# The check-file maker runs under node at build time, on the real files of the build folder.
add_executable(mkcheck ${MKCHECK_SOURCES})
target_link_options(mkcheck PRIVATE -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0)

include(cmake/data.cmake)
include(cmake/checkfiles.cmake)

set(WEB_PAGE_JS ${CMAKE_SOURCE_DIR}/platform/web/page.js)
add_executable(coilweb apps/coilweb.cpp ${CORE_SOURCES} ${GFX_SOURCES} ${WEB_SOURCES})
set_target_properties(coilweb PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SITE_DIR} SUFFIX .js)
add_dependencies(coilweb gamedata checkfiles)
# Every wait of the game (a delay, a key wait) gives the browser its turn: ASYNCIFY saves the
# program's stack there and picks it up again.
target_link_options(coilweb PRIVATE
  -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -lwebsocket.js
  --pre-js ${WEB_PAGE_JS}
  --preload-file ${GAME_DIR}@/coil)
set_property(TARGET coilweb APPEND PROPERTY LINK_DEPENDS
  ${WEB_PAGE_JS} ${DATA_OUTPUTS} ${CHECK_OUTPUTS})

# The page and its icon.
add_custom_command(OUTPUT ${SITE_DIR}/index.html ${SITE_DIR}/coil.png
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/index.html ${SITE_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/dist/icons/64x64.png ${SITE_DIR}/coil.png
  DEPENDS ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/dist/icons/64x64.png)
add_custom_target(webpage ALL DEPENDS ${SITE_DIR}/index.html ${SITE_DIR}/coil.png)

# The browser tests: Debian's chromium through puppeteer-core (tests/web, installed by
# tools/install-deps.sh); skipped where chromium cannot start.
enable_testing()
add_test(NAME web_browser COMMAND node ${CMAKE_SOURCE_DIR}/tests/web/browser_test.mjs ${SITE_DIR})
set_tests_properties(web_browser PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)

include(cmake/webapp.cmake)

# The golden games of coilgfx replayed by this compiler and run time, under node: they must end
# as on the desktop.
file(GLOB FAKE_SOURCES CONFIGURE_DEPENDS platform/fake/*.cpp)
add_executable(golden_web tests/web/golden_replay.cpp tests/golden/golden.cpp
  tests/support/screen_text.cpp tests/support/tempdir.cpp ${CORE_SOURCES} ${FAKE_SOURCES}
  ${GFX_SOURCES})
target_compile_definitions(golden_web PRIVATE TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/data"
  GOLDEN_DIR="${CMAKE_SOURCE_DIR}/tests/golden")
target_link_options(golden_web PRIVATE -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
add_dependencies(golden_web gamedata)
add_test(NAME web_golden COMMAND golden_web)
set_tests_properties(web_golden PROPERTIES TIMEOUT 300)
