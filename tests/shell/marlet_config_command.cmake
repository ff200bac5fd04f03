# Runs the built `marlet` command as a user would and checks exit codes, stdout and the first
# line of stderr. Inputs: -DMARLET=<executable> -DEXAMPLE=<app folder> -DWORK=<scratch folder>.

function(run_marlet expected_code)
  execute_process(COMMAND ${MARLET} ${ARGN}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code STREQUAL expected_code)
    message(FATAL_ERROR "marlet ${ARGN}: exit ${code}, expected ${expected_code}\n${out}${err}")
  endif()
  string(REGEX REPLACE "\n.*" "" first_error_line "${err}")
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
  set(first_error_line "${first_error_line}" PARENT_SCOPE)
endfunction()

function(expect actual expected what)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(FATAL_ERROR "${what}: got '${actual}', expected '${expected}'")
  endif()
endfunction()

# The example game: its configuration as JSON.
run_marlet(0 config ${EXAMPLE})
string(JSON start GET "${out}" startPage)
expect("${start}" "index.html" "start page")
string(JSON device GET "${out}" plugins device)
expect("${device}" "MLTDevice" "device plugin")
string(JSON engine GET "${out}" preferences marletwebviewengine)
expect("${engine}" "MLTWKWebViewEngine" "engine preference")
string(JSON first_startup GET "${out}" startupPlugins 0)
expect("${first_startup}" "intentandnavigationfilter" "first start-up plugin")
expect("${err}" "" "stderr of a good run")

# A malformed file: the fatal message alone, no abort trace.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/broken)
file(WRITE ${WORK}/broken/config.xml
  "<widget>\n  <preference name=\"a\" value=\"1\">\n</widget>\n")
run_marlet(1 config ${WORK}/broken)
expect("${first_error_line}" "config.xml parse error line 3 col 3: mismatched tag" "malformed file")
expect("${out}" "" "stdout of a malformed file")
if(err MATCHES "terminate|Abort")
  message(FATAL_ERROR "abort trace on stderr: ${err}")
endif()

# No configuration file, and no start page.
file(MAKE_DIRECTORY ${WORK}/empty)
run_marlet(1 config ${WORK}/empty)
expect("${first_error_line}" "marlet config: ${WORK}/empty has no config.xml: not an application folder ('marlet create' makes one)" "missing file")
file(MAKE_DIRECTORY ${WORK}/bare)
file(WRITE ${WORK}/bare/config.xml "<widget/>")
run_marlet(0 config ${WORK}/bare)
string(JSON start_type TYPE "${out}" startPage)
expect("${start_type}" "NULL" "start page of a bare file")

# Usage errors exit 2; asking for help succeeds.
run_marlet(2)
run_marlet(2 no-such-command)
expect("${first_error_line}" "marlet: unknown command 'no-such-command'; see 'marlet --help'" "unknown command")
run_marlet(2 --bogus)
run_marlet(2 config)
run_marlet(2 config --bogus)
run_marlet(2 config ${EXAMPLE} extra)
run_marlet(0 --help)
if(NOT out MATCHES "config APP_DIR")
  message(FATAL_ERROR "help does not list the config command:\n${out}")
endif()
run_marlet(0 config --help)
file(REMOVE_RECURSE ${WORK})
