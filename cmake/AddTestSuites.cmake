# Run after a test program is built (see TestSuites.cmake): lists its suites and writes the ctest file
# that registers one test per suite. Arguments: PROGRAM, WORKING_DIR, PREFIX, ENVIRONMENT (a list of
# NAME=value), CTEST_FILE, LIST_TIMEOUT (seconds), SHARED_DATA_NAMES (a regular expression; may be empty).
execute_process(
    COMMAND "${PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${WORKING_DIR}"
    TIMEOUT ${LIST_TIMEOUT}
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${output}\n${errors}")
endif()

set(script "")
set(count 0)
set(suite "")

# Writes the suite read last, if any.
macro(register_suite)
    if(NOT suite STREQUAL "")
        set(name "${PREFIX}${suite}")
        string(APPEND script
            "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
            "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]")
        if(ENVIRONMENT)
            string(APPEND script " ENVIRONMENT [==[${ENVIRONMENT}]==]")
        endif()
        # Without the times of an earlier run, ctest starts the costliest first: the suites with the
        # most cases, so that no long suite is left to run alone at the end. The randomised workload has
        # few cases that each run for minutes: it is started among the first.
        # (Looked for without MATCHES, which would clear the caller's CMAKE_MATCH_1: the next suite's name.)
        set(suite_cost ${suite_cases})
        string(FIND "${suite}" "RandomWorkload" workload_at)
        if(NOT workload_at EQUAL -1)
            set(suite_cost 1000)
        endif()
        string(APPEND script " COST ${suite_cost}")
        if(suite_reads_shared_data)
            string(APPEND script " LABELS shared-data")
        endif()
        string(APPEND script ")\n")
        math(EXPR count "${count} + 1")
    endif()
endmacro()

# A suite's line begins in the first column and ends with "." (a typed suite's with a comment after
# it); its cases follow, indented (a parameterised case's with a comment). Semicolons are CMake's list
# separators: none is in a suite's or a case's name, and comments are dropped before they matter.
string(REPLACE ";" "," output "${output}")
string(REPLACE "\n" ";" lines "${output}")
foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.( *#.*)?$")
        register_suite()
        set(suite "${CMAKE_MATCH_1}")
        set(suite_reads_shared_data FALSE)
        set(suite_cases 0)
        if(suite MATCHES "^DISABLED_")
            set(suite "")
        endif()
    elseif(line MATCHES "^  ([^ ]+)")
        math(EXPR suite_cases "${suite_cases} + 1")
        if(SHARED_DATA_NAMES AND "${suite}.${CMAKE_MATCH_1}" MATCHES "${SHARED_DATA_NAMES}")
            set(suite_reads_shared_data TRUE)
        endif()
    elseif(line MATCHES "^[^ ].*\\.( *#.*)?$")
        # A suite left out would be a suite never run.
        message(FATAL_ERROR "${PROGRAM}: a suite name this list cannot register: '${line}'")
    endif()
endforeach()
register_suite()
if(count EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} lists no test suite")
endif()
file(WRITE "${CTEST_FILE}" "${script}")
