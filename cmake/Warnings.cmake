# Warnings for the project's own targets only; third-party headers come in as SYSTEM.
add_library(marlet_warnings INTERFACE)
target_compile_options(marlet_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wconversion -Wsign-conversion -Wnull-dereference -Wimplicit-fallthrough
  $<$<BOOL:${MARLET_WERROR}>:-Werror>)
