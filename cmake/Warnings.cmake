# Warnings for the project's own targets only; third-party headers come in as SYSTEM.
# Left out on purpose: -Wnull-dereference, and -Wrestrict (from -Wall) is turned off, because
# GCC 12 reports both from inside libstdc++'s own inlined code in optimised builds (false
# positives on std::string and stream iterators), which would make Release builds fail.
add_library(marlet_warnings INTERFACE)
target_compile_options(marlet_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wconversion -Wsign-conversion -Wimplicit-fallthrough
  $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>
  $<$<BOOL:${MARLET_WERROR}>:-Werror>)
