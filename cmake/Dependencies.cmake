# Every library comes from Debian's packages (scripts/setup.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(EXPAT REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc)
find_package(RapidJSON REQUIRED)
pkg_check_modules(URIPARSER REQUIRED IMPORTED_TARGET liburiparser)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)
pkg_check_modules(MHD REQUIRED IMPORTED_TARGET libmicrohttpd)

add_library(marlet_rapidjson INTERFACE)
target_include_directories(marlet_rapidjson SYSTEM INTERFACE ${RapidJSON_INCLUDE_DIRS} ${RAPIDJSON_INCLUDE_DIRS})
# Strings from the page may hold NUL characters; keep lengths explicit.
target_compile_definitions(marlet_rapidjson INTERFACE RAPIDJSON_HAS_STDSTRING=1)
# SIMD scanning of white space and strings; every x86-64 CPU has SSE2. Readers must leave 16
# bytes of padding after the text (the aligned loads may look past its end).
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  target_compile_definitions(marlet_rapidjson INTERFACE RAPIDJSON_SSE2)
endif()

if(MARLET_TESTS)
  find_package(GTest REQUIRED)
endif()
if(MARLET_BENCH)
  find_package(benchmark REQUIRED)
  pkg_check_modules(SIMDJSON REQUIRED IMPORTED_TARGET simdjson)
endif()
