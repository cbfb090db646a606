# What a network host and its clients compare before they play: the game's version and a
# fingerprint of its rules, made from the outcomes of the golden games. The native build and
# the browser build make it alike, so that a browser may join a host of the same rules.
file(GLOB GOLDEN_OUTCOMES ${CMAKE_SOURCE_DIR}/tests/golden/*.txt)
set(golden_text "")
foreach(f ${GOLDEN_OUTCOMES})
  file(READ ${f} t)
  string(APPEND golden_text "${t}")
endforeach()
string(SHA256 rules_hash "${golden_text}")
string(SUBSTRING ${rules_hash} 0 16 COIL_RULES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${GOLDEN_OUTCOMES})
# COIL_SITE_FROM_PROGRAM: where the installed browser build lies, from the program's folder.
if(NOT DEFINED COIL_SITE_FROM_PROGRAM)
  set(COIL_SITE_FROM_PROGRAM .)
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/netbuild.h.in ${CMAKE_BINARY_DIR}/generated/netbuild.h
  @ONLY)
