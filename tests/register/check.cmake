# heap_check's own test, check.cases: each case a fault made in a fixture
# run, or in a README of it, or in cases of short names, that heap_check
# annotations, traced, readme or names must find, and the fixture as it is,
# which each must pass.
set(check_cases ${CMAKE_CURRENT_SOURCE_DIR}/check.cases)
read_case_table(${check_cases} check case command file replace with says)
set(check_left_out "${run_left_out}")
if(NOT DEMOS_EXPLAIN)
    set(check_left_out "this build makes no heap_check (DEMOS_EXPLAIN)")
endif()
foreach(row IN LISTS check_rows)
    set(where ${check_${row}_where})
    set(case ${check_${row}_case})
    check_case_value(${where} case "${case}" MATCHING "^[a-z][a-z0-9-]*$"
        "a name of lower-case letters, digits and hyphens")
    check_case_value(${where} command "${check_${row}_command}" annotations traced readme names)
    check_case_value(${where} file "${check_${row}_file}" MATCHING
        "^(|out|errors|both|record|trace|readme|names)$"
        "empty, out, errors, both, record, trace, readme or names")
    if(case IN_LIST check_cases_seen)
        message(FATAL_ERROR "${where}: a second row of the case ${case}")
    endif()
    list(APPEND check_cases_seen ${case})
    set(name heap_check.${case})
    if(NOT check_left_out STREQUAL "")
        add_left_out_test(${name} "${check_left_out}")
        continue()
    endif()
    set(edit)
    if(NOT check_${row}_file STREQUAL "")
        set(edit -DFILE=${check_${row}_file} "-DREPLACE=${check_${row}_replace}"
            "-DWITH=${check_${row}_with}")
    endif()
    add_program_test(${name} ${CMAKE_COMMAND} -DRUN=${check_${row}_command}
        -DFIXTURE=${CMAKE_CURRENT_SOURCE_DIR}/check/fixture
        -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/work/${name} ${edit}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/check_fixture.cmake -- ${emulator} $<TARGET_FILE:heap_check>)
    string(REGEX REPLACE "([][()*+.?^$\\\\])" "\\\\\\1" says "${check_${row}_says}")
    set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${says}")
endforeach()

# The short names of the library's operations (heap::shortName), from
# names.cases: the demangled names of both libraries and what is none.
if(NOT check_left_out STREQUAL "")
    add_left_out_test(heap_check.names "${check_left_out}")
else()
    add_program_test(heap_check.names ${emulator} $<TARGET_FILE:heap_check> names
        ${CMAKE_CURRENT_SOURCE_DIR}/names.cases)
endif()
