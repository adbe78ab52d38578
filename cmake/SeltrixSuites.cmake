# Read by ctest (a test folder's TEST_INCLUDE_FILES, see seltrix_tests): one
# ctest entry per test suite of a test program, named "<suite>.*" and running
# the program with --gtest_filter=<suite>.*. Starting a sanitizer program that
# links Qt costs a few tenths of a processor-second, once per entry instead of
# once per test. The list is made when the program is newer than it, by asking
# the program for its tests at the start of the test run (not while building).
# Set by the including file: SELTRIX_SUITES_PROGRAM, _LABEL, _DIR, _MAX (the
# most tests in one entry; a larger suite is cut into parts "<suite>.*/<n>"),
# _TIMEOUT (seconds an entry may run), _OWN_TIMEOUTS (suite, seconds, ...:
# shorter limits of single-entry suites).

set(_sx_out "${SELTRIX_SUITES_DIR}/test_${SELTRIX_SUITES_LABEL}_suites.cmake")
if(NOT EXISTS "${SELTRIX_SUITES_PROGRAM}")
  # Like gtest_discover_tests: a test that fails tells that the program is missing.
  add_test(test_${SELTRIX_SUITES_LABEL}_NOT_BUILT test_${SELTRIX_SUITES_LABEL}_NOT_BUILT)
  set_tests_properties(test_${SELTRIX_SUITES_LABEL}_NOT_BUILT PROPERTIES TIMEOUT ${SELTRIX_SUITES_TIMEOUT})
  return()
endif()

if(NOT EXISTS "${_sx_out}" OR "${SELTRIX_SUITES_PROGRAM}" IS_NEWER_THAN "${_sx_out}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${_sx_out}")
  execute_process(COMMAND "${SELTRIX_SUITES_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${SELTRIX_SUITES_DIR}" TIMEOUT 60
    OUTPUT_VARIABLE _sx_listing RESULT_VARIABLE _sx_rc)
  if(NOT _sx_rc EQUAL 0)
    message(FATAL_ERROR "${SELTRIX_SUITES_PROGRAM} --gtest_list_tests failed (${_sx_rc}):\n${_sx_listing}")
  endif()
  # Printed parameters after '#' may hold list separators or brackets: only
  # the names before them are kept.
  string(REGEX REPLACE "[][;]" "" _sx_listing "${_sx_listing}")
  string(REPLACE "\n" ";" _sx_lines "${_sx_listing}")
  set(_sx_suites "")
  set(_sx_suite "")
  foreach(_sx_line IN LISTS _sx_lines)
    if(_sx_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(_sx_suite "${CMAKE_MATCH_1}")
      string(MAKE_C_IDENTIFIER "${_sx_suite}" _sx_key)
      list(APPEND _sx_suites "${_sx_key}")
      set(_sx_name_${_sx_key} "${_sx_suite}")
      set(_sx_tests_${_sx_key} "")
    elseif(_sx_suite AND _sx_line MATCHES "^  ([^ ]+)")
      list(APPEND _sx_tests_${_sx_key} "${CMAKE_MATCH_1}")
    endif()
  endforeach()

  set(_sx_script "")
  foreach(_sx_key IN LISTS _sx_suites)
    set(_sx_suite "${_sx_name_${_sx_key}}")
    list(LENGTH _sx_tests_${_sx_key} _sx_count)
    if(_sx_count EQUAL 0)
      continue()
    endif()
    if(_sx_count LESS_EQUAL SELTRIX_SUITES_MAX)
      set(_sx_parts 1)
    else()
      math(EXPR _sx_parts "(${_sx_count} + ${SELTRIX_SUITES_MAX} - 1) / ${SELTRIX_SUITES_MAX}")
    endif()
    math(EXPR _sx_last "${_sx_parts} - 1")
    foreach(_sx_part RANGE ${_sx_last})
      if(_sx_parts EQUAL 1)
        set(_sx_name "${_sx_suite}.*")
        set(_sx_filter "${_sx_suite}.*")
      else()
        math(EXPR _sx_n "${_sx_part} + 1")
        set(_sx_name "${_sx_suite}.*/${_sx_n}")
        set(_sx_filter "")
        set(_sx_i 0)
        foreach(_sx_test IN LISTS _sx_tests_${_sx_key})
          math(EXPR _sx_p "${_sx_i} % ${_sx_parts}")
          if(_sx_p EQUAL _sx_part)
            string(APPEND _sx_filter ":${_sx_suite}.${_sx_test}")
          endif()
          math(EXPR _sx_i "${_sx_i} + 1")
        endforeach()
        string(SUBSTRING "${_sx_filter}" 1 -1 _sx_filter)
      endif()
      string(APPEND _sx_script
        "add_test([==[${_sx_name}]==] [==[${SELTRIX_SUITES_PROGRAM}]==] [==[--gtest_filter=${_sx_filter}]==])\n"
        "set_tests_properties([==[${_sx_name}]==] PROPERTIES LABELS ${SELTRIX_SUITES_LABEL}"
        " ENVIRONMENT QT_QPA_PLATFORM=offscreen WORKING_DIRECTORY [==[${SELTRIX_SUITES_DIR}]==]"
        " TIMEOUT \${SELTRIX_SUITES_TIMEOUT})\n")
    endforeach()
  endforeach()
  file(WRITE "${_sx_out}" "${_sx_script}")
endif()
include("${_sx_out}")
set(_sx_own ${SELTRIX_SUITES_OWN_TIMEOUTS})
while(_sx_own)
  list(POP_FRONT _sx_own _sx_suite _sx_seconds)
  set_tests_properties("${_sx_suite}.*" PROPERTIES TIMEOUT ${_sx_seconds})
endwhile()
