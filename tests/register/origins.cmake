# Each row of origins.cases: the blocks that the record of the origins
# probe names for one of its statements, with this build's library. A build
# that names no origins (no libbacktrace) leaves them out.
set(origins_cases ${CMAKE_CURRENT_SOURCE_DIR}/origins.cases)
read_case_table(${origins_cases} origins case marker under gnu llvm)
if(DEMOS_EXPLAIN)
    add_executable(probe_origins_explained probes/origins.cpp)
    target_link_libraries(probe_origins_explained PRIVATE demo_options annotator)
endif()
set(origins_left_out "${run_left_out}")
if(NOT DEMOS_EXPLAIN)
    set(origins_left_out "this build makes no explained programs (DEMOS_EXPLAIN)")
elseif(NOT EXPLAIN_ORIGINS)
    set(origins_left_out "this build names no origins: no libbacktrace was found")
endif()
set(origins_library gnu)
if(DEMOS_LLVM_LIBRARY)
    set(origins_library llvm)
endif()
foreach(row IN LISTS origins_rows)
    set(where ${origins_${row}_where})
    set(case ${origins_${row}_case})
    set(marker ${origins_${row}_marker})
    check_case_value(${where} case "${case}" MATCHING "^[a-z][a-z0-9-]*$"
        "a name of lower-case letters, digits and hyphens")
    set(name origins.${case}.${marker})
    if(NOT origins_left_out STREQUAL "")
        add_left_out_test(${name} "${origins_left_out}")
        continue()
    endif()
    set(probe_case ${case})
    if(case MATCHES "^fault-")
        set(probe_case appends)
        if(marker STREQUAL "copied")
            set(probe_case by-value)
        endif()
    endif()
    string(JOIN " | " text "${case}" "${marker}" "${origins_${row}_under}" "${origins_${row}_gnu}"
        "${origins_${row}_llvm}")
    add_program_test(${name} ${CMAKE_COMMAND} -DCASE=${probe_case} "-DROW=${text}"
        -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/probes/origins.cpp -DROOT=${PROJECT_SOURCE_DIR}/
        -DLIBRARY=${origins_library} "-DCHECK=${emulator_piped}$<TARGET_FILE:heap_check>"
        -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/work/${name}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/origins.cmake -- ${emulator}
        $<TARGET_FILE:probe_origins_explained>)
    if(case MATCHES "^fault-")
        set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "', expected '")
    endif()
endforeach()
