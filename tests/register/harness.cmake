# Every program is tested the same way. A test that needs what this build or
# this system lacks is registered all the same, as left out with the
# reason, so that CTest lists it as skipped, never as passed; configuring
# names it too, in closing.cmake.
function(add_left_out_test name reason)
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "left out: ${reason}")
    set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "left out: ")
    get_property(reasons DIRECTORY PROPERTY left_out_reasons)
    list(FIND reasons "${reason}" index)
    if(index EQUAL -1)
        list(LENGTH reasons index)
        set_property(DIRECTORY APPEND PROPERTY left_out_reasons "${reason}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY left_out_${index} ${name})
endfunction()

# Programs built for another system run under the emulator the toolchain
# names (the top CMakeLists.txt's `emulator`), if any.
set(run_left_out "")
if(CMAKE_CROSSCOMPILING AND NOT emulator)
    set(run_left_out "nothing here runs programs built for ${CMAKE_SYSTEM_NAME}")
endif()

# Every test has a time limit: a run that hangs fails in seconds, when CTest
# stops it, not after CTest's default of 25 minutes. closing.cmake
# gives test_timeout to every test that sets no limit of its own. Under an
# emulator (QEMU is the slowest) a run takes several times as long, and so
# the limits are longer.
set(test_timeout 20)
set(sweep_timeout 120)
if(emulator)
    set(test_timeout 120)
    set(sweep_timeout 900)
endif()

# The write-error cases redirect standard output as only a POSIX shell can.
set(shell_left_out "${run_left_out}")
if(shell_left_out STREQUAL "")
    find_program(BASH bash)
    if(CMAKE_HOST_WIN32 OR NOT BASH)
        set(shell_left_out "the write-error cases need a POSIX shell")
    endif()
endif()

# The fault library is preloaded into the programs, which needs dynamically
# linked programs of glibc's, with glibc's own allocator, and a C compiler.
set(faults_left_out "")
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(faults_left_out "the fault library needs glibc")
elseif(NOT shell_left_out STREQUAL "")
    set(faults_left_out "${shell_left_out}")
elseif(DEMOS_SANITIZE)
    set(faults_left_out "the sanitizers' runtime must come first and owns the allocator")
elseif(DEMOS_STATIC)
    set(faults_left_out "a statically linked program takes no preloaded library")
else()
    include(CheckLanguage)
    check_language(C)
    if(CMAKE_C_COMPILER)
        enable_language(C)
        include(CheckSymbolExists)
        check_symbol_exists(__GLIBC__ stdio.h DEMOS_HAVE_GLIBC)
        if(NOT DEMOS_HAVE_GLIBC)
            set(faults_left_out "the fault library needs glibc")
        endif()
    else()
        set(faults_left_out "the fault library needs a C compiler")
    endif()
endif()
if(faults_left_out STREQUAL "")
    add_library(faults MODULE faults/faults.c)
    target_link_libraries(faults PRIVATE ${CMAKE_DL_LIBS})
    set_target_properties(faults PROPERTIES C_STANDARD 99 C_EXTENSIONS ON)
    # The loader splits LD_PRELOAD at spaces and colons, which the path of a
    # build folder may hold; so the tests that preload the library run in its
    # folder, and name it from there (QEMU's target loader too).
    set(faults_preload ./$<TARGET_FILE_NAME:faults>)
endif()

if(DEMOS_MEMCHECK)
    find_program(VALGRIND valgrind REQUIRED)
endif()

# The programs' expected texts are the files of tests/expected, NAME.txt,
# which each test reads as it runs, and which the update_expected target
# writes from the programs. They hold newlines where a program built for
# Windows writes CR LF, in text mode. Every file there is the text of a
# program: configuring fails on one whose program is gone, renamed or never
# listed. The texts of the probes, written where they are registered, are in
# expected_dir: what they write to standard output with newlines, as those
# of tests/expected (golden.cmake reads a text with CMake, which drops a
# CR), what they write to standard error, compared unread, with the
# programs' line ends.
set(line_ends LF)
if(WIN32)
    set(line_ends CRLF)
endif()
set(expected_source_dir ${CMAKE_CURRENT_SOURCE_DIR}/expected)
set(expected_dir ${CMAKE_CURRENT_BINARY_DIR}/expected)
# The same holds for the pictures of pictures/, NAME.svg.
foreach(kept "tests/expected|.txt|expected text" "pictures|.svg|picture")
    string(REPLACE "|" ";" kept "${kept}")
    list(GET kept 0 folder)
    list(GET kept 1 extension)
    list(GET kept 2 what)
    file(GLOB files CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/${folder}
        ${PROJECT_SOURCE_DIR}/${folder}/*)
    list(TRANSFORM DEMOS APPEND ${extension} OUTPUT_VARIABLE names)
    foreach(file IN LISTS files)
        if(NOT file IN_LIST names)
            list(JOIN DEMOS ", " demos)
            message(FATAL_ERROR "${folder}/${file} is the ${what} of no program: the programs "
                "are those DEMOS lists in CMakeLists.txt (${demos}), each with its "
                "${folder}/NAME${extension}; rename it with its program, or remove it")
        endif()
    endforeach()
endforeach()

# The standard library this build's programs use, and what it makes a
# program do otherwise, from libraries.cases: the line of its text in
# tests/expected that it prints otherwise, as golden.cmake and
# update_expected.cmake are told it, text_options_NAME; why its explain test
# is left out, explain_left_out_NAME.
include(CheckCXXSymbolExists)
check_cxx_symbol_exists(__GLIBCXX__ vector DEMOS_GNU_LIBRARY)
check_cxx_symbol_exists(_LIBCPP_VERSION vector DEMOS_LLVM_LIBRARY)
check_cxx_symbol_exists(_MSVC_STL_VERSION vector DEMOS_MICROSOFT_LIBRARY)
set(library "")
foreach(each gnu llvm microsoft)
    string(TOUPPER ${each} upper)
    if(DEMOS_${upper}_LIBRARY)
        set(library ${each})
    endif()
endforeach()
read_case_table(${CMAKE_CURRENT_SOURCE_DIR}/libraries.cases library_row
    program library linked test difference)
foreach(row IN LISTS library_row_rows)
    set(where ${library_row_${row}_where})
    set(program ${library_row_${row}_program})
    set(difference "${library_row_${row}_difference}")
    check_case_value(${where} program "${program}" ${DEMOS})
    check_case_value(${where} library "${library_row_${row}_library}" gnu llvm microsoft)
    check_case_value(${where} linking "${library_row_${row}_linked}" any static)
    check_case_value(${where} test "${library_row_${row}_test}" output explain)
    if(library_row_${row}_test STREQUAL "output")
        check_case_value(${where} difference "${difference}" MATCHING "^(.*[^ ]) +=> +([^ ].*)$"
            "'LINE => LINE', the line of tests/expected and the line printed instead")
    endif()
    if(NOT library_row_${row}_library STREQUAL library OR
        (library_row_${row}_linked STREQUAL "static" AND NOT DEMOS_STATIC))
        continue()
    endif()
    if(library_row_${row}_test STREQUAL "output")
        string(REGEX MATCH "^(.*[^ ]) +=> +([^ ].*)$" difference "${difference}")
        set(text_options_${program} "-DREPLACE_LINE=${CMAKE_MATCH_1}" "-DWITH_LINE=${CMAKE_MATCH_2}")
    else()
        set(explain_left_out_${program} "${difference}")
    endif()
endforeach()

# Wine, where the toolchain runs the programs under it, and names its server
# and its configuration folder (cmake/mingw-w64-x86_64.cmake).
set(under_wine FALSE)
if(emulator AND WINESERVER AND WINE_PREFIX)
    set(under_wine TRUE)
endif()
if(emulator)
    # Whatever the emulator sets up on its first run (Wine: its configuration
    # folder, which it announces on standard error, its server and its own
    # processes) is done here, before any test that looks at standard error.
    # Wine's server is kept up for longer than any test takes, so that no
    # test starts a program while the server of an earlier one stops.
    list(GET DEMOS 0 first_demo)
    set(server)
    if(under_wine)
        set(server -DSERVER=${WINESERVER} -DPREFIX=${WINE_PREFIX} -DKEEP=${sweep_timeout})
    endif()
    add_test(NAME emulator.start COMMAND ${CMAKE_COMMAND} ${server}
        -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/work/emulator.start
        -P ${CMAKE_CURRENT_SOURCE_DIR}/start.cmake -- ${emulator} $<TARGET_FILE:${first_demo}>)
    set_tests_properties(emulator.start PROPERTIES FIXTURES_SETUP emulator TIMEOUT ${sweep_timeout})
    # Wine's errors, which the programs' runs of the build hide, are shown
    # in the standard error of the test's run, which a failing test prints.
    list(TRANSFORM emulator REPLACE "^WINEDEBUG=.*" "WINEDEBUG=fixme-all")
    string(REGEX REPLACE "WINEDEBUG=[^|]*" "WINEDEBUG=fixme-all" emulator_piped "${emulator_piped}")
endif()

# Registers a test that runs the program the target builds; under Wine,
# its scripts are told so (run_program).
function(add_program_test name)
    add_test(NAME ${name} COMMAND ${ARGN})
    if(emulator)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED emulator)
    endif()
    if(under_wine)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT DEMOS_EMULATOR=Wine)
    endif()
endfunction()

# The scripts run once more only a run that Wine failed (run_program).
foreach(case killed-once lost-server program-fails killed-not-wine)
    if(CMAKE_HOST_WIN32 OR NOT BASH)
        add_left_out_test(harness.run-program.${case} "the run_program cases need bash and signals")
    else()
        add_test(NAME harness.run-program.${case} COMMAND ${CMAKE_COMMAND} -DCASE=${case}
            -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/work/harness.run-program.${case}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/run_program.cmake -- ${BASH})
    endif()
endforeach()

# A case table changed since configuring makes CTest say that configuring
# is due (case_tables.cmake).
foreach(case unchanged row-removed table-gone)
    add_test(NAME harness.case-tables.${case} COMMAND ${CMAKE_COMMAND} -DCASE=${case}
        -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/work/harness.case-tables.${case}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/case_tables_check.cmake)
endforeach()

# Makes the test run where ${faults_preload} names the fault library.
function(run_beside_faults name)
    set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY $<TARGET_FILE_DIR:faults>)
endfunction()

# The output test: the command's standard output must be the expected text,
# a file of tests/expected (read as golden.cmake is told for the program it
# is named after) or one written here.
# Options, as golden.cmake takes them: WRITES N|lines|bytes/N, the command
# preloading the fault library, standard output must be written N times,
# once a line, or once for every N bytes begun; ERRORS FILE|ANY, what
# standard error must hold (else nothing); STATUS N, the exit status (else
# 0).
function(add_output_test name expected)
    cmake_parse_arguments(PARSE_ARGV 2 output "" "WRITES;ERRORS;ORIGINS_APART;STATUS" "")
    set(options -DLINE_ENDS=${line_ends})
    get_filename_component(expected_folder ${expected} DIRECTORY)
    if(expected_folder STREQUAL expected_source_dir)
        get_filename_component(program ${expected} NAME_WE)
        list(APPEND options ${text_options_${program}})
    endif()
    foreach(option WRITES ERRORS ORIGINS_APART STATUS)
        if(DEFINED output_${option})
            list(APPEND options -D${option}=${output_${option}})
        endif()
    endforeach()
    add_program_test(${name} ${CMAKE_COMMAND} -DEXPECTED=${expected}
        -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/work/${name} ${options}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/golden.cmake -- ${output_UNPARSED_ARGUMENTS})
endfunction()

# The output test of a program this build makes, under the emulator if any,
# with add_output_test's options.
function(add_program_output_test target expected)
    if(run_left_out STREQUAL "")
        add_output_test(output.${target} ${expected} ${ARGN} ${emulator} $<TARGET_FILE:${target}>)
    else()
        add_left_out_test(output.${target} "${run_left_out}")
    endif()
endfunction()

# The sweep and the out-of-memory cases pass a program for which the fault
# library counts no allocation after main, as one that never runs out: they
# require the fixture faults_count, a check that the library counts the one
# allocation of a program that makes one.
if(faults_left_out STREQUAL "")
    add_executable(probe_allocates probes/allocates.cpp)
    target_link_libraries(probe_allocates PRIVATE demo_options platform)
    add_program_test(faults.count ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/faults/counts.sh
        ${faults_preload} -- ${emulator} $<TARGET_FILE:probe_allocates>)
    run_beside_faults(faults.count)
    set_tests_properties(faults.count PROPERTIES FIXTURES_SETUP faults_count)
endif()
