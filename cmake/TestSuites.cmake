# Registers a GoogleTest program with ctest as one test per test suite, each run in a process of its
# own with --gtest_filter=<suite>.*: ctest names are "<prefix><suite>" (e.g. locations.CampusWindowTest,
# locations.Backends/CampusBackendTest).
#
# One process per suite, not per test case: a test program starts slowly (Qt, the sanitizers' shadow
# memory, some 75 shared libraries: about a second of processor time), and starting it for each of
# some 2,300 cases cost more than the cases themselves, which matters on a two-core machine. A suite's
# cases share one fixture class and were written to run one after another, as a plain run of the
# program runs them all. gtest prints every case's result, skips included, in the test's output.
#
# The list is read from the program after each build (--gtest_list_tests), as CMake's
# gtest_discover_tests reads it. A suite holding a test whose full name matches SHARED_DATA_NAMES (a
# regular expression) is labelled "shared-data". Without the times of an earlier run, ctest starts the
# suites with the most cases first; SUITE_COSTS gives a suite another cost as suite=cost (e.g.
# Storage/RandomWorkload=1000 for a suite whose few cases each run for minutes, started among the first).
function(ostrel_discover_test_suites target)
    cmake_parse_arguments(ARG "" "PREFIX;TIMEOUT;SHARED_DATA_NAMES" "ENVIRONMENT;SUITE_COSTS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 60)
    endif()
    set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
    # Commas between the entries: a list's semicolons would split the command's argument.
    string(REPLACE ";" "," suite_costs "${ARG_SUITE_COSTS}")
    add_custom_command(TARGET ${target} POST_BUILD
        BYPRODUCTS "${ctest_file}"
        COMMAND "${CMAKE_COMMAND}"
            -D "PROGRAM=$<TARGET_FILE:${target}>"
            -D "WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
            -D "PREFIX=${ARG_PREFIX}"
            -D "ENVIRONMENT=${ARG_ENVIRONMENT}"
            -D "CTEST_FILE=${ctest_file}"
            -D "LIST_TIMEOUT=${ARG_TIMEOUT}"
            -D "SHARED_DATA_NAMES=${ARG_SHARED_DATA_NAMES}"
            -D "SUITE_COSTS=${suite_costs}"
            -P "${PROJECT_SOURCE_DIR}/cmake/AddTestSuites.cmake"
        VERBATIM)
    # ctest reads the file when it runs; before the first build there is none yet.
    file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake"
        "if(EXISTS \"${ctest_file}\")\n"
        "  include(\"${ctest_file}\")\n"
        "else()\n"
        "  add_test(${ARG_PREFIX}NOT_BUILT ${target}_NOT_BUILT)\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
endfunction()
