# The output tests of the programs: each program's text against its
# expected text, also through standard output that takes a few bytes a
# write, under valgrind, and for MinGW builds its imports; the sweep of
# failed allocations; the output test's own check; and update_expected.
foreach(demo IN LISTS DEMOS)
    set(expected ${expected_source_dir}/${demo}.txt)
    add_program_output_test(${demo} ${expected})

    if(faults_left_out STREQUAL "")
        # Standard output that takes a few bytes a write changes nothing. The
        # whole text goes out in one flush (the sweep sees to it), so taking
        # at most 7 bytes a write, it takes one write for every 7 bytes begun.
        add_output_test(output_short_writes.${demo} ${expected} WRITES bytes/7
            ${CMAKE_COMMAND} -E env FAULT_STDOUT_TAKES_AT_MOST=7 LD_PRELOAD=${faults_preload}
            ${emulator} $<TARGET_FILE:${demo}>)
        run_beside_faults(output_short_writes.${demo})
        add_program_test(alloc_sweep.${demo} ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/alloc_sweep.sh
            ${expected} ${faults_preload} -- ${emulator} $<TARGET_FILE:${demo}>)
        run_beside_faults(alloc_sweep.${demo})
        set_tests_properties(alloc_sweep.${demo} PROPERTIES TIMEOUT ${sweep_timeout})
        set_property(TEST alloc_sweep.${demo} APPEND PROPERTY FIXTURES_REQUIRED faults_count)
    else()
        add_left_out_test(output_short_writes.${demo} "${faults_left_out}")
        add_left_out_test(alloc_sweep.${demo} "${faults_left_out}")
    endif()

    if(DEMOS_MEMCHECK)
        # With -q valgrind writes nothing unless it finds an error, so the
        # output test doubles as the memcheck: any report lands on standard
        # error and fails it. Every block must be freed, none merely reachable.
        add_output_test(memcheck.${demo} ${expected}
            ${VALGRIND} -q --error-exitcode=1 --leak-check=full --show-leak-kinds=all
            --errors-for-leak-kinds=all $<TARGET_FILE:${demo}>)
    endif()

    if(MINGW AND CMAKE_OBJDUMP)
        add_test(NAME imports.${demo}
            COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DPROGRAM=$<TARGET_FILE:${demo}>
                -P ${CMAKE_CURRENT_SOURCE_DIR}/imports.cmake)
    elseif(MINGW)
        add_left_out_test(imports.${demo} "no objdump was found to read the program's imports")
    endif()
endforeach()

# The output test itself: a program's text against another's must fail,
# naming the expected file and the first line that differs.
list(GET DEMOS 0 first_demo)
list(GET DEMOS -1 last_demo)
if(NOT first_demo STREQUAL last_demo)
    set(name output.difference_found)
    if(run_left_out STREQUAL "")
        add_output_test(${name} ${expected_source_dir}/${first_demo}.txt ${emulator}
            $<TARGET_FILE:${last_demo}>)
        set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION
            "${last_demo}(\\.exe)?: standard output differs from [^\n]*/${first_demo}\\.txt at line 1,")
    else()
        add_left_out_test(${name} "${run_left_out}")
    endif()
endif()
# `cmake --build <dir> --target update_expected` builds the programs and
# writes what each prints to its text in tests/expected, for a change to a
# program's text made on purpose: the change is then one command, and a
# diff to read through.
if(run_left_out STREQUAL "")
    set(commands)
    foreach(demo IN LISTS DEMOS)
        list(APPEND commands COMMAND ${CMAKE_COMMAND} -DOUTPUT=${expected_source_dir}/${demo}.txt
            -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/work/update_expected ${text_options_${demo}}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/update_expected.cmake -- ${emulator} $<TARGET_FILE:${demo}>)
    endforeach()
    add_custom_target(update_expected ${commands} DEPENDS ${DEMOS} VERBATIM)
else()
    add_custom_target(update_expected
        COMMAND ${CMAKE_COMMAND} -E echo "update_expected: ${run_left_out}"
        COMMAND ${CMAKE_COMMAND} -E false VERBATIM)
endif()
