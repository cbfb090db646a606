# Extracts the glyph bytes of SDL2_gfx's 8 x 8 font header into generated/font8x8.inc, so that
# the in-memory graphics screen can draw text without including any SDL header.
find_path(SDL2_GFX_FONT_DIR SDL2/SDL2_gfxPrimitives_font.h REQUIRED)
set(_font_header ${SDL2_GFX_FONT_DIR}/SDL2/SDL2_gfxPrimitives_font.h)
file(READ ${_font_header} _font_text)
string(FIND "${_font_text}" "gfxPrimitivesFontdata" _at)
string(SUBSTRING "${_font_text}" ${_at} -1 _font_text)
# Every data byte stands as "0xNN," (the glyph labels in comments carry no comma).
string(REGEX MATCHALL "0x[0-9a-fA-F][0-9a-fA-F]," _bytes "${_font_text}")
list(LENGTH _bytes _count)
if(NOT _count EQUAL 2048)
  message(FATAL_ERROR "font: expected 2048 glyph bytes in ${_font_header}, found ${_count}")
endif()
string(REPLACE ";" "" _bytes "${_bytes}")
file(WRITE ${CMAKE_BINARY_DIR}/generated/font8x8.inc.tmp "${_bytes}\n")
configure_file(${CMAKE_BINARY_DIR}/generated/font8x8.inc.tmp ${CMAKE_BINARY_DIR}/generated/font8x8.inc COPYONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_font_header})
