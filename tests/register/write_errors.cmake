# The write-error cases: one test for each case of the table and each
# program it holds for on the system the programs are built for, given the
# fields of the one row that holds. A row holds for the programs it names,
# and through "*" for every demonstration, through "*_explained" for every
# explained one; a row that names a program holds for it in place of one of
# the same case that holds for it through a pattern. Configuring fails on a
# value that is none of those its column takes, on two rows of a case for
# one program, and on a case that names demonstrations (or explained ones)
# but leaves one out.
set(cases_table ${CMAKE_CURRENT_SOURCE_DIR}/write_errors.cases)
set(system posix)
if(WIN32)
    set(system windows)
endif()
list(TRANSFORM DEMOS APPEND _explained OUTPUT_VARIABLE explained_demos)
read_case_table(${cases_table} write_error case programs system needs status stderr run)
set(cases)
foreach(row IN LISTS write_error_rows)
    set(where ${write_error_${row}_where})
    set(case ${write_error_${row}_case})
    string(REPLACE " " ";" named "${write_error_${row}_programs}")
    list(REMOVE_ITEM named "")
    set(row_system ${write_error_${row}_system})
    check_case_value(${where} case "${case}" MATCHING "^[a-z][a-z0-9-]*$"
        "a name of lower-case letters, digits and hyphens")
    check_case_value(${where} system "${row_system}" posix windows *)
    check_case_value(${where} need "${write_error_${row}_needs}" - dev-full faults not-wine)
    check_case_value(${where} status "${write_error_${row}_status}" MATCHING
        "^([0-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5])$" "an exit status, 0 to 255")
    if(write_error_${row}_run STREQUAL "")
        message(FATAL_ERROR "${where}: case ${case} has no command to run the program as")
    endif()
    if(NOT named)
        message(FATAL_ERROR "${where}: case ${case} names no program")
    endif()
    if(NOT case IN_LIST cases)
        list(APPEND cases ${case})
    endif()
    foreach(name IN LISTS named)
        set(how named)
        # A probe is named after its source in tests/probes, probe_NAME, and
        # its build with the annotator, where it has one, probe_NAME_explained.
        string(REGEX REPLACE "^probe_" "probes/" probe_source "${name}.cpp")
        string(REGEX REPLACE "^probe_(.+)_explained$" "probes/\\1.cpp" explained_probe_source
            "${name}")
        if(name STREQUAL "*")
            set(programs ${DEMOS})
            set(how pattern)
        elseif(name STREQUAL "*_explained")
            set(programs ${explained_demos})
            set(how pattern)
        elseif(name IN_LIST DEMOS OR name IN_LIST explained_demos
            OR (name MATCHES "^probe_" AND (EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${probe_source}
            OR EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${explained_probe_source})))
            set(programs ${name})
        else()
            string(REPLACE ";" ", " demos "${DEMOS}")
            message(FATAL_ERROR "${where}: case ${case} names ${name}, which is no program: "
                "the programs are *, *_explained, those DEMOS lists in CMakeLists.txt (${demos}), "
                "their explained builds (NAME_explained) and the probes of tests/probes "
                "(probe_NAME, and probe_NAME_explained for one built with the annotator too)")
        endif()
        foreach(program IN LISTS programs)
            foreach(each_system posix windows)
                if(NOT row_system STREQUAL "*" AND NOT row_system STREQUAL each_system)
                    continue()
                endif()
                set(key ${case}.${program}.${each_system})
                if(DEFINED row_${how}_${key})
                    message(FATAL_ERROR "${where}: case ${case} holds for ${program} on "
                        "${each_system} in ${write_error_${row_${how}_${key}}_where} too")
                endif()
                set(row_${how}_${key} ${row})
                if(NOT program IN_LIST programs_${case}.${each_system})
                    list(APPEND programs_${case}.${each_system} ${program})
                endif()
            endforeach()
        endforeach()
    endforeach()
endforeach()
foreach(case IN LISTS cases)
    foreach(each_system posix windows)
        foreach(family DEMOS explained_demos)
            set(held ${${family}})
            if(DEFINED programs_${case}.${each_system})
                list(REMOVE_ITEM held ${programs_${case}.${each_system}})
            endif()
            if(held AND NOT held STREQUAL "${${family}}")
                list(JOIN held ", " held)
                message(FATAL_ERROR "${cases_table}: case ${case} (${each_system}) leaves out ${held}: "
                    "give it a row, or let a row hold for every program through *")
            endif()
        endforeach()
    endforeach()
endforeach()

foreach(case IN LISTS cases)
    foreach(program IN LISTS programs_${case}.${system})
        # The explained programs and their probes are built with
        # DEMOS_EXPLAIN alone.
        if(NOT TARGET ${program})
            continue()
        endif()
        set(key ${case}.${program}.${system})
        if(DEFINED row_named_${key})
            set(row ${row_named_${key}})
        else()
            set(row ${row_pattern_${key}})
        endif()
        set(needs ${write_error_${row}_needs})
        set(name write_errors.${program}.${case})
        if(NOT shell_left_out STREQUAL "")
            add_left_out_test(${name} "${shell_left_out}")
        elseif(needs STREQUAL "dev-full" AND NOT EXISTS /dev/full)
            add_left_out_test(${name} "this system has no /dev/full")
        elseif(needs STREQUAL "faults" AND NOT faults_left_out STREQUAL "")
            add_left_out_test(${name} "${faults_left_out}")
        elseif(needs STREQUAL "not-wine" AND WIN32 AND emulator)
            add_left_out_test(${name} "Wine opens files of its own on descriptors closed at start")
        else()
            add_program_test(${name} ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/write_errors.sh
                ${case} "${write_error_${row}_where}" ${system} "status=${write_error_${row}_status}"
                "stderr=${write_error_${row}_stderr}" "run=${write_error_${row}_run}"
                ${faults_preload} -- ${emulator} $<TARGET_FILE:${program}>)
            if(faults_left_out STREQUAL "")
                run_beside_faults(${name})
            endif()
            if(write_error_${row}_run MATCHES "FAULT_ALLOC_")
                set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED faults_count)
            endif()
        endif()
    endforeach()
endforeach()
