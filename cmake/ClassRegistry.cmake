# Classes register themselves by name from a static initialiser in their own object file
# (MARLET_REGISTER_PLUGIN / MARLET_REGISTER_ENGINE). Nothing refers to that file, so a static
# library's member would be left out of the link; this asks the linker of every program that
# uses the library to keep it.
function(marlet_register_classes target)
  foreach(class ${ARGN})
    target_link_options(${target} INTERFACE "LINKER:--undefined=marlet_class_${class}")
  endforeach()
endfunction()
