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
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(SIMDJSON REQUIRED IMPORTED_TARGET simdjson)

add_library(marlet_rapidjson INTERFACE)
target_include_directories(marlet_rapidjson SYSTEM INTERFACE ${RapidJSON_INCLUDE_DIRS} ${RAPIDJSON_INCLUDE_DIRS})
# Strings from the page may hold NUL characters; keep lengths explicit.
target_compile_definitions(marlet_rapidjson INTERFACE RAPIDJSON_HAS_STDSTRING=1)
# RAPIDJSON_SSE2/SSE42 stay off: the packaged release's SIMD string scans let the control
# characters 0x1A-0x1F through, so reading accepts them raw and writing emits them unescaped.

if(MARLET_TESTS)
  find_package(GTest REQUIRED)
endif()
if(MARLET_BENCH)
  find_package(benchmark REQUIRED)
endif()
