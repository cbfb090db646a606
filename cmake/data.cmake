# Copies data/ into the game folder. Check files are made by mkcheck from the copies.
file(GLOB DATA_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
set(DATA_OUTPUTS)
foreach(f ${DATA_FILES})
  get_filename_component(n ${f} NAME)
  add_custom_command(OUTPUT ${GAME_DIR}/${n} COMMAND ${CMAKE_COMMAND} -E copy ${f} ${GAME_DIR}/${n} DEPENDS ${f})
  list(APPEND DATA_OUTPUTS ${GAME_DIR}/${n})
endforeach()
add_custom_target(gamedata ALL DEPENDS ${DATA_OUTPUTS})
