# libFuzzer build (clang only), for a build folder of its own: everything is compiled with the
# fuzzer's coverage and the address and undefined-behaviour sanitizers. One fuzzer per target in
# fuzz/, each over the core, the fake back end and one drawing layer; they are defined at the end
# of the top directory, once the core exists, and built by `cmake --build <dir> --target fuzzers`.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "COIL_FUZZ needs clang++ (libFuzzer): -DCMAKE_CXX_COMPILER=clang++")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
  -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)

# coil_fuzz(name source display [definitions...])
function(coil_fuzz name source display)
  add_executable(${name} fuzz/${source} $<TARGET_OBJECTS:coilcore>)
  target_link_libraries(${name} coilfuzz ${display} coilfake)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_compile_definitions(${name} PRIVATE ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzzers ${name})
  set_property(GLOBAL APPEND PROPERTY COIL_FUZZERS ${name})
endfunction()

# Coverage that would only steer the fuzzers astray: the checks of the targets themselves, and
# the pixel loops of the graphics primitives (the sanitizers still watch both).
set_source_files_properties(platform/graph.cpp PROPERTIES
  COMPILE_OPTIONS -fno-sanitize=fuzzer-no-link)

function(coil_fuzz_targets)
  add_library(coilfuzz STATIC fuzz/support.cpp tests/support/invariants.cpp)
  target_compile_definitions(coilfuzz PRIVATE COIL_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
  target_compile_options(coilfuzz PRIVATE -fno-sanitize=fuzzer-no-link)
  add_custom_target(fuzzers)
  coil_fuzz(fuzz_textin textin.cpp coildraw_gfx)
  coil_fuzz(fuzz_init init.cpp coildraw_gfx)
  coil_fuzz(fuzz_read_strings read_strings.cpp coildraw_gfx)
  coil_fuzz(fuzz_file_corr file_corr.cpp coildraw_gfx)
  coil_fuzz(fuzz_walls walls.cpp coildraw_gfx)
  coil_fuzz(fuzz_walls_txt walls.cpp coildraw_txt COIL_TEXT_BUILD=1)
  coil_fuzz(fuzz_input input.cpp coildraw_gfx)
  coil_fuzz(fuzz_input_txt input.cpp coildraw_txt COIL_TEXT_BUILD=1)
  coil_fuzz(fuzz_replay replay.cpp coildraw_gfx)
  coil_fuzz(fuzz_replay_txt replay.cpp coildraw_txt COIL_TEXT_BUILD=1)
  coil_fuzz(fuzz_net_messages net_messages.cpp coildraw_gfx)
  target_sources(fuzz_net_messages PRIVATE ${CMAKE_SOURCE_DIR}/game/net/protocol.cpp)
  # The fuzzers of this build, one a line, for fuzz/run.sh: a fuzzer no longer defined here
  # may still lie in the folder from an earlier build, and is not run.
  get_property(fuzzers GLOBAL PROPERTY COIL_FUZZERS)
  list(JOIN fuzzers "\n" fuzzers)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/fuzzers.txt "${fuzzers}\n")
endfunction()
cmake_language(DEFER CALL coil_fuzz_targets)
