# Check files of the game folder, made by mkcheck from the copies of the data files, so that the
# files shipped always match and no check file is ever edited by hand.
#
# Which files are guarded is decided by the strings file: lines 4 and 5 frame the names of the
# eight guarded files (line 4 + N + line 5, N = 0..7); a check file is named by the first 7
# characters of its file's name (8 of the strings file's), followed by lines 6 and 7.

# The strings file's name as built into the programs (a test holds the two together).
set(COIL_STRINGS_FILE "coilstrs.txt" CACHE STRING "Name of the strings file in the game folder")

# Line n (1-based) of a DOS text file as the game reads it: CR LF, a lone LF and a lone CR each
# end a line, a Ctrl-Z ends the file, at most 255 characters are kept; past the end it is empty.
# The file is read as hex, so that no byte of it can upset CMake's own string and list handling.
function(coil_text_line file n out)
  file(READ ${file} hex HEX)
  # "xx " per byte: every pattern below ends in a blank, so it can only match whole bytes.
  string(REGEX REPLACE "(..)" "\\1 " hex "${hex}")
  string(FIND "${hex}" "1a " z)
  if(NOT z EQUAL -1)
    string(SUBSTRING "${hex}" 0 ${z} hex)
  endif()
  string(REPLACE "0d 0a " "nl " hex "${hex}")
  string(REPLACE "0d " "nl " hex "${hex}")
  string(REPLACE "0a " "nl " hex "${hex}")
  string(REPLACE "nl " ";" lines "${hex}")
  list(LENGTH lines count)
  set(text "")
  if(n LESS_EQUAL count)
    math(EXPR i "${n} - 1")
    list(GET lines ${i} line)
    string(REGEX MATCHALL "[0-9a-f][0-9a-f]" bytes "${line}")
    list(SUBLIST bytes 0 255 bytes)
    foreach(b IN LISTS bytes)
      math(EXPR code "0x${b}")
      if(code LESS 32 OR code GREATER 126 OR code EQUAL 59)
        message(FATAL_ERROR "${file}, line ${n}: character ${code} cannot stand in a file name")
      endif()
      string(ASCII ${code} c)
      string(APPEND text "${c}")
    endforeach()
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(STRINGS_SOURCE ${CMAKE_SOURCE_DIR}/data/${COIL_STRINGS_FILE})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${STRINGS_SOURCE})

# What the tests need to know: the game folder, the strings file in it, and the tool.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/generated/checkfiles.h CONTENT
"#pragma once
// Made by cmake/checkfiles.cmake.
#define COIL_GAME_DIR \"${GAME_DIR}\"
#define COIL_STRINGS_FILE \"${COIL_STRINGS_FILE}\"
#define COIL_MKCHECK \"$<TARGET_FILE:mkcheck>\"
")

if(NOT EXISTS ${STRINGS_SOURCE})
  message(WARNING "data/${COIL_STRINGS_FILE} is missing: no check files are made")
  return()
endif()

foreach(k 4 5 6 7)
  coil_text_line(${STRINGS_SOURCE} ${k} STR_${k})
endforeach()

set(GUARDED ${COIL_STRINGS_FILE})
set(KEEP_${COIL_STRINGS_FILE} 8)
foreach(N RANGE 0 7)
  set(name "${STR_4}${N}${STR_5}")
  list(APPEND GUARDED ${name})
  set(KEEP_${name} 7)
endforeach()

set(CHECK_OUTPUTS)
foreach(name IN LISTS GUARDED)
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/data/${name})
    message(FATAL_ERROR "guarded data file data/${name} is missing")
  endif()
  string(SUBSTRING "${name}" 0 ${KEEP_${name}} stem)
  set(chk "${stem}${STR_6}${STR_7}")
  if(EXISTS "${CMAKE_SOURCE_DIR}/data/${chk}")
    message(FATAL_ERROR "check files are made by the build: remove data/${chk}")
  endif()
  set(check "${GAME_DIR}/${chk}")
  if(check IN_LIST CHECK_OUTPUTS)
    message(FATAL_ERROR "two guarded files share the check file ${chk}")
  endif()
  add_custom_command(OUTPUT "${check}"
    COMMAND mkcheck "${GAME_DIR}/${name}" "${check}"
    DEPENDS mkcheck "${GAME_DIR}/${name}"
    COMMENT "Check file of ${name}")
  list(APPEND CHECK_OUTPUTS "${check}")
endforeach()
add_custom_target(checkfiles ALL DEPENDS ${CHECK_OUTPUTS})
# The copies come from the gamedata target; this keeps the two from copying at the same time.
add_dependencies(checkfiles gamedata)
