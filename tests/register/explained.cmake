# The table of what the explained programs' steps do to the heap,
# explain.cases, holds rows for every program of the list and for no other,
# whether or not this build makes the explained programs. Each program's
# test is given its rows, each as WHERE|LINE|STEP|ALLOCATED|FREED|KIND.
set(explain_cases ${CMAKE_CURRENT_SOURCE_DIR}/explain.cases)
read_case_table(${explain_cases} explain program line step allocated freed kind)
# A row's clause is one that README links to, where readme.links checks the
# tag's form: a tag mistyped in a row names no clause README knows.
set(readme ${PROJECT_SOURCE_DIR}/README.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readme})
file(READ ${readme} readme_text)
string(REGEX MATCHALL "\\[\\[[a-z0-9_.]+\\]\\]\\(" clauses "${readme_text}")
list(TRANSFORM clauses REPLACE "^..([^]]+).*$" "standard [\\1]")
list(REMOVE_DUPLICATES clauses)
foreach(row IN LISTS explain_rows)
    set(where ${explain_${row}_where})
    set(program ${explain_${row}_program})
    check_case_value(${where} program "${program}" ${DEMOS})
    foreach(column line step)
        if(explain_${row}_${column} STREQUAL "")
            message(FATAL_ERROR "${where}: the row has no ${column}")
        endif()
    endforeach()
    foreach(column allocated freed)
        check_case_value(${where} "blocks ${column}" "${explain_${row}_${column}}" MATCHING
            "^([0-9]+|some|allocated - 1|-)$" "a number, 'some', 'allocated - 1' or '-'")
    endforeach()
    check_case_value(${where} kind "${explain_${row}_kind}" libraries ${clauses})
    list(LENGTH explain_args_${program} n)
    math(EXPR n "${n} + 1")
    list(APPEND explain_args_${program} "-DROW_${n}=${where}|${explain_${row}_line}|\
${explain_${row}_step}|${explain_${row}_allocated}|${explain_${row}_freed}|${explain_${row}_kind}")
endforeach()
foreach(demo IN LISTS DEMOS)
    if(NOT DEFINED explain_args_${demo})
        message(FATAL_ERROR "${explain_cases} leaves out ${demo}: give each program a row or more")
    endif()
endforeach()

# The explained programs (DEMOS_EXPLAIN): the same text on standard output,
# and under each line an annotation on standard error, which explain.cmake
# has heap_check read against the table in explain.cases and the record.
# Two probes, linked with the annotator, take known amounts from the heap
# before known lines, so that their whole standard error is known: one
# completes, and one runs out of storage in the middle of a line, where
# "out of memory" must be the last word.
# Why a probe's case cannot run in this build, or nothing: the probe is
# POSIX's alone, or the case turns on what this build has not.
#   probe_case_left_out(OUT PROBE CASE)
function(probe_case_left_out out probe case)
    set(why "")
    if(NOT TARGET probe_${probe}_explained)
        set(why "the ${probe} probe needs a POSIX system")
    elseif(DEMOS_SANITIZE AND case STREQUAL "nothrow-handler-throws")
        # It asks for more than there is, on purpose.
        set(why "the sanitizers' allocator reports a request it cannot meet")
    elseif(emulator AND case STREQUAL "exec-self")
        set(why "exec starts a program of this machine, not the emulator's")
    elseif(WIN32 AND case STREQUAL "printf-unflushed")
        set(why "MinGW's library empties printf's buffer at each line the explained build writes")
    endif()
    set(${out} "${why}" PARENT_SCOPE)
endfunction()

if(DEMOS_EXPLAIN)
    # The reader of annotations, records and pictures that the scripts run.
    add_executable(heap_check check/main.cpp check/text.cpp check/windows.cpp
        check/annotations.cpp check/names.cpp check/origins.cpp check/picture.cpp check/readme.cpp check/traced.cpp
        check/svg.cpp)
    target_link_libraries(heap_check PRIVATE demo_options heap_record)
    # Valgrind runs programs of this machine, dynamically linked, with the
    # library's allocator.
    find_program(VALGRIND valgrind)
    set(traced_left_out "${run_left_out}")
    if(NOT traced_left_out STREQUAL "")
    elseif(emulator)
        set(traced_left_out "valgrind runs only programs built for this machine")
    elseif(DEMOS_SANITIZE)
        set(traced_left_out "the sanitizers' runtime owns the allocator, where valgrind cannot log it")
    elseif(DEMOS_STATIC)
        set(traced_left_out "valgrind cannot replace operator new in a statically linked program")
    elseif(NOT VALGRIND)
        set(traced_left_out "no valgrind was found to count the plain programs' blocks")
    endif()
    foreach(demo IN LISTS DEMOS)
        set(program $<TARGET_FILE:${demo}_explained>)
        add_program_output_test(${demo}_explained ${expected_source_dir}/${demo}.txt ERRORS ANY)
        if(DEFINED explain_left_out_${demo})
            add_left_out_test(explain.${demo} "${explain_left_out_${demo}}")
        elseif(run_left_out STREQUAL "")
            add_program_test(explain.${demo} ${CMAKE_COMMAND} ${explain_args_${demo}}
                "-DCHECK=${emulator_piped}$<TARGET_FILE:heap_check>"
                -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/work/explain.${demo}
                -P ${CMAKE_CURRENT_SOURCE_DIR}/explain.cmake -- ${emulator} ${program})
        else()
            add_left_out_test(explain.${demo} "${run_left_out}")
        endif()
        if(faults_left_out STREQUAL "")
            # Each line goes out as it ends, before its annotation: one write
            # a line.
            add_output_test(output_by_line.${demo}_explained ${expected_source_dir}/${demo}.txt
                ERRORS ANY WRITES lines
                ${CMAKE_COMMAND} -E env LD_PRELOAD=${faults_preload} ${emulator} ${program})
            run_beside_faults(output_by_line.${demo}_explained)
        else()
            add_left_out_test(output_by_line.${demo}_explained "${faults_left_out}")
        endif()
        # A count of its own: the plain program's calls of operator new
        # and delete, as valgrind logs them, are the blocks of the explained
        # build's record, one by one.
        if(NOT traced_left_out STREQUAL "")
            add_left_out_test(traced.${demo} "${traced_left_out}")
        else()
            add_program_test(traced.${demo} ${CMAKE_COMMAND} "-DOBJCOPY=${CMAKE_OBJCOPY}"
                -DCHECK=$<TARGET_FILE:heap_check>
                -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/work/traced.${demo}
                -P ${CMAKE_CURRENT_SOURCE_DIR}/traced.cmake -- ${VALGRIND}
                $<TARGET_FILE:${demo}> ${program})
        endif()
        if(DEMOS_MEMCHECK)
            # Valgrind replaces the program's own operator new too, unless
            # told to keep it: then the annotator counts under it as it does
            # alone, and a block it never frees is a leak valgrind reports.
            add_output_test(memcheck.${demo}_explained ${expected_source_dir}/${demo}.txt
                ERRORS ALONE ${VALGRIND} -q --error-exitcode=1 --leak-check=full
                --show-leak-kinds=all --errors-for-leak-kinds=all
                --soname-synonyms=somalloc=nouserintercepts ${program})
        endif()
    endforeach()

    # The annotator must take its place whatever order the system constructs
    # static objects in: one probe links it after the platform layer, as
    # the programs do, the other before.
    foreach(probe probe_explained probe_explained_exhausted)
        string(REPLACE "probe_" "" source ${probe})
        add_executable(${probe} probes/${source}.cpp)
    endforeach()
    target_link_libraries(probe_explained PRIVATE demo_options annotator platform)
    target_link_libraries(probe_explained_exhausted PRIVATE demo_options platform annotator)
    file(CONFIGURE OUTPUT ${expected_dir}/probe_explained.txt NEWLINE_STYLE UNIX CONTENT
"nothing allocated before this line
100 bytes allocated before this line, 28 in its middle
those 28 bytes, and both blocks freed

before the empty line, 64 bytes aligned to 256 and 1 byte; now 40 bytes kept until main ends
")
    # Cut short: no line end at the end, which file(CONFIGURE) would add.
    file(WRITE ${expected_dir}/probe_explained_exhausted.txt
        "without a handler: null, std::bad_alloc\ncut short")
    # Their standard error, and probe_forms', as the annotator writes it, is
    # kept in tests/probes/NAME.errors.txt, given here the programs' line ends.
    foreach(probe explained explained_exhausted forms)
        set(errors ${CMAKE_CURRENT_SOURCE_DIR}/probes/${probe}.errors.txt)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${errors})
        file(READ ${errors} errors)
        # A build that names no origins writes no lines of them; probe_forms
        # calls the operators from functions that an optimizer may leave.
        if(NOT EXPLAIN_ORIGINS OR probe STREQUAL "forms")
            without_statement_lines(errors "${errors}")
        endif()
        file(CONFIGURE OUTPUT ${expected_dir}/probe_${probe}.errors.txt NEWLINE_STYLE ${line_ends}
            CONTENT "${errors}")
    endforeach()
    add_program_output_test(probe_explained ${expected_dir}/probe_explained.txt
        ERRORS ${expected_dir}/probe_explained.errors.txt)
    add_program_output_test(probe_explained_exhausted ${expected_dir}/probe_explained_exhausted.txt
        ERRORS ${expected_dir}/probe_explained_exhausted.errors.txt STATUS 1)

    # The annotator's operator new and delete keep the library's promises:
    # a probe calls every form, one row of its table a pair of them, and the
    # annotation under each row's line counts its one block both ways.
    add_executable(probe_forms probes/forms.cpp)
    target_link_libraries(probe_forms PRIVATE demo_options annotator)
    set(text "")
    foreach(forms "new(n), delete(p)" "new(n), delete(p, n)" "new[](n), delete[](p)"
            "new[](n), delete[](p, n)" "new(n, a), delete(p, a)" "new(n, a), delete(p, n, a)"
            "new[](n, a), delete[](p, a)" "new[](n, a), delete[](p, n, a)")
        string(APPEND text "${forms}: 40 bytes aligned; too much: std::bad_alloc, with a handler "
            "called 3 times std::bad_alloc; null deleted\n")
    endforeach()
    foreach(forms "new(n, nothrow), delete(p, nothrow)" "new[](n, nothrow), delete[](p, nothrow)"
            "new(n, a, nothrow), delete(p, a, nothrow)"
            "new[](n, a, nothrow), delete[](p, a, nothrow)")
        string(APPEND text "${forms}: 40 bytes aligned; too much: null, with a handler called 3 "
            "times null; null deleted\n")
    endforeach()
    string(APPEND text "half the address space, so aligned: std::bad_alloc, nothrow null\n")
    file(CONFIGURE OUTPUT ${expected_dir}/probe_forms.txt NEWLINE_STYLE ${line_ends}
        CONTENT "${text}")
    add_program_output_test(probe_forms ${expected_dir}/probe_forms.txt
        ERRORS ${expected_dir}/probe_forms.errors.txt ORIGINS_APART ON)

    # The table of blocks on its own: each block found as it was kept.
    add_executable(probe_table probes/table.cpp)
    target_include_directories(probe_table PRIVATE ${PROJECT_SOURCE_DIR}/explain)
    target_link_libraries(probe_table PRIVATE demo_options)
    if(run_left_out STREQUAL "")
        add_program_test(table_of_blocks ${emulator} $<TARGET_FILE:probe_table>)
    else()
        add_left_out_test(table_of_blocks "${run_left_out}")
    endif()

    # Under a larger limit of the address space, the explained build holds
    # at least half as many more 16-byte blocks as the plain one: the table
    # of blocks costs no more than they do, at limits where it grows and
    # where it cannot.
    add_executable(probe_held probes/held.cpp)
    add_executable(probe_held_explained probes/held.cpp)
    target_link_libraries(probe_held PRIVATE demo_options)
    target_link_libraries(probe_held_explained PRIVATE demo_options annotator)
    find_program(PRLIMIT prlimit)
    if(NOT run_left_out STREQUAL "")
        add_left_out_test(held_under_limit "${run_left_out}")
    elseif(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
        add_left_out_test(held_under_limit "the limit of the address space is set on Linux alone")
    elseif(emulator)
        add_left_out_test(held_under_limit "under an emulator, the limit would count its storage too")
    elseif(DEMOS_SANITIZE)
        add_left_out_test(held_under_limit "the sanitizers' runtime reserves more address space than the limit")
    elseif(NOT PRLIMIT)
        add_left_out_test(held_under_limit "no prlimit was found to limit the address space")
    else()
        add_test(NAME held_under_limit COMMAND ${CMAKE_COMMAND} "-DLIMITS=64;256"
            -DCHECK=$<TARGET_FILE:heap_check>
            -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/work/held_under_limit
            -P ${CMAKE_CURRENT_SOURCE_DIR}/held.cmake -- ${PRLIMIT}
            $<TARGET_FILE:probe_held> $<TARGET_FILE:probe_held_explained>)
        set_tests_properties(held_under_limit PROPERTIES TIMEOUT ${sweep_timeout})
    endif()

    # Under valgrind, the annotator adds nothing to what its tools report of
    # a probe: a leak of memcheck's (GNU's sync_with_stdio(false) keeps its
    # buffers to the end, exit leaves main's block, the mebibytes are
    # freed), or a data race of helgrind's (threads whose first output is
    # at once). Each check is TOOL.PROBE.CASE, its test valgrind.TOOL.CASE.
    foreach(check memcheck.streams.sync memcheck.heap.exit memcheck.heap.reuse
            helgrind.streams.threads-first-output)
        string(REPLACE "." ";" parts ${check})
        list(GET parts 0 tool)
        list(GET parts 1 probe)
        list(GET parts 2 case)
        set(check ${tool}.${case})
        if(NOT traced_left_out STREQUAL "")
            add_left_out_test(valgrind.${check} "${traced_left_out}")
        else()
            add_program_test(valgrind.${check} ${CMAKE_COMMAND} -DTOOL=${tool} -DCASE=${case}
                "-DOBJCOPY=${CMAKE_OBJCOPY}"
                -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/work/valgrind.${check}
                -P ${CMAKE_CURRENT_SOURCE_DIR}/valgrind_same.cmake -- ${VALGRIND}
                $<TARGET_FILE:probe_${probe}> $<TARGET_FILE:probe_${probe}_explained>)
        endif()
    endforeach()

    # Built with GCC's thread sanitizer, with the annotator, the probe's
    # threads find no data race in the annotator's code, run by run: the
    # counts read as a line starts while a thread allocates, the lines
    # written and the tie flushed from eight threads at once. Clang's
    # sanitizer runtime defines operator new itself.
    # Under an emulator, the sanitizer's runtime starts the program again,
    # its address space fixed, through the host's execve, which cannot run
    # a program built for another machine.
    set(thread_checked_left_out "${run_left_out}")
    if(NOT thread_checked_left_out STREQUAL "")
    elseif(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
        set(thread_checked_left_out "the thread sanitizer is checked with GCC under Linux")
    elseif(emulator)
        set(thread_checked_left_out
            "the thread sanitizer starts the program again outside the emulator, where it cannot run")
    elseif(DEMOS_SANITIZE OR DEMOS_STATIC)
        set(thread_checked_left_out "the thread sanitizer takes no other sanitizer, and no static link")
    else()
        include(CheckCXXSourceCompiles)
        set(CMAKE_REQUIRED_FLAGS -fsanitize=thread)
        set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=thread)
        check_cxx_source_compiles("int main() { return 0; }" DEMOS_HAVE_TSAN)
        unset(CMAKE_REQUIRED_FLAGS)
        unset(CMAKE_REQUIRED_LINK_OPTIONS)
        if(NOT DEMOS_HAVE_TSAN)
            set(thread_checked_left_out "GCC's thread sanitizer is not installed")
        endif()
    endif()
    get_target_property(annotator_sources annotator SOURCES)
    list(APPEND annotator_sources record.cpp record_file.cpp names.cpp)
    list(TRANSFORM annotator_sources PREPEND ${PROJECT_SOURCE_DIR}/explain/)
    foreach(probe heap streams)
        if(thread_checked_left_out STREQUAL "")
            add_executable(probe_${probe}_thread_checked probes/${probe}.cpp ${annotator_sources})
            target_link_libraries(probe_${probe}_thread_checked PRIVATE demo_options
                Threads::Threads)
            # The annotator's source, with the options it gives the programs linked with it.
            target_compile_options(probe_${probe}_thread_checked PRIVATE -fsanitize=thread
                $<TARGET_PROPERTY:annotator,INTERFACE_COMPILE_OPTIONS>)
            # Its origins too, found and named as threads allocate at once.
            target_compile_definitions(probe_${probe}_thread_checked PRIVATE
                $<TARGET_PROPERTY:annotator,COMPILE_DEFINITIONS>)
            target_include_directories(probe_${probe}_thread_checked PRIVATE
                $<TARGET_PROPERTY:annotator,INCLUDE_DIRECTORIES>)
            target_link_libraries(probe_${probe}_thread_checked PRIVATE ${EXPLAIN_BACKTRACE})
            target_link_options(probe_${probe}_thread_checked PRIVATE -fsanitize=thread)
        endif()
    endforeach()
    foreach(check heap.allocating-while-printing heap.threads streams.threads-write
            streams.threads-first-output)
        string(REPLACE "." ";" parts ${check})
        list(GET parts 0 probe)
        list(GET parts 1 case)
        if(NOT thread_checked_left_out STREQUAL "")
            add_left_out_test(thread_checked.${case} "${thread_checked_left_out}")
        else()
            add_test(NAME thread_checked.${case}
                COMMAND $<TARGET_FILE:probe_${probe}_thread_checked> ${case})
            set_tests_properties(thread_checked.${case} PROPERTIES
                FAIL_REGULAR_EXPRESSION "ThreadSanitizer")
        endif()
    endforeach()

    # A program with an operator new of its own, linked as the playground
    # links its program, fails to link, and says why in a line of its own.
    # The build compiles it; the test links it in a build folder of its own.
    add_library(probe_own_new OBJECT probes/own_new.cpp)
    target_link_libraries(probe_own_new PRIVATE demo_options annotator)
    if(CMAKE_GENERATOR MATCHES "Ninja|Makefiles")
        set(configure -G ${CMAKE_GENERATOR} -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
            -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER} "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}"
            "-DCMAKE_EXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}")
        if(CMAKE_TOOLCHAIN_FILE)
            list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE})
        endif()
        if(NOT multi_config)
            list(APPEND configure -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE})
        endif()
        add_test(NAME playground.own-operator-new COMMAND ${CMAKE_COMMAND}
            -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/work/playground.own-operator-new
            "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:probe_own_new>;$<TARGET_OBJECTS:annotator>,|>"
            -DLIBRARIES=$<TARGET_FILE:heap_record>
            "-DLINK_OPTIONS=$<JOIN:$<TARGET_PROPERTY:demo_options,INTERFACE_LINK_OPTIONS>,|>"
            -DLAUNCHER=${PROJECT_SOURCE_DIR}/playground/link.cmake -DCONFIG=$<CONFIG>
            -P ${CMAKE_CURRENT_SOURCE_DIR}/link_objects.cmake -- ${configure})
        set_tests_properties(playground.own-operator-new PROPERTIES PASS_REGULAR_EXPRESSION
            "playground: the program defines its own operator new or delete, and so cannot be annotated")
    else()
        add_left_out_test(playground.own-operator-new
            "the ${CMAKE_GENERATOR} generator runs no linker launcher")
    endif()

    # What a learner's program may do, one row of annotated.cases a case:
    # each probe built as the playground is, with the annotator alone, and
    # without it.
    find_package(Threads REQUIRED)
    # The posix probe does what a POSIX system alone can (fork).
    set(annotated_probes streams heap statics ends)
    if(NOT WIN32)
        list(APPEND annotated_probes posix)
    endif()
    foreach(probe IN LISTS annotated_probes)
        add_executable(probe_${probe} probes/${probe}.cpp)
        add_executable(probe_${probe}_explained probes/${probe}.cpp)
        target_link_libraries(probe_${probe} PRIVATE demo_options Threads::Threads)
        target_link_libraries(probe_${probe}_explained PRIVATE demo_options annotator
            Threads::Threads)
    endforeach()
    set(annotated_cases ${CMAKE_CURRENT_SOURCE_DIR}/annotated.cases)
    read_case_table(${annotated_cases} annotated case probe plain output annotations)
    foreach(row IN LISTS annotated_rows)
        set(where ${annotated_${row}_where})
        set(case ${annotated_${row}_case})
        check_case_value(${where} case "${case}" MATCHING "^[a-z][a-z0-9-]*$"
            "a name of lower-case letters, digits and hyphens")
        check_case_value(${where} probe "${annotated_${row}_probe}" streams heap statics ends posix)
        check_case_value(${where} "plain build's output" "${annotated_${row}_plain}" MATCHING
            "^(the same|a beginning|the same lines|.*\\\\n)$"
            "\"the same\", \"a beginning\", \"the same lines\" or a text of lines")
        if(case IN_LIST annotated_cases_seen)
            message(FATAL_ERROR "${where}: a second row of the case ${case}")
        endif()
        list(APPEND annotated_cases_seen ${case})
        set(name annotated.${case})
        set(probe ${annotated_${row}_probe})
        probe_case_left_out(why ${probe} ${case})
        if(why)
            add_left_out_test(${name} "${why}")
        elseif(run_left_out STREQUAL "")
            add_program_test(${name} ${CMAKE_COMMAND} -DCASE=${case} "-DWHERE=${where}"
                "-DPLAIN=${annotated_${row}_plain}" "-DOUTPUT=${annotated_${row}_output}"
                "-DANNOTATIONS=${annotated_${row}_annotations}"
                -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/work/${name}
                -P ${CMAKE_CURRENT_SOURCE_DIR}/annotated.cmake --
                ${emulator} $<TARGET_FILE:probe_${probe}> $<TARGET_FILE:probe_${probe}_explained>)
        else()
            add_left_out_test(${name} "${run_left_out}")
        endif()
    endforeach()
    # Forks while another thread writes lines: every child ends, and the
    # parent too, within the suite's time limit.
    probe_case_left_out(why posix forks-while-writing)
    if(why)
        add_left_out_test(annotated.forks-while-writing "${why}")
    elseif(run_left_out STREQUAL "")
        add_program_test(annotated.forks-while-writing ${emulator}
            $<TARGET_FILE:probe_posix_explained> forks-while-writing)
    else()
        add_left_out_test(annotated.forks-while-writing "${run_left_out}")
    endif()
endif()
