# The user manual: the Markdown chapters in docs/manual are rendered by
# tools/manualpdf into help/lanx.pdf in the folder of the program target
# TARGET, where Help > Contents looks for it. Builds with every build (target
# "manual"); without the Qt program there is nothing to document.
function(olm_manual TARGET)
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
  add_custom_target(manual ALL DEPENDS ${_help}/lanx.pdf)
endfunction()
