# Registers a GoogleTest executable with CTest one test suite at a time: each
# suite's tests run in one process (--gtest_filter=Suite.*), as they do when
# the executable is run by hand. A process of a sanitized test executable
# takes about 0.4 s to start and to check for leaks at its end, which, paid
# once for each of some thousand tests, was a third of the tests' time on two
# cores; a suite's tests are written to run one after another in a process
# (their fixtures set up and tear down what they share).
#
# The suites are listed after each build of the executable (its
# --gtest_list_tests), into a file CTest includes, as gtest_discover_tests
# does for single tests.
#
#   kestrelon_discover_suites(target [LABELS l...] [TIMEOUT s] [ENVIRONMENT v=x...])
set(_kestrelon_suites_script "${CMAKE_CURRENT_LIST_DIR}/KestrelonSuitesList.cmake")

function(kestrelon_discover_suites target)
  cmake_parse_arguments(A "" "TIMEOUT" "LABELS;ENVIRONMENT" ${ARGN})
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  # Lists travel to the script with "|" between their items: a ";" would
  # split the command's argument.
  string(REPLACE ";" "|" labels "${A_LABELS}")
  string(REPLACE ";" "|" environment "${A_ENVIRONMENT}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DEXE=$<TARGET_FILE:${target}>" "-DOUT=${ctest_file}" "-DLABELS=${labels}"
            "-DENVIRONMENT=${environment}" "-DTIMEOUT=${A_TIMEOUT}" "-DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}"
            -P "${_kestrelon_suites_script}"
    BYPRODUCTS "${ctest_file}"
    VERBATIM)
  file(WRITE "${include_file}"
    "if(EXISTS \"${ctest_file}\")\n  include(\"${ctest_file}\")\nelse()\n  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
