# The pictures of the explained programs' heaps (heap_picture, built with
# DEMOS_EXPLAIN): each checked against the record it is drawn from (heap_check
# picture), with every library; a table of faults, each made in the picture
# of a fixture, that the check must find (picture.cases); and the copies in
# pictures/ that README shows, which must be what the build draws, where
# the numbers are those README shows: GNU's library on a 64-bit CPU.
set(picture_cases ${CMAKE_CURRENT_SOURCE_DIR}/picture.cases)
read_case_table(${picture_cases} picture case record replace with says)
set(pictures_dir ${PROJECT_SOURCE_DIR}/pictures)
set(copies_left_out "")
if(NOT DEMOS_EXPLAIN)
    set(picture_left_out "this build makes no explained programs (DEMOS_EXPLAIN)")
else()
    set(picture_left_out "${run_left_out}")
endif()
# Clang names some of the library's operations otherwise.
if(picture_left_out STREQUAL "" AND (NOT library STREQUAL "gnu" OR NOT CMAKE_SIZEOF_VOID_P EQUAL 8
        OR WIN32 OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU"))
    set(copies_left_out
        "README's pictures are those of GCC and GNU's library on a 64-bit CPU under Linux")
endif()
set(draw "${emulator_piped}")
set(check "${emulator_piped}")
if(DEMOS_EXPLAIN)
    string(APPEND draw "$<TARGET_FILE:heap_picture>")
    string(APPEND check "$<TARGET_FILE:heap_check>|picture")
endif()

# Runs picture.cmake for a picture: picture_command(OUT NAME WORK OPTION...)
function(picture_command out name work)
    set(${out} ${CMAKE_COMMAND} -DNAME=${name} "-DDRAW=${draw}" "-DCHECK=${check}"
        -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/work/${work} ${ARGN} PARENT_SCOPE)
endfunction()

foreach(row IN LISTS picture_rows)
    check_case_value(${picture_${row}_where} case "${picture_${row}_case}" MATCHING
        "^[a-z][a-z0-9-]*$" "a name of lower-case letters, digits and hyphens")
    check_case_value(${picture_${row}_where} record "${picture_${row}_record}" MATCHING "^[a-z]+$"
        "the name of a record of tests/pictures/, in lower-case letters")
    set(name picture.fixture.${picture_${row}_case})
    if(NOT picture_left_out STREQUAL "")
        add_left_out_test(${name} "${picture_left_out}")
        continue()
    endif()
    set(edit)
    if(NOT picture_${row}_replace STREQUAL "")
        set(edit "-DREPLACE=${picture_${row}_replace}" "-DWITH=${picture_${row}_with}")
    endif()
    picture_command(run ${picture_${row}_record} ${name}
        -DRECORD=${CMAKE_CURRENT_SOURCE_DIR}/pictures/${picture_${row}_record}.record
        ${edit} -P ${CMAKE_CURRENT_SOURCE_DIR}/picture.cmake)
    add_program_test(${name} ${run})
    string(REGEX REPLACE "([][()*+.?^$\\\\])" "\\\\\\1" says "${picture_${row}_says}")
    set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${says}")
endforeach()

# Programs whose blocks' lives the picture must follow, each drawn from its
# record and checked as the programs' are, with every library: the probe,
# its case (tests/probes/lives.cpp, heap.cpp for the aligned forms, and
# posix.cpp where there is fork), and what the check must say of it.
set(picture_probes
    "lives|list-erase|ok: 3 blocks in 3 bars, 4 rows"
    "lives|twenty|ok: 21 blocks in 21 bars, 4 rows"
    "lives|three-hundred|ok: 300 blocks in 2 bars, 3 rows"
    "lives|interleave|ok: 6 blocks in 6 bars, 3 rows"
    "lives|sixty-lines|ok: 60 blocks in 60 bars, 41 rows"
    "lives|nothing|ok: 0 blocks in 0 bars, 2 rows"
    "lives|no-exit-step|ok: 1 block in 1 bar, 2 rows"
    "lives|done-on-error|ok: 1 block in 1 bar, 2 rows"
    "lives|long-line|ok: 2 blocks in 2 bars, 2 rows"
    "heap|aligned-arrays|ok: 8 blocks in 8 bars, 2 rows"
    "posix|fork-frees|ok: 1 block in 1 bar, 3 rows"
    "posix|exec-self|ok: 1 block in 1 bar, 3 rows")
if(picture_left_out STREQUAL "")
    add_executable(probe_lives_explained probes/lives.cpp)
    target_link_libraries(probe_lives_explained PRIVATE demo_options annotator)
endif()
foreach(entry IN LISTS picture_probes)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 probe)
    list(GET entry 1 case)
    list(GET entry 2 says)
    set(name picture.probe.${case})
    if(NOT picture_left_out STREQUAL "")
        add_left_out_test(${name} "${picture_left_out}")
        continue()
    endif()
    probe_case_left_out(why ${probe} ${case})
    if(why)
        add_left_out_test(${name} "${why}")
        continue()
    endif()
    picture_command(run ${case} ${name} -DCASE=${case} -P ${CMAKE_CURRENT_SOURCE_DIR}/picture.cmake
        -- ${emulator} $<TARGET_FILE:probe_${probe}_explained>)
    add_program_test(${name} ${run})
    set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${says}")
endforeach()

set(commands)
foreach(demo IN LISTS DEMOS)
    if(NOT picture_left_out STREQUAL "")
        add_left_out_test(picture.${demo} "${picture_left_out}")
        add_left_out_test(picture_copy.${demo} "${picture_left_out}")
        continue()
    endif()
    set(program -- ${emulator} $<TARGET_FILE:${demo}_explained>)
    picture_command(run ${demo} picture.${demo} -P ${CMAKE_CURRENT_SOURCE_DIR}/picture.cmake
        ${program})
    add_program_test(picture.${demo} ${run})
    if(NOT copies_left_out STREQUAL "")
        add_left_out_test(picture_copy.${demo} "${copies_left_out}")
        continue()
    endif()
    picture_command(run ${demo} picture_copy.${demo} -DEXPECTED=${pictures_dir}/${demo}.svg
        -P ${CMAKE_CURRENT_SOURCE_DIR}/picture.cmake ${program})
    add_program_test(picture_copy.${demo} ${run})
    picture_command(run ${demo} update_pictures -DUPDATE=${pictures_dir}/${demo}.svg
        -P ${CMAKE_CURRENT_SOURCE_DIR}/picture.cmake ${program})
    list(APPEND commands COMMAND ${run})
endforeach()

# `cmake --build <dir> --target update_pictures` builds the explained
# programs and draws each one's picture anew in pictures/, for a change
# made on purpose: one command, and a diff to look at.
if(commands)
    list(TRANSFORM DEMOS APPEND _explained OUTPUT_VARIABLE explained)
    add_custom_target(update_pictures ${commands} VERBATIM)
    add_dependencies(update_pictures ${explained} heap_picture)
else()
    set(reason "${picture_left_out}")
    if(reason STREQUAL "")
        set(reason "${copies_left_out}")
    endif()
    add_custom_target(update_pictures
        COMMAND ${CMAKE_COMMAND} -E echo "update_pictures: ${reason}"
        COMMAND ${CMAKE_COMMAND} -E false VERBATIM)
endif()
