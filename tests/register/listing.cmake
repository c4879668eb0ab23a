# The source listing (heap_listing, built with DEMOS_EXPLAIN): the listing
# of a fixture's record and sources, byte for byte, and the faults of a
# record or a source it must name (listing.cases); and the listing of a
# record without origins, which says that its build names none.
set(listing_cases ${CMAKE_CURRENT_SOURCE_DIR}/listing.cases)
read_case_table(${listing_cases} listing case replace with says)
set(listing_left_out "${run_left_out}")
if(NOT DEMOS_EXPLAIN)
    set(listing_left_out "this build makes no heap_listing (DEMOS_EXPLAIN)")
endif()
set(listing_fixture ${CMAKE_CURRENT_SOURCE_DIR}/listing)
# Runs listing.cmake on RECORD: listing_command(OUT NAME RECORD OPTION...)
function(listing_command out name record)
    set(${out} ${CMAKE_COMMAND} -DRECORD=${record} -DROOT=${listing_fixture}
        -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/work/${name} ${ARGN}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/listing.cmake -- ${emulator} $<TARGET_FILE:heap_listing>
        PARENT_SCOPE)
endfunction()
foreach(row IN LISTS listing_rows)
    check_case_value(${listing_${row}_where} case "${listing_${row}_case}" MATCHING
        "^[a-z][a-z0-9-]*$" "a name of lower-case letters, digits and hyphens")
    set(name listing.fixture.${listing_${row}_case})
    if(NOT listing_left_out STREQUAL "")
        add_left_out_test(${name} "${listing_left_out}")
        continue()
    endif()
    set(edit -DEXPECTED=${listing_fixture}/fixture.listing.txt)
    if(NOT listing_${row}_replace STREQUAL "")
        set(edit "-DREPLACE=${listing_${row}_replace}" "-DWITH=${listing_${row}_with}")
    endif()
    listing_command(run ${name} ${listing_fixture}/record.txt ${edit})
    add_program_test(${name} ${run})
    set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${listing_${row}_says}")
endforeach()
if(NOT listing_left_out STREQUAL "")
    add_left_out_test(listing.no-origins "${listing_left_out}")
else()
    listing_command(run listing.no-origins ${CMAKE_CURRENT_SOURCE_DIR}/check/fixture/record.txt)
    add_program_test(listing.no-origins ${run})
    set_tests_properties(listing.no-origins PROPERTIES PASS_REGULAR_EXPRESSION
        "status 0: .*This build names no statements: .*In all: 15 blocks allocated \\(162 bytes\\), 15 freed \\(162 bytes\\)\\.")
endif()
# The predictions a learner writes at the end of a statement's line,
# checked against the record of a program that makes them, with this
# build's library, as the playground shows them: right, wrong, open and
# unreadable ones, and one of 200 blocks, checked whole.
set(predictions_left_out "${listing_left_out}")
if(predictions_left_out STREQUAL "" AND NOT EXPLAIN_ORIGINS)
    set(predictions_left_out "this build names no origins: no libbacktrace was found")
endif()
if(DEMOS_EXPLAIN)
    add_executable(probe_predictions_explained probes/predictions.cpp)
    target_link_libraries(probe_predictions_explained PRIVATE demo_options annotator)
endif()
if(NOT predictions_left_out STREQUAL "")
    add_left_out_test(listing.predictions "${predictions_left_out}")
else()
    add_program_test(listing.predictions ${CMAKE_COMMAND}
        -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/probes/predictions.cpp -DROOT=${PROJECT_SOURCE_DIR}
        -DSHOW=${PROJECT_SOURCE_DIR}/explain/show.cmake
        "-DDRAW=${emulator_piped}$<TARGET_FILE:heap_picture>"
        "-DLIST=${emulator_piped}$<TARGET_FILE:heap_listing>"
        -DEXPECTED=${listing_fixture}/predictions.txt
        -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/work/listing.predictions
        -P ${CMAKE_CURRENT_SOURCE_DIR}/predictions.cmake -- ${emulator}
        $<TARGET_FILE:probe_predictions_explained>)
endif()
