# The help folder beside the program target TARGET: the user manual, rendered
# by tools/manualpdf from the Markdown chapters in docs/manual into lanx.pdf,
# and the five sample documents, written by `olm samples`. Both are made by
# every build (target "help_folder"), so a build folder has them as an installed
# program does; without the Qt program there is nothing to show them.
set(OLM_SAMPLE_DOCUMENTS i2c_sample.olm spi_sample.olm mw_93c46_x16_sample.olm async_serial_sample.olm
                         parallel_bus_sample.olm)

function(olm_help_folder TARGET)
  if(NOT OLM_BUILD_UI OR NOT TARGET ${TARGET})
    return()
  endif()
  # The sources sit beside this file's folder, wherever it is included from.
  get_filename_component(_root ${CMAKE_CURRENT_FUNCTION_LIST_DIR} DIRECTORY)
  add_subdirectory(${_root}/tools/manualpdf ${CMAKE_BINARY_DIR}/tools/manualpdf)

  file(GLOB _chapters CONFIGURE_DEPENDS ${_root}/docs/manual/*.md)
  get_target_property(_program_dir ${TARGET} BINARY_DIR)
  set(_help ${_program_dir}/help)
  add_custom_command(
    OUTPUT ${_help}/lanx.pdf
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_help}
    COMMAND manualpdf ${_root}/docs/manual ${_help}/lanx.pdf
    DEPENDS manualpdf ${_chapters}
    COMMENT "Rendering the user manual into ${_help}/lanx.pdf"
    VERBATIM)

  list(TRANSFORM OLM_SAMPLE_DOCUMENTS PREPEND ${_help}/ OUTPUT_VARIABLE _samples)
  add_custom_command(
    OUTPUT ${_samples}
    # A sanitizer build's leak check is for the tests; here it would only
    # report the decoder library's interpreter, which stays until exit.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:olm> samples ${_help}
    DEPENDS olm
    COMMENT "Writing the sample documents into ${_help}"
    VERBATIM)
  add_custom_target(help_folder ALL DEPENDS ${_help}/lanx.pdf ${_samples})
  set(OLM_HELP_FILES ${_help}/lanx.pdf ${_samples} PARENT_SCOPE)
endfunction()
