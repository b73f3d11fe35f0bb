# The game's font cut down to the characters the game shows
# (scripts/font-subset, with Debian's fontTools): the browser build ships it
# in place of the whole font, and the tests check it covers every text.
#
# inkfist_font_subset() defines the target font_subset and sets
# INKFIST_SUBSET_FONT to the file it makes (empty when the tool is missing).

function(inkfist_font_subset)
  set(INKFIST_SUBSET_FONT "" PARENT_SCOPE)
  # Debian's own interpreter: the one its fontTools package installs into.
  find_program(INKFIST_FONT_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(NOT INKFIST_FONT_PYTHON)
    find_program(INKFIST_FONT_PYTHON NAMES python3)
  endif()
  if(NOT INKFIST_FONT_PYTHON)
    message(STATUS "No python3: the browser build carries the whole font")
    return()
  endif()
  execute_process(COMMAND ${INKFIST_FONT_PYTHON} -c "import fontTools.subset"
                  RESULT_VARIABLE no_fonttools OUTPUT_QUIET ERROR_QUIET)
  if(no_fonttools)
    message(STATUS "No fontTools (python3-fonttools): the browser build carries the whole font")
    return()
  endif()
  set(src ${CMAKE_SOURCE_DIR})
  set(out ${CMAKE_BINARY_DIR}/font-subset/DejaVuSans-Bold.ttf)
  # The texts the game shows are written in its sources: a changed string
  # makes the subset again.
  file(GLOB_RECURSE texts CONFIGURE_DEPENDS
    ${src}/scenes/*.cpp ${src}/scenes/*.h ${src}/match/*.cpp ${src}/match/*.h
    ${src}/fighters/*.cpp ${src}/fighters/*.h ${src}/arena/*.cpp ${src}/arena/*.h
    ${src}/presentation/*.cpp ${src}/presentation/*.h ${src}/sketching/*.cpp ${src}/sketching/*.h
    ${src}/armbuild/*.cpp ${src}/armbuild/*.h ${src}/app/commands/*.cpp ${src}/app/commands/*.h)
  add_custom_command(OUTPUT ${out}
    COMMAND ${INKFIST_FONT_PYTHON} ${src}/scripts/font-subset ${src}/assets/fonts/DejaVuSans-Bold.ttf ${out}
    DEPENDS ${src}/scripts/font-subset ${src}/assets/fonts/DejaVuSans-Bold.ttf ${texts}
    COMMENT "Cutting the font down to the game's characters")
  add_custom_target(font_subset DEPENDS ${out})
  set(INKFIST_SUBSET_FONT ${out} PARENT_SCOPE)
endfunction()
