# The sources of the game, listed once for the native build (CMakeLists.txt) and the browser
# build (cmake/web.cmake).
#
#   CORE_SOURCES     the rooms every program links: platform, files, arena, bots, controls,
#                    game, and what the rules draw with
#   GFX_SOURCES      the window's screen (coilgfx, coilweb)
#   TXT_SOURCES      the text screen (coiltxt)
#   MKCHECK_SOURCES  the check-file maker: the file layer and the game's line checksum
file(GLOB CORE_SOURCES CONFIGURE_DEPENDS
  platform/*.cpp files/*.cpp arena/*.cpp bots/*.cpp controls/*.cpp game/*.cpp draw/*.cpp)
file(GLOB GFX_SOURCES CONFIGURE_DEPENDS draw/gfx/*.cpp)
file(GLOB TXT_SOURCES CONFIGURE_DEPENDS draw/txt/*.cpp)
set(MKCHECK_SOURCES tools/mkcheck.cpp files/check.cpp files/strings.cpp platform/dosfile.cpp
  platform/backend.cpp platform/error.cpp)
