# Each row of checked.cases: a mistake of the mistakes probe, shown as the
# playground shows a program, in a build with the library's checks and the
# sanitizers. A build without them runs the correct case alone: its text is
# the same in both, that of tests/probes/mistakes.correct.LIBRARY.txt.
set(checked_cases ${CMAKE_CURRENT_SOURCE_DIR}/checked.cases)
read_case_table(${checked_cases} checked case gnu llvm)
if(DEMOS_EXPLAIN)
    add_executable(probe_mistakes_explained probes/mistakes.cpp)
    target_link_libraries(probe_mistakes_explained PRIVATE demo_options annotator)
    # Its mistakes are made on purpose, and GCC sees one.
    target_compile_options(probe_mistakes_explained PRIVATE
        $<$<CXX_COMPILER_ID:GNU>:-Wno-use-after-free -Wno-array-bounds>)
endif()
set(checked_library gnu)
if(DEMOS_LLVM_LIBRARY)
    set(checked_library llvm)
endif()
set(checked_left_out "${run_left_out}")
if(NOT DEMOS_EXPLAIN)
    set(checked_left_out "this build makes no explained programs (DEMOS_EXPLAIN)")
elseif(NOT EXPLAIN_ORIGINS)
    set(checked_left_out "this build names no origins: no libbacktrace was found")
endif()
# The correct case's text, as GCC with GNU's library, or Clang with
# libc++, writes it on a 64-bit CPU. Clang names some of libc++'s
# operations otherwise as it optimizes otherwise, as the checks make it
# do: with libc++, the blocks are compared, not the names.
set(checked_golden ${CMAKE_CURRENT_SOURCE_DIR}/probes/mistakes.correct.${checked_library}.txt)
set(golden_left_out "")
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8 OR (checked_library STREQUAL "gnu" AND
        NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU"))
    set(golden_left_out "the correct case's text is that of GCC with GNU's library, or Clang \
with libc++, on a 64-bit CPU")
endif()
foreach(row IN LISTS checked_rows)
    set(where ${checked_${row}_where})
    set(case ${checked_${row}_case})
    check_case_value(${where} case "${case}" MATCHING "^[a-z][a-z0-9-]*$"
        "a name of lower-case letters, digits and hyphens")
    set(expected "${checked_${row}_${checked_library}}")
    if(expected STREQUAL "the same")
        set(expected "${checked_${row}_gnu}")
    endif()
    set(name checked.${case})
    set(golden "")
    if(case STREQUAL "correct")
        set(golden ${checked_golden})
    endif()
    if(NOT checked_left_out STREQUAL "")
        add_left_out_test(${name} "${checked_left_out}")
        continue()
    elseif(NOT DEMOS_SANITIZE AND NOT case STREQUAL "correct")
        add_left_out_test(${name} "a mistake is run only where the checks stop it (DEMOS_SANITIZE)")
        continue()
    elseif(golden AND NOT golden_left_out STREQUAL "")
        add_left_out_test(${name} "${golden_left_out}")
        continue()
    endif()
    add_program_test(${name} ${CMAKE_COMMAND} -DCASE=${case} "-DEXPECTED=${expected}"
        -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/probes/mistakes.cpp -DROOT=${PROJECT_SOURCE_DIR}
        -DSHOW=${PROJECT_SOURCE_DIR}/explain/show.cmake
        "-DDRAW=${emulator_piped}$<TARGET_FILE:heap_picture>"
        "-DLIST=${emulator_piped}$<TARGET_FILE:heap_listing>" "-DCHECKED=${explain_checks}"
        -DGOLDEN=${golden} -DBLOCKS_ONLY=${DEMOS_LLVM_LIBRARY} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/work/${name}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/checked.cmake -- ${emulator}
        $<TARGET_FILE:probe_mistakes_explained>)
endforeach()
