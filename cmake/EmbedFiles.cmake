# Files compiled into a library as data, so that the program carries them wherever it is
# installed. The generated source defines `std::span<const EmbeddedFile> FUNCTION()` listing
# each file under its name, in the order given.
#
#   marlet_embed_files(<target> FUNCTION appTemplateFiles HEADER tools/embedded_file.h
#                      FILES <name> <path> [<name> <path> ...])
function(marlet_embed_files target)
  cmake_parse_arguments(ARG "" "FUNCTION;HEADER" "FILES" ${ARGN})
  set(entries "")
  set(sources "")
  list(LENGTH ARG_FILES count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET ARG_FILES ${i} name)
    list(GET ARG_FILES ${j} path)
    list(APPEND entries "${name}|${path}")
    list(APPEND sources "${path}")
  endforeach()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${ARG_FUNCTION}.cpp)
  # The list goes in a file: a list on the command line would be split into arguments.
  set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${ARG_FUNCTION}.manifest.cmake)
  file(CONFIGURE OUTPUT ${manifest} CONTENT "set(ENTRIES \"@entries@\")\n" @ONLY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DFUNCTION=${ARG_FUNCTION} -DHEADER=${ARG_HEADER}
      -DMANIFEST=${manifest} -P ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
    DEPENDS ${sources} ${manifest} ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
    COMMENT "Embedding ${ARG_FUNCTION}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
